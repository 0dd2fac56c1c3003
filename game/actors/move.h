#pragma once
// Movement: a controller (CMove) holds a position, a velocity and a queue of steps (IMove) and runs
// the front step once per frame; a step that reports its end is deleted, and the next one first
// runs in the following frame, seeing the velocity the last one left. When the last step ends the
// velocity becomes zero; the position keeps that frame's movement.
//
// Steps are made with new by whoever queues them and belong to the queue from then on: the queue
// deletes whatever it still holds when it is cleared, stopped or destroyed. Their storage comes
// from a pool, so queuing a step per bullet stays off the heap while the pool lasts; a new step
// can therefore be null (no memory at all), and Add ignores null.
//
// Frame counts: after each call a count n is decremented while it is above 0 and the step goes on
// while n != 0; so n >= 1 runs n frames, 0 runs one frame, -1 runs until something else ends it.
//
// Vectors are screen pixels (y downwards, z 0), angles radians, time frames.
#include <cstddef>

#include "engine/core/interpolate.h"
#include "engine/core/vecmath.h"

// The pooled storage of movement and shot steps: a block for anything up to kStepBlockSize bytes
// while the pool has one, the heap otherwise; null when no memory is left.
inline constexpr std::size_t kStepBlockSize = 96;
void* AllocStep(std::size_t size) noexcept;
void FreeStep(void* p) noexcept;
// Blocks left in the pool (diagnostics and tests).
int StepPoolFreeCount();

// One frame of a count: decrements a positive count and says whether the step goes on.
inline int CountFrame(int& frames) {
    if (frames > 0) --frames;
    return frames != 0;
}

template <class Step>
class CStepQueue;

// What every movement and shot step has: pooled storage (a new-expression gives null when no
// memory is left) and the link to the step behind it in its queue.
template <class Step>
class CQueuedStep {
public:
    static void* operator new(std::size_t size) noexcept { return AllocStep(size); }
    static void operator delete(void* p) noexcept { FreeStep(p); }

private:
    friend class CStepQueue<Step>;
    Step* next_ = nullptr;
};

// Steps run front first, owned by the queue: whatever it still holds is deleted by Clear and by
// its destructor. Push appends in constant time; a null step is ignored.
template <class Step>
class CStepQueue {
public:
    CStepQueue() = default;
    ~CStepQueue() { Clear(); }
    CStepQueue(const CStepQueue&) = delete;
    CStepQueue& operator=(const CStepQueue&) = delete;

    Step* Front() const { return head_; }
    void Push(Step* step) {
        if (!step) return;
        step->next_ = nullptr;
        if (tail_) tail_->next_ = step;
        else head_ = step;
        tail_ = step;
    }
    // Deletes the front step.
    void Pop() {
        Step* step = head_;
        if (!step) return;
        head_ = step->next_;
        if (!head_) tail_ = nullptr;
        delete step;
    }
    void Clear() {
        Step* step = head_;
        head_ = tail_ = nullptr;
        while (step) {
            Step* next = step->next_;
            delete step;
            step = next;
        }
    }

private:
    Step* head_ = nullptr;
    Step* tail_ = nullptr;
};

// One movement step.
class IMove : public CQueuedStep<IMove> {
public:
    virtual ~IMove() = default;
    // One frame: may read and write both vectors; non-zero to stay at the front of the queue.
    virtual int Move(D3DXVECTOR3* position, D3DXVECTOR3* velocity) = 0;
};

class CMove {
public:
    CMove();
    virtual ~CMove();
    CMove(const CMove&) = delete;
    CMove& operator=(const CMove&) = delete;

    // Not started, position and velocity zero; steps still queued are deleted.
    void Clear();
    int Start();
    // Deletes the queued steps and clears, started or not.
    void Stop();

    // Runs the front step once.
    virtual void Update();
    // Non-zero while a step is queued.
    virtual int IsMoving();

    void ClearMoves();
    // Appends a step, which the queue then owns; null is ignored.
    void Add(IMove* step);
    // ClearMoves, then Add.
    void Set(IMove* step);
    // The front step, or null.
    IMove* GetCurrent() const { return queue_.Front(); }

    D3DXVECTOR3* GetPosition() { return &position_; }
    D3DXVECTOR3* GetVelocity() { return &velocity_; }
    float GetX() const { return position_.x; }
    float GetY() const { return position_.y; }
    // From a 2D point, z is 0.
    void SetPosition(const D3DXVECTOR2& point);
    void SetPosition(float x, float y, float z);

    int IsStarted() const { return started_; }

private:
    int started_ = 0;
    D3DXVECTOR3 position_;
    D3DXVECTOR3 velocity_;
    CStepQueue<IMove> queue_;
};

// The movement part of every enemy and enemy bullet: started from construction, so the steps
// queued on an actor go with it.
class CMoveBase : public CMove {
public:
    CMoveBase();
    ~CMoveBase() override = 0;

    // The area tests of the actors: 0 when no step is queued, 1 while the front step is a route
    // (wherever it leads), otherwise the stage's enemy area or shot area at the position.
    int IsInEnemyArea();
    int IsInShotArea();
};

// Keeps the velocity.
class CMoveInertia : public IMove {
public:
    explicit CMoveInertia(int frames) : frames_(frames) {}
    int Move(D3DXVECTOR3* position, D3DXVECTOR3* velocity) override;

private:
    int frames_;
};

// Flies with a fixed velocity.
class CMoveGo : public IMove {
public:
    CMoveGo(const D3DXVECTOR2& velocity, int frames) : velocity_(velocity.x, velocity.y, 0.0f), frames_(frames) {}
    CMoveGo(const D3DXVECTOR3& velocity, int frames) : velocity_(velocity), frames_(frames) {}
    int Move(D3DXVECTOR3* position, D3DXVECTOR3* velocity) override;

private:
    D3DXVECTOR3 velocity_;
    int frames_;
};

// Picks the linear track for a route: CMoveRoute(kLinearRoute, keys, count, jump).
struct LinearRoute {};
inline constexpr LinearRoute kLinearRoute{};

// Follows a timed curve through the keys: frame t of the step takes the track's point at t. Without
// the jump flag the keys are offsets from where the step starts (the first key is the origin at
// t 0); with it they are screen points and the first frame puts the actor on the curve. Ends in
// the first frame whose t reaches the last key's time. The keys are copied.
class CMoveRoute : public IMove {
public:
    // A spline through the keys.
    CMoveRoute(const RouteKey* keys, int count, int jump);
    // Straight segments from key to key.
    CMoveRoute(LinearRoute, const RouteKey* keys, int count, int jump);
    ~CMoveRoute() override;
    int Move(D3DXVECTOR3* position, D3DXVECTOR3* velocity) override;

private:
    int jump_;
    IInterpolate* track_; // owned; null when it could not be made, and the step ends at once
    int t_ = 0;
    D3DXVECTOR3 previous_;
};

// Heads for a point at a fixed speed. Within one step of it: with snap, lands on it and ends;
// without, passes it and swings back.
class CMoveAiming : public IMove {
public:
    CMoveAiming(float speed, const D3DXVECTOR3& target, int frames, int snap)
        : speed_(speed), target_(target), frames_(frames), snap_(snap) {}
    int Move(D3DXVECTOR3* position, D3DXVECTOR3* velocity) override;

private:
    float speed_;
    D3DXVECTOR3 target_;
    int frames_;
    int snap_;
};

// Flies along the base velocity plus a sine offset: after t frames the actor is at
// start + t * base + amplitude * sin(2 pi t / period). A period below 1 counts as 1.
class CMoveWave : public IMove {
public:
    CMoveWave(const D3DXVECTOR2& base, const D3DXVECTOR2& amplitude, int period, int frames)
        : base_(base), amplitude_(amplitude), period_(period < 1 ? 1 : period), frames_(frames) {}
    int Move(D3DXVECTOR3* position, D3DXVECTOR3* velocity) override;

private:
    D3DXVECTOR2 base_;
    D3DXVECTOR2 amplitude_;
    int period_;
    int frames_;
    int t_ = 0;
    D3DXVECTOR2 previous_;
};

// Steers toward a point at a fixed speed, turning at most `turn` radians a frame; from rest it
// heads straight for the point. With snap, passing within 1 pixel of the point lands on it and
// ends the step.
class CMoveHoming : public IMove {
public:
    CMoveHoming(float speed, float turn, const D3DXVECTOR3& target, int frames, int snap)
        : speed_(speed), turn_(turn), target_(target), frames_(frames), snap_(snap) {}
    int Move(D3DXVECTOR3* position, D3DXVECTOR3* velocity) override;

private:
    float speed_;
    float turn_;
    D3DXVECTOR3 target_;
    int frames_;
    int snap_;
};

// Homes on a player, looked up by index every frame; when the player is gone it moves one more
// frame along its velocity and ends.
class CMovePlayerHoming : public IMove {
public:
    CMovePlayerHoming(float speed, float turn, int playerIndex, int frames)
        : speed_(speed), turn_(turn), playerIndex_(playerIndex), frames_(frames) {}
    int Move(D3DXVECTOR3* position, D3DXVECTOR3* velocity) override;

private:
    float speed_;
    float turn_;
    int playerIndex_;
    int frames_;
    int snap_ = 0;
};

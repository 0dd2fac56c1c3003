#pragma once
// Shot patterns: every enemy and enemy bullet carries two shot channels (CShotBase), each a queue
// of shot steps (IShot) of which the front one runs once a frame, and only while the carrier is
// inside the stage's shot area, so waits and volleys pause outside it. A step either waits
// (CShotStop) or fires volleys (IShotTriger and its family): each volley spawns objects at the
// carrier, fans them over the spread and gives each its movement (AddMove) and, for the splitting
// patterns, shot steps of its own (AddShot), so bullets can fire bullets.
//
// Steps are made with new, configured by their setter and owned by the channel they are pushed
// onto. A period or split wait below 1 counts as 1.
#include <cstddef>

#include "engine/core/vecmath.h"
#include "game/actors/move.h"

// One shot step.
class IShot : public CQueuedStep<IShot> {
public:
    virtual ~IShot() = default;
    // One in-area frame of the carrier: non-zero to stay at the front of the channel.
    virtual int Fire(D3DXVECTOR3* position, D3DXVECTOR3* velocity) = 0;
};

// One channel: runs its front step; a step that ends is deleted and the next runs next frame.
class CShot {
public:
    CShot() = default;
    virtual ~CShot() = default;
    CShot(const CShot&) = delete;
    CShot& operator=(const CShot&) = delete;

    void Fire(D3DXVECTOR3* position, D3DXVECTOR3* velocity);
    int IsBusy() const { return steps_.Front() != nullptr; }
    // Appends a step, which the channel then owns; null is ignored.
    void Push(IShot* step) { steps_.Push(step); }
    // Clear, then Push.
    void Set(IShot* step);
    IShot* GetFront() const { return steps_.Front(); }
    // Deletes every step.
    void Clear() { steps_.Clear(); }

private:
    CStepQueue<IShot> steps_;
};

// The two channels of a carrier. Channel -1 means both (channel 0 first) where an operation
// accepts it; any other channel number does nothing (a step pushed onto one is deleted).
class CShotBase {
public:
    static constexpr int kChannels = 2;
    static constexpr int kBoth = -1;

    CShotBase() = default;
    virtual ~CShotBase() = 0;

    // Only while the stage takes the position as inside its shot area.
    void Fire(D3DXVECTOR3* position, D3DXVECTOR3* velocity, int channel);
    int IsBusy(int channel) const;
    void Clear(int channel);
    void Push(IShot* step, int channel);
    void Set(IShot* step, int channel);
    IShot* GetFront(int channel) const;

private:
    CShot channels_[kChannels];
};

// Waits a number of in-area frames.
class CShotStop : public IShot {
public:
    explicit CShotStop(int frames) : frames_(frames) {}
    int Fire(D3DXVECTOR3* position, D3DXVECTOR3* velocity) override;

private:
    int frames_;
};

// What a volley spawns for a bullet kind: 3 to 6 small enemies of variant kind - 3, 7 to 10 light
// enemies of variant kind - 7, any other kind an enemy bullet of that kind.
enum class VolleyObject { kEnemyShot, kZako, kShiromaru };
struct VolleyTarget {
    VolleyObject object;
    int variant;
};
VolleyTarget GetVolleyTarget(int bulletKind);

// The movement and shot parts of a freshly made object (registered as a task and in its registry
// by its own constructor); both null when nothing was made.
struct VolleySpawn {
    CMoveBase* move = nullptr;
    CShotBase* shots = nullptr;
};
// Makes the game's object of a target.
VolleySpawn CreateVolleyObject(VolleyObject object, int variant);
// Replaces what volleys spawn (tests); null puts CreateVolleyObject back. Returns the one before.
using VolleyFactory = VolleySpawn (*)(VolleyObject object, int variant);
VolleyFactory SetVolleyFactory(VolleyFactory factory);

// The volley emitter. Each call: the ways cover [angle - spread/2, angle + spread/2] evenly (one
// way flies along the angle); way i leaves when the call's place in the period, tick mod period,
// equals i * interval; then tick advances and a positive life counts down; the step ends when life
// is 0 (so lives 0 and 1 both allow one call, -1 never ends).
class IShotTriger : public IShot {
public:
    IShotTriger(int kind, float angle, float spread, int ways, int interval, int period, int life);
    ~IShotTriger() override = 0;

    int Fire(D3DXVECTOR3* position, D3DXVECTOR3* velocity) override;
    // Equip a spawned object leaving at angle; nothing by default.
    virtual void AddMove(D3DXVECTOR3* position, D3DXVECTOR3* velocity, CMoveBase* move, float angle);
    virtual void AddShot(D3DXVECTOR3* position, D3DXVECTOR3* velocity, CShotBase* shots, float angle);

    int GetKind() const { return kind_; }
    float GetAngle() const { return angle_; }
    int GetWays() const { return ways_; }
    int GetPeriod() const { return period_; }
    int GetLife() const { return life_; }
    int GetTick() const { return tick_; }

protected:
    int kind_;
    float angle_;
    float spread_;
    int ways_;
    int interval_;
    int period_;
    int life_;
    int tick_ = 0;
};

// Straight flight along each way.
class CShotDir : public IShotTriger {
public:
    CShotDir(int kind, float speed, float angle, float spread, int ways, int interval, int period, int life)
        : IShotTriger(kind, angle, spread, ways, interval, period, life), speed_(speed) {}
    void AddMove(D3DXVECTOR3* position, D3DXVECTOR3* velocity, CMoveBase* move, float angle) override;

protected:
    float speed_;
};

// A directed volley aimed, on every call, at a random player; with no player it ends at once.
class CShotPlayer : public CShotDir {
public:
    CShotPlayer(int kind, float speed, float spread, int ways, int interval, int period, int life)
        : CShotDir(kind, speed, 0.0f, spread, ways, interval, period, life) {}
    int Fire(D3DXVECTOR3* position, D3DXVECTOR3* velocity) override;
};

// The split budget of the splitting patterns, counted in bullets: each spawned bullet takes one
// unit and, while units are left (or always, with the forever flag), gets a child pattern that
// inherits what is left in whole volleys. The child waits `wait` calls, then fires with that period.
struct ShotSplit {
    int count = -1;
    int wait = 1;
    int forever = 0;

    void Set(int volleys, int waitCalls, int foreverFlag, int ways);
    // Takes a unit for one bullet; whether it gets a child.
    int Take();
    // The budget of a child: what is left, in whole volleys of `ways`.
    int ChildCount(int ways) const;
};

class CShotDirSplit : public CShotDir {
public:
    using CShotDir::CShotDir;
    void SetSplit(int count, int wait, int forever) { split_.Set(count, wait, forever, ways_); }
    void AddShot(D3DXVECTOR3* position, D3DXVECTOR3* velocity, CShotBase* shots, float angle) override;
    const ShotSplit& GetSplit() const { return split_; }

private:
    ShotSplit split_;
};

class CShotPlayerSplit : public CShotPlayer {
public:
    using CShotPlayer::CShotPlayer;
    void SetSplit(int count, int wait, int forever) { split_.Set(count, wait, forever, ways_); }
    void AddShot(D3DXVECTOR3* position, D3DXVECTOR3* velocity, CShotBase* shots, float angle) override;
    const ShotSplit& GetSplit() const { return split_; }

private:
    ShotSplit split_;
};

// Each way leaves along its angle for a frame, then homes on a random player for the homing frames
// and keeps its last velocity; with no player it flies straight left and the pattern ends after
// this volley.
class CShotHoming : public IShotTriger {
public:
    CShotHoming(int kind, float angle, float spread, int ways, int interval, int period, int life)
        : IShotTriger(kind, angle, spread, ways, interval, period, life) {}
    void SetHoming(float speed, float turn, int frames);
    void AddMove(D3DXVECTOR3* position, D3DXVECTOR3* velocity, CMoveBase* move, float angle) override;

protected:
    float speed_ = 0.0f;
    float turn_ = 0.0f;
    int homingFrames_ = 0;
};

// Homing volleys that open around the carrier's direction of flight (unless the forever flag is
// set) and split.
class CShotHomingSplit : public CShotHoming {
public:
    using CShotHoming::CShotHoming;
    void SetSplit(float speed, float turn, int frames, int count, int wait, int forever);
    int Fire(D3DXVECTOR3* position, D3DXVECTOR3* velocity) override;
    void AddShot(D3DXVECTOR3* position, D3DXVECTOR3* velocity, CShotBase* shots, float angle) override;
    const ShotSplit& GetSplit() const { return split_; }

private:
    ShotSplit split_;
};

// Directed ways that weave along a sine.
class CShotDirWave : public CShotDir {
public:
    using CShotDir::CShotDir;
    void SetWave(const D3DXVECTOR2& amplitude, int period);
    void AddMove(D3DXVECTOR3* position, D3DXVECTOR3* velocity, CMoveBase* move, float angle) override;

private:
    D3DXVECTOR2 amplitude_;
    int wavePeriod_ = 1;
};

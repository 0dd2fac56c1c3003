/*
 * Moves actors by letting the front step of a controller's queue change position and velocity once
 * per Update. The step's return value drives the queue: zero deletes it and leaves its velocity to
 * the successor. Counted steps end through CountFrame, and those that stop early on a target set
 * their count to 0 first. All controllers draw step storage from one shared pool, and both homing
 * steps steer through HomeToward.
 */
#include "game/actors/move.h"

#include <cmath>
#include <new>

#include "engine/core/hit2d.h"
#include "engine/render/pool.h"
#include "game/actors/player.h"
#include "game/stage/player_manager.h"
#include "game/stage/stage.h"

namespace {

constexpr int kStepBlocks = 4096;
constexpr float kTwoPi = 6.28318530717958647692f;

using StepPool = CPool<kStepBlockSize, kStepBlocks>;

// Never destroyed: steps still queued at exit are deleted by registries that stop after every
// ordinary static has gone.
StepPool& Pool() {
    alignas(StepPool) static unsigned char storage[sizeof(StepPool)];
    static StepPool* pool = new (storage) StepPool();
    return *pool;
}

D3DXVECTOR2 Flat(const D3DXVECTOR3& v) { return D3DXVECTOR2(v.x, v.y); }

// One frame of steering toward target at speed, turning at most turn: the body shared by the two
// homing steps. Returns 0 when snap lands the actor on the target.
int HomeToward(D3DXVECTOR3* position, D3DXVECTOR3* velocity, const D3DXVECTOR3& target, float speed, float turn,
               int snap) {
    const float length = D3DXVec3Length(velocity);
    // From rest there is no heading to turn, so the first frame points straight at the target; any
    // other velocity keeps its direction and is only rescaled to speed.
    if (length == 0.0f) {
        D3DXVECTOR3 d = target - *position;
        D3DXVec3Normalize(&d, &d);
        *velocity = d * speed;
    } else {
        *velocity = *velocity * (speed / length);
    }
    D3DXVECTOR3 next;
    Vec3TurnToward(position, &target, velocity, turn, &next, velocity);
    const D3DXVECTOR2 t = Flat(target), from = Flat(*position), to = Flat(next);
    // Tests this frame's whole path, not just its end, so a fast actor cannot jump over the
    // target. Only x and y count.
    if (snap && HitSegmentPoint(&t, &from, &to)) {
        *position = target;
        return 0;
    }
    *position = next;
    return 1;
}

} // namespace

void* AllocStep(std::size_t size) noexcept {
    if (size > kStepBlockSize) return pool_detail::HeapAlloc(size);
    // Asks for a full block whatever the size, because FreeStep is given no size and hands back
    // kStepBlockSize.
    return Pool().Alloc(kStepBlockSize);
}

void FreeStep(void* p) noexcept { Pool().Free(p, kStepBlockSize); }

int StepPoolFreeCount() { return Pool().FreeCount(); }

// ---- Controller ----------------------------------------------------------------------------------

CMove::CMove() { Clear(); }

CMove::~CMove() { Stop(); }

void CMove::Clear() {
    // The queue owns its steps whether or not the controller was started, so nothing queued leaks.
    ClearMoves();
    started_ = 0;
    position_ = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    velocity_ = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

int CMove::Start() {
    started_ = 1;
    return 1;
}

void CMove::Stop() { Clear(); }

void CMove::Update() {
    IMove* step = queue_.Front();
    // An empty queue leaves both vectors alone, so an actor without steps keeps its place.
    // started_ is not consulted.
    if (!step || step->Move(&position_, &velocity_)) return;
    queue_.Pop();
    // The velocity survives while another step waits: CMoveGo at (3, 0) followed by
    // CMoveInertia(5) carries on at 3 pixels a frame for 5 more frames.
    if (!queue_.Front()) velocity_ = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

int CMove::IsMoving() { return queue_.Front() != nullptr; }

void CMove::ClearMoves() { queue_.Clear(); }

void CMove::Add(IMove* step) { queue_.Push(step); }

// Deletes the running step but keeps position and velocity, so a homing step set here turns from
// the present heading. The step must not be in this queue already, or it is deleted before being
// added.
void CMove::Set(IMove* step) {
    ClearMoves();
    Add(step);
}

void CMove::SetPosition(const D3DXVECTOR2& point) { position_ = D3DXVECTOR3(point.x, point.y, 0.0f); }

void CMove::SetPosition(float x, float y, float z) { position_ = D3DXVECTOR3(x, y, z); }

CMoveBase::CMoveBase() { Start(); }

CMoveBase::~CMoveBase() { Stop(); }

int CMoveBase::IsInEnemyArea() {
    if (!IsMoving()) return 0;
    if (dynamic_cast<CMoveRoute*>(GetCurrent())) return 1;
    const D3DXVECTOR2 p(GetX(), GetY());
    return GetStageProxy()->IsInEnemyArea(&p);
}

int CMoveBase::IsInShotArea() {
    if (!IsMoving()) return 0;
    if (dynamic_cast<CMoveRoute*>(GetCurrent())) return 1;
    const D3DXVECTOR2 p(GetX(), GetY());
    return GetStageProxy()->IsInShotArea(&p);
}

// ---- Steps ---------------------------------------------------------------------------------------

int CMoveInertia::Move(D3DXVECTOR3* position, D3DXVECTOR3* velocity) {
    *position += *velocity;
    return CountFrame(frames_);
}

int CMoveGo::Move(D3DXVECTOR3* position, D3DXVECTOR3* velocity) {
    *velocity = velocity_;
    *position += *velocity;
    return CountFrame(frames_);
}

CMoveRoute::CMoveRoute(const RouteKey* keys, int count, int jump) : jump_(jump) {
    auto* spline = new (std::nothrow) CIntSpline;
    if (spline) spline->SetKeys(keys, count);
    track_ = spline;
}

CMoveRoute::CMoveRoute(LinearRoute, const RouteKey* keys, int count, int jump) : jump_(jump) {
    auto* line = new (std::nothrow) CIntLine;
    if (line) line->SetKeys(keys, count);
    track_ = line;
}

CMoveRoute::~CMoveRoute() { delete track_; }

int CMoveRoute::Move(D3DXVECTOR3* position, D3DXVECTOR3* velocity) {
    if (!track_) return 0;
    ++t_;
    const float t = static_cast<float>(t_);
    D3DXVECTOR3 point, tangent;
    track_->Get(t, &point, &tangent);
    if (jump_) {
        jump_ = 0;
        *velocity = point - *position;
        *position = point;
    } else {
        *velocity = point - previous_;
        *position += *velocity;
    }
    previous_ = point;
    // t_ was raised before sampling, so the first frame took t = 1. With the last key at time 60,
    // frame 59 returns 1 and frame 60 returns 0.
    return track_->GetEndTime() > t;
}

int CMoveAiming::Move(D3DXVECTOR3* position, D3DXVECTOR3* velocity) {
    const D3DXVECTOR3 d = target_ - *position;
    const float length = D3DXVec3Length(&d);
    // At speed 5 and distance 12 the gaps run 12, 7, 2. From 2, snap lands on the target; without
    // it the actor ends 3 beyond and turns back next frame.
    if (length > speed_) {
        *velocity = d / length * speed_;
        *position += *velocity;
        return CountFrame(frames_);
    }
    if (length > 0.0f) {
        *velocity = d / length * speed_;
    } else {
        // On the target there is no direction to it: keep the old one (a zero velocity stays zero).
        D3DXVec3Normalize(velocity, velocity);
        *velocity *= speed_;
    }
    if (snap_) {
        *position = target_;
        // Makes CountFrame return 0 even for an endless count of -1. The velocity stays at full
        // speed for the next step, though the landing was shorter.
        frames_ = 0;
    } else {
        *position += *velocity;
    }
    return CountFrame(frames_);
}

int CMoveWave::Move(D3DXVECTOR3* position, D3DXVECTOR3* velocity) {
    ++t_;
    const float s = std::sin(kTwoPi * static_cast<float>(t_) / static_cast<float>(period_));
    const D3DXVECTOR2 offset = amplitude_ * s;
    // Adds only the change in the sine offset since the last frame. Base (3, 0), amplitude (0, 10)
    // and period 4 give about (3, 10), (3, -10), (3, -10), (3, 10), which brings the offset back
    // to 0.
    const D3DXVECTOR2 v = base_ + offset - previous_;
    *velocity = D3DXVECTOR3(v.x, v.y, 0.0f);
    *position += *velocity;
    previous_ = offset;
    return CountFrame(frames_);
}

int CMoveHoming::Move(D3DXVECTOR3* position, D3DXVECTOR3* velocity) {
    if (!HomeToward(position, velocity, target_, speed_, turn_, snap_)) frames_ = 0;
    return CountFrame(frames_);
}

int CMovePlayerHoming::Move(D3DXVECTOR3* position, D3DXVECTOR3* velocity) {
    // Looked up anew each frame, so the step holds no pointer to a player that may have been
    // deleted.
    IPlayer* player = GetPlayerManager()->Find(playerIndex_);
    if (!player) {
        *position += *velocity;
        return 0;
    }
    const D3DXVECTOR3 target(player->GetX(), player->GetY(), 0.0f);
    if (!HomeToward(position, velocity, target, speed_, turn_, snap_)) frames_ = 0;
    return CountFrame(frames_);
}

// Every step fits a pool block.
static_assert(sizeof(CMoveInertia) <= kStepBlockSize && sizeof(CMoveGo) <= kStepBlockSize &&
              sizeof(CMoveRoute) <= kStepBlockSize && sizeof(CMoveAiming) <= kStepBlockSize &&
              sizeof(CMoveWave) <= kStepBlockSize && sizeof(CMoveHoming) <= kStepBlockSize &&
              sizeof(CMovePlayerHoming) <= kStepBlockSize);

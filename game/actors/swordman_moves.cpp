// The swordsman's row behaviours: standing, walking forward and backward with the gun, the slash,
// the hard slash with its six waves, and the knock-back of a hit.
#include "game/actors/burst_effects.h"
#include "game/actors/player_shot.h"
#include "game/actors/swordman.h"

namespace {

// Rows of the groups the behaviours move between.
constexpr int kLastStanding = 3;
constexpr int kForwardBase = 4;  // 4-7 loop, 8-9 lean in, 10-11 lean out
constexpr int kBackwardBase = 12; // 12-15 loop, 16-17 lean in, 18-19 lean out
constexpr int kLastSlash = 33;
constexpr int kLastHardSlash = 50;

constexpr float kSwingFactor = 0.75f; // moving while swinging: 3.75 px per frame

// The hard slash's release, 50 px ahead: a particle burst and six waves, each of its own look,
// fanning out forwards, sideways-forwards, sideways-backwards and backwards.
const D3DXVECTOR2 kReleaseAhead(50.0f, 0.0f);
struct Wave {
    int kind;
    D3DXVECTOR2 velocity;
};
const Wave kWaves[] = {
    {3, D3DXVECTOR2(16.0f, 0.0f)},  {2, D3DXVECTOR2(10.0f, 10.0f)},  {2, D3DXVECTOR2(10.0f, -10.0f)},
    {1, D3DXVECTOR2(-8.0f, 8.0f)}, {1, D3DXVECTOR2(-8.0f, -8.0f)}, {0, D3DXVECTOR2(-12.0f, 0.0f)},
};

} // namespace

void CSwordman::FireGunIfHeld() {
    if (CanShoot() && state_->IsShoot()) Shoot();
}

int CSwordman::TakeSlash() {
    if (state_->IsHardSlash()) {
        ToHardSlash();
        return 1;
    }
    if (state_->IsSlash()) {
        ToSlash();
        return 1;
    }
    return 0;
}

void CSwordman::UpdateNeutral() {
    const int ticks = GetMotion(row_).ticks;
    const int d = state_->GetDirection();
    Move(d, 1.0f);
    FireGunIfHeld();
    if (TakeSlash()) return;
    if (IsForward(d)) {
        ToForward();
        return;
    }
    if (IsBackward(d)) {
        ToBackward();
        return;
    }
    Advance(ticks);
    if (row_ > kLastStanding) ToNeutral();
}

void CSwordman::UpdateWalk(int base, int (*held)(int)) {
    const int ticks = GetMotion(row_).ticks;
    const int d = state_->GetDirection();
    Move(d, 1.0f);
    FireGunIfHeld();
    if (TakeSlash()) return;
    if (StepWalk(base, held(d) != 0, ticks)) ToNeutral();
}

void CSwordman::UpdateForward() { UpdateWalk(kForwardBase, IsForward); }

void CSwordman::UpdateBackward() { UpdateWalk(kBackwardBase, IsBackward); }

void CSwordman::UpdateSlash() {
    // No input test: a slash cannot be cancelled.
    const int ticks = GetMotion(row_).ticks;
    Move(state_->GetDirection(), kSwingFactor);
    Advance(ticks);
    if (row_ > kLastSlash) ToNeutral();
}

void CSwordman::UpdateHardSlash() {
    const int ticks = GetMotion(row_).ticks;
    Move(state_->GetDirection(), kSwingFactor);
    Advance(ticks);
    if (row_ > kLastHardSlash) {
        ToNeutral();
        return;
    }
    // The waves leave in the update in which the striking row begins.
    if (row_ == kRowHardSlashStrike && tick_ == 0) ReleaseWaves();
}

void CSwordman::ReleaseWaves() {
    const D3DXVECTOR2 p = position_ + kReleaseAhead;
    new CParticle00(p, D3DXVECTOR2(0.0f, 0.0f), D3DXVECTOR2(128.0f, 128.0f), 15, 6);
    for (const Wave& wave : kWaves) new CPlayerShot01(this, wave.kind, p, wave.velocity);
}

void CSwordman::UpdateHit() {
    // No input is read: the swordsman is carried back and can do nothing until the row ends.
    const int ticks = GetMotion(row_).ticks;
    Decelerate(1.0f);
    if (++tick_ >= ticks) ToNeutral();
}

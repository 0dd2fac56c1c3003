/*
 * Moves a player character, steps its walking rows, counts down its hit timers and copies its
 * values to the status panel. Move replaces the velocity outright, while Decelerate wears down
 * whatever was left, so the slow-down continues the last move. Calling both in one frame would
 * shift the position twice.
 */
#include "game/actors/character_body.h"

#include <algorithm>
#include <cmath>

#include "game/actors/player.h"
#include "game/actors/player_status.h"

namespace {

constexpr float kSpeed = 5.0f; // px per frame at factor 1

} // namespace

void CCharacterBody::Move(int direction, float factor) {
    static const float kSqrt2 = std::sqrt(2.0f);
    const float s = kSpeed * factor;
    // Each diagonal part is s / √2, about 3.54 for a speed of 5, which keeps the total at 5.
    const float d = s / kSqrt2;
    switch (direction) {
    case DirUp: velocity_ = D3DXVECTOR2(0.0f, -s); break;
    case DirUpRight: velocity_ = D3DXVECTOR2(d, -d); break;
    case DirRight: velocity_ = D3DXVECTOR2(s, 0.0f); break;
    case DirDownRight: velocity_ = D3DXVECTOR2(d, d); break;
    case DirDown: velocity_ = D3DXVECTOR2(0.0f, s); break;
    case DirDownLeft: velocity_ = D3DXVECTOR2(-d, d); break;
    case DirLeft: velocity_ = D3DXVECTOR2(-s, 0.0f); break;
    case DirUpLeft: velocity_ = D3DXVECTOR2(-d, -d); break;
    default: velocity_ = D3DXVECTOR2(0.0f, 0.0f); break;
    }
    position_ += velocity_;
}

void CCharacterBody::Decelerate(float factor) {
    const float d = factor / 4.0f;
    // The clamp stops a small rest from changing sign: with factor 1, a velocity of 0.1 becomes 0,
    // not -0.15.
    auto toward0 = [d](float v) { return v > 0.0f ? std::max(0.0f, v - d) : v < 0.0f ? std::min(0.0f, v + d) : v; };
    velocity_ = D3DXVECTOR2(toward0(velocity_.x), toward0(velocity_.y));
    position_ += velocity_;
}

int CCharacterBody::StepWalk(int base, bool held, int ticks) {
    ++tick_;
    const bool done = tick_ >= ticks;
    const int loopLast = base + 3, leanIn = base + 4, leanIn2 = base + 5, leanOut = base + 6, leanOut2 = base + 7;
    // Rows are told apart by order, so row_ must lie in base to base + 7 on entry.
    if (row_ <= loopLast) { // the loop
        if (!held) SetRow(leanOut);
        else if (done) SetRow(row_ == loopLast ? base : row_ + 1);
    } else if (row_ == leanIn) { // entered from standing
        // The row is left as it is, so the caller has to set its standing row on a 1.
        if (!held) return 1;
        if (done) SetRow(leanIn2);
    } else if (row_ == leanIn2) {
        if (!held) SetRow(leanOut2);
        else if (done) SetRow(base);
    } else if (row_ == leanOut) {
        // A changed key acts at once; only an unchanged one waits for the ticks.
        if (held) SetRow(base);
        else if (done) SetRow(leanOut2);
    } else { // the last lean-out row
        if (held) SetRow(leanIn2);
        else if (done) return 1;
    }
    return 0;
}

void CCharacterBody::CountDownHitTimers() {
    attackLock_ = std::max(0, attackLock_ - 1);
    invulnerability_ = std::max(0, invulnerability_ - 1);
}

void CCharacterBody::ShowOn(CPlayerStatus& status) const {
    status.SetMaxLife(maxLife_);
    status.SetLife(life_);
    status.SetMaxPower(maxPower_);
    status.SetPower(power_);
    status.SetMaxBombs(maxBombs_);
    status.SetBombs(bombs_);
    status.SetScore(score_);
}

// The hero's ground, slash and hit behaviours: standing, flying forward and backward, the slash
// with its cancel window, and the knock-back of a hit.
#include "game/actors/sound_effect.h"
#include "game/actors/tarvost.h"

namespace {

// Rows of the groups the behaviours move between.
constexpr int kLastStanding = 9;
constexpr int kForwardBase = 10;  // 10-13 loop, 14-15 lean in, 16-17 lean out
constexpr int kBackwardBase = 18; // 18-21 loop, 22-23 lean in, 24-25 lean out
constexpr int kCancelFirst = 32;  // rows where a connected swing may be cancelled
constexpr int kCancelLast = 35;
constexpr int kFreeFirst = 36;    // follow-through rows open to every action
constexpr int kLastSlash = 38;
constexpr int kSlashSoundRow = 29;
constexpr int kHitTicks = 45;

constexpr int kSlashSound = 0;

} // namespace

int CTarvost::TakeBombOrSlash(int n) {
    if (HasBomb() && state_->IsBomb(n)) {
        Bomb();
        return 1;
    }
    if (state_->IsSlash(n)) {
        ToSlash();
        return 1;
    }
    return 0;
}

int CTarvost::TakeGroundAction(int direction) {
    if (TakeBombOrSlash(1)) return 1;
    if (IsForward(direction)) {
        ToForward();
        return 1;
    }
    if (IsBackward(direction)) {
        ToBackward();
        return 1;
    }
    return 0;
}

void CTarvost::UpdateNeutral() {
    const int ticks = GetMotion(row_).ticks;
    const int d = state_->GetDirection();
    Move(d, 1.0f);
    if (TakeGroundAction(d)) return;
    Advance(ticks);
    if (row_ > kLastStanding) ToNeutral();
}

void CTarvost::UpdateFlight(int base, int (*held)(int)) {
    const int ticks = GetMotion(row_).ticks;
    const int d = state_->GetDirection();
    Move(d, 1.0f);
    if (TakeBombOrSlash(1)) return;
    if (StepWalk(base, held(d) != 0, ticks)) ToNeutral();
}

void CTarvost::UpdateForward() { UpdateFlight(kForwardBase, IsForward); }

void CTarvost::UpdateBackward() { UpdateFlight(kBackwardBase, IsBackward); }

void CTarvost::UpdateSlash() {
    const int ticks = GetMotion(row_).ticks;
    const int d = state_->GetDirection();
    if (row_ < kFreeFirst) {
        Move(d, 0.75f);
        // A swing that has connected may be cancelled; a press up to six frames old still counts.
        if (row_ >= kCancelFirst && row_ <= kCancelLast && attackLock_ > 0 && TakeBombOrSlash(8)) return;
    } else {
        Move(d, 1.0f);
        if (TakeGroundAction(d)) return;
    }
    Advance(ticks);
    if (row_ > kLastSlash) {
        ToNeutral();
        return;
    }
    if (row_ == kSlashSoundRow && tick_ == 0) new CSoundEffect(kSlashSound);
}

void CTarvost::UpdateHit() {
    // No input is read: the hero is carried back and can do nothing for 45 frames.
    Decelerate(1.0f);
    if (++tick_ >= kHitTicks) ToNeutral();
}

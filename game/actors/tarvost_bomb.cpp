// The hero's two scripted sequences: the bomb (rows 39-48) and the entry (rows 49-68).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/interpolate.h"
#include "engine/core/rand.h"
#include "game/actors/player_shot.h"
#include "game/actors/ring_effects.h"
#include "game/actors/sound_effect.h"
#include "game/actors/tarvost.h"

namespace {

constexpr float kBombReach = 40.0f; // the bomb's centre ahead of the hero
constexpr float kLaserZ = 0.45f;
constexpr int kLasers = 3;
constexpr float kBlastRadius = 240.0f;
constexpr int kBlastTicks = 50;
constexpr int kBlastRow = 45;        // rows 45 and 46 alternate while the blast grows
constexpr int kBlastLoopTicks = 59;  // the loop ends once its tick passes this
constexpr int kLastBombRow = 48;
constexpr int kFollowThroughRow = 33;
constexpr int kAfterBombInvulnerability = 60;

constexpr int kFirstEntryRow = 49;
constexpr int kLandingRow = 53;
constexpr int kEntryCallRow = 59;
constexpr int kLastEntryRow = 68;

// Sound numbers.
constexpr int kBombFiredSound = 6;
constexpr int kBlastSound = 7;
constexpr int kLandSound = 1;
constexpr int kDropSound = 10;
constexpr int kEntryCallSound = 11;
constexpr int kBoardSound = 12;

// The entry's fixed points: the hero falls from A to B, the board slides from C to D.
const D3DXVECTOR2& EntryFrom() {
    static const D3DXVECTOR2 a(200.0f, -128.0f);
    return a;
}
const D3DXVECTOR2& EntryTo() {
    static const D3DXVECTOR2 b(240.0f, 240.0f);
    return b;
}
const D3DXVECTOR2& BoardFrom() {
    static const D3DXVECTOR2 c(-128.0f, 240.0f);
    return c;
}
const D3DXVECTOR2& BoardTo() {
    static const D3DXVECTOR2 d(240.0f, 240.0f);
    return d;
}

D3DXVECTOR2 OnCircle(const D3DXVECTOR2& centre, float radius, float angle) {
    return D3DXVECTOR2(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
}

} // namespace

void CTarvost::Bomb() {
    const float pi = std::numbers::pi_v<float>;
    const D3DXVECTOR2 c(position_.x + kBombReach, position_.y);
    SetRow(39);
    attackLock_ = 0;
    bombs_ = std::max(0, bombs_ - 1);
    // Three beams 120 degrees apart: each head starts 400 px out, swings a quarter turn while
    // closing to 300 px, on to the opposite side at 200 px, and reaches the centre at time 12.
    float a = static_cast<float>(GetRand()->Real(2.0f * pi));
    for (int i = 0; i < kLasers; ++i) {
        const D3DXVECTOR2 p0 = OnCircle(c, 400.0f, a);
        const D3DXVECTOR2 p1 = OnCircle(c, 300.0f, a + pi / 2.0f);
        const D3DXVECTOR2 p2 = OnCircle(c, 200.0f, a + pi);
        const RouteKey keys[4] = {
            RouteKey(0.0f, p0.x, p0.y, kLaserZ),
            RouteKey(4.0f, p1.x, p1.y, kLaserZ),
            RouteKey(8.0f, p2.x, p2.y, kLaserZ),
            RouteKey(12.0f, c.x, c.y, kLaserZ),
        };
        new CLaser(keys, 4);
        a += 2.0f * pi / 3.0f;
    }
    bombBurst_.Stop(1);
    bombBurst_.Emit(0);
    bombBurst_.SetPosition(c.x, c.y, 0.5f);
    new CSoundEffect(kBombFiredSound);
}

void CTarvost::UpdateBomb() {
    const int ticks = GetMotion(row_).ticks;
    StopMoving();
    ++tick_;
    if (row_ == kBlastRow || row_ == kBlastRow + 1) {
        // The blast loop keeps its tick running across both rows.
        if (tick_ % ticks == 0) row_ = row_ == kBlastRow ? kBlastRow + 1 : kBlastRow;
        if (tick_ > kBlastLoopTicks) SetRow(kBlastRow + 2);
        return;
    }
    if (tick_ < ticks) return;
    SetRow(row_ + 1);
    if (row_ == kBlastRow) {
        const D3DXVECTOR2 p(position_.x + kBombReach, position_.y);
        const CColor white(255, 255, 255, 255);
        new CPlayerBomb00(this, p, kBlastRadius, kBlastTicks);
        new CRing01(p, D3DXVECTOR2(400.0f, 400.0f), white, kBlastTicks);
        new CRing02(p, D3DXVECTOR2(300.0f, 300.0f), white, kBlastTicks);
        new CSoundEffect(kBlastSound);
    } else if (row_ > kLastBombRow) {
        // The bomb ends in the slash's follow-through, blinking and unhittable for a while.
        SetRow(kFollowThroughRow);
        attackLock_ = 0;
        invulnerability_ = kAfterBombInvulnerability;
    }
}

void CTarvost::StartAppear() {
    SetRow(kFirstEntryRow);
    position_ = D3DXVECTOR2(-128.0f, -128.0f);
    boardPosition_ = D3DXVECTOR2(-128.0f, -128.0f);
    appeared_ = 0;
    entryProgress_ = 0.0f;
}

void CTarvost::UpdateAppear() {
    static const int total = [] {
        int sum = 0;
        for (int row = kFirstEntryRow; row < kFirstEntryRow + 4; ++row) sum += GetMotion(row).ticks;
        return sum;
    }();
    const int ticks = GetMotion(row_).ticks;
    // The hero falls, accelerating, from A to B in `total` updates.
    entryProgress_ = std::min(1.0f, entryProgress_ + 1.0f / static_cast<float>(total));
    position_ = EntryFrom() + (EntryTo() - EntryFrom()) * (entryProgress_ * entryProgress_);
    // The board rushes in from the left and slows down over the first row.
    if (row_ == kFirstEntryRow) boardPosition_ = StepEaseOutVec2(BoardFrom(), BoardTo(), tick_, ticks);
    else boardPosition_ = BoardTo();

    Advance(ticks);
    if (row_ > kLastEntryRow) {
        appeared_ = 1;
        ToNeutral();
        return;
    }
    if (row_ == kFirstEntryRow && tick_ == 1) {
        new CSoundEffect(kDropSound);
        new CSoundEffect(kBoardSound);
    } else if (row_ == kLandingRow && tick_ == 0) {
        new CSoundEffect(kLandSound);
    } else if (row_ == kEntryCallRow && tick_ == 0) {
        new CSoundEffect(kEntryCallSound);
    }
}

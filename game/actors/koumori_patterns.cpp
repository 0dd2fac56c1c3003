// The boss's pattern machine: which pattern follows which, what each one sets up when it starts,
// and what it does in each of its frames.
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/rand.h"
#include "game/actors/enemy_shot.h"
#include "game/actors/koumori.h"
#include "game/actors/player.h"
#include "game/stage/player_manager.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float Degrees(float d) { return d * kPi / 180.0f; }

// Shot channels.
constexpr int kMain = 0;
constexpr int kSide = 1;
constexpr int kBoth = CShotBase::kBoth;

// Bullet kinds of the shot patterns: enemy-shot kinds, or 5 for a kind-2 CZako and 9 for a
// kind-2 CShiromaru.
constexpr int kAimedShot = 0;
constexpr int kRoundShot = 2;
constexpr int kBuzzling = 5;
constexpr int kLightBuzzling = 9;

constexpr int kForever = -1;

// Pattern lengths.
constexpr int kAttackFrames = 600;
constexpr int kAfterDashFrames = 200;
// Frames after a dash before the boss fires again (and may be replaced).
constexpr int kDashRest = 30;
// Pattern 5 changes its side volley every 300 frames.
constexpr int kHoverCycle = 300;
// The entry holds the burst's first cell for this many frames.
constexpr int kEntryBurstHold = 60;

// Transitions of the sprites.
constexpr int kFadeIn = 1;
constexpr int kFadeOut = 2;
constexpr int kStaggeredWipeIn = 5;
// The directions they run in.
constexpr int kEntryDirection = 3;
constexpr int kFadeInDirection = 4;
constexpr int kFadeOutDirection = 8;

// Facing: 0 left, 1 right.
constexpr int kFacingLeft = 0;
constexpr int kFacingRight = 1;
constexpr float kScreenCentreX = 320.0f;

// The routes: times and points, the first key being where the boss stands.
const RouteKey kSweep[] = {{200, 580, 240, 0}, {400, 580, 100, 0}, {600, 580, 380, 0}};
const RouteKey kZigzag[] = {{200, 580, 80, 0}, {250, 480, 80, 0}, {350, 480, 400, 0}, {400, 580, 400, 0}};
// Equal neighbouring points make the boss stand still: at y 100 from 60 to 240 and at y 380 from
// 300 to 480. This relies on the route being linear.
const RouteKey kLine[] = {{60, 600, 100, 0}, {240, 600, 100, 0}, {300, 600, 380, 0}, {480, 600, 380, 0}};

// Pattern 3 circles this centre, a key every 40 frames.
constexpr float kCircleX = 400.0f, kCircleY = 240.0f;
constexpr float kCircleRX = 200.0f, kCircleRY = 200.0f;
constexpr float kCircleStep = 40.0f;
// Rounded sine and cosine of 45 degrees: a diagonal key lies 0.7 * 200 = 140 from the centre on
// both axes, for example at (540, 380).
constexpr float kDiagonal = 0.7f;

KoumoriPattern PatternOf(int pattern) { return static_cast<KoumoriPattern>(pattern); }
int Number(KoumoriPattern pattern) { return static_cast<int>(pattern); }

} // namespace

void CKoumori::SetTransition(int direction, int type) {
    for (CSpriteGx* sprite : {&body_, &board_}) {
        sprite->SetTransitionDirection(direction);
        sprite->SetTransition(type);
    }
}

void CKoumori::SetRoute(const RouteKey* keys, int count, int linear) {
    // A route of the keys after the current position, which takes their place as key 0.
    std::array<RouteKey, 9> route;
    // Starting from the present position keeps the boss from jumping when a pattern begins or a
    // route is repeated.
    route[0] = RouteKey(0.0f, GetX(), GetY(), 0.0f);
    for (int i = 0; i < count && i + 1 < static_cast<int>(route.size()); ++i) route[i + 1] = keys[i];
    // Nine slots hold the start and eight keys, which is just what kCircle needs: count 8 gives n
    // = 9. Further keys would be dropped from the end.
    const int n = std::min(count + 1, static_cast<int>(route.size()));
    CMove::Set(linear ? new CMoveRoute(kLinearRoute, route.data(), n, 1) : new CMoveRoute(route.data(), n, 1));
}

// Tick calls this before StepPattern, so it sees the stepDone_ of the previous frame. StartPattern
// resets that flag, which gives a new pattern at least one step before it can be replaced.
void CKoumori::SelectPattern() {
    if (!stepDone_) return;
    const KoumoriPattern pattern = PatternOf(pattern_);
    if (pattern == KoumoriPattern::kEntry) {
        StartPattern(Number(KoumoriPattern::kSweep));
        return;
    }
    // Checked ahead of the dash's own branch, so enough damage can start another dash as soon as
    // the last one has set stepDone_, without waiting for the 200 frames. Damage dealt during the
    // entry stays in the sum until kSweep has made its first step.
    if (damageSinceCharge_ >= kChargeDamage) {
        damageSinceCharge_ = 0;
        StartPattern(Number(KoumoriPattern::kDash));
        return;
    }
    if (pattern == KoumoriPattern::kDash) {
        // Counted from the landing, where StepDash sets the counter back to 0, and not from the
        // start of the dash.
        if (framesInPattern_ < kAfterDashFrames) return;
        // The pattern after the one the dash interrupted; after a dash that followed a dash, 1.
        const int next = previousPattern_ + 1;
        // A dash that interrupted pattern 3 goes on with 4. One that interrupted 5 gives 6, and
        // one that followed a dash gives 7; both wrap to 1.
        StartPattern(next >= Number(KoumoriPattern::kDash) ? Number(KoumoriPattern::kSweep) : next);
        return;
    }
    if (framesInPattern_ < kAttackFrames) return;
    StartPattern(pattern == KoumoriPattern::kHover ? Number(KoumoriPattern::kSweep) : pattern_ + 1);
}

void CKoumori::StartPattern(int n) {
    switch (PatternOf(n)) {
    case KoumoriPattern::kEntry: {
        const RouteKey entry[] = {{0, 740, 240, 0}, {30, 500, 240, 0}};
        // Set directly and not through SetRoute, because the boss has no position yet: key 0
        // itself places it at (740, 240), and it moves in to x 500 by time 30.
        CMove::Set(new CMoveRoute(entry, 2, 1));
        CShotBase::Clear(kBoth);
        facing_ = kFacingLeft;
        SetTransition(kEntryDirection, kStaggeredWipeIn);
        PlayBurstAnim();
        break;
    }
    case KoumoriPattern::kSweep: {
        // With the old moves gone, the first StepPattern finds the boss not moving and builds the
        // route there, from wherever the last pattern left it. The other patterns that call
        // SetRoute rely on the same step.
        ClearMoves();
        CShotBase::Clear(kBoth);
        auto* shot = new CShotHomingSplit(kAimedShot, -kPi, Degrees(60), 2, 0, 75, kForever);
        if (shot) shot->SetSplit(4.0f, Degrees(1.5f), 60, 2, 50, 1);
        CShotBase::Set(shot, kMain);
        facing_ = kFacingLeft;
        break;
    }
    case KoumoriPattern::kZigzag: {
        ClearMoves();
        CShotBase::Clear(kBoth);
        CShotBase::Set(new CShotDir(kAimedShot, 4.0f, -kPi, Degrees(45), 5, 2, 60, kForever), kMain);
        auto* homing = new CShotHoming(kBuzzling, 0.0f, Degrees(60), 2, 20, 80, kForever);
        if (homing) homing->SetHoming(5.0f, Degrees(3), 50);
        CShotBase::Set(homing, kSide);
        facing_ = kFacingLeft;
        break;
    }
    case KoumoriPattern::kCircle:
        ClearMoves();
        CShotBase::Clear(kBoth);
        CShotBase::Set(new CShotDir(kAimedShot, 7.0f, -kPi, 0.0f, 1, 0, 15, kForever), kMain);
        facing_ = kFacingLeft;
        break;
    case KoumoriPattern::kLine:
        ClearMoves();
        CShotBase::Clear(kBoth);
        facing_ = kFacingLeft;
        break;
    case KoumoriPattern::kHover: {
        CMove::Set(new CMoveHoming(5.0f, Degrees(4), D3DXVECTOR3(580.0f, 240.0f, 0.0f), kForever, 1));
        // The side channel stays empty here; StepPattern fills it in the pattern's first frame.
        CShotBase::Clear(kBoth);
        auto* wave = new CShotDirWave(kRoundShot, 5.0f, -kPi, Degrees(45), 7, 10, 80, kForever);
        if (wave) wave->SetWave(D3DXVECTOR2(0.0f, 20.0f), 30);
        CShotBase::Set(wave, kMain);
        facing_ = kFacingLeft;
        break;
    }
    case KoumoriPattern::kDash: {
        const D3DXVECTOR3 target = ChooseChargeTarget();
        ClearMoves();
        Add(new CMoveInertia(30));
        Add(new CMoveAiming(5.0f, target, kForever, 1));
        CShotBase::Clear(kBoth);
        SetTransition(kFadeOutDirection, kFadeOut);
        charging_ = 1;
        // Stays in force through the whole flight, until StepDash sees the fade-in finished.
        SetIntangible(1);
        PlayChargeAnim();
        break;
    }
    }
    // Must come before pattern_ is overwritten: SelectPattern uses it after a dash to find the
    // pattern to go on with.
    previousPattern_ = pattern_;
    pattern_ = n;
    framesInPattern_ = 0;
    stepDone_ = 0;
    // Set at the start of every pattern, so the one after kLine switches the growing trail off
    // again.
    const int trail = PatternOf(n) == KoumoriPattern::kLine ? 1 : 0;
    body_.SetTrailGrowing(trail);
    board_.SetTrailGrowing(trail);
}

void CKoumori::StepPattern() {
    ++framesInPattern_;
    switch (PatternOf(pattern_)) {
    case KoumoriPattern::kEntry:
        // Restarting the burst each frame keeps its counter from reaching 4, so cell 6 is held.
        // From frame 60 the three cells run out, the state is idle after frame 70, and frame 71
        // sets stepDone_.
        if (framesInPattern_ < kEntryBurstHold) PlayBurstAnim();
        if (!IsMoving() && !IsBurstAnim()) stepDone_ = 1;
        break;
    case KoumoriPattern::kSweep:
        if (!IsMoving()) SetRoute(kSweep, 3, 0);
        // Set from the first frame, so that heavy damage can break the attack off at any time; the
        // normal change still waits for 600 frames in SelectPattern.
        stepDone_ = 1;
        break;
    case KoumoriPattern::kZigzag:
        // The last key is at 400 but the pattern lasts 600 frames, so the route is built a second
        // time, starting from (580, 400).
        if (!IsMoving()) SetRoute(kZigzag, 4, 0);
        stepDone_ = 1;
        break;
    case KoumoriPattern::kCircle:
        if (!IsMoving()) {
            const float d = kDiagonal;
            const D3DXVECTOR2 around[8] = {{1, 0}, {d, d}, {0, 1}, {-d, d}, {-1, 0}, {-d, -d}, {0, -1}, {d, -d}};
            RouteKey keys[8];
            for (int i = 0; i < 8; ++i) {
                // Keys fall at 40, 80 and so on to 320, from (600, 240) round to (540, 100). The
                // next lap starts from there and reaches (600, 240) 40 frames later, which closes
                // the circle.
                keys[i] = RouteKey(kCircleStep * static_cast<float>(i + 1), kCircleX + around[i].x * kCircleRX,
                                   kCircleY + around[i].y * kCircleRY, 0.0f);
            }
            SetRoute(keys, 8, 0);
        }
        stepDone_ = 1;
        break;
    case KoumoriPattern::kLine:
        if (!IsMoving()) {
            SetRoute(kLine, 4, 1);
            // Belongs to the route: when the route ends at 480 and is set again, the volley is
            // replaced and its timing starts over with it.
            CShotBase::Set(new CShotDir(kAimedShot, 7.5f, -kPi, Degrees(22.5f), 7, 2, 60, kForever), kMain);
        }
        stepDone_ = 1;
        break;
    case KoumoriPattern::kHover:
        // The counter is already raised, so this holds at frames 1 and 301. 1 / 300 = 0 is even
        // and picks the first volley, 301 / 300 = 1 is odd and picks the splitting one; frame 601
        // is not reached, as the pattern ends at 600.
        if (framesInPattern_ % kHoverCycle == 1) {
            if ((framesInPattern_ / kHoverCycle) % 2 == 0) {
                CShotBase::Set(new CShotDir(kAimedShot, 2.0f, -kPi, Degrees(360), 19, 1, 20, kForever), kSide);
            } else {
                auto* split = new CShotHomingSplit(kLightBuzzling, 0.0f, Degrees(90), 2, 10, 100, kForever);
                // The forever flag: every light enemy of the volley splits, whatever the budget.
                if (split) split->SetSplit(3.5f, Degrees(1.5f), 60, 2, 60, 1);
                CShotBase::Set(split, kSide);
            }
        }
        stepDone_ = 1;
        break;
    case KoumoriPattern::kDash: StepDash(); break;
    }
}

void CKoumori::StepDash() {
    if (charging_) {
        // Coasting, then flying to the target; when it has landed the boss fades in there.
        if (IsMoving()) return;
        SetTransition(kFadeInDirection, kFadeIn);
        charging_ = 0;
        facing_ = GetX() > kScreenCentreX ? kFacingLeft : kFacingRight;
        // The flight's length depends on the distance, so the rest and the wait for the next
        // pattern are counted from the landing.
        framesInPattern_ = 0;
    }
    // Reached only after the landing, because the return above holds during the flight; otherwise
    // the end of the fade-out would make the boss solid in mid-air. It can already be hit during
    // the rest below.
    if (!body_.IsInTransition()) SetIntangible(0);
    if (framesInPattern_ < kDashRest) return;
    if (!IsBusy(kBoth)) {
        // Both channels fire for ever from here, so this happens once per dash.
        PlayBurstAnim();
        CShotBase::Set(new CShotStop(20), kMain);
        Push(new CShotPlayer(kAimedShot, 6.0f, 0.0f, 3, 1, 20, kForever), kMain);
        CShotBase::Set(new CShotStop(20), kSide);
        auto* homing = new CShotHoming(kRoundShot, facing_ == kFacingRight ? kPi : 0.0f, Degrees(90), 3, 5, 60,
                                       kForever);
        if (homing) homing->SetHoming(7.0f, Degrees(3), 60);
        Push(homing, kSide);
    }
    stepDone_ = 1;
}

D3DXVECTOR3 CKoumori::ChooseChargeTarget() {
    int i = static_cast<int>(GetRand()->Int(kChargeTargets));
    // Drawing the last point again moves on to the next: last 4 and draw 4 give (4 + 1) % 5 = 0.
    // As lastChargeTarget_ starts at 0, the first dash does not go to point 0 either.
    if (i == lastChargeTarget_) i = (i + 1) % kChargeTargets;
    lastChargeTarget_ = i;
    return ChargeTarget(i);
}

void CKoumori::FireSidePair() {
    IPlayer* player = GetPlayerManager()->GetRandom();
    if (!player) return;
    const D3DXVECTOR3 position(GetX(), GetY(), 0.0f);
    const D3DXVECTOR3 target(player->GetX(), player->GetY(), 0.0f);
    const D3DXVECTOR3 line = target - position;
    const D3DXVECTOR3 up(0.0f, 0.0f, 1.0f);
    D3DXVECTOR3 side;
    // Crossing with the z axis turns the line by a right angle within the stage plane: (-100, 0,
    // 0) becomes (0, 100, 0), then (0, 5, 0) after scaling. The two bullets thus leave straight
    // down and straight up.
    D3DXVec3Cross(&side, &line, &up);
    D3DXVec3Normalize(&side, &side);
    side *= 5.0f;
    for (const D3DXVECTOR3& d : {side, -side}) {
        auto* shot = new CEnemyShot(kRoundShot);
        if (!shot) continue;
        shot->SetPosition(position.x, position.y, 0.0f);
        shot->Add(new CMoveGo(d, 1));
        // The bullet homes on the point where the player stood when it was fired; later movement
        // of the player does not change the target.
        shot->Add(new CMoveHoming(6.0f, Degrees(2), target, 120, 0));
        shot->Add(new CMoveInertia(kForever));
    }
}

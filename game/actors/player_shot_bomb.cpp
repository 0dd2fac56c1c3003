/*
 * Runs a circular blast as a task with two phases on one tick counter. While it grows, Update
 * widens the radius and GetHitInfo offers it as an attack circle; once the duration is reached the
 * ending phase turns the fades back and strikes no more. The object deletes itself when that phase
 * is over, or earlier if its centre leaves the view.
 */
#include <algorithm>

#include "engine/core/interpolate.h"
#include "engine/core/types.h"
#include "engine/render/fade.h"
#include "game/actors/player_shot.h"
#include "game/stage/stage.h"

namespace {

enum class Phase { kGrowing = 0, kEnding = 1 };

constexpr float kBaseRadius = 25.0f;
constexpr float kDarkDepth = 0.7f;
constexpr float kStreakDepth = 0.3f;

} // namespace

CPlayerBomb00::CPlayerBomb00(IPlayer* owner, const D3DXVECTOR2& centre, float maxRadius, int duration)
    : owner_(owner), centre_(centre), maxRadius_(maxRadius), duration_(duration), endTicks_(duration / 8) {
    dark_ = GetFadeManager()->CreateFade(endTicks_, kDarkDepth, CColor(0, 0, 0, 64));
    streak_ = GetFadeManager()->CreateFadeNoise(endTicks_, kStreakDepth, CColor(0, 64, 192, 192));
    GetTaskManager()->Register(this, 50);
    if (dark_) dark_->FadeOut();
    if (streak_) streak_->FadeOut();
}

// Also runs when the shot registry stops in the middle of a blast, so the fades are handed back
// then too.
CPlayerBomb00::~CPlayerBomb00() {
    GetTaskManager()->Unregister(this);
    if (dark_) GetFadeManager()->Remove(dark_);
    if (streak_) GetFadeManager()->Remove(streak_);
}

void CPlayerBomb00::GetHitInfo(HitInfo& info) {
    info.Clear();
    // In the ending phase the record stays as Clear left it, with no attack circle, damage or
    // owner.
    if (static_cast<Phase>(phase_) != Phase::kGrowing) return;
    info.attack.kind = HitShapeCircle;
    info.attack.centre = centre_;
    info.attack.radius = radius_;
    info.flags = HitFlagBomb;
    info.damage = kDamage;
    info.owner = owner_;
}

void CPlayerBomb00::Update() {
    ++tick_;
    if (static_cast<Phase>(phase_) == Phase::kEnding) {
        if (tick_ >= endTicks_) {
            delete this;
            return;
        }
    } else if (tick_ >= duration_) {
        phase_ = static_cast<int>(Phase::kEnding);
        tick_ = 0;
        if (dark_) dark_->FadeIn();
        if (streak_) streak_->FadeIn();
    }

    if (static_cast<Phase>(phase_) == Phase::kGrowing) {
        radius_ = kBaseRadius + StepLerpFloat(0.0f, maxRadius_, tick_, duration_);
    } else {
        // The end radius keeps the growth rate of the first phase through the ending one.
        const float end = maxRadius_ * static_cast<float>(duration_ + endTicks_) / static_cast<float>(duration_);
        radius_ = kBaseRadius + StepLerpFloat(maxRadius_, end, tick_, endTicks_);
    }

    // Must stay the last statement, since no member may be touched after the delete.
    if (!GetStageProxy()->IsInView(&centre_)) delete this;
}

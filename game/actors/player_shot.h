#pragma once
// The player shots: attacks that leave a player character and fly or spread on their own. Each
// is created with new, registers itself as a player shot (its first base) and as a task at
// priority 50, deletes itself from its own update when it is spent or out of view, and is swept
// by the player-shot registry when the play stops. No shot has a body; each credits its kills to
// the player named as owner in its record.
//
//   CPlayerBomb00  the hero's bomb blast: a growing circle under a dark cover and a streak fade
#include "engine/core/task.h"
#include "engine/core/vecmath.h"
#include "game/actors/registries.h"

class IFade;
class IPlayer;

// A blast that grows for `duration` updates (attack circle from 25 px up to 25 + R) and goes on
// growing at the same rate for duration / 8 more while its fades clear away; it draws nothing
// itself. The two fades are made with it and given back when it is deleted; a fade the fade
// manager could not make is simply missing.
class CPlayerBomb00 : public IPlayerShot, public ITask {
public:
    static constexpr int kDamage = 3000;

    CPlayerBomb00(IPlayer* owner, const D3DXVECTOR2& centre, float maxRadius, int duration);
    ~CPlayerBomb00() override;
    CPlayerBomb00(const CPlayerBomb00&) = delete;
    CPlayerBomb00& operator=(const CPlayerBomb00&) = delete;

    void GetHitInfo(HitInfo& info) override;
    void OnHitOther(const HitInfo&, const HitInfo&) override {}
    void OnHitBy(const HitInfo&, const HitInfo&) override {}

    void Update() override;
    void Draw() override {}

    // The blast has no images and no shared batch.
    static void LoadTextures() {}
    static void ReleaseTextures() {}
    static void ResetSprites() {}

    int GetPhase() const { return phase_; }
    int GetTick() const { return tick_; }
    float GetRadius() const { return radius_; }
    IFade* GetDarkFade() const { return dark_; }
    IFade* GetStreakFade() const { return streak_; }

private:
    IPlayer* owner_;
    int phase_ = 0; // 0 growing, 1 ending
    int tick_ = 0;
    D3DXVECTOR2 centre_;
    float maxRadius_;
    float radius_ = 0.0f;
    int duration_;
    int endTicks_; // duration / 8
    IFade* dark_ = nullptr;
    IFade* streak_ = nullptr;
};

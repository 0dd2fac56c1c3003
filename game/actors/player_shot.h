#pragma once
// The player shots: attacks that leave a player character and fly or spread on their own. Each
// is created with new, registers itself as a player shot (its first base) and as a task at
// priority 50, deletes itself from its own update when it is spent or out of view, and is swept
// by the player-shot registry when the play stops. No shot has a body; each credits its kills to
// the player named as owner in its record.
//
//   CPlayerShot00   the swordsman's gun shot: a small projectile spent at its first contact
//   CPlayerShot01   the swordsman's sword wave: pierces, striking every second frame
//   CPlayerBomb00   the hero's bomb blast: a growing circle under a dark cover and a streak fade
//   CShiromaruShot  a light enemy knocked away: flies on, explodes at its first contact and
//                   carries a kill chain
//
// Each class keeps its images in a static table served by the stage's texture hooks.
#include "engine/core/task.h"
#include "engine/core/vecmath.h"
#include "game/actors/chain.h"
#include "game/actors/registries.h"
#include "game/actors/sprite_batch.h"

class IFade;
class IPlayer;
class ITexture;

// Four frames of 4 updates each, shared sprite batches (one per frame, renewed when full).
class CPlayerShot00 : public IPlayerShot, public ITask {
public:
    static constexpr int kDamage = 100;

    CPlayerShot00(IPlayer* owner, const D3DXVECTOR2& position, const D3DXVECTOR2& velocity);
    ~CPlayerShot00() override;
    CPlayerShot00(const CPlayerShot00&) = delete;
    CPlayerShot00& operator=(const CPlayerShot00&) = delete;

    void GetHitInfo(HitInfo& info) override;
    void OnHitOther(const HitInfo&, const HitInfo&) override { frame_ = kSpent; }
    void OnHitBy(const HitInfo&, const HitInfo&) override { frame_ = kSpent; }

    void Update() override;
    void Draw() override;

    static void LoadTextures();
    static void ReleaseTextures();
    // A fresh shared batch for the frame.
    static void ResetSprites();

    int GetFrame() const { return frame_; }
    const D3DXVECTOR2& GetPosition() const { return position_; }

private:
    static constexpr int kSpent = 4;

    IPlayer* owner_;
    int frame_ = 0;
    int tick_ = 0;
    D3DXVECTOR2 position_;
    D3DXVECTOR2 velocity_;
};

// A wave of one of four looks that flies on until it leaves the view. After each contact it rests
// two frames without attack, so it damages at most one enemy a frame.
class CPlayerShot01 : public IPlayerShot, public ITask {
public:
    static constexpr int kDamage = 100;
    static constexpr int kRest = 2;

    CPlayerShot01(IPlayer* owner, int kind, const D3DXVECTOR2& position, const D3DXVECTOR2& velocity);
    ~CPlayerShot01() override;
    CPlayerShot01(const CPlayerShot01&) = delete;
    CPlayerShot01& operator=(const CPlayerShot01&) = delete;

    void GetHitInfo(HitInfo& info) override;
    void OnHitOther(const HitInfo&, const HitInfo&) override { rest_ = kRest; }
    void OnHitBy(const HitInfo&, const HitInfo&) override { rest_ = kRest; }

    void Update() override;
    // One primitive of its own, turned to the flight direction.
    void Draw() override;

    static void LoadTextures();
    static void ReleaseTextures();
    static void ResetSprites() {}

    int GetRest() const { return rest_; }

private:
    IPlayer* owner_;
    int kind_;
    int counter_ = 0;
    D3DXVECTOR2 position_;
    D3DXVECTOR2 velocity_;
    int rest_ = 0;
};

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

// A knocked-away light enemy flying on as its knocker's projectile, a member of a kill chain (a
// new one when it is given none). Its flight record deals no damage; its first contact turns it
// into an explosion whose one striking frame knocks radially and hits every enemy inside 40 px.
class CShiromaruShot : public IPlayerShot, public IChain, public ITask {
public:
    static constexpr int kExplosionDamage = 1000;
    static constexpr float kExplosionRadius = 40.0f;

    CShiromaruShot(IPlayer* owner, int kind, const D3DXVECTOR2& position, const D3DXVECTOR2& velocity,
                   CChainManager* chain);
    ~CShiromaruShot() override;
    CShiromaruShot(const CShiromaruShot&) = delete;
    CShiromaruShot& operator=(const CShiromaruShot&) = delete;

    void GetHitInfo(HitInfo& info) override;
    void OnHitOther(const HitInfo& mine, const HitInfo& other) override;
    void OnHitBy(const HitInfo&, const HitInfo&) override {}

    void Update() override;
    void Draw() override;

    static void LoadTextures();
    static void ReleaseTextures();
    static void ResetSprites() {}

    // The flight radius of a kind: 1 → 18, 2 → 10, 3 → 16, otherwise 20.
    static float FlightRadius(int kind);

    int GetPhase() const { return phase_; }
    int GetCounter() const { return counter_; }
    CChainManager* GetChain() const { return chain_; }
    const D3DXVECTOR2& GetPosition() const { return position_; }

private:
    IPlayer* owner_;
    CChainManager* chain_;
    int kind_;
    int phase_ = 0; // 0 flying, 1 exploding
    int counter_ = 0;
    D3DXVECTOR2 position_;
    D3DXVECTOR2 velocity_;
    float radius_;
};

// Shared by the turned shots' draws: the cell with its anchor on a stage point, one quad in a
// primitive of its own at depth 0.55, turned about that point to the flight direction (blend < 0
// keeps the primitive's default). Nothing is drawn when the scene has no primitive left.
void DrawTurnedPlayerShot(const SpriteCell& cell, ITexture* texture, const D3DXVECTOR2& at,
                          const D3DXVECTOR2& velocity, int blend);

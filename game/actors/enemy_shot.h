#pragma once
// The enemy bullet. The volley steps of the shot patterns make one with new for every bullet kind
// that is not an enemy kind, place it, queue its movement and, for splitting patterns, shot steps
// of its own, so that a bullet can fire bullets in turn. A bullet flies and animates, hurts the
// first player whose body it touches (radius 4, damage 200; it has no body itself), and is
// deleted in the update after that contact, or at once when its movement has run out or it has
// left the shot area.
//
// Kinds: 0 turns its cell to its flight direction, 1 cycles the same eight cells, 2 cycles four
// cells of a second sheet; every other value behaves as kind 0. All bullets of a frame share one
// sprite batch per sheet at depth 0.48, renewed by the stage's ResetSprites hook.
#include "game/actors/enemy_task.h"
#include "game/actors/effect_task.h"
#include "game/actors/move.h"
#include "game/actors/registries.h"
#include "game/actors/shot.h"

// The direction cell 0..7 of an angle in radians: bins of 22.5 degrees centred on multiples of
// 22.5 degrees, opposite directions sharing a cell; with y downwards 4 is horizontal and 0
// vertical. An angle outside [-pi, pi) or not a number gives 4.
int AngleToDirection(float angle);

class CEnemyShot final : public IEnemyShot,
                         public CMoveBase,
                         public CShotBase,
                         public CEnemyTask,
                         public CPooled<CEnemyShot, 1024> {
public:
    static constexpr float kRadius = 4.0f;
    static constexpr int kDamage = 200;

    // Registered as an enemy shot and as a task at priority 50; the creator then places it and
    // queues its steps.
    explicit CEnemyShot(int kind);
    ~CEnemyShot() override;
    CEnemyShot(const CEnemyShot&) = delete;
    CEnemyShot& operator=(const CEnemyShot&) = delete;

    // While alive: the attack circle, never a body.
    void GetHitInfo(HitInfo& info) override;
    // The bullet touched a player: it is spent, and its next update deletes it.
    void OnHitOther(const HitInfo& mine, const HitInfo& other) override;
    // Never called (no body); spends the bullet all the same.
    void OnHitBy(const HitInfo& mine, const HitInfo& attacker) override;

    void Draw() override;

    // The stage's texture hooks.
    static void LoadTextures();
    static void ReleaseTextures();
    static void ResetSprites();

    int IsAlive() const { return alive_; }
    int GetKind() const { return kind_; }
    int GetFrame() const { return frame_; }

private:
    void Tick() override;

    int alive_ = 1;
    int kind_;
    int frame_ = 0;
    int counter_ = 0;
};

#pragma once
// The small enemies of the stage, two classes of four kinds each:
//   CZako       plain enemies that explode when destroyed;
//   CShiromaru  light enemies that explode like them, unless destroyed by a knocking blow, which
//               turns them into a projectile of the attacking player (CShiromaruShot) that starts
//               or continues a kill chain.
// Both are made with new by the spawn factory and by the volley steps of shot patterns, fly along
// the steps queued on their movement part, fire the steps queued on their shot part, and delete
// themselves in the update after a killing hit, or at once when their movement has run out or
// they have left the enemy area (an enemy on a route never leaves it). A kill scores
// GetChainScore(base, n) for the player named in the attacker's record, n being the enemy's place
// in the attacker's chain (1 without one).
//
// Kind: 0 to 3; any other value is taken as 0. Every kind has 1000 hit points and attacks with a
// circle of damage 200 at its position. All instances of a class share one sprite batch per
// texture at depth 0.6, renewed by the stage's ResetSprites hook.
#include "engine/core/vecmath.h"
#include "game/actors/chain.h"
#include "game/actors/effect_task.h"
#include "game/actors/enemy_task.h"
#include "game/actors/move.h"
#include "game/actors/registries.h"
#include "game/actors/shot.h"
#include "game/actors/sprite_batch.h"

// How one kind of small enemy looks and what it is worth.
struct SmallEnemyKind {
    const char* texture;
    int score;
    float radius;  // of both the attack and the body circle
    const SpriteCell* cells;
    int frameTicks;  // updates each cell of the cycle is shown
    int frameCount;  // cells in the cycle
    int fastOffset;  // added to the cell while the speed is at least 1
};

// The kind tables, indexed by the normalised kind.
extern const SmallEnemyKind kZakoKinds[4];
extern const SmallEnemyKind kShiromaruKinds[4];

// What both classes share: hit points, the hit record, the update, the damage and kill reactions
// and the batched drawing.
class CSmallEnemy : public IEnemy, public CMoveBase, public CShotBase, public IChain, public CEnemyTask {
public:
    static constexpr int kHitPoints = 1000;
    static constexpr int kDamage = 200;

    ~CSmallEnemy() override;
    CSmallEnemy(const CSmallEnemy&) = delete;
    CSmallEnemy& operator=(const CSmallEnemy&) = delete;

    // Nothing while dead; otherwise the attack and body circles at the position.
    void GetHitInfo(HitInfo& info) override;
    void OnHitOther(const HitInfo&, const HitInfo&) override {}

    int GetKind() const { return kind_; }
    int IsDead() const { return dead_; }
    int GetHP() const { return hp_; }
    int GetScore() const { return kinds_[kind_].score; }
    // The cell of the animation for the current counter and speed.
    int GetCellIndex();

protected:
    // Registered as an enemy and as a task at priority 50; the creator places it and queues
    // its steps.
    CSmallEnemy(int kind, const SmallEnemyKind* kinds);

    // The hit's damage comes off the hit points, not below 0. A surviving enemy shows an impact
    // and gives 0; a destroyed one is marked dead and gives 1.
    int TakeDamage(const HitInfo& attacker);
    // The reaction to a kill that leaves no projectile: explosion, membership of the attacker's
    // chain with its pop-up number, score and sound.
    void Explode(const HitInfo& attacker);
    // Score for the attacker's owner; member is what took the place in the attacker's chain.
    void PayScore(const HitInfo& attacker, const IChain* member) const;
    // This frame's quad into the class's batch of the cell's texture.
    void DrawInto(CBatchedTextures<4>& sprites);

    D3DXVECTOR2 Position() const { return D3DXVECTOR2(GetX(), GetY()); }

private:
    void Tick() override;

    const SmallEnemyKind* kinds_;
    int kind_;
    int dead_ = 0;
    int counter_ = 0;
    int hp_ = kHitPoints;
};

class CZako final : public CSmallEnemy, public CPooled<CZako, 256> {
public:
    explicit CZako(int kind);
    ~CZako() override = default;

    void OnHitBy(const HitInfo& mine, const HitInfo& attacker) override;
    void Draw() override;

    // The stage's texture hooks.
    static void LoadTextures();
    static void ReleaseTextures();
    static void ResetSprites();
};

class CShiromaru final : public CSmallEnemy, public CPooled<CShiromaru, 256> {
public:
    // Speed of the projectile a knocked-away enemy becomes.
    static constexpr float kKnockSpeed = 12.0f;

    explicit CShiromaru(int kind);
    ~CShiromaru() override = default;

    // As a CZako, except that a killing hit with HitFlagKnock knocks the enemy away as a
    // CShiromaruShot (to the right, or with HitFlagRadial away from the attack circle's centre,
    // snapped to eight directions) in place of the explosion and the sound.
    void OnHitBy(const HitInfo& mine, const HitInfo& attacker) override;
    void Draw() override;

    // The velocity a hit of this record knocks the enemy away with.
    static D3DXVECTOR2 KnockVelocity(const D3DXVECTOR2& position, const HitInfo& attacker);

    static void LoadTextures();
    static void ReleaseTextures();
    static void ResetSprites();

private:
    void KnockAway(const HitInfo& attacker);
};

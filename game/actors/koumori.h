#pragma once
// The stage's boss. The spawn script makes it with new at stage frame 6600 (and locks the scores);
// its entry route places it. It has 24000 hit points and runs a pattern machine: an entry
// (pattern 0), then patterns 1 to 5 in turn, 600 frames each, every one a movement route and shot
// patterns fired from its muzzle. Whenever 4000 damage has been dealt to it without a pause of 120
// frames in the hits, the current pattern gives way to a dash (pattern 6): the boss fades out,
// coasts, flies to one of five fixed points (never the same one twice running), fades in and
// fires; 200 frames after the dash's end the pattern after the interrupted one follows.
//
// A bomb makes it invulnerable (no body) and blinking for 60 frames; a knocking blow bursts its
// particle emitter. The killing hit scores 50000 for its owner (through the score lock), gives
// every player the time bonus max(0, 100000 - 500 * whole seconds since the boss appeared) and
// sets the stage's cleared flag, all within the hit, so a frame that also kills the last player
// still counts as a clear; the next update deletes the boss.
//
// It is drawn as two long-lived sprites, its body and the board it rides, which it sets up in
// every draw and which draw themselves at priority 0.
#include "engine/core/vecmath.h"
#include "engine/render/sprite_gx.h"
#include "game/actors/emitter.h"
#include "game/actors/enemy_task.h"
#include "game/actors/move.h"
#include "game/actors/registries.h"
#include "game/actors/shot.h"
#include "game/actors/sprite_batch.h"

// The patterns as GetPattern reports them: the entry, five attacks and the dash.
enum class KoumoriPattern : int { kEntry = 0, kSweep, kZigzag, kCircle, kLine, kHover, kDash };

class CKoumori final : public IEnemy, public CMoveBase, public CShotBase, public CEnemyTask {
public:
    static constexpr int kHitPoints = 24000;
    static constexpr int kDamage = 400;
    static constexpr float kRadius = 16.0f;
    static constexpr int kKillScore = 50000;
    // Damage since the last dash that starts the next one.
    static constexpr int kChargeDamage = 4000;

    // Animation states: 0 to 5 idle (8 updates each), 6 to 8 the burst and 9 to 11 the charge
    // (4 each; 11 is held), 12 destroyed.
    static constexpr int kAnimBurst = 6;
    static constexpr int kAnimCharge = 9;
    static constexpr int kAnimDestroyed = 12;
    static constexpr int kBoardCells = 8;
    // The five points a dash ends on.
    static constexpr int kChargeTargets = 5;

    // Registered as an enemy and as a task at priority 50, with its sprites, its emitter and the
    // entry pattern started.
    CKoumori();
    ~CKoumori() override;
    CKoumori(const CKoumori&) = delete;
    CKoumori& operator=(const CKoumori&) = delete;

    // Nothing before its first update (its entry has not placed it yet) or once destroyed;
    // otherwise the attack circle while tangible, and the body circle while tangible and not
    // invulnerable.
    void GetHitInfo(HitInfo& info) override;
    // Touching a player costs the boss nothing.
    void OnHitOther(const HitInfo&, const HitInfo&) override {}
    void OnHitBy(const HitInfo& mine, const HitInfo& attacker) override;

    void Draw() override;

    // The pattern machine: replace the pattern when its step allows it, start a pattern, and
    // run one frame of the current one.
    void SelectPattern();
    void StartPattern(int pattern);
    void StepPattern();

    void PlayBurstAnim();
    void PlayChargeAnim();
    int IsBurstAnim() const;
    // Intangible: neither attacks nor can be hit.
    void SetIntangible(int flag);
    // One of the five dash targets, never the previous one, drawn from the shared generator.
    D3DXVECTOR3 ChooseChargeTarget();
    // Two bullets that leave sideways from the line to a random player and home on it; not part
    // of any pattern.
    void FireSidePair();

    // The bonus every player gets for a fight of this many updates at this frame rate.
    static int TimeBonus(int framesAlive, int frameRate);

    // The stage's texture hooks (the boss has no shared batch).
    static void LoadTextures();
    static void ReleaseTextures();
    static void ResetSprites() {}

    int GetHP() const { return hp_; }
    int GetPattern() const { return pattern_; }
    int GetPreviousPattern() const { return previousPattern_; }
    int GetFramesInPattern() const { return framesInPattern_; }
    int GetFramesAlive() const { return framesAlive_; }
    int GetAnimState() const { return animState_; }
    int GetFacing() const { return facing_; }
    int IsStepDone() const { return stepDone_; }
    int IsCharging() const { return charging_; }
    int IsAttackOn() const { return attackOn_; }
    int IsBodyOn() const { return bodyOn_; }
    int GetDamageSinceCharge() const { return damageSinceCharge_; }
    int GetHitTimer() const { return hitTimer_; }
    int GetFlashTimer() const { return flashTimer_; }
    int GetInvulnerableTimer() const { return invulnerableTimer_; }
    int IsDestroyed() const;
    const CSpriteGx* GetBody() const { return &body_; }
    const CSpriteGx* GetBoard() const { return &board_; }
    const CParticle* GetEmitter() const { return &emitter_; }

    // The sheet cells of the body (by animation state, 0 to 11) and of the board (0 to 7).
    static const SpriteCell& BodyCell(int state);
    static const SpriteCell& BoardCell(int cell);
    static D3DXVECTOR3 ChargeTarget(int index);

private:
    void Tick() override;
    void Animate();
    void CountDownTimers();
    // The killing hit: the score for its owner, the bonus for every player, the cleared stage.
    void Die(const HitInfo& attacker);
    // The route every moving pattern starts from where the boss stands.
    void SetRoute(const RouteKey* keys, int count, int linear);
    void StepDash();
    // Both sprites start the transition.
    void SetTransition(int direction, int type);
    void SetUpEmitter();

    int framesAlive_ = 0;
    int pattern_ = 0;
    int previousPattern_ = 0;
    int framesInPattern_ = 0;
    int animState_ = 0;
    int animCounter_ = 0;
    int facing_ = 0;
    int stepDone_ = 0;
    int attackOn_ = 1;
    int bodyOn_ = 1;
    int charging_ = 0;
    int lastChargeTarget_ = 0;
    int damageSinceCharge_ = 0;
    int hitTimer_ = 0;
    int flashTimer_ = 0;
    int boardCounter_ = 0;
    int invulnerableTimer_ = 0;
    int hp_ = kHitPoints;
    CSpriteGx body_;
    CSpriteGx board_;
    CParticle emitter_;
};

#pragma once
// The hero: rides a hover board through the stage, moves in eight directions at 5 px per frame,
// fights with a close slash that knocks light enemies away and clears the screen with bombs.
//
// It is always in one row of its static motion table (tarvost_motion.cpp): the row's update
// behaviour reads the control state, moves the hero and picks the next row; the row's draw
// behaviour draws it. Rows: 0-9 standing, 10-25 flying forward and backward, 26-38 the slash,
// 39-48 the bomb, 49-68 the entry, 69 the hit reaction. Input reaches it only through its
// control state: the player's pad (slash button 0, bomb button 1), or none while dead or leaving.
//
// Created by the player manager as type 1; registers its task at priority 50 and opens its status
// panel and input history; the manager deletes it when the play stops.
#include "engine/core/vecmath.h"
#include "game/actors/character_body.h"
#include "game/actors/emitter.h"
#include "game/actors/move.h"
#include "game/actors/player.h"
#include "game/actors/player_input.h"
#include "game/actors/player_status.h"
#include "game/actors/sprite_batch.h"

class ITexture;
class CTarvost;

// How input reaches the hero.
class ITarvostState {
public:
    virtual ~ITarvostState() = default;
    virtual void Update() = 0;
    // A DirectionCode.
    virtual int GetDirection() = 0;
    // The bomb / slash button was pressed within the last n frames.
    virtual int IsBomb(int n) = 0;
    virtual int IsSlash(int n) = 0;
};

// The player's own pad, through the hero's input history.
class CTarvostManual : public ITarvostState {
public:
    explicit CTarvostManual(CTarvost* owner) : owner_(owner) {}
    void Update() override {}
    int GetDirection() override;
    int IsBomb(int n) override;
    int IsSlash(int n) override;

private:
    CTarvost* owner_;
};

// No input at all: while dead or leaving.
class CTarvostNull : public ITarvostState {
public:
    void Update() override {}
    int GetDirection() override { return DirNone; }
    int IsBomb(int) override { return 0; }
    int IsSlash(int) override { return 0; }
};

// Motion (row, tick, position, velocity, Move, Decelerate), attack lock, invulnerability and the
// panel's values are those of the character body.
class CTarvost : public IPlayer, public ITask, public CCharacterBody {
public:
    static constexpr int kRows = 70;
    static constexpr int kTextureSlots = 100;
    static constexpr int kLoadedSlots = 69;
    static constexpr int kMaxLife = 1200;
    static constexpr int kMaxPower = 1000;
    static constexpr int kMaxBombs = 3;
    // Control-state kinds of SetState.
    static constexpr int kStateNone = 0;
    static constexpr int kStateManual = 1;

    explicit CTarvost(int playerIndex);
    ~CTarvost() override;
    CTarvost(const CTarvost&) = delete;
    CTarvost& operator=(const CTarvost&) = delete;

    // The row of the motion table, not range-checked (rows 0 to 69 exist).
    static const MotionEntry<CTarvost>& GetMotion(int row);
    // The hover board's animation: eight cells of one image, 4 frames each.
    static constexpr int kBoardFrames = 8;
    static constexpr int kBoardSlot = 66;
    static const SpriteCell& GetBoardCell(int frame);

    // IHit: the slash circle 40 px ahead while rows 30 and 31 strike and the swing has not
    // connected; the body circle while in play, not invulnerable and not bombing.
    void GetHitInfo(HitInfo& info) override;
    void OnHitOther(const HitInfo& mine, const HitInfo& other) override;
    void OnHitBy(const HitInfo& mine, const HitInfo& attacker) override;

    // IPlayer.
    int GetPlayerIndex() override { return playerIndex_; }
    float GetX() override { return position_.x; }
    float GetY() override { return position_.y; }
    int GetScore() override { return score_; }
    void AddScore(int points) override;
    int GetBonus() override { return bonus_; }
    void AddBonus(int points) override { bonus_ += points; }
    int IsScoreLocked() override { return scoreLock_; }
    void SetScoreLock(int locked) override { scoreLock_ = locked; }
    // Stops taking input and glides at 5 px per frame to the screen centre.
    void Leave() override;
    int IsDead() override { return life_ <= 0 ? 1 : 0; }
    void Appear() override { StartAppear(); }

    void Update() override;
    void Draw() override;

    // Replaces the control state: kStateManual the pad, any other kind none.
    void SetState(int kind);

    // Velocity (0, 0); the position stays.
    void StopMoving() { velocity_ = D3DXVECTOR2(0.0f, 0.0f); }

    void ToNeutral() { SetRow(0); }
    void ToForward() { SetRow(14); }
    void ToBackward() { SetRow(22); }
    void ToSlash();
    // Fires a bomb: three lasers close in on a point 40 px ahead, where the blast follows.
    void Bomb();
    // Restarts the entry: the hero falls in from above, the board slides in from the left.
    void StartAppear();
    int HasBomb() const { return bombs_ > 0 ? 1 : 0; }

    // Row behaviours.
    void UpdateNeutral();
    void UpdateForward();
    void UpdateBackward();
    void UpdateSlash();
    void UpdateHit();
    void UpdateBomb();
    void UpdateAppear();
    void DrawNormal();
    void DrawHit();
    void DrawBomb();
    void DrawAppear();
    void DrawSprite();
    void DrawBoard();

    // Read access for the control states, the stage and tests.
    const CPlayerInput& GetInput() const { return input_; }
    const CPlayerStatus& GetStatus() const { return status_; }
    ITarvostState* GetState() const { return state_; }
    const D3DXVECTOR2& GetBoardPosition() const { return boardPosition_; }
    int GetFrame() const { return frame_; }
    int IsAppeared() const { return appeared_; }
    float GetEntryProgress() const { return entryProgress_; }
    int IsOutOfPlay() const { return outOfPlay_; }
    ITexture* GetTexture(int slot) const { return textures_[slot]; }
    const CParticle& GetHitBurst() const { return hitBurst_; }
    const CParticle& GetBombBurst() const { return bombBurst_; }

private:
    // Bomb (n), else slash (n): 1 when one of them was taken.
    int TakeBombOrSlash(int n);
    // What the standing rows and the slash's free rows answer: bomb (1), slash (1), then a turn
    // into forward or backward flight; 1 when one was taken.
    int TakeGroundAction(int direction);
    // The flight rows from `base` (the walking rows of the character body); `held` tells whether
    // the direction still points that way.
    void UpdateFlight(int base, int (*held)(int));
    // One cell of the hero's textures with its anchor on `at`, under depth and z `depth`.
    void DrawCell(const SpriteCell& cell, const D3DXVECTOR2& at, float depth) const;
    void DrawSpriteAt(const D3DXVECTOR2& at) const;
    void DrawBoardAt(const D3DXVECTOR2& at) const;
    void SetUpEmitters();

    int playerIndex_;
    CPlayerInput input_;
    CPlayerStatus status_;
    ITarvostState* state_ = nullptr;
    int frame_ = 0;
    int bonus_ = 0;
    int scoreLock_ = 0;
    int appeared_ = 1;
    float entryProgress_ = 0.0f;
    D3DXVECTOR2 boardPosition_;
    int outOfPlay_ = 0;
    CMove mover_;
    ITexture* textures_[kTextureSlots] = {};
    CParticle hitBurst_;
    CParticle bombBurst_;
};

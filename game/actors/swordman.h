#pragma once
// The swordsman: the second player character, a sword fighter on foot with a gun, a quick slash
// and a hard slash that sends six sword waves out around it.
//
// It is always in one row of its static motion table (swordman_motion.cpp): the row's update
// behaviour reads the control state, moves the swordsman and picks the next row; the row's draw
// behaviour draws it. Rows: 0-3 standing, 4-19 walking forward and backward, 20-33 the slash
// (striking in row 30), 34-50 the hard slash (striking and releasing the waves in row 45), 51 the
// hit reaction. Input reaches it only through its control state, the player's pad: button 0 held
// fires the gun (from the ground rows, at most once every 5 frames), button 2 slashes, button 3
// hard-slashes (taken over button 2 when both are pressed together); button 1 does nothing.
//
// It has no entry, no bomb, no score lock, no bonus and no way out of play: it starts at (0, 0),
// clamped into the view by its first update, and with life 0 it simply goes on playing. Created by
// the player manager as type 0; registers its task at priority 50 and opens its status panel and
// input history; the manager deletes it when the play stops.
#include "engine/core/vecmath.h"
#include "game/actors/character_body.h"
#include "game/actors/player.h"
#include "game/actors/player_input.h"
#include "game/actors/player_status.h"

class ITexture;
class CSwordman;

// How input reaches the swordsman.
class ISwordmanState {
public:
    virtual ~ISwordmanState() = default;
    virtual void Update() = 0;
    virtual DirectionCode GetDirection() = 0;
    // The gun button is held now.
    virtual int IsShoot() = 0;
    // The slash / hard-slash button was pressed this frame.
    virtual int IsSlash() = 0;
    virtual int IsHardSlash() = 0;
};

// The player's own pad, through the swordsman's input history.
class CSwordmanManual : public ISwordmanState {
public:
    explicit CSwordmanManual(CSwordman* owner) : owner_(owner) {}
    void Update() override {}
    DirectionCode GetDirection() override;
    int IsShoot() override;
    int IsSlash() override;
    int IsHardSlash() override;

private:
    CSwordman* owner_;
};

// Motion (row, tick, position, velocity, Move, Decelerate), attack lock, invulnerability and the
// panel's values are those of the character body.
class CSwordman : public IPlayer, public ITask, public CCharacterBody {
public:
    static constexpr int kRows = 52;
    static constexpr int kTextureSlots = 64;
    static constexpr int kLoadedSlots = 48;
    static constexpr int kMaxLife = 1000;
    static constexpr int kMaxPower = 1000;
    static constexpr int kMaxBombs = 3;
    static constexpr int kShotInterval = 5; // frames between gun shots
    // Control-state kinds of SetState.
    static constexpr int kStateManual = 0;

    // Rows the behaviours and the collision record name.
    static constexpr int kRowNeutral = 0;
    static constexpr int kRowForward = 8;   // leaning into forward walking
    static constexpr int kRowBackward = 16; // leaning into backward walking
    static constexpr int kRowSlash = 20;
    static constexpr int kRowSlashStrike = 30;
    static constexpr int kRowHardSlash = 34;
    static constexpr int kRowHardSlashStrike = 45;
    static constexpr int kRowHit = 51;

    explicit CSwordman(int playerIndex);
    ~CSwordman() override;
    CSwordman(const CSwordman&) = delete;
    CSwordman& operator=(const CSwordman&) = delete;

    // The row of the motion table, not range-checked (rows 0 to 51 exist).
    static const MotionEntry<CSwordman>& GetMotion(int row);

    // IHit: the slash circle 40 px ahead in row 30 and the hard-slash circle 50 px ahead in row 45,
    // while the swing has not connected; the body circle while not invulnerable.
    void GetHitInfo(HitInfo& info) override;
    void OnHitOther(const HitInfo& mine, const HitInfo& other) override;
    // Knocked back into the hit row and invulnerable for 150 frames; life never drops below 0.
    void OnHitBy(const HitInfo& mine, const HitInfo& attacker) override;

    // IPlayer; the rest keeps the interface's defaults.
    int GetPlayerIndex() override { return playerIndex_; }
    float GetX() override { return position_.x; }
    float GetY() override { return position_.y; }
    int GetScore() override { return score_; }
    // Adds always: the swordsman has no score lock.
    void AddScore(int points) override { score_ += points; }

    void Update() override;
    void Draw() override;

    // Replaces the control state with the pad's for kStateManual; an unknown kind changes nothing.
    void SetState(int kind);

    void ToNeutral() { SetRow(kRowNeutral); }
    void ToForward() { SetRow(kRowForward); }
    void ToBackward() { SetRow(kRowBackward); }
    // A new swing may hit again.
    void ToSlash();
    void ToHardSlash();

    // Puts the swordsman at a stage point (a scripted start; tests). The next update clamps it.
    void SetPosition(const D3DXVECTOR2& position) { position_ = position; }

    int CanShoot() const { return shotCooldown_ <= 0 ? 1 : 0; }
    // A gun shot 30 px ahead flying right at 12 px per frame, with its muzzle flash.
    void Shoot();

    // Row behaviours.
    void UpdateNeutral();
    void UpdateForward();
    void UpdateBackward();
    void UpdateSlash();
    void UpdateHardSlash();
    void UpdateHit();
    void DrawSprite();
    void DrawHit();

    // Read access for the control state and tests.
    const CPlayerInput& GetInput() const { return input_; }
    const CPlayerStatus& GetStatus() const { return status_; }
    ISwordmanState* GetState() const { return state_; }
    int GetShotCooldown() const { return shotCooldown_; }
    ITexture* GetTexture(int slot) const { return textures_[slot]; }

private:
    // The gun fires when it is ready and its button is held; nothing else is held up by it.
    void FireGunIfHeld();
    // Hard slash, else slash: 1 when one of them was taken.
    int TakeSlash();
    // The walking rows from `base` (those of the character body); `held` tells whether the
    // direction still points that way.
    void UpdateWalk(int base, int (*held)(int));
    // The row's cell with its anchor on the position, moved `shift` whole pixels to the right.
    void DrawCell(int shift) const;
    // The particle burst and the six waves of the hard slash, 50 px ahead.
    void ReleaseWaves();

    int playerIndex_;
    CPlayerInput input_;
    CPlayerStatus status_;
    ISwordmanState* state_ = nullptr;
    int shotCooldown_ = 0;
    ITexture* textures_[kTextureSlots] = {};
};

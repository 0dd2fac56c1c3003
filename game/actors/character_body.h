#pragma once
// What both player characters are made of besides their interfaces and their behaviours:
// - their motion: the row of the character's motion table and the frames spent in it, the
//   position and velocity in stage pixels, the eight-way move with its slow-down, and the walking
//   rows (a loop entered and left through two lean rows each way);
// - what a fight does to them: the attack lock that lets one swing hit once, the invulnerability
//   that blinks them out on odd counts, and the values their status panel shows (life, power and
//   bombs with their maxima, the score).
//
// A character derives from it beside its IPlayer and ITask bases and keeps its own behaviours,
// its own row numbers, its own standing row and its own rules for score and damage; this part
// decides only what the shared rules decide. It allocates nothing.
#include "engine/core/vecmath.h"

class CPlayerStatus;

class CCharacterBody {
public:
    int GetRow() const { return row_; }
    int GetTick() const { return tick_; }
    const D3DXVECTOR2& GetPosition() const { return position_; }
    const D3DXVECTOR2& GetVelocity() const { return velocity_; }
    int GetAttackLock() const { return attackLock_; }
    int GetInvulnerability() const { return invulnerability_; }
    int GetLife() const { return life_; }
    int GetPower() const { return power_; }
    int GetBombs() const { return bombs_; }

    // Velocity 5 × factor px per frame in the direction (the same speed diagonally; none for
    // DirNone or a code outside the eight), then moves.
    void Move(int direction, float factor);
    // Brings each velocity component factor / 4 nearer to 0, stopping at 0, then moves.
    void Decelerate(float factor);

protected:
    // Life, power and bombs start full.
    CCharacterBody(int maxLife, int maxPower, int maxBombs)
        : maxLife_(maxLife), life_(maxLife), maxPower_(maxPower), power_(maxPower), maxBombs_(maxBombs),
          bombs_(maxBombs) {}
    ~CCharacterBody() = default;
    CCharacterBody(const CCharacterBody&) = delete;
    CCharacterBody& operator=(const CCharacterBody&) = delete;

    void SetRow(int row) {
        row_ = row;
        tick_ = 0;
    }
    // tick + 1; at the row's ticks the next row begins.
    void Advance(int ticks) {
        if (++tick_ >= ticks) SetRow(row_ + 1);
    }
    // One update of the walking rows from `base`: loop base .. base + 3, lean in base + 4 (entered
    // from standing) and base + 5, lean out base + 6 and base + 7. tick + 1, then the next row by
    // whether the direction is still `held` and whether the row's `ticks` have run out. 1 when the
    // walk ends in standing, which the character answers with its own standing row; else 0, the
    // row and tick already stepped.
    int StepWalk(int base, bool held, int ticks);

    // The attack lock and the invulnerability each one frame nearer to 0, not below it.
    void CountDownHitTimers();
    // Not drawn in this frame: invulnerable with an odd count.
    int IsBlinkedOut() const { return invulnerability_ > 0 && invulnerability_ % 2 == 1; }
    // Every value the panel shows, written to it.
    void ShowOn(CPlayerStatus& status) const;

    int row_ = 0;
    int tick_ = 0;
    D3DXVECTOR2 position_;
    D3DXVECTOR2 velocity_;
    int attackLock_ = 0; // 0 while a swing may hit; INT_MAX once it has connected
    int invulnerability_ = 0;
    int maxLife_;
    int life_;
    int maxPower_;
    int power_;
    int maxBombs_;
    int bombs_;
    int score_ = 0;
};

#pragma once
// The motion both player characters are built on: the row of the character's motion table and
// the frames spent in it, the position and velocity in stage pixels, the eight-way move with its
// slow-down, and the walking rows (a loop entered and left through two lean rows each way).
//
// A character derives from it beside its IPlayer and ITask bases and keeps its own behaviours,
// its own row numbers and its own standing row; this part decides only what the shared rules
// decide. It keeps no other state and allocates nothing.
#include "engine/core/vecmath.h"

class CCharacterMotion {
public:
    int GetRow() const { return row_; }
    int GetTick() const { return tick_; }
    const D3DXVECTOR2& GetPosition() const { return position_; }
    const D3DXVECTOR2& GetVelocity() const { return velocity_; }

    // Velocity 5 × factor px per frame in the direction (the same speed diagonally; none for
    // DirNone or a code outside the eight), then moves.
    void Move(int direction, float factor);
    // Brings each velocity component factor / 4 nearer to 0, stopping at 0, then moves.
    void Decelerate(float factor);

protected:
    CCharacterMotion() = default;
    ~CCharacterMotion() = default;
    CCharacterMotion(const CCharacterMotion&) = delete;
    CCharacterMotion& operator=(const CCharacterMotion&) = delete;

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

    int row_ = 0;
    int tick_ = 0;
    D3DXVECTOR2 position_;
    D3DXVECTOR2 velocity_;
};

#pragma once
// The player interface: everything the rest of a play knows of a player character. The player
// manager owns every player and deletes it through the virtual destructor.
#include "engine/core/types.h"
#include "game/actors/hit.h"

class IPlayer : public IHit {
public:
    ~IPlayer() override = default;

    // The index given to the constructor: the logical pad read and the status panel's corner.
    virtual int GetPlayerIndex() = 0;
    virtual float GetX() = 0;
    virtual float GetY() = 0;
    virtual int GetScore() = 0;
    virtual void AddScore(int points) = 0;
    // The clear-time bonus the boss adds when it dies.
    virtual int GetBonus() { return 0; }
    virtual void AddBonus(int) {}
    // While locked, AddScore adds nothing.
    virtual int IsScoreLocked() { return 0; }
    virtual void SetScoreLock(int) {}
    // The stage is cleared: stop taking input and leave under the character's own control.
    virtual void Leave() {}
    virtual int IsDead() { return 0; }
    virtual void Appear() {}
};

// Bits of one frame's input word: bit k is logical button k of the player's pad.
enum PlayerButton : unsigned {
    PadUp = 0x01,
    PadDown = 0x02,
    PadLeft = 0x04,
    PadRight = 0x08,
    PadButton0 = 0x10,
    PadButton1 = 0x20,
    PadButton2 = 0x40,
    PadButton3 = 0x80,
};

// Eight-way direction of an input word: 0 none, 1 up, 2 up-right, 3 right, 4 down-right, 5 down,
// 6 down-left, 7 left, 8 up-left; left beats right and up beats down.
enum DirectionCode : int {
    DirNone = 0,
    DirUp = 1,
    DirUpRight = 2,
    DirRight = 3,
    DirDownRight = 4,
    DirDown = 5,
    DirDownLeft = 6,
    DirLeft = 7,
    DirUpLeft = 8,
};

// One row of a player character's static motion table: the character is always in one row, runs
// the row's update behaviour in its update and the row's draw behaviour in its draw, and shows the
// row's cell of the image in the given texture slot with the anchor pixel on its position.
template <class Character>
struct MotionEntry {
    int index;                    // the row's own number
    int ticks;                    // how many frames the row lasts
    void (Character::*update)();
    void (Character::*draw)();
    int texture;                  // texture slot of the character
    CSize cell;                   // left-top of the cell, pixels
    CSize size;                   // width and height of the cell
    CSize anchor;                 // the pixel of the cell placed on the character's position
};

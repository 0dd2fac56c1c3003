#pragma once
// A player's button history: one PlayerButton word per frame for the eight buttons of the
// player's logical pad (directions and buttons 0 to 3), the last eight frames kept, newest at
// age 0. The owning character pushes one word in each of its updates, also while it ignores
// input, so a press is seen in the frame it happens.
#include "engine/io/ring_buffer.h"
#include "game/actors/player.h"

// The DirectionCode of an input word: left beats right, up beats down.
int GetDirectionCode(unsigned int word);
// 1 for a direction with a right component (up-right, right, down-right), else 0.
int IsForward(int direction);
// 1 for a direction with a left component (down-left, left, up-left), else 0.
int IsBackward(int direction);

class CPlayerInput {
public:
    static constexpr int kHistory = 8;
    static constexpr int kButtons = 8; // logical buttons 0 to 7 of the pad are sampled

    CPlayerInput();
    virtual ~CPlayerInput();
    CPlayerInput(const CPlayerInput&) = delete;
    CPlayerInput& operator=(const CPlayerInput&) = delete;

    // Closed, pad 0, history empty.
    void Clear();
    // Reads pad `playerIndex` from now on; 1.
    int Open(int playerIndex);
    void Close();

    // Samples the pad once and pushes the word.
    void Update();

    // The newest word masked with one button (non-zero while held).
    int IsUp() const { return Newest() & PadUp; }
    int IsDown() const { return Newest() & PadDown; }
    int IsLeft() const { return Newest() & PadLeft; }
    int IsRight() const { return Newest() & PadRight; }
    int IsButton0() const { return Newest() & PadButton0; }
    int GetDirection() const { return GetDirectionCode(Newest()); }

    // 1 when, within the n newest frames, every bit of mask rose (down in that frame, none of them
    // down in the frame before) and, with a sequence, the direction bits of that frame and older
    // ones then match the sequence from its last element back to its first, all inside the window.
    // The frame before the oldest stored one is not kept (the oldest word stands in for it), so
    // the oldest stored frame never counts as a press.
    int IsPressed(const int* sequence, int count, unsigned int mask, int n) const;
    int IsPressed0(int n) const { return IsPressed(nullptr, 0, PadButton0, n); }
    int IsPressed1(int n) const { return IsPressed(nullptr, 0, PadButton1, n); }
    int IsPressed2(int n) const { return IsPressed(nullptr, 0, PadButton2, n); }
    int IsPressed3(int n) const { return IsPressed(nullptr, 0, PadButton3, n); }

    int IsOpen() const { return open_; }
    int GetPlayerIndex() const { return playerIndex_; }
    unsigned int GetWord(int age) const { return history_.Get(age); }
    int GetCount() const { return history_.GetCount(); }

private:
    unsigned int Newest() const { return history_.Get(0); }

    int open_ = 0;
    int playerIndex_ = 0;
    CRingBuffer<unsigned int> history_;
};

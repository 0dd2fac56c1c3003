#pragma once
// What a scripted play looks like at the end of a frame, folded into one 64-bit hash (FNV-1a over
// 32-bit words): the stage's clock and script position, every player's position, life, power,
// bombs, score and motion row, the live entries of the four registries with the hit shapes of
// every shot and enemy, and the boss's hit points and pattern. Only values are folded, never an
// address, so two runs of one script fold the same words.
#include <cstdint>

class CStateHash {
public:
    void Int(int64_t value);
    void Float(float value);
    uint64_t Get() const { return value_; }

private:
    void Word(uint32_t word);

    uint64_t value_ = 0xcbf29ce484222325ull;
};

// The play as the last frame left it, as far as a scripted run reports it.
struct PlayState {
    int stageHeld = 0;
    int cleared = 0;
    int bossDestroyed = 0; // a boss in the enemy registry was destroyed
    int heroHeld = 0;
    int64_t total = 0;     // player 0's score and clear bonus
};

// Folds the frame number and the play's state into the hash; returns what a run reports.
PlayState FoldPlayState(int frame, CStateHash* hash);

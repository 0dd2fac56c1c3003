#pragma once
// A pad source that fights the boss by looking at the play: it asks for the skip to the boss at
// once, keeps the hero a little behind and below the boss, slashes every other frame while the
// boss is within the slash's reach, steps away from an enemy bullet that comes close and bombs
// one that comes closer once the hero's life is low; on the screens that follow (result, name
// entry, game over) it taps the decision button every other frame. It keeps every word it gave,
// so the play can be written out as a script that replays it exactly (the game is deterministic).
#include <vector>

#include "tools/autoplay/play_script.h"

class CBossChase final : public IPadSource {
public:
    // Room for every word up to the frame limit, so that a play's frames allocate nothing here.
    CBossChase() { words_.reserve(CPlayScript::kDefaultLimit); }

    unsigned NextWord(int frame) override;
    int IsBossAt(int frame) const override { return frame == 0 ? 1 : 0; }
    int GetLimit() const override { return CPlayScript::kDefaultLimit; }

    // The words given so far, frame 0 first, as a script.
    std::string GetScript() const;

private:
    std::vector<unsigned> words_;
};

#pragma once
// The input of a scripted play: the pad-0 word of every frame, the frames before which the stage
// is asked to skip to its boss, and the most frames the play may run.
//
// The script's text is read line by line; '#' starts a comment and blank lines are skipped.
//
//     COUNT [BUTTON...]   COUNT frames (1 or more) with these buttons held and no other; no
//                         button, or "-", holds nothing. Buttons: up, down, left, right,
//                         slash (button 0, also the screens' decision), bomb (button 1),
//                         button2, button3, or a number (decimal or 0x hex) giving the word's
//                         bits (bit 0 up ... bit 7 button 3).
//     boss                the stage skips to its boss before the next frame of the script.
//     repeat N ... end    the lines between, N times (1 or more); blocks nest.
//     limit N             the play stops (as on a quit) once N frames have run; default 30000.
//
// After the last scripted frame the pad holds nothing.
#include <string>
#include <vector>

// Where a play's pad-0 words come from.
class IPadSource {
public:
    virtual ~IPadSource() = default;
    // The word of frame f, asked once per frame in frame order just before the frame's input
    // is polled (so a source may look at the play as the frame before left it).
    virtual unsigned NextWord(int frame) = 0;
    // 1 when the boss skip is asked for before frame f.
    virtual int IsBossAt(int frame) const = 0;
    virtual int GetLimit() const = 0;
};

class CPlayScript : public IPadSource {
public:
    static constexpr int kDefaultLimit = 30000;
    // A script may not spell out more frames, nor more boss skips, than this (a runaway repeat
    // is an error).
    static constexpr int kMaxFrames = 10000000;

    // Reads the text; 1 on success. On failure the script is empty and the error names the line.
    int Parse(const std::string& text, std::string* error);
    // The text of a script with these words and boss frames (ascending) and the default limit:
    // one line per run of equal words, runs that repeat folded into repeat blocks.
    static std::string Format(const std::vector<unsigned>& words, const std::vector<int>& bossFrames);

    // The word of frame f (0 for every frame after the script).
    unsigned GetWord(int frame) const;
    int GetLength() const { return static_cast<int>(words_.size()); }
    const std::vector<unsigned>& GetWords() const { return words_; }
    const std::vector<int>& GetBossFrames() const { return bossFrames_; }

    unsigned NextWord(int frame) override { return GetWord(frame); }
    int IsBossAt(int frame) const override;
    int GetLimit() const override { return limit_; }

private:
    std::vector<unsigned> words_;
    std::vector<int> bossFrames_; // ascending
    int limit_ = kDefaultLimit;
};

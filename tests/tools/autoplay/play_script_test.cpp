// The scripted play's input script: what each line spells, the errors a bad script gives, and the
// text the formatter writes reading back to the same frames.
#include "tools/autoplay/play_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/actors/player.h"

namespace {

// One script that must parse, with the whole state it leaves: one word for each frame, the frames
// that have a boss skip before them, and the limit.
struct ParseCase {
    const char* name;
    const char* text;
    std::vector<unsigned> words;
    std::vector<int> bossFrames;
    int limit;
};

// Words are compared as bit sets: right and slash together are 0x18. In the boss case, one empty
// frame puts the first skip at 1, each pass of the repeat adds two frames and so gives 1, 3 and 5,
// and the line after the block lands on 7, the script's length.
const ParseCase kParseCases[] = {
    {"runs of named buttons", "3 right slash\n2 -\n1\n", {0x18, 0x18, 0x18, 0, 0, 0}, {}, CPlayScript::kDefaultLimit},
    {"every name is one bit", "1 up down left right slash bomb button2 button3\n1 bomb\n", {0xFF, PadButton1}, {},
     CPlayScript::kDefaultLimit},
    {"numbers give the bits", "2 0x18\n1 5\n1 0xff\n", {0x18, 0x18, 5, 0xFF}, {}, CPlayScript::kDefaultLimit},
    {"comments, blank lines and CRLF", "# a play\r\n\r\n  1 up   # held\r\n\t2 down\r\n", {PadUp, PadDown, PadDown},
     {}, CPlayScript::kDefaultLimit},
    {"nested repeats", "repeat 2\n 1 up\n repeat 2\n  1 down\n end\nend\n",
     {PadUp, PadDown, PadDown, PadUp, PadDown, PadDown}, {}, CPlayScript::kDefaultLimit},
    {"boss skips before the next frame, also in repeats", "1 -\nrepeat 3\nboss\n2 up\nend\nboss\n",
     {0, PadUp, PadUp, PadUp, PadUp, PadUp, PadUp}, {1, 3, 5, 7}, CPlayScript::kDefaultLimit},
    {"boss first, limit last wins", "boss\nlimit 50\n1 slash\nlimit 120\n", {PadButton0}, {0}, 120},
    {"an empty script", "# nothing\n", {}, {}, CPlayScript::kDefaultLimit},
};

TEST(PlayScriptTest, ParsesEachLineKind) {
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(c.name);
        CPlayScript script;
        std::string error;
        ASSERT_EQ(script.Parse(c.text, &error), 1) << error;
        EXPECT_EQ(script.GetWords(), c.words);
        EXPECT_EQ(script.GetBossFrames(), c.bossFrames);
        EXPECT_EQ(script.GetLimit(), c.limit);
        for (int f : c.bossFrames) EXPECT_EQ(script.IsBossAt(f), 1) << f;
        // A trailing boss line may sit at the script's length itself, so the first frame that can
        // hold no skip is one further on.
        EXPECT_EQ(script.IsBossAt(static_cast<int>(c.words.size()) + 1), 0);
    }
}

// Two frames make 0 and 1 the valid indexes; an index on either side reads as no button held
// instead of failing.
TEST(PlayScriptTest, FramesOutsideTheScriptHoldNothing) {
    CPlayScript script;
    ASSERT_EQ(script.Parse("2 right\n", nullptr), 1);
    EXPECT_EQ(script.GetWord(-1), 0u);
    EXPECT_EQ(script.GetWord(1), static_cast<unsigned>(PadRight));
    EXPECT_EQ(script.GetWord(2), 0u);
    EXPECT_EQ(script.NextWord(1), static_cast<unsigned>(PadRight));
    EXPECT_EQ(script.NextWord(1000), 0u);
}

// A script that must be refused; the message is compared as a whole, so a changed wording or line
// number fails the test.
struct ErrorCase {
    const char* text;
    const char* error; // the whole message, with the line it names
};

const ErrorCase kErrorCases[] = {
    {"1 up\n0 up\n", "line 2: a frame count runs from 1 to 10000000"},
    {"10000001 up\n", "line 1: a frame count runs from 1 to 10000000"},
    {"2x up\n", "line 1: a frame count runs from 1 to 10000000"},
    {"1 jump\n", "line 1: unknown button 'jump'"},
    {"1 0x100\n", "line 1: unknown button '0x100'"},
    {"1 Up\n", "line 1: unknown button 'Up'"},
    {"dance\n", "line 1: unknown line 'dance'"},
    {"boss now\n", "line 1: boss takes nothing"},
    {"limit\n", "line 1: limit needs a frame count"},
    {"limit 0\n", "line 1: limit needs a frame count"},
    {"repeat -2\n1 up\nend\n", "line 1: repeat needs a count"},
    {"end\n", "line 1: end without repeat"},
    {"1 up\nrepeat 2\nrepeat 3\n1 up\nend\n", "line 2: repeat without end"},
    {"repeat 2\n1 up\nend 2\n", "line 3: end takes nothing"},
    {"9999999 up\n2 up\n", "line 2: the script runs past 10000000 frames"},
    {"repeat 10000\nrepeat 10000\n1 up\nend\nend\n", "line 5: the script runs past 10000000 frames"},
    {"repeat 10000\nrepeat 10000\nboss\nend\nend\n", "line 5: the script asks for the boss more than 10000000 times"},
};

TEST(PlayScriptTest, ABadScriptNamesItsLineAndLeavesNothing) {
    for (const ErrorCase& c : kErrorCases) {
        SCOPED_TRACE(c.text);
        CPlayScript script;
        // A good script goes in first, so that frames, a boss skip or a limit surviving the failed
        // parse would show below.
        ASSERT_EQ(script.Parse("boss\n5 up\nlimit 9\n", nullptr), 1);
        std::string error;
        EXPECT_EQ(script.Parse(c.text, &error), 0);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(script.GetLength(), 0);
        EXPECT_TRUE(script.GetBossFrames().empty());
        EXPECT_EQ(script.GetLimit(), CPlayScript::kDefaultLimit);
    }
}

TEST(PlayScriptTest, FormatSpellsRunsAndFoldsRepeats) {
    EXPECT_EQ(CPlayScript::Format({0x18, 0x18, 0x18, 0}, {0}), "boss\n3 right slash\n1 -\n");
    // Six pairs of one slash frame and one empty frame: one block instead of twelve lines.
    std::vector<unsigned> taps;
    // PadButton0 is the bit that the script spells as slash.
    for (int i = 0; i < 6; ++i) taps.insert(taps.end(), {PadButton0, 0});
    EXPECT_EQ(CPlayScript::Format(taps, {}), "repeat 6\n  1 slash\n  1 -\nend\n");
    // Two pairs are cheaper spelled out.
    EXPECT_EQ(CPlayScript::Format({PadUp, 0, PadUp, 0}, {}), "1 up\n1 -\n1 up\n1 -\n");
}

// Input for the formatter whose text must parse to the same words and boss frames.
struct RoundTrip {
    const char* name;
    std::vector<unsigned> words;
    std::vector<int> bossFrames;
};

std::vector<RoundTrip> RoundTrips() {
    std::vector<unsigned> fight;
    // Directions switch every 40 frames and a slash falls on every seventh: frame 42 holds slash
    // and right, since 42 / 40 is 1. The two periods don't line up, which mixes runs that fold
    // with runs that don't.
    for (int i = 0; i < 300; ++i) fight.push_back((i % 7 == 0 ? PadButton0 : 0u) | (i / 40 % 2 ? PadRight : PadLeft));
    std::vector<unsigned> every;
    // All 256 combinations of the eight buttons, each held for two frames, so every one is spelled
    // as a run.
    for (unsigned w = 0; w < 256; ++w) every.insert(every.end(), {w, w});
    return {
        {"nothing", {}, {}},
        {"a boss skip only", {}, {0}},
        {"boss skips at the start, inside and after the end", {1, 1, 2, 2, 0}, {0, 2, 5}},
        {"a boss skip between equal words", {PadUp, PadUp, PadUp}, {1}},
        {"every word", every, {}},
        {"a fight of taps and turns", fight, {0, 150}},
    };
}

// Only the frames have to match, not the text, so the formatter is free to fold a play in another
// way. A skip between equal words must split their run, because a boss line can't stand inside
// one.
TEST(PlayScriptTest, FormattedTextReadsBackToTheSameFrames) {
    for (const RoundTrip& c : RoundTrips()) {
        SCOPED_TRACE(c.name);
        CPlayScript script;
        std::string error;
        ASSERT_EQ(script.Parse(CPlayScript::Format(c.words, c.bossFrames), &error), 1) << error;
        EXPECT_EQ(script.GetWords(), c.words);
        EXPECT_EQ(script.GetBossFrames(), c.bossFrames);
    }
}

} // namespace

// The result screen: the count-up steps (also near the top of the int range), the digits shown,
// the letter cycle, the layout by top-left corners, and whole runs: a qualifying total with its
// name entry and one write of "record.dat", a total that does not qualify, and a quit.
#include "game/flow/record.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/io/input.h"
#include "flow_fixture.h"
#include "game/flow/context.h"
#include "game/flow/screen_loop.h"

namespace {

using flowtest::FlowTest;
using flowtest::Script;
namespace fs = std::filesystem;
namespace pi = plat::input;

class RecordTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        WriteScreenFiles();
    }
};

// The digits a row shows, '_' for a hidden one.
std::string Shown(const CRecordCounter& row) {
    std::string out;
    for (const CSpriteGx& d : row.digits) out += d.IsVisible() ? static_cast<char>('0' + d.GetSourceRect()->left / 32) : '_';
    return out;
}

TEST_F(RecordTest, CountUpStepsGrowWithTheDigits) {
    CRecord record(0, 0);
    std::vector<int> values;
    while (values.size() < 200 && record.GetShown(CRecord::kScoreRow) < 12345) {
        record.StepCount(CRecord::kScoreRow);
        values.push_back(record.GetShown(CRecord::kScoreRow));
    }
    // 1 ... 10 by 1, then by 7 up to 101, by 77 up to 1025, by 777 up to 10349, then 7777.
    std::vector<int> expected;
    for (int v = 1; v <= 10; ++v) expected.push_back(v);
    for (int v = 17; v <= 101; v += 7) expected.push_back(v);
    for (int v = 178; v <= 1025; v += 77) expected.push_back(v);
    for (int v = 1802; v <= 10349; v += 777) expected.push_back(v);
    expected.push_back(10349 + 7777);
    EXPECT_EQ(values, expected);
    EXPECT_EQ(values.size(), 48u) << "counting to 12345 takes 48 frames";
}

TEST_F(RecordTest, CountUpNearTheTopOfTheRangeEndsAndNeverGoesBack) {
    for (int target : {999999999, 1000000000, 2000000000, INT_MAX}) {
        SCOPED_TRACE(target);
        CRecord record(0, 0);
        int steps = 0, last = 0;
        while (steps < 1000 && record.GetShown(CRecord::kScoreRow) < target) {
            record.StepCount(CRecord::kScoreRow);
            EXPECT_GT(record.GetShown(CRecord::kScoreRow), last);
            last = record.GetShown(CRecord::kScoreRow);
            ++steps;
        }
        EXPECT_LT(steps, 200);
    }
    // A total beyond the int range stays at its top.
    CRecord big(INT_MAX, 1);
    EXPECT_EQ(big.GetTotal(), INT_MAX);
}

TEST_F(RecordTest, DigitsHideLeadingZerosAndShowTheLastSeven) {
    const std::pair<int, const char*> cases[] = {
        {0, "______0"},       {7, "______7"},      {10, "_____10"},         {100200, "_100200"},
        {1234567, "1234567"}, {12345678, "2345678"}, {10000000, "0000000"}, {INT_MAX, "7483647"},
    };
    CRecord record(0, 0);
    for (const auto& [value, shown] : cases) {
        SCOPED_TRACE(value);
        record.SetDigits(CRecord::kBonusRow, value, 1);
        EXPECT_EQ(Shown(record.GetRow(CRecord::kBonusRow)), shown);
        EXPECT_EQ(record.GetShown(CRecord::kBonusRow), value);
    }
    EXPECT_EQ(Shown(record.GetRow(CRecord::kTotalRow)), "_______") << "nothing is shown before its count";
}

TEST_F(RecordTest, LettersCycleThroughTheAlphabetBothWays) {
    struct Case {
        char from;
        int backward;
        char to;
    };
    const Case cases[] = {
        {'A', 1, '9'}, {'0', 1, 'h'}, {'h', 0, '0'}, {'Z', 0, '.'}, {'!', 0, 'a'}, {'A', 0, 'B'}, {'~', 0, '1'},
    };
    CRecord record(0, 0);
    for (const Case& c : cases) {
        const char name[4] = {c.from, 'A', 'A', 'A'};
        record.SetName(name, 0);
        record.CycleChar(c.backward);
        EXPECT_EQ(record.GetName()[0], c.to) << c.from << (c.backward ? " back" : " on");
    }
    EXPECT_EQ(CountDigits(0), 1);
    EXPECT_EQ(CountDigits(9), 1);
    EXPECT_EQ(CountDigits(10), 2);
    EXPECT_EQ(CountDigits(INT_MAX), 10);
}

TEST_F(RecordTest, SpritesArePlacedByTheirTopLeftCorners) {
    CRecord record(1, 2);
    struct Line {
        CRecord::Row row;
        float headerLeft, headerTop, digitsTop;
    };
    for (const Line& line : {Line{CRecord::kScoreRow, 288, 60, 92}, Line{CRecord::kBonusRow, 160, 160, 192},
                             Line{CRecord::kTotalRow, 288, 260, 292}}) {
        SCOPED_TRACE(line.row);
        const CRecordCounter& row = record.GetRow(line.row);
        CFloatRect r;
        row.header.ComputeRect(&r);
        EXPECT_EQ(r.left, line.headerLeft);
        EXPECT_EQ(r.top, line.headerTop);
        EXPECT_EQ(r.right, 448.0f) << "every label ends where the digits end";
        EXPECT_EQ(row.header.GetDepth(), 0.05f);
        EXPECT_EQ(row.header.GetStripCount(), static_cast<int>(r.right - r.left) / 12);
        row.digits[0].ComputeRect(&r);
        EXPECT_EQ(r.left, 224.0f);
        EXPECT_EQ(r.top, line.digitsTop);
        row.digits[6].ComputeRect(&r);
        EXPECT_EQ(r.right, 448.0f);
    }
    CFloatRect r;
    record.GetLetter(0).ComputeRect(&r);
    EXPECT_EQ(r.left, 320.0f);
    EXPECT_EQ(r.top, 360.0f);
    record.GetLetter(3).ComputeRect(&r);
    EXPECT_EQ(r.right, 448.0f);
    record.GetCursor().ComputeRect(&r);
    EXPECT_EQ(r.left, 320.0f);
    EXPECT_EQ(r.top, 392.0f);
    EXPECT_EQ(r.right - r.left, 32.0f);
    EXPECT_EQ(r.bottom - r.top, 2.0f);
    EXPECT_EQ(record.GetCursor().GetTexture(), nullptr);
    EXPECT_FALSE(record.GetCursor().IsVisible());
    EXPECT_FALSE(record.GetLetter(0).IsVisible());
}

// What the screen was doing in each frame of a run.
struct Frame {
    int state;
    std::string score, bonus, total, name;
    bool lettersShown, cursorShown, fileThere;
    int letter;
};

class RecordRun : public RecordTest {
protected:
    // Runs the screen; keys(frame since the name entry began, or -1 before) says what is held.
    std::vector<Frame> Run(CRecord* record, const std::function<std::vector<int>(int)>& keys, int quitAt = 0) {
        std::vector<Frame> frames;
        int entryFrom = 0;
        Script script([&](int frame) {
            frames.push_back({record->GetState(), Shown(record->GetRow(CRecord::kScoreRow)),
                              Shown(record->GetRow(CRecord::kBonusRow)), Shown(record->GetRow(CRecord::kTotalRow)),
                              std::string(record->GetName(), 4), record->GetLetter(0).IsVisible() != 0,
                              record->GetCursor().IsVisible() != 0, fs::exists(dir_.Path() / CContext::kFileName),
                              record->GetCurrentLetter()});
            if (record->GetState() == 6 && !entryFrom) entryFrom = frame;
            input_.ReleaseAllKeys();
            for (int key : keys(entryFrom ? frame - entryFrom : -1)) Key(key, true);
            if (frame == quitAt) Quit();
        });
        RunScreen(record);
        return frames;
    }
};

TEST_F(RecordRun, QualifyingTotalCountsTakesANameAndIsWrittenOnce) {
    const int up = pi::kKeyUp, down = pi::kKeyDown, z = pi::kKeyZ, x = pi::kKeyX;
    CRecord record(12345, 678);
    ASSERT_EQ(record.DoesQualify(), 1);
    const std::vector<std::vector<int>> script = {
        {x},    {},  // back on the first letter stays on it
        {up},   {},  // A -> 9
        {z},    {},  // letter 1
        {x},    {},  // back to letter 0
        {down}, {},  // 9 -> A
        {z, x}, {},  // decide wins over back: letter 1
        {down}, {},  // A -> B
        {z},    {}, {z}, {}, {z}, // letters 2 and 3, then the fourth decision ends the entry
    };
    const std::vector<Frame> frames = Run(&record, [&](int i) {
        return i >= 1 && i <= static_cast<int>(script.size()) ? script[static_cast<size_t>(i - 1)] : std::vector<int>{};
    });
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(std::string(record.GetName(), 4), "ABAA");
    EXPECT_EQ(record.IsAlive(), 0);

    // Nothing before the score's label has wiped in; the three rows then count in turn.
    int firstScore = -1, firstBonus = -1, firstTotal = -1, entry = -1, end = -1;
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        if (firstScore < 0 && f.score != "_______") firstScore = static_cast<int>(i);
        if (firstBonus < 0 && f.bonus != "_______") firstBonus = static_cast<int>(i);
        if (firstTotal < 0 && f.total != "_______") firstTotal = static_cast<int>(i);
        if (entry < 0 && f.state == 6) entry = static_cast<int>(i);
        if (end < 0 && f.state == 7) end = static_cast<int>(i);
        EXPECT_FALSE(f.fileThere) << "nothing is written before the end, frame " << i;
    }
    EXPECT_GT(firstScore, 30) << "after the label's 30-frame wipe";
    EXPECT_GT(firstBonus, firstScore + 48 + 30);
    EXPECT_GT(firstTotal, firstBonus + 30);
    ASSERT_GT(entry, firstTotal);
    EXPECT_EQ(frames[static_cast<size_t>(entry)].total, "__13023");
    EXPECT_EQ(frames[static_cast<size_t>(entry)].score, "__12345");
    EXPECT_EQ(frames[static_cast<size_t>(entry)].bonus, "____678");
    EXPECT_FALSE(frames[static_cast<size_t>(entry)].lettersShown);
    EXPECT_TRUE(frames[static_cast<size_t>(entry) + 1].lettersShown) << "from the first entry frame on";
    // The cursor blinks during the entry and is gone after it.
    for (int i = entry + 2; i < end; ++i) {
        EXPECT_NE(frames[static_cast<size_t>(i)].cursorShown, frames[static_cast<size_t>(i) - 1].cursorShown) << i;
    }
    EXPECT_FALSE(frames.back().cursorShown);
    EXPECT_EQ(frames.back().letter, 0);
    // The screen ends 30 frames after the entry, then writes once.
    EXPECT_EQ(static_cast<int>(frames.size()) - end, CRecord::kEndFrames);

    std::string name;
    int score = 0;
    EXPECT_EQ(GetContext()->GetEntry(0, &name, &score), 13023);
    EXPECT_EQ(name, "ABAA");
    EXPECT_EQ(GetContext()->GetEntry(9, &name, &score), 2000);
    EXPECT_EQ(fs::file_size(dir_.Path() / CContext::kFileName), 88u);
    EXPECT_FALSE(fs::exists(dir_.Path() / "record.dat.tmp"));
    CContext fromFile;
    fromFile.LoadFile(CContext::kFileName);
    EXPECT_EQ(fromFile.GetEntry(0, &name, &score), 13023);
    EXPECT_EQ(name, "ABAA");
}

TEST_F(RecordRun, HeldDirectionCyclesTheLetterWhenTheInputServiceRepeats) {
    CRecord record(20000, 0);
    constexpr int kHeld = 40;
    std::vector<char> seen;
    const std::vector<Frame> frames = Run(&record, [&](int i) -> std::vector<int> {
        if (i >= 1 && i <= kHeld) return {pi::kKeyDown};
        if (i == kHeld + 5) return {pi::kKeyZ};
        if (i >= kHeld + 7 && i % 2 == 0) return {pi::kKeyZ};
        return {};
    });
    // Steps on the press and on every repeat: with the key polled held `held` times, the letter has
    // moved once plus once per repeat so far.
    int expectedSteps = 1;
    for (int held = CInputButton::kRepeatDelay; held <= kHeld; held += CInputButton::kRepeatPeriod) ++expectedSteps;
    const char* at = std::strchr(NameAlphabet, 'A');
    EXPECT_EQ(record.GetName()[0], NameAlphabet[(at - NameAlphabet) + expectedSteps]);
    EXPECT_EQ(record.IsAlive(), 0);
}

TEST_F(RecordRun, TotalEqualToTheLowestScoreTakesNoNameAndWritesNothing) {
    CRecord record(400, 600); // 1000, the lowest of the default table
    ASSERT_EQ(record.DoesQualify(), 0);
    const std::vector<Frame> frames = Run(&record, [](int) { return std::vector<int>{pi::kKeyZ}; });
    int totalDone = -1;
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_FALSE(frames[i].lettersShown);
        EXPECT_FALSE(frames[i].cursorShown);
        if (totalDone < 0 && frames[i].state >= 6) totalDone = static_cast<int>(i);
    }
    ASSERT_GT(totalDone, 0);
    EXPECT_EQ(frames[static_cast<size_t>(totalDone)].total, "___1000");
    // The count's last step moves to the entry, which at once moves to the pause.
    EXPECT_EQ(static_cast<int>(frames.size()) - totalDone, CRecord::kEndFrames + 1);
    EXPECT_FALSE(fs::exists(dir_.Path() / CContext::kFileName));
    std::string name;
    int score = 0;
    EXPECT_EQ(GetContext()->GetEntry(9, &name, &score), 1000);
}

TEST_F(RecordRun, ScoreOfZeroShowsOneZeroAfterOneStep) {
    CRecord record(0, 0);
    const std::vector<Frame> frames = Run(&record, [](int) { return std::vector<int>{}; }, 200);
    int counting = 0;
    for (const Frame& f : frames) counting += f.state == 1;
    EXPECT_EQ(counting, 1);
    EXPECT_EQ(frames.back().score, "______0");
}

TEST_F(RecordRun, QuitDuringTheEntryChangesNeitherTableNorFile) {
    CRecord record(50000, 5000);
    // One letter confirmed, then the quit in the middle of the entry.
    const std::vector<Frame> frames = Run(&record, [&](int i) -> std::vector<int> {
        return i == 3 ? std::vector<int>{pi::kKeyZ} : std::vector<int>{};
    }, 400);
    EXPECT_EQ(frames.back().letter, 1);
    EXPECT_EQ(frames.back().state, 6);
    EXPECT_EQ(record.IsAlive(), 1);
    std::string name;
    int score = 0;
    EXPECT_EQ(GetContext()->GetEntry(0, &name, &score), 10000);
    EXPECT_FALSE(fs::exists(dir_.Path() / CContext::kFileName));
}

} // namespace

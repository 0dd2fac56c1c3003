// The ranking screen: what each row shows (the nine best entries, the digits a score needs, the
// last seven of a longer score), where everything goes, and the timings of coming in, waiting and
// leaving.
#include "game/flow/ranking.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/interpolate.h"
#include "engine/io/sound.h"
#include "flow_fixture.h"
#include "game/flow/context.h"
#include "game/flow/screen_loop.h"

namespace {

using flowtest::FlowTest;
using flowtest::Script;
namespace pi = plat::input;

// Appends v low byte first, as the scores in the table file are laid out. The shift works on an
// unsigned copy, so a negative value would not drag its sign bit along. 100200 (0x18768) becomes
// 68 87 01 00.
void Put32(std::vector<unsigned char>* out, int32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i)));
}

class RankingTest : public FlowTest {
protected:
    // gtest runs this before each test body, so the screen's files exist before a test constructs
    // its CRanking.
    void SetUp() override {
        FlowTest::SetUp();
        WriteScreenFiles();
    }
    // Loads a table of these ten entries through "record.dat".
    void LoadTable(const std::vector<std::pair<std::string, int>>& entries) {
        // Eight header bytes, then eight for each entry: the name's characters and a 32-bit score.
        // Names are written without length or padding, so each must be exactly four characters or
        // everything after it shifts.
        std::vector<unsigned char> file = {'.', 'R', 'E', 'C', 0, 0, 0, 0};
        for (const auto& [name, score] : entries) {
            file.insert(file.end(), name.begin(), name.end());
            Put32(&file, score);
        }
        dir_.Write(CContext::kFileName, file);
        GetContext()->LoadFile(CContext::kFileName);
    }
};

// The digit positions a row created, from 0 to 6, and the digits they show.
std::string ShownDigits(const CRankingRow& row) {
    std::string out;
    for (const CSlideSprite& d : row.digits) {
        // A position the row did not create still yields one character, so the string keeps its
        // seven columns and shows where the number starts.
        if (!d.sprite.IsCreated()) {
            out += '_';
            continue;
        }
        // Digit cells are 32 pixels wide, so a source rectangle starting at 96 reads as '3'.
        out += static_cast<char>('0' + d.sprite.GetSourceRect()->left / 32);
    }
    return out;
}

TEST_F(RankingTest, RowsShowTheNineBestEntriesWithTheDigitsTheirScoresNeed) {
    // Must come before the CRanking, whose rows are already filled when its constructor returns.
    // The tenth entry, LAST, has no row, and the three other zero scores check that ties keep
    // their table order.
    LoadTable({{"TOP!", INT_MAX}, {"EIGH", 12345678}, {"SEVN", 1234567}, {"AB.h", 100200}, {"TEN.", 10},
               {"SEVE", 7}, {"ZERO", 0}, {"ZERP", 0}, {"ZERQ", 0}, {"LAST", 0}});
    CRanking ranking;
    // The last seven digits of a longer score; a zero inside a number shows; 0 is one digit.
    const char* digits[] = {"7483647", "2345678", "1234567", "_100200", "_____10",
                            "______7", "______0", "______0", "______0"};
    for (int r = 0; r < CRanking::kRows; ++r) {
        SCOPED_TRACE(r);
        const CRankingRow& row = ranking.GetRow(r);
        // Rows are 32 pixels apart: row 0 is at 120 and row 8 at 376, the height the next test
        // expects for the last row.
        const int y = 120 + 32 * r;
        EXPECT_EQ(ShownDigits(row), digits[r]);
        EXPECT_EQ(row.rank.goal, CSize(90, y));
        EXPECT_EQ(*row.rank.sprite.GetSourceRect(), CRect(96 * r, 96, 96 * r + 96, 128));
        // The 64-pixel cell centred on 586 begins at 554, exactly where the last digit's cell,
        // centred on 538, ends.
        EXPECT_EQ(row.trailing.goal, CSize(586, y));
        EXPECT_EQ(*row.trailing.sprite.GetSourceRect(), CRect(224, 0, 288, 32));
        EXPECT_EQ(row.trailing.sprite.GetDepth(), 0.8f);
        for (int i = 0; i < CRankingRow::kLetters; ++i) {
            CRect cell;
            CContext::GetGlyphRect(static_cast<unsigned char>(row.name[static_cast<size_t>(i)]), &cell);
            EXPECT_EQ(*row.letters[i].sprite.GetSourceRect(), cell);
            EXPECT_EQ(row.letters[i].goal, CSize(186 + 32 * i, y));
            // The comparison is exact, so the expected depth has to be built with the same float
            // arithmetic as the screen's.
            EXPECT_EQ(row.letters[i].sprite.GetDepth(), 0.6f + 0.01f * static_cast<float>(i));
            EXPECT_EQ(row.letters[i].sprite.GetZ(), row.letters[i].sprite.GetDepth());
        }
        for (int j = 0; j < CRankingRow::kDigits; ++j) {
            // Which positions are missing was settled by the ShownDigits comparison; here only the
            // existing sprites are measured.
            if (!row.digits[j].sprite.IsCreated()) continue;
            EXPECT_EQ(row.digits[j].goal, CSize(346 + 32 * j, y));
            EXPECT_EQ(row.digits[j].sprite.GetDepth(), 0.7f + 0.01f * static_cast<float>(j));
        }
        // Every sprite is centred on its cell and starts at its goal.
        EXPECT_EQ(*row.rank.sprite.GetCenter(), CSize(48, 16));
        EXPECT_EQ(row.rank.sprite.GetX(), 90.0f);
        // Each row starts five frames after the one above and moves for 45, so row 8 starts at 40
        // and settles at 85.
        EXPECT_EQ(row.rank.delay, 5 * r);
        EXPECT_EQ(row.rank.endFrame, 5 * r + 45);
    }
    EXPECT_EQ(ranking.GetRow(3).name, "AB.h");
    EXPECT_EQ(ranking.GetHeader().goal, CSize(320, 60));
    EXPECT_EQ(*ranking.GetHeader().sprite.GetSourceRect(), CRect(0, 0, 224, 32));
    EXPECT_EQ(ranking.GetHeader().endFrame, 60);
}

TEST_F(RankingTest, ComesInWaitsForTheDecisionAndLeaves) {
    CRanking ranking;
    struct Seen {
        int state, counter;
        CSize header, lastRow;
        bool lastVisible;
        int lastTransition;
    };
    std::vector<Seen> seen;
    Script script([&](int frame) {
        // Row 8 has the longest delay, so it is the last to settle and the last to leave.
        const CSlideSprite& last = ranking.GetRow(8).rank;
        seen.push_back({ranking.GetState(), ranking.GetCounter(),
                        CSize(static_cast<int>(ranking.GetHeader().sprite.GetX()),
                              static_cast<int>(ranking.GetHeader().sprite.GetY())),
                        CSize(static_cast<int>(last.sprite.GetX()), static_cast<int>(last.sprite.GetY())),
                        last.sprite.IsVisible() != 0, last.sprite.GetTransition()});
        // A press while coming in does nothing; one in the wait decides.
        Key(pi::kKeyZ, frame == 40 || frame == 150);
    });
    RunScreen(&ranking);

    int entering = 0, waiting = 0, leaving = 0;
    for (const Seen& s : seen) {
        // Counter 0 is skipped because it is the state before its first update. The samples left
        // show counters 1 to 84, and the update that changes state makes 85.
        if (s.state == 0 && s.counter > 0) ++entering;
        if (s.state == 1) ++waiting;
        if (s.state == 2 && s.counter > 0) ++leaving;
    }
    // Updates in each state: the one that leaves a state is counted in it.
    EXPECT_EQ(entering + 1, 85) << "the last row settles at counter 85";
    // Had the press at frame 40 been remembered, the wait would have ended almost at once. Lasting
    // from about 85 to 150 shows that only the second press counted; the 5 is slack.
    EXPECT_GT(waiting, 150 - 85 - 5);
    EXPECT_EQ(leaving + 1, 85);

    for (const Seen& s : seen) {
        if (s.state == 0 && s.counter > 0) {
            // 40 is row 8's delay, 5 * 8, so t is negative until its own movement begins.
            const int t = s.counter - 40;
            EXPECT_EQ(s.lastRow, CSize(StepEaseOutInt(-100, 90, t, 45), StepEaseOutInt(-100, 376, t, 45)))
                << s.counter;
            EXPECT_EQ(s.header.x, StepEaseOutInt(-100, 320, s.counter, 60));
        }
        if (s.state == 1) {
            EXPECT_EQ(s.lastRow, CSize(90, 376));
            EXPECT_TRUE(s.lastVisible);
            EXPECT_EQ(s.lastTransition, 0);
        }
        if (s.state == 2 && s.counter > 0) {
            const int t = s.counter - 40;
            // The row leaves towards (740, 580), beyond the lower right corner of the 640 x 480
            // screen, with the same delay and length as on the way in.
            EXPECT_EQ(s.lastRow, CSize(StepEaseInInt(90, 740, t, 45), StepEaseInInt(376, 580, t, 45)));
            // Fully shown for 45 frames of the way out, then fading for 30, then gone.
            if (s.counter <= 45) {
                EXPECT_TRUE(s.lastVisible && s.lastTransition == 0) << s.counter;
            } else if (s.counter <= 75) {
                EXPECT_EQ(s.lastTransition, 2) << s.counter;
            } else {
                EXPECT_FALSE(s.lastVisible) << s.counter;
            }
        }
    }
    EXPECT_EQ(ranking.IsAlive(), 0);
}

TEST_F(RankingTest, TheScreenRunsWithoutItsMusicAndSound) {
    EXPECT_EQ(GetSoundManager()->FindByName(CRanking::kMusic), nullptr);
    // The file has to go before the CRanking is built, since the constructor is what loads the
    // sounds.
    std::filesystem::remove(dir_.Path() / "title" / "decide2.wav");
    CRanking ranking;
    // Frame 100 is past the 85 frames of coming in, so the press falls in the wait and is
    // accepted.
    Script script([&](int frame) { Key(pi::kKeyZ, frame == 100); });
    RunScreen(&ranking);
    EXPECT_EQ(ranking.IsAlive(), 0);
    // Checked while the screen still exists: a sound that failed to load leaves no entry in the
    // manager.
    EXPECT_EQ(GetSoundManager()->GetCount(), 0);
}

TEST_F(RankingTest, QuitEndsTheScreenAtOnceAndStopsItsSounds) {
    {
        CRanking ranking;
        EXPECT_NE(GetSoundManager()->FindByName(CRanking::kDecideSound), nullptr);
        Script script([&](int frame) {
            // Frame 20 is well inside the 85 frames of coming in, hence state 0 below. The screen
            // also stays alive, because it was interrupted and did not finish by itself.
            if (frame == 20) Quit();
        });
        RunScreen(&ranking);
        EXPECT_EQ(ranking.IsAlive(), 1);
        EXPECT_EQ(ranking.GetState(), 0);
    }
    // The block above has destroyed the CRanking by now, so this count shows that no sound
    // outlives the screen.
    EXPECT_EQ(GetSoundManager()->GetCount(), 0);
}

} // namespace

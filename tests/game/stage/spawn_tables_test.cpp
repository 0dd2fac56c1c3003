// The frontier stage's spawn tables: the totals the script is known by, the order after the
// one stable sort, and the loop script's shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "game/stage/spawn_script.h"

namespace {

// Counts how often each value of one int field occurs; the member pointer picks the field. A value
// that never occurs gets no key, so comparing whole maps also catches unexpected values. Kinds 5,
// 5, 9 give {5: 2, 9: 1}.
std::map<int, int> CountBy(const CSpawnRecord* records, int count, int CSpawnRecord::*field) {
    std::map<int, int> counts;
    for (int i = 0; i < count; ++i) ++counts[records[i].*field];
    return counts;
}

TEST(SpawnTablesTest, MainScriptHasItsKnownTotals) {
    // Both maps must add up to the same 342 records that the life check counts: the kinds
    // 11+13+1+15+106+79+92+24+1, the shot types 289+34+19. Changing a record means changing each
    // total it falls under.
    const std::map<int, int> kinds{{1, 11}, {2, 13}, {3, 1}, {4, 15}, {5, 106}, {6, 79}, {7, 92}, {8, 24}, {9, 1}};
    const std::map<int, int> shots{{0, 289}, {1, 34}, {2, 19}};
    EXPECT_EQ(CountBy(kFrontierScriptTable, kFrontierScriptCount, &CSpawnRecord::kind), kinds);
    EXPECT_EQ(CountBy(kFrontierScriptTable, kFrontierScriptCount, &CSpawnRecord::shotType), shots);
    EXPECT_EQ(CountBy(kFrontierScriptTable, kFrontierScriptCount, &CSpawnRecord::life), (std::map<int, int>{{-1, 342}}));
}

TEST(SpawnTablesTest, SortedMainScriptStartsAt160AndEndsWithTheOneBoss) {
    const CSpawnRecord* script = FrontierScript();
    EXPECT_EQ(script[0].frame, 160);
    // The generator walks the script in order, so with the boss last, every other record has been
    // handled by the time it comes.
    const CSpawnRecord& last = script[kFrontierScriptCount - 1];
    EXPECT_EQ(last.frame, 6600);
    EXPECT_EQ(last.kind, kSpawnKindBoss);
    EXPECT_EQ(last.pattern, 0);
    EXPECT_EQ(last.x, 0.0f);
    EXPECT_EQ(last.y, 0.0f);
    EXPECT_EQ(last.speed, 0.0f);
    // Equal frames are allowed, since several records may share one.
    for (int i = 1; i < kFrontierScriptCount; ++i) ASSERT_LE(script[i - 1].frame, script[i].frame) << i;
}

TEST(SpawnTablesTest, SortKeepsTableOrderWithinAFrame) {
    // The 600 x7 line spawns top to bottom, and the two 580 lines keep their order.
    const CSpawnRecord* script = FrontierScript();
    // Collected in script order, so the vectors show how records tied on a frame were left.
    std::vector<float> ys580, ys600;
    for (int i = 0; i < kFrontierScriptCount; ++i) {
        if (script[i].frame == 580) ys580.push_back(script[i].y);
        if (script[i].frame == 600) ys600.push_back(script[i].y);
    }
    // These heights neither rise nor fall throughout, so a sort that used y to break ties would
    // fail here.
    EXPECT_EQ(ys580, (std::vector<float>{80, 280, 400, 200}));
    EXPECT_EQ(ys600, (std::vector<float>{60, 120, 180, 240, 300, 360, 420}));

    // The kinds number the records 1 to 5 by their place in the input. Sorted by frame, 10 gives 2
    // and 4, 20 gives 5, and 30 gives 1 and 3; an unstable sort could swap either pair.
    CSpawnRecord records[5] = {
        CSpawnRecord(30, 1, 0, 0, 0, 0, 0, -1, 1, 0, 0, 0, 0, 60, -1),
        CSpawnRecord(10, 2, 0, 0, 0, 0, 0, -1, 1, 0, 0, 0, 0, 60, -1),
        CSpawnRecord(30, 3, 0, 0, 0, 0, 0, -1, 1, 0, 0, 0, 0, 60, -1),
        CSpawnRecord(10, 4, 0, 0, 0, 0, 0, -1, 1, 0, 0, 0, 0, 60, -1),
        CSpawnRecord(20, 5, 0, 0, 0, 0, 0, -1, 1, 0, 0, 0, 0, 60, -1),
    };
    SortSpawnRecords(records, 5);
    int kinds[5];
    for (int i = 0; i < 5; ++i) kinds[i] = records[i].kind;
    EXPECT_EQ(std::vector<int>(kinds, kinds + 5), (std::vector<int>{2, 4, 5, 1, 3}));
}

TEST(SpawnTablesTest, ScriptRecordsCarryTheirVolleySets) {
    // Frame 850 brings the one V1 shooter: a fixed three-way volley to the left.
    const CSpawnRecord* script = FrontierScript();
    const CSpawnRecord* v1 = std::find_if(script, script + kFrontierScriptCount,
                                          [](const CSpawnRecord& r) { return r.frame == 850; });
    // Without a match find_if returns the end pointer, which must not be read, so the test stops
    // here.
    ASSERT_NE(v1, script + kFrontierScriptCount);
    EXPECT_EQ(v1->shotType, 1);
    EXPECT_EQ(v1->bulletKind, 1);
    EXPECT_EQ(v1->bulletSpeed, 5.0f);
    // M_PI is a double and the field a float. Without the cast the comparison would fail on
    // rounding alone.
    EXPECT_EQ(v1->angle, static_cast<float>(-M_PI));
    EXPECT_EQ(v1->spread, static_cast<float>(M_PI / 3));
    EXPECT_EQ(v1->ways, 3);
    EXPECT_EQ(v1->interval, 5);
    EXPECT_EQ(v1->period, 40);
    // A record without shots has the neutral shot fields.
    const CSpawnRecord& plain = script[0];
    // The first record, due at frame 160, has shot type 0; its other shot fields still hold fixed
    // defaults.
    EXPECT_EQ(plain.shotType, 0);
    EXPECT_EQ(plain.bulletKind, -1);
    EXPECT_EQ(plain.bulletSpeed, 1.0f);
    EXPECT_EQ(plain.angle, static_cast<float>(-M_PI));
    EXPECT_EQ(plain.period, 60);
}

TEST(SpawnTablesTest, LoopScriptIsSortedWithTheBossRecordInItsPlace) {
    const CSpawnRecord* loop = FrontierLoopScript();
    EXPECT_EQ(loop[0].frame, 200);
    // The last frame sets the loop's length: the clock runs from 0 to 3090, which makes a period
    // of 3091 frames.
    EXPECT_EQ(loop[kFrontierLoopScriptCount - 1].frame, 3090);
    int bosses = 0;
    for (int i = 0; i < kFrontierLoopScriptCount; ++i) {
        if (i) {
            ASSERT_LE(loop[i - 1].frame, loop[i].frame);
        }
        // The loop keeps a boss record at frame 3000, but the generator brings no second boss for
        // it, so a round spawns one enemy fewer than the script has records.
        if (loop[i].kind == kSpawnKindBoss) {
            ++bosses;
            EXPECT_EQ(loop[i].frame, 3000);
        } else {
            EXPECT_EQ(loop[i].x, 650.0f);
            EXPECT_EQ(loop[i].shotType, 0);
        }
    }
    EXPECT_EQ(bosses, 1);
    // 20+42+10+10+1 makes 83 records, 82 of them enemies that spawn in each round.
    const std::map<int, int> kinds{{5, 20}, {6, 42}, {7, 10}, {8, 10}, {9, 1}};
    EXPECT_EQ(CountBy(kFrontierLoopScriptTable, kFrontierLoopScriptCount, &CSpawnRecord::kind), kinds);
}

} // namespace

// The spawn script's generator against the stage frame: which records come when, the boss and the
// score lock, the loop clock and its period, freezing, seeking, and a second play.
#include "game/stage/spawn_script.h"

#include <gtest/gtest.h>

#include "game/actors/koumori.h"
#include "game/actors/registries.h"
#include "support/play_harness.h"

namespace {

class SpawnScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(play_.Start(), 1);
        ASSERT_EQ(play_.StartPlay(), 1);
        player_ = play_.AddPlayer(0, 100.0f, 240.0f);
        ASSERT_NE(player_, nullptr);
    }

    // Records of the main script due by the frame that make an enemy (kinds 1 to 8).
    static int EnemiesDueBy(int frame) {
        int n = 0;
        for (int i = 0; i < kFrontierScriptCount; ++i) {
            const CSpawnRecord& r = FrontierScript()[i];
            if (r.frame <= frame && r.kind >= 1 && r.kind <= 8) ++n;
        }
        return n;
    }
    static int Enemies() { return static_cast<int>(GetEnemyManager()->GetEntries().size()); }
    static int Bosses() {
        int n = 0;
        for (const auto& e : GetEnemyManager()->GetEntries()) {
            if (!e.removed && dynamic_cast<CKoumori*>(e.object)) ++n;
        }
        return n;
    }
    // One generator update at the stage frame.
    void UpdateAt(int frame) {
        generator_.SetFrame(frame);
        generator_.Update();
    }

    testsupport::PlayHarness play_;
    testsupport::TestPlayer* player_ = nullptr;
    CFrontierGenerator generator_; // driven by hand, not started as a task
};

TEST_F(SpawnScriptTest, MainRecordsComeInTheFrameTheyAreDue) {
    UpdateAt(0);
    EXPECT_EQ(Enemies(), 0);
    UpdateAt(159);
    EXPECT_EQ(Enemies(), 0);
    UpdateAt(160);
    EXPECT_EQ(Enemies(), 1);
    UpdateAt(160); // a frame that does not advance brings nothing more
    EXPECT_EQ(Enemies(), 1);
    for (int frame : {280, 600, 1000, 3000}) {
        UpdateAt(frame);
        EXPECT_EQ(Enemies(), EnemiesDueBy(frame)) << frame;
    }
    EXPECT_EQ(Bosses(), 0);
    EXPECT_EQ(player_->locked, 0);
}

TEST_F(SpawnScriptTest, BossFrameBringsTheBossLocksScoresAndStartsTheLoopClock) {
    UpdateAt(6599);
    EXPECT_EQ(generator_.GetLoopClock(), 0);
    EXPECT_EQ(Bosses(), 0);
    UpdateAt(6600);
    EXPECT_EQ(Bosses(), 1);
    EXPECT_EQ(player_->locked, 1);
    EXPECT_EQ(generator_.GetMainIndex(), kFrontierScriptCount);
    EXPECT_EQ(generator_.GetLoopClock(), 1);
    EXPECT_EQ(Enemies(), EnemiesDueBy(6600) + 1);
}

TEST_F(SpawnScriptTest, LoopRepeatsEvery3091FramesWithoutASecondBoss) {
    UpdateAt(6600);
    const int afterBoss = Enemies();
    // The first loop record (frame 200) spawns 199 updates after the boss's frame.
    for (int i = 0; i < 198; ++i) UpdateAt(6600);
    EXPECT_EQ(Enemies(), afterBoss);
    UpdateAt(6600);
    EXPECT_EQ(generator_.GetLoopClock(), 200);
    EXPECT_EQ(Enemies(), afterBoss + 1);

    // Run to the end of the loop: every non-boss record once, then the same again 3091 later.
    while (generator_.GetLoopClock() < 3090) UpdateAt(6600);
    EXPECT_EQ(Enemies(), afterBoss + kFrontierLoopScriptCount - 1);
    UpdateAt(6600); // resets clock and index, spawns nothing
    EXPECT_EQ(generator_.GetLoopClock(), 0);
    EXPECT_EQ(Enemies(), afterBoss + kFrontierLoopScriptCount - 1);
    int updates = 1;
    while (Enemies() == afterBoss + kFrontierLoopScriptCount - 1) {
        UpdateAt(6600);
        ++updates;
    }
    EXPECT_EQ(updates, 201); // clock 0 ... 200: the record of frame 200, 3091 frames after its first spawn
    EXPECT_EQ(Bosses(), 1);
}

TEST_F(SpawnScriptTest, FrozenLoopSpawnsNothingMore) {
    UpdateAt(6600);
    for (int i = 0; i < 250; ++i) UpdateAt(6600);
    generator_.FreezeLoop();
    const int frozen = Enemies();
    const int clock = generator_.GetLoopClock();
    for (int i = 0; i < 4000; ++i) UpdateAt(6600);
    EXPECT_EQ(Enemies(), frozen);
    EXPECT_EQ(generator_.GetLoopClock(), clock);
}

TEST_F(SpawnScriptTest, SeekReplaysUpToTheFrameInOneUpdate) {
    generator_.Seek(3000);
    generator_.Update();
    EXPECT_EQ(Enemies(), EnemiesDueBy(3000));
}

TEST_F(SpawnScriptTest, NeitherSeekNorSkipBringsASecondBoss) {
    UpdateAt(6600);
    ASSERT_EQ(Bosses(), 1);
    generator_.SkipToBoss();
    generator_.Update();
    EXPECT_EQ(Bosses(), 1);
    generator_.Seek(7000);
    generator_.Update();
    EXPECT_EQ(Bosses(), 1);

    // Before the boss has come, the skip brings it at once and the loop starts.
    CFrontierGenerator fresh;
    fresh.SetFrame(100);
    fresh.SkipToBoss();
    EXPECT_EQ(Bosses(), 2);
    fresh.Update();
    EXPECT_EQ(fresh.GetLoopClock(), 1);
    EXPECT_EQ(Bosses(), 2);
}

TEST_F(SpawnScriptTest, StopAndStartPlaysTheScriptAgainFromItsStart) {
    ASSERT_EQ(generator_.Start(), 1);
    UpdateAt(6600);
    generator_.FreezeLoop();
    generator_.Stop();
    EXPECT_EQ(generator_.GetMainIndex(), 0);
    EXPECT_EQ(generator_.IsLoopFrozen(), 0);
    const int before = Enemies();
    ASSERT_EQ(generator_.Start(), 1);
    UpdateAt(160);
    EXPECT_EQ(Enemies(), before + 1);
    generator_.Stop();
}

} // namespace

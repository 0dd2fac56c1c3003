// The play harness itself: a play's parts start in the game's order and stop clean, and the pads
// follow their script frame by frame.
#include "support/play_harness.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/task.h"
#include "engine/io/input.h"
#include "game/actors/hit_worker.h"
#include "game/actors/registries.h"
#include "game/stage/camera.h"
#include "game/stage/player_manager.h"

namespace {

// Reads pad 0's eight buttons in every update, as a player character does.
class PadReader : public ITask {
public:
    // Joins the task list at priority 50 on construction and leaves it on destruction. A reader
    // has to be declared after the harness, so that it is destroyed first and unregisters while
    // the tasks are still up.
    PadReader() { GetTaskManager()->Register(this, 50); }
    ~PadReader() override { GetTaskManager()->Unregister(this); }
    void Update() override {
        // Bit b stands for button b, so a word can be compared directly with a mask of Pad
        // constants.
        unsigned word = 0;
        for (int b = 0; b < 8; ++b) {
            if (GetInput()->IsHeld(b, 0)) word |= 1u << b;
        }
        words.push_back(word);
    }
    std::vector<unsigned> words;
};

// The smallest shot the registry can hold. It clears its hit info and ignores hits, and its
// destructor adds one to the caller's counter, which must outlive it.
class Shot : public IPlayerShot {
public:
    explicit Shot(int* deletions) : deletions_(deletions) {}
    ~Shot() override { ++*deletions_; }
    void GetHitInfo(HitInfo& info) override { info.Clear(); }
    void OnHitOther(const HitInfo&, const HitInfo&) override {}
    void OnHitBy(const HitInfo&, const HitInfo&) override {}

private:
    int* deletions_;
};

TEST(PlayHarness, StartsThePartsInTheGamesOrderAndStopsThem) {
    testsupport::PlayHarness play;
    ASSERT_EQ(play.Start(), 1);
    // Read before the play starts, because StartPlay sets the rate to 50 and StopPlay has to bring
    // this value back.
    const int rate = GetTaskManager()->GetFrameRate();
    ASSERT_EQ(play.StartPlay(), 1);
    EXPECT_EQ(GetTaskManager()->GetFrameRate(), 50);
    ASSERT_NE(play.GetPlainStage(), nullptr);
    EXPECT_EQ(GetStageProxy()->GetStage(), play.GetPlainStage());
    EXPECT_EQ(play.GetPlainStage()->running, 1);

    // These six share priority 10, so their order in the task list is the order they were
    // registered in. Starting one part earlier or later makes the comparison fail.
    const std::vector<const ITask*> expected = {GetPlayerManager(),   GetPlayerShotManager(), GetEnemyManager(),
                                                GetEnemyShotManager(), GetEffectManager(),    GetHitWorker()};
    std::vector<const ITask*> atTen;
    for (const CTaskEntry& e : GetTaskManager()->GetEntries()) {
        // Entries marked dead can still be in the list and must not count as running parts.
        if (!e.dead && e.priority == 10) atTen.push_back(e.task);
        if (!e.dead && e.task == GetStageCamera()) {
            EXPECT_EQ(e.priority, 80);
        }
    }
    EXPECT_EQ(atTen, expected);

    int deletions = 0;
    // The pointer is dropped on purpose: the shot enters the registry while it is constructed, and
    // StopPlay deletes it from there.
    new Shot(&deletions);
    ASSERT_EQ(play.Step(3), 1);
    EXPECT_EQ(play.GetFrame(), 4); // StartPlay stepped one
    // One less than the harness's count: the hit worker does not count the frame StartPlay
    // stepped, so only the three from Step(3) show.
    EXPECT_EQ(GetHitWorker()->GetFrame(), 3);
    play.StopPlay();
    EXPECT_EQ(deletions, 1); // the registry deleted it
    EXPECT_EQ(GetStageProxy()->GetStage(), nullptr);
    EXPECT_EQ(GetHitWorker()->IsRunning(), 0);
    EXPECT_EQ(GetPlayerShotManager()->IsRunning(), 0);
    EXPECT_EQ(GetStageCamera()->IsStarted(), 0);
    EXPECT_EQ(GetPlayerManager()->IsStarted(), 0);
    EXPECT_EQ(GetTaskManager()->GetFrameRate(), rate);
    ASSERT_EQ(play.Step(1), 1); // frames go on without a play
}

TEST(PlayHarness, PadsFollowTheirScriptFrameByFrame) {
    testsupport::PlayHarness play;
    ASSERT_EQ(play.Start(), 1);
    PadReader reader;
    ASSERT_EQ(play.Step(1), 1); // the reader becomes live
    // Drops what was read while the reader went live, so that words[0] belongs to the first
    // scripted frame.
    reader.words.clear();

    // One mask per frame. Five masks over six steps leave the last frame with nothing held, hence
    // the trailing 0 below. Opposite directions held together must come through uncancelled.
    play.ScriptPad(0, {PadUp, PadLeft | PadRight | PadButton0, PadUp | PadDown | PadButton3, 0, PadButton2});
    ASSERT_EQ(play.Step(6), 1);
    EXPECT_EQ(reader.words, (std::vector<unsigned>{PadUp, PadLeft | PadRight | PadButton0,
                                                   PadUp | PadDown | PadButton3, 0, PadButton2, 0}));
    reader.words.clear();
    // Unlike a script, a hold does not run out: each of the three frames reads the same mask.
    play.HoldPad(0, PadButton1);
    ASSERT_EQ(play.Step(3), 1);
    EXPECT_EQ(reader.words, (std::vector<unsigned>(3, PadButton1)));
    EXPECT_EQ(GetInput()->IsPressed(5, 0), 0); // held for three frames: pressed only in the first
}

TEST(PlayHarness, AddsTestPlayersOnePerIndex) {
    testsupport::PlayHarness play;
    ASSERT_EQ(play.Start(), 1);
    ASSERT_EQ(play.StartPlay(), 1);
    testsupport::TestPlayer* player = play.AddPlayer(0, 10.0f, 20.0f);
    ASSERT_NE(player, nullptr);
    // Index 0 is taken, so the second call gives null and the lookup below still finds the first
    // player.
    EXPECT_EQ(play.AddPlayer(0, 0.0f, 0.0f), nullptr);
    EXPECT_EQ(GetPlayerManager()->Find(0), player);
    // The player is deleted along with the play, so its pointer must not be used after this.
    play.Stop(); // stops the play first
    EXPECT_EQ(GetPlayerManager()->GetCount(), 0);
}

TEST(PlayHarness, RunsOnOpenGlToo) {
    testsupport::PlayHarness play(testsupport::PlayOptions().OpenGl());
    ASSERT_EQ(play.Start(), 1);
    EXPECT_EQ(play.Recording(), nullptr);
    ASSERT_EQ(play.StartPlay(), 1);
    // Makes the hit worker draw on this backend as well. It is switched off again below because
    // the worker is reached globally and the setting could carry over into later tests.
    GetHitWorker()->SetDebugOverlay(1);
    play.AddPlayer(0, 320.0f, 240.0f);
    ASSERT_EQ(play.Step(3), 1);
    GetHitWorker()->SetDebugOverlay(0);
    EXPECT_EQ(GetHitWorker()->GetFrame(), 3);
    EXPECT_TRUE(play.LastDraws().empty()); // nothing is recorded on OpenGL
}

} // namespace

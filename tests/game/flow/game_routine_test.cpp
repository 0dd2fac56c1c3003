// The game routine: the play's rate, its parts started and stopped in order, and how a clear, an
// all-out and a quit end it.
#include "game/flow/game_routine.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/task.h"
#include "engine/io/input.h"
#include "game/actors/hit_worker.h"
#include "game/actors/registries.h"
#include "game/stage/camera.h"
#include "game/stage/frontier.h"
#include "game/stage/player_manager.h"
#include "platform/window/window.h"
#include "support/play_harness.h"

namespace {

using testsupport::TestPlayer;

// Logs its deletion and keeps whether it was told to leave where the test can read it after
// the play has deleted the player.
class LoggedPlayer : public TestPlayer {
public:
    LoggedPlayer(std::vector<const char*>* log, int* leftFlag)
        : TestPlayer(0, 320.0f, 240.0f), log_(log), leftFlag_(leftFlag) {}
    ~LoggedPlayer() override { log_->push_back("players"); }
    void Leave() override { *leftFlag_ = 1; }

private:
    std::vector<const char*>* log_;
    int* leftFlag_;
};

// One object of each registry's kind that logs its deletion; none of them moves or hits.
template <class Kind>
class Logged : public Kind {
public:
    Logged(std::vector<const char*>* log, const char* name) : log_(log), name_(name) {}
    ~Logged() override { log_->push_back(name_); }
    void GetHitInfo(HitInfo& info) override { info.Clear(); }
    void OnHitOther(const HitInfo&, const HitInfo&) override {}
    void OnHitBy(const HitInfo&, const HitInfo&) override {}

private:
    std::vector<const char*>* log_;
    const char* name_;
};

class LoggedEffect : public IEffect {
public:
    explicit LoggedEffect(std::vector<const char*>* log) : log_(log) {}
    ~LoggedEffect() override { log_->push_back("effects"); }

private:
    std::vector<const char*>* log_;
};

// A task ahead of every other in the frame: it polls pad 0 (the routine's own frames do not go
// through the harness), samples what a play looks like, and acts on a chosen frame.
class Director : public ITask {
public:
    explicit Director(testsupport::PlayHarness* play) : play_(play) { GetTaskManager()->Register(this, 1000); }
    ~Director() override { GetTaskManager()->Unregister(this); }

    void Update() override {
        ++frame;
        // Once acted, tap the decide button (logical button 4) every other frame for the screens.
        const bool tap = acted && (frame % 2 == 0);
        play_->Input().SetPadButton(0, 4, tap);
        GetInput()->Poll();
        Sample sample{GetTaskManager()->GetFrameRate(), GetStageProxy()->GetStage() != nullptr};
        samples.push_back(sample);
        if (!acted && frame == actAt && act) {
            acted = true;
            act();
        }
    }

    struct Sample {
        int rate;
        bool stageHeld;
    };
    std::vector<Sample> samples;
    int frame = 0;
    int actAt = 30;
    bool acted = false;
    std::function<void()> act;

private:
    testsupport::PlayHarness* play_;
};

class GameRoutineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(play_.Start(), 1);
        GetTaskManager()->SetFrameRate(60);
        // Player 0 is the test's own, so the routine's hero creation finds the index taken.
        player_ = new LoggedPlayer(&log_, &left_);
        ASSERT_EQ(GetPlayerManager()->Add(player_), player_);
    }
    void TearDown() override { delete director_; }

    void Run(std::function<void()> act, int at = 30) {
        director_ = new Director(&play_);
        director_->act = std::move(act);
        director_->actAt = at;
        PlayGame();
    }
    int RatesInPlay() const {
        int n = 0;
        for (const auto& s : director_->samples) n += s.stageHeld && s.rate == 50;
        return n;
    }

    testsupport::TempDir dir_;
    testsupport::ScopedCwd cwd_{dir_.Path()}; // the result screen may write record.dat
    testsupport::PlayHarness play_;
    std::vector<const char*> log_;
    LoggedPlayer* player_ = nullptr; // deleted by the play
    int left_ = 0;
    Director* director_ = nullptr;
};

void ExpectEverythingStopped() {
    EXPECT_EQ(GetStageProxy()->GetStage(), nullptr);
    EXPECT_EQ(GetHitWorker()->IsRunning(), 0);
    EXPECT_EQ(GetEffectManager()->IsRunning(), 0);
    EXPECT_EQ(GetEnemyShotManager()->IsRunning(), 0);
    EXPECT_EQ(GetEnemyManager()->IsRunning(), 0);
    EXPECT_EQ(GetPlayerShotManager()->IsRunning(), 0);
    EXPECT_EQ(GetStageCamera()->IsStarted(), 0);
    EXPECT_EQ(GetPlayerManager()->IsStarted(), 0);
    EXPECT_EQ(GetTaskManager()->GetFrameRate(), 60);
}

TEST_F(GameRoutineTest, QuitMidPlaySkipsBothScreensAndStillStopsEverything) {
    Run([] { plat::window::PostQuitMessage(0); });
    ExpectEverythingStopped();
    EXPECT_EQ(log_, (std::vector<const char*>{"players"}));
    // Every frame with the stage held ran at 50; the quit ended the play at once.
    EXPECT_EQ(RatesInPlay(), static_cast<int>(director_->samples.size()));
    EXPECT_LE(director_->samples.size(), 32u);
}

TEST_F(GameRoutineTest, QuitStopsThePartsInTheReverseOrderOfTheirStart) {
    Run([this] {
        new Logged<IPlayerShot>(&log_, "player shots");
        new Logged<IEnemy>(&log_, "enemies");
        new Logged<IEnemyShot>(&log_, "enemy shots");
        new LoggedEffect(&log_);
        plat::window::PostQuitMessage(0);
    });
    EXPECT_EQ(log_, (std::vector<const char*>{"effects", "enemy shots", "enemies", "player shots", "players"}));
    ExpectEverythingStopped();
}

TEST_F(GameRoutineTest, AllOutFadesOutThenShowsTheGameOverAtThePreviousRate) {
    Run([this] { player_->dead = 1; });
    ExpectEverythingStopped();
    // In play at 50 until the stage went; the game-over frames ran at 60 without a stage.
    int afterPlay = 0;
    bool stageSeenAgain = false;
    bool left = false;
    for (const auto& s : director_->samples) {
        if (!s.stageHeld) {
            left = true;
            ++afterPlay;
            EXPECT_EQ(s.rate, 60);
        } else if (left) {
            stageSeenAgain = true;
        } else {
            EXPECT_EQ(s.rate, 50);
        }
    }
    EXPECT_FALSE(stageSeenAgain);
    EXPECT_GT(afterPlay, 30); // the game-over screen ran its frames
    EXPECT_EQ(left_, 0);
}

TEST_F(GameRoutineTest, ClearAndAllOutInOneFrameShowTheResultScreen) {
    int clearFrame = 0;
    Run([&] {
        GetStageProxy()->SetCleared(1);
        player_->dead = 1;
        clearFrame = director_->frame;
    });
    ExpectEverythingStopped();
    // The hero was told to leave, and no game-over screen followed: every frame after the play
    // ended had no stage, and there were only the fade's.
    EXPECT_EQ(left_, 1);
    int afterPlay = 0;
    for (const auto& s : director_->samples) afterPlay += !s.stageHeld;
    EXPECT_EQ(afterPlay, 0);
    EXPECT_GT(static_cast<int>(director_->samples.size()), clearFrame + 60); // result screen frames
}

TEST_F(GameRoutineTest, PlayStartsItsPartsInOrderAtTheirPriorities) {
    std::vector<int> priorities;
    Run([&] {
        EXPECT_EQ(GetPlayerManager()->IsStarted(), 1);
        EXPECT_EQ(GetStageCamera()->IsStarted(), 1);
        EXPECT_NE(dynamic_cast<CFrontier*>(GetStageProxy()->GetStage()), nullptr);
        EXPECT_EQ(GetStageProxy()->IsRunning(), 1);
        // Within priority 10, the registration order: players, the registries, the hit worker.
        std::vector<const ITask*> tens;
        for (const CTaskEntry& e : GetTaskManager()->GetEntries()) {
            if (!e.dead && e.priority == 10) tens.push_back(e.task);
        }
        const std::vector<const ITask*> expected{GetPlayerManager(), GetPlayerShotManager(), GetEnemyManager(),
                                                 GetEnemyShotManager(), GetEffectManager(), GetHitWorker()};
        EXPECT_EQ(tens, expected);
        plat::window::PostQuitMessage(0);
    }, 5);
    ExpectEverythingStopped();
}

} // namespace

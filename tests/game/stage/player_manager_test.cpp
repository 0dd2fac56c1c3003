// The player manager: creation rules, lookups, the random pick on the shared generator, the
// cursor visits, and ownership (Stop and Remove delete each player exactly once).
#include "game/stage/player_manager.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/core/rand.h"
#include "engine/core/task.h"
#include "platform/clock/clock.h"
#include "support/play_harness.h"

namespace {

using testsupport::TestPlayer;

// Counts its deletions.
class CountedPlayer : public TestPlayer {
public:
    CountedPlayer(int index, int* deletions) : TestPlayer(index, 0.0f, 0.0f), deletions_(deletions) {}
    ~CountedPlayer() override { ++*deletions_; }

private:
    int* deletions_;
};

class PlayerManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock_.emplace(&testClock_); // frame pacing sleeps on the test clock
        ASSERT_EQ(GetTaskManager()->Init(), 1);
        ASSERT_EQ(manager_->Start(), 1);
    }
    void TearDown() override {
        manager_->Stop();
        GetTaskManager()->Term();
    }
    // Players of indices 0, 1, ... in that order.
    std::vector<IPlayer*> AddPlayers(int n) {
        std::vector<IPlayer*> players;
        for (int i = 0; i < n; ++i) players.push_back(manager_->Add(new CountedPlayer(i, &deletions_)));
        return players;
    }
    std::vector<IPlayer*> Visit() {
        std::vector<IPlayer*> seen;
        for (manager_->First(); !manager_->IsEnd(); manager_->Next()) seen.push_back(manager_->GetCurrent());
        return seen;
    }

    plat::clock::TestClock testClock_;
    std::optional<plat::clock::ScopedBackend> clock_;
    CPlayerManager* manager_ = GetPlayerManager();
    int deletions_ = 0;
};

TEST_F(PlayerManagerTest, OnePlayerPerIndexAndKnownTypesOnly) {
    std::vector<IPlayer*> players = AddPlayers(2);
    // An index that is taken refuses every type, and so does an unknown type.
    EXPECT_EQ(manager_->Create(CPlayerManager::kTypeTarvost, 0), nullptr);
    EXPECT_EQ(manager_->Create(CPlayerManager::kTypeSwordman, 1), nullptr);
    EXPECT_EQ(manager_->Create(7, 5), nullptr);
    EXPECT_EQ(manager_->Create(-1, 6), nullptr);
    int duplicate = 0;
    auto* second = new CountedPlayer(1, &duplicate);
    EXPECT_EQ(manager_->Add(second), nullptr);
    delete second; // refused: still the caller's
    EXPECT_EQ(manager_->Add(nullptr), nullptr);
    EXPECT_EQ(manager_->GetCount(), 2);
    EXPECT_EQ(Visit(), players);
}

TEST_F(PlayerManagerTest, FindByIndex) {
    std::vector<IPlayer*> players = AddPlayers(3);
    EXPECT_EQ(manager_->Find(0), players[0]);
    EXPECT_EQ(manager_->Find(2), players[2]);
    EXPECT_EQ(manager_->Find(3), nullptr);
    EXPECT_EQ(manager_->Find(-1), nullptr);
}

TEST_F(PlayerManagerTest, RandomPickDrawsOneNumberFromTheSharedGenerator) {
    CRand reference;
    reference.Seed(99);
    GetRand()->Seed(99);

    // Empty: null, and nothing drawn.
    EXPECT_EQ(manager_->GetRandom(), nullptr);

    std::vector<IPlayer*> one = AddPlayers(1);
    EXPECT_EQ(manager_->GetRandom(), one[0]);
    reference.Int(1); // the pick of one player still draws

    manager_->Add(new CountedPlayer(1, &deletions_));
    manager_->Add(new CountedPlayer(2, &deletions_));
    const std::vector<IPlayer*> all = Visit();
    for (int i = 0; i < 20; ++i) {
        const uint32_t k = reference.Int(3);
        EXPECT_EQ(manager_->GetRandom(), all[k]) << "pick " << i;
    }
    // Both generators stand at the same place afterwards.
    EXPECT_EQ(GetRand()->Next(), reference.Next());
}

TEST_F(PlayerManagerTest, VisitsInCreationOrder) {
    EXPECT_TRUE(Visit().empty());
    manager_->First();
    EXPECT_NE(manager_->IsEnd(), 0);
    EXPECT_EQ(manager_->GetCurrent(), nullptr);

    std::vector<IPlayer*> players = AddPlayers(3);
    EXPECT_EQ(Visit(), players);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(manager_->GetAt(i), players[static_cast<size_t>(i)]);
    EXPECT_EQ(manager_->GetAt(3), nullptr);
    EXPECT_EQ(manager_->GetAt(-1), nullptr);
    // Next past the end stays at the end.
    manager_->Next();
    EXPECT_NE(manager_->IsEnd(), 0);
}

TEST_F(PlayerManagerTest, StopDeletesEveryPlayerOnceAndClears) {
    AddPlayers(3);
    manager_->Stop();
    EXPECT_EQ(deletions_, 3);
    EXPECT_EQ(manager_->GetCount(), 0);
    EXPECT_EQ(manager_->IsStarted(), 0);
    manager_->Stop(); // stopped: nothing more
    EXPECT_EQ(deletions_, 3);
    EXPECT_TRUE(Visit().empty());
}

TEST_F(PlayerManagerTest, RemoveDeletesOnlyAListedPlayer) {
    std::vector<IPlayer*> players = AddPlayers(3);
    int strangers = 0;
    CountedPlayer stranger(9, &strangers);
    manager_->Remove(&stranger);
    EXPECT_EQ(deletions_, 0);
    manager_->Remove(players[1]);
    EXPECT_EQ(deletions_, 1);
    EXPECT_EQ(Visit(), (std::vector<IPlayer*>{players[0], players[2]}));
    EXPECT_EQ(manager_->Find(1), nullptr);
}

TEST_F(PlayerManagerTest, FrameCountAdvancesWithTheUpdatesAndStartRegistersOnce) {
    EXPECT_EQ(manager_->Start(), 1); // a second start
    EXPECT_EQ(testsupport::LivePriorities(manager_), std::vector<int>{10});
    // The first step opens a frame; the manager registered in it first updates in the next one.
    for (int i = 0; i < 6; ++i) ASSERT_EQ(GetTaskManager()->Frame(), 1);
    EXPECT_EQ(manager_->GetFrame(), 4);
    manager_->Stop();
    EXPECT_EQ(manager_->GetFrame(), 0);
}

TEST(PlayerManagerIdle, StopBeforeStartDoesNothing) {
    CPlayerManager* manager = GetPlayerManager();
    ASSERT_EQ(manager->IsStarted(), 0);
    int deletions = 0;
    auto* player = new CountedPlayer(0, &deletions);
    manager->Add(player);
    manager->Stop();
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(manager->GetCount(), 1);
    // Started and stopped, the player goes.
    manager->Start();
    manager->Stop();
    EXPECT_EQ(deletions, 1);
}

} // namespace

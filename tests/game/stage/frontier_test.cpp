// The frontier stage: its clock while running, the background's tiles and its clouds, and the
// stage's start and stop through the facade.
#include "game/stage/frontier.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/io/sound.h"
#include "engine/render/scene.h"
#include "engine/render/texture.h"
#include "game/actors/registries.h"
#include "game/actors/sheet_effects.h"
#include "support/play_harness.h"

namespace {

CFrontier* Frontier() { return dynamic_cast<CFrontier*>(GetStageProxy()->GetStage()); }

TEST(FrontierTest, ClockCountsRunningFramesOnly) {
    testsupport::PlayHarness play(testsupport::PlayOptions().GameStage());
    ASSERT_EQ(play.Start(), 1);
    ASSERT_EQ(GetStageProxy()->Create(0), 1);
    CFrontier* stage = Frontier();
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->IsStarted(), 1);
    ASSERT_EQ(play.Step(5), 1);
    EXPECT_EQ(stage->GetStageFrame(), 0);
    stage->StartRunning();
    ASSERT_EQ(play.Step(7), 1);
    EXPECT_EQ(stage->GetStageFrame(), 7);
    EXPECT_EQ(stage->GetGenerator().GetStageFrame(), 7);
    stage->StopRunning();
    ASSERT_EQ(play.Step(3), 1);
    EXPECT_EQ(stage->GetStageFrame(), 7);
    stage->SetFrame(100);
    EXPECT_EQ(stage->GetGenerator().GetStageFrame(), 100);
    EXPECT_EQ(stage->GetGenerator().GetMainIndex(), 0);
    GetStageProxy()->Release();
    EXPECT_EQ(GetStageProxy()->GetStage(), nullptr);
}

TEST(FrontierTest, PlayHoldsTheStageWithItsMusicAndCleared) {
    testsupport::PlayHarness play(testsupport::PlayOptions().GameStage());
    ASSERT_EQ(play.Start(), 1);
    ASSERT_EQ(play.StartPlay(), 1);
    CFrontier* stage = Frontier();
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->IsRunning(), 1);
    EXPECT_EQ(GetStageProxy()->IsCleared(), 0);
    GetStageProxy()->SetCleared(1);
    EXPECT_EQ(GetStageProxy()->IsCleared(), 1);
    GetStageProxy()->FreezeLoop();
    EXPECT_EQ(stage->GetGenerator().IsLoopFrozen(), 1);
    play.StopPlay();
    EXPECT_EQ(GetStageProxy()->GetStage(), nullptr);
}

TEST(FrontierMapTest, TilesScrollAtEachLayersSpeed) {
    testsupport::PlayHarness play;
    ASSERT_EQ(play.Start(), 1);
    ASSERT_EQ(play.StartPlay(), 1); // the clouds it sends are swept with the play
    CFrontierMap map;
    map.StartScrolling();
    // The first scrolling update restarts the counter at 0; a hundred more bring it to 100.
    for (int i = 0; i < 101; ++i) map.Update();
    EXPECT_EQ(map.GetScrollCounter(), 100);
    EXPECT_EQ(map.GetTileOffset(0), -88);  // 600 px scrolled on the far layer
    EXPECT_EQ(map.GetTileOffset(1), -176); // 1200 on the near one
    for (int i = 0; i < 412; ++i) map.Update();
    EXPECT_EQ(map.GetTileOffset(0), (-6 * 512) % 512);
    map.StopScrolling();
    const int counter = map.GetScrollCounter();
    map.Update();
    EXPECT_EQ(map.GetScrollCounter(), counter);
}

TEST(FrontierMapTest, DrawWithoutASpritePrimitiveSkipsTheLayer) {
    testsupport::PlayHarness play;
    ASSERT_EQ(play.Start(), 1);
    ASSERT_EQ(play.StartPlay(), 1);
    CFrontierMap map;
    ASSERT_EQ(map.Start(), 1);
    map.StartScrolling();
    map.Update();
    {
        testsupport::ScopedSceneExhaustion none(&CScene::CreateSprite2D);
        map.Draw(); // no primitive for either layer: nothing drawn, nothing touched
    }
    // The frame that holds the taken primitives ends; the one after draws both layers, three
    // tiles each, again.
    ASSERT_EQ(play.Step(2), 1);
    int tiles = 0;
    for (const auto& call : play.LastDraws()) tiles += static_cast<int>(call.bytes.size() / (6 * 28));
    EXPECT_GE(tiles, 6);
    map.Stop();
}

TEST(FrontierMapTest, EveryPlaySendsTheSameClouds) {
    testsupport::PlayHarness play;
    ASSERT_EQ(play.Start(), 1);
    ASSERT_EQ(play.StartPlay(), 1);
    struct Cloud {
        float scale;
        uint32_t color;
        bool operator==(const Cloud&) const = default;
    };
    auto run = [] {
        std::vector<Cloud> clouds;
        std::vector<int> timers;
        CFrontierMap map;
        map.Start();
        map.StartScrolling();
        for (int i = 0; i < 200; ++i) {
            const size_t before = GetEffectManager()->GetEntries().size();
            map.Update();
            timers.push_back(map.GetCloudTimer());
            const auto& entries = GetEffectManager()->GetEntries();
            if (entries.size() > before) {
                auto* cloud = dynamic_cast<CCloud*>(entries.back().object);
                if (cloud) clouds.push_back(Cloud{cloud->GetScale(), cloud->GetColor().color});
            }
        }
        map.Stop();
        return std::make_pair(clouds, timers);
    };
    const auto first = run();
    const auto second = run();
    // The first update sends one at once, then one every 10 to 29 frames.
    ASSERT_GE(first.first.size(), 7u);
    EXPECT_GE(first.second[0], 10);
    EXPECT_LE(first.second[0], 29);
    EXPECT_TRUE(first.first == second.first);
    EXPECT_EQ(first.second, second.second);
}

} // namespace

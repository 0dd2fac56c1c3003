#pragma once
// A play on the harness (recording device, plain stage, every registry and the hit worker) with
// the swordsman made by the player manager as player 0, pad 0 driven frame by frame, and readers
// for what it left in the registries and on the device.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/task.h"
#include "engine/render/primitive.h"
#include "game/actors/burst_effects.h"
#include "game/actors/player_shot.h"
#include "game/actors/ring_effects.h"
#include "game/actors/sheet_effects.h"
#include "game/actors/registries.h"
#include "game/actors/swordman.h"
#include "game/stage/player_manager.h"
#include "support/play_harness.h"

namespace swordtest {

// The live objects of class T in a registry, in registration order.
template <class T, class Registry>
std::vector<T*> LiveOf(Registry* registry) {
    std::vector<T*> out;
    for (const auto& e : registry->GetEntries()) {
        if (e.removed) continue;
        if (auto* t = dynamic_cast<T*>(e.object)) out.push_back(t);
    }
    return out;
}

// The record of an attacker whose blow does `damage`.
inline HitInfo Blow(int damage) {
    HitInfo info;
    info.Clear();
    info.damage = damage;
    return info;
}

// One quad as drawn: its four corners and (untextured) its source pixels.
struct DrawnQuad {
    CVertexUV2D topLeft, topRight, bottomRight;
    CRect Dest() const {
        return CRect(int(topLeft.x), int(topLeft.y), int(bottomRight.x), int(bottomRight.y));
    }
    CRect Src() const { return CRect(int(topLeft.u), int(topLeft.v), int(bottomRight.u), int(bottomRight.v)); }
};

// The quads of the last frame rendered whose vertices lie at depth-buffer z.
inline std::vector<DrawnQuad> QuadsAt(const testsupport::PlayHarness& play, float z) {
    std::vector<DrawnQuad> quads;
    for (const auto& call : play.LastDraws()) {
        const auto v = testsupport::DrawnVertices<CVertexUV2D>(call);
        for (size_t i = 0; i + 5 < v.size(); i += 6) {
            if (v[i].z == z) quads.push_back({v[i], v[i + 1], v[i + 5]});
        }
    }
    return quads;
}

// First in every draw pass, it renews the shared batches of the classes the swordsman makes, as
// the game's stage does (the harness's plain stage does not).
class BatchRenewer : public ITask {
public:
    BatchRenewer() { GetTaskManager()->Register(this, 100); }
    ~BatchRenewer() override {
        GetTaskManager()->Unregister(this);
        CPlayerShot00::ReleaseTextures(); // forgets the last frame's batch, which dies with the play
    }
    BatchRenewer(const BatchRenewer&) = delete;
    BatchRenewer& operator=(const BatchRenewer&) = delete;
    void Draw() override {
        CPlayerShot00::ResetSprites();
        CPlayerShot01::ResetSprites();
        CLaunch00::ResetSprites();
        CParticle00::ResetSprites();
        CRing00::ResetSprites();
    }
};

class SwordmanPlay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(play_.Start(), 1);
        renewer_ = std::make_unique<BatchRenewer>();
        ASSERT_EQ(play_.StartPlay(), 1);
        sw_ = dynamic_cast<CSwordman*>(GetPlayerManager()->Create(CPlayerManager::kTypeSwordman, 0));
        ASSERT_NE(sw_, nullptr);
        // Made between frames, its task joins the frame loop at the end of the next frame, as
        // in the game: after this step its first update is the next one.
        ASSERT_EQ(play_.Step(1), 1);
        ASSERT_EQ(sw_->GetInput().GetCount(), 0);
    }
    void TearDown() override {
        play_.StopPlay();
        renewer_.reset();
        play_.Stop();
    }

    // One frame with pad 0 in this state (0: nothing held).
    void StepWith(unsigned word) {
        play_.HoldPad(0, word);
        ASSERT_EQ(play_.Step(1), 1);
    }
    // The first update (it clamps the swordsman into the view), with nothing held.
    void FirstUpdate() { StepWith(0); }
    // Puts the swordsman at (x, y) and lets one update clamp and settle it there.
    void PlaceAt(float x, float y) {
        sw_->SetPosition(D3DXVECTOR2(x, y));
        StepWith(0);
    }

    testsupport::PlayHarness play_;
    std::unique_ptr<BatchRenewer> renewer_;
    CSwordman* sw_ = nullptr;
};

} // namespace swordtest

#pragma once
// The fixture of the effect tests: the device on the recording backend with the scene, files,
// textures and tasks; the stage camera; a test stage held by the stage facade that, like the real
// stage, renews every effect class's shared batches at the start of each draw pass; the effect
// registry running. Step() runs one frame of the task scheduler and renders the scene, returning
// the draw calls that reached the device. What a test makes between steps belongs to the frame
// the next step ends, so it first runs in the step after (EndCreationFrame, then Step).
//
// Images are looked up in a temporary working folder, empty unless a test writes into it, so
// effects draw untextured and their vertices keep the image pixels as given.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/task.h"
#include "engine/render/prim_sprite.h"
#include "engine/render/scene.h"
#include "game/actors/burst_effects.h"
#include "game/actors/chain.h"
#include "game/actors/registries.h"
#include "game/actors/ring_effects.h"
#include "game/actors/sheet_effects.h"
#include "game/actors/sound_effect.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"
#include "support/bmp.h"
#include "game/stage/frontier.h"
#include "support/render_fixture.h"
#include "support/support.h"

namespace effecttest {

namespace gfx = plat::gfx;

// The stage's own hooks, in its order: every shot, enemy and effect class.
inline void LoadEffectTextures() { LoadStageTextures(); }
inline void ReleaseEffectTextures() { ReleaseStageTextures(); }
inline void ResetEffectSprites() { ResetStageSprites(); }

// A stage with the default areas whose task, first in every pass, renews the shared batches.
class TestStage final : public IStage, public ITask {
public:
    TestStage() { GetTaskManager()->Register(this, 100); }
    ~TestStage() override { GetTaskManager()->Unregister(this); }
    void StartRunning() override {}
    void StopRunning() override {}
    int IsRunning() override { return 1; }
    int IsStarted() override { return 1; }
    int IsCleared() override { return 0; }
    void SetCleared(int) override {}
    void FreezeLoop() override {}
    void Draw() override { ResetEffectSprites(); }
};

// One rectangle of a sprite primitive's triangle list, read back from its six vertices.
struct Quad {
    float left, top, right, bottom;
    float z;
    uint32_t color;
    float u0, v0, u1, v1; // texels of the top-left and bottom-right corners
    int Alpha() const { return static_cast<int>(color >> 24); }
    float Width() const { return right - left; }
    float Height() const { return bottom - top; }
};

class EffectTest : public testsupport::RenderTest {
protected:
    EffectTest()
        : RenderTest({"effect test",
                      {testsupport::RenderService::kScene, testsupport::RenderService::kFiles,
                       testsupport::RenderService::kTextures, testsupport::RenderService::kTasks}}) {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartRender());
        cwd_ = std::make_unique<testsupport::ScopedCwd>(dir_.Path());
        GetStageCamera()->Clear();
        GetStageProxy()->Hold(new TestStage());
        GetEffectManager()->Start();
        LoadEffectTextures();
        // The first frame step only opens a frame; the next makes the stage's task live.
        GetTaskManager()->Frame();
        Step();
    }

    void TearDown() override {
        GetEffectManager()->Stop();
        ReleaseEffectTextures();
        GetStageProxy()->Release();
        GetScene()->Reset();
        cwd_.reset();
        StopRender();
    }

    // Writes a plain image under the working folder ("effect\x.bmp" is effect/x.bmp on disk) and
    // loads the classes' textures again.
    void WriteImage(const std::string& path, int width, int height) {
        dir_.Write(path, testsupport::PlainBmp24(width, height, 0x808080));
        ReleaseEffectTextures();
        LoadEffectTextures();
    }

    // One frame: updates, draws, then the scene renders; the draws it made.
    static std::vector<gfx::RecordedCall> Step() {
        GetScene()->Begin();
        GetTaskManager()->Frame();
        Rec()->ClearCalls();
        GetScene()->Render();
        return Draws();
    }

    // Ends the frame in which the test made its effects: they are first updated and drawn in the
    // frame after it.
    static void EndCreationFrame() { Step(); }

    // n frames; the draws of each.
    static std::vector<std::vector<gfx::RecordedCall>> Steps(int n) {
        std::vector<std::vector<gfx::RecordedCall>> frames;
        for (int i = 0; i < n; ++i) frames.push_back(Step());
        return frames;
    }

    // Whether the effect still has a live registry entry.
    static bool IsLive(const IEffect* effect) {
        CEffectManager* effects = GetEffectManager();
        auto it = effects->Find(effect);
        return it != effects->End() && !it->removed;
    }

    static int LiveEffects() {
        int n = 0;
        for (const auto& entry : GetEffectManager()->GetEntries()) n += entry.removed ? 0 : 1;
        return n;
    }

    // The rectangles of a screen-space sprite draw (a textured triangle list).
    static std::vector<Quad> Quads(const gfx::RecordedCall& draw) {
        const auto v = Vertices<CVertexUV2D>(draw);
        std::vector<Quad> quads;
        for (size_t i = 0; i + 6 <= v.size(); i += 6) {
            quads.push_back(Quad{v[i].x, v[i].y, v[i + 5].x, v[i + 5].y, v[i].z, v[i].color, v[i].u, v[i].v,
                                 v[i + 5].u, v[i + 5].v});
        }
        return quads;
    }

    // Every rectangle of every draw of a frame.
    static std::vector<Quad> AllQuads(const std::vector<gfx::RecordedCall>& draws) {
        std::vector<Quad> all;
        for (const auto& d : draws) {
            auto q = Quads(d);
            all.insert(all.end(), q.begin(), q.end());
        }
        return all;
    }

    static uint32_t DestBlend(const gfx::RecordedCall& draw) { return draw.state.Rs(gfx::RenderState::DestBlend); }

    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::ScopedCwd> cwd_;
};

inline D3DXVECTOR2 V(float x, float y) { return D3DXVECTOR2(x, y); }

} // namespace effecttest

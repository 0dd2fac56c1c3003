// Screen fades: the state machine and its alpha sequence, the blocking waits run through the real
// frame step (with a quit or a failed device reset in the middle), the noise streaks, the
// snapshot fade and the fade manager's ownership, drawn through the recording graphics device.
#include "engine/render/fade.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/rand.h"
#include "engine/render/device.h"
#include "engine/render/prim_geometry.h"
#include "engine/render/scene.h"
#include "engine/render/texture.h"
#include "platform/clock/clock.h"
#include "platform/gfx/gfx_recording.h"
#include "platform/window/window.h"
#include "support/failing_heap.h"
#include "support/render_fixture.h"
#include "support/support.h"

namespace {

// While alive: the heap is off and every sprite and line primitive the scene could still give
// has been taken, so those factories return null.
class SceneExhausted : public testsupport::ScopedSceneExhaustion {
public:
    SceneExhausted() : ScopedSceneExhaustion(&CScene::CreateSprite2D, &CScene::CreateLine2D) {}
};

namespace gfx = plat::gfx;
namespace pw = plat::window;
using testsupport::RenderService;

// The frame step's services: the scene renders on the recording device, and every rendered frame
// leaves the draws it made.
class SceneHost : public IFrameHost {
public:
    explicit SceneHost(pw::Window* window) : window_(window) {}
    void DeviceBegin() override {}
    void SceneBegin() override { GetScene()->Begin(); }
    void InputPoll() override {}
    // The recorder is cleared before each render, so an entry of frames holds just the draws of
    // that one Render call. A frame that draws nothing still pushes an empty list, which is why
    // frames.size() also counts the rendered frames.
    void SceneRender() override {
        gfx::RecordingDevice* rec = gfx::AsRecording(GetDevice()->GetD3DDevice());
        rec->ClearCalls();
        GetScene()->Render();
        frames.push_back(rec->CallsOf(gfx::CallKind::DrawPrimitiveUP));
    }
    void DevicePresent() override {}
    DeviceState TestCooperativeLevel() override { return state; }
    int DeviceReset(int) override { return resetResult; }
    int IsWindowed() override { return 1; }
    pw::Window* GetHWND() override { return window_; }
    int GetDeviceHeight() override { return 480; }
    void DrawFpsText(int, int, const char*) override {}

    std::vector<std::vector<gfx::RecordedCall>> frames;
    // A test changes state and resetResult together to play a lost device: state makes the frame
    // step try a reset, and resetResult is what that reset returns.
    DeviceState state = DeviceState::kOk;
    int resetResult = 1;

private:
    pw::Window* window_;
};

// A task that runs a hook on a chosen update.
class HookTask : public ITask {
public:
    // The counter goes up before the comparison, so at = 10 runs the hook within the tenth update.
    // The default of -1 never matches, because updates is already 1 at the first comparison.
    void Update() override {
        ++updates;
        if (updates == at && hook) hook();
    }
    int updates = 0;
    int at = -1;
    std::function<void()> hook;
};

// Throws away whatever is queued until PeekMessage reports nothing more. SetUp and TearDown both
// call it, so that a quit posted by one test cannot end a wait in the next.
void DrainMessages() {
    pw::Message m;
    while (pw::PeekMessage(&m)) {
    }
}

// Each test body starts inside the frame that SetUp opened. A fade created there is registered
// mid-frame, so most tests call Settle before they count frames or read alphas.
class FadeTest : public testsupport::RenderTest {
protected:
    FadeTest() : RenderTest({"fade test", {RenderService::kScene, RenderService::kTextures, RenderService::kTasks}}) {}

    void SetUp() override {
        testsupport::UseHeadlessSdl();
        DrainMessages();
        ASSERT_NO_FATAL_FAILURE(StartRender());
        // The host keeps a raw window pointer, so it can be built only after StartRender, and it
        // must be installed before the first Frame call, which works through it.
        host_ = std::make_unique<SceneHost>(window_.get());
        GetTaskManager()->SetFrameHost(host_.get());
        ASSERT_EQ(GetFadeManager()->Init(), 1);
        ASSERT_EQ(GetTaskManager()->Frame(), 1); // opens the first frame
    }

    void TearDown() override {
        // The manager goes first, while the task and texture managers it hands things back to are
        // still running. The host is detached next, since the task manager holds only a raw
        // pointer to it, and the window goes after the renderer has stopped.
        GetFadeManager()->Term();
        GetTaskManager()->SetFrameHost(nullptr);
        StopRender(); // the task manager's Term also forgets a quit
        window_.reset();
        DrainMessages();
    }

    // Runs one frame step so that fades made in the open frame become live, then forgets it.
    void Settle() {
        ASSERT_EQ(GetTaskManager()->Frame(), 1);
        // With the list emptied here, index 0 is the first frame the test itself steps.
        host_->frames.clear();
    }

    // The alpha of the first vertex of each frame's first draw; -1 for a frame without draws.
    std::vector<int> DrawnAlphas() const {
        std::vector<int> out;
        for (const auto& frame : host_->frames) {
            if (frame.empty()) {
                out.push_back(-1);
                continue;
            }
            // Reads the vertex in the textured sprite layout, so this helper suits the flat and
            // snapshot fades. Noise streaks use CVertex2D and are unpacked in their own tests. The
            // alpha is the top byte of the colour.
            CVertexUV2D v;
            std::memcpy(&v, frame[0].bytes.data(), sizeof v);
            out.push_back(static_cast<int>(v.color >> 24));
        }
        return out;
    }

    std::unique_ptr<SceneHost> host_;
};

// ---------------------------------------------------------------------------------------------
// State machine

TEST(FadeClock, StatesAndStrengths) {
    CFadeClock c;
    // States as the clock reports them: 0 clear, 1 covered, 2 fading in, 3 fading out. With four
    // frames the first step already gives 200 * 1/4 = 50, and the fourth gives 200 and switches
    // from 3 to 1 in the same step. Later steps change nothing.
    c.frames = 4;
    c.FadeOut();
    std::vector<int> states, alphas;
    for (int i = 0; i < 6; ++i) {
        c.Step();
        states.push_back(c.state);
        alphas.push_back(c.ScaleAlpha(200));
    }
    EXPECT_EQ(states, (std::vector<int>{3, 3, 3, 1, 1, 1}));
    EXPECT_EQ(alphas, (std::vector<int>{50, 100, 150, 200, 200, 200}));
    // The way back mirrors this: 200 * 3/4 = 150 after one step, and the fourth step reaches both
    // alpha 0 and state 0.
    c.FadeIn();
    states.clear();
    alphas.clear();
    for (int i = 0; i < 5; ++i) {
        c.Step();
        states.push_back(c.state);
        alphas.push_back(c.ScaleAlpha(200));
    }
    EXPECT_EQ(states, (std::vector<int>{2, 2, 2, 0, 0}));
    EXPECT_EQ(alphas, (std::vector<int>{150, 100, 50, 0, 0}));
    c.Cover();
    EXPECT_FLOAT_EQ(c.Strength(), 1.0f);
    c.Hide();
    EXPECT_FLOAT_EQ(c.Strength(), 0.0f);

    // A clock with zero or negative frames has no steps to take, so FadeOut and FadeIn must go
    // straight to the end state without dividing by the frame count.
    CFadeClock zero;
    zero.FadeOut();
    EXPECT_EQ(zero.state, 1) << "no frames: covered at once";
    zero.FadeIn();
    EXPECT_EQ(zero.state, 0);
    zero.frames = -3;
    zero.FadeOut();
    EXPECT_EQ(zero.state, 1);
}

// ---------------------------------------------------------------------------------------------
// Waits through the frame step

TEST_F(FadeTest, FadeOutWaitRunsExactlyItsFramesAndDrawsTheSequence) {
    // The fourth colour component, 200, is the alpha at full cover, so five frames give steps of
    // 200 / 5 = 40.
    IFade* fade = GetFadeManager()->CreateFade(5, 0.2f, CColor(0, 0, 0, 200));
    ASSERT_NE(fade, nullptr);
    Settle();
    fade->FadeOutWait();
    EXPECT_EQ(host_->frames.size(), 5u);
    EXPECT_EQ(static_cast<CFade*>(fade)->GetState(), 1);
    EXPECT_EQ(DrawnAlphas(), (std::vector<int>{40, 80, 120, 160, 200}));
    host_->frames.clear();
    // One frame beyond the wait shows that being covered is a lasting state: the fade goes on
    // drawing at full alpha until it is told to fade in or hide.
    ASSERT_EQ(GetTaskManager()->Frame(), 1);
    EXPECT_EQ(DrawnAlphas(), (std::vector<int>{200})) << "a covered fade keeps drawing its cover";

    host_->frames.clear();
    fade->FadeInWait();
    EXPECT_EQ(host_->frames.size(), 5u);
    EXPECT_EQ(static_cast<CFade*>(fade)->GetState(), 0);
    // The fifth step brings the strength to 0 and a clear fade issues no draw, so the last entry
    // is the helper's -1 and not an alpha of 0.
    EXPECT_EQ(DrawnAlphas(), (std::vector<int>{160, 120, 80, 40, -1}));
}

TEST_F(FadeTest, ThirtyFrameDefaultFadeOut) {
    Settle();
    IFade* fade = GetFadeManager()->GetDefaultFade();
    fade->FadeOutWait();
    EXPECT_EQ(host_->frames.size(), 30u);
    EXPECT_EQ(static_cast<CFade*>(fade)->GetState(), 1);
    const auto alphas = DrawnAlphas();
    // Alphas are truncated, not rounded: 255 / 30 is 8.5 and gives 8, and the 29th frame, at index
    // 28, gives 246 from 246.5. Only the last frame reaches the full 255.
    EXPECT_EQ(alphas.front(), 255 / 30);
    EXPECT_EQ(alphas[28], 255 * 29 / 30);
    EXPECT_EQ(alphas.back(), 255);
}

TEST_F(FadeTest, ZeroFrameWaitsReturnWithoutAFrame) {
    for (int frames : {0, -2}) {
        SCOPED_TRACE(frames);
        // For these counts the wait must notice that the fade is already finished before it steps
        // a frame. Settle has emptied the frame list, so a single stepped frame would show up in
        // it.
        IFade* fade = GetFadeManager()->CreateFade(frames, 0.0f, CColor(0, 0, 0, 255));
        Settle();
        fade->FadeInWait();
        EXPECT_TRUE(host_->frames.empty());
        EXPECT_EQ(static_cast<CFade*>(fade)->GetState(), 0);
        fade->FadeOutWait();
        EXPECT_TRUE(host_->frames.empty());
        EXPECT_EQ(static_cast<CFade*>(fade)->GetState(), 1);
        // Removed inside the loop so that the covered fade does not stay behind for the next frame
        // count.
        GetFadeManager()->Remove(fade);
    }
}

TEST_F(FadeTest, FadeOutDuringAFadeInRestartsFromTheFirstStep) {
    IFade* fade = GetFadeManager()->CreateFade(10, 0.0f, CColor(0, 0, 0, 250));
    Settle();
    fade->FadeIn();
    for (int i = 0; i < 4; ++i) ASSERT_EQ(GetTaskManager()->Frame(), 1);
    // FadeOut carries nothing over from the interrupted fade-in. It sets the counter back to 0, so
    // the next step draws 250 * 1/10 = 25 whatever strength was on screen before.
    fade->FadeOut();
    EXPECT_TRUE(fade->IsFadingOut());
    EXPECT_EQ(static_cast<CFade*>(fade)->GetCounter(), 0);
    host_->frames.clear();
    ASSERT_EQ(GetTaskManager()->Frame(), 1);
    EXPECT_EQ(DrawnAlphas(), (std::vector<int>{25})) << "the cover jumps to 1/N";
}

TEST_F(FadeTest, QuitInTheMiddleEndsTheWaitStillFading) {
    IFade* fade = GetFadeManager()->CreateFade(30, 0.0f, CColor(0, 0, 0, 255));
    HookTask quitter;
    quitter.at = 10;
    // The quit is posted from inside a task update, in the middle of a frame step. That frame is
    // still rendered, which is why updates and frames both end at ten.
    quitter.hook = [] { pw::PostQuitMessage(0); };
    GetTaskManager()->Register(&quitter, 0);
    Settle();
    // Starts from full cover, so that the fade-in has all of its 30 steps ahead and the quit falls
    // well before its end.
    fade->Cover();
    fade->FadeInWait();
    EXPECT_EQ(quitter.updates, 10);
    EXPECT_EQ(host_->frames.size(), 10u);
    // The wait does not force the end state when it is cut short. Code that runs after a wait
    // cannot take it for granted that the fade finished.
    EXPECT_TRUE(fade->IsFadingIn());
    EXPECT_EQ(static_cast<CFade*>(fade)->GetState(), 2);
    // The task manager holds a pointer to this local task, so it has to be unregistered before the
    // test returns.
    GetTaskManager()->Unregister(&quitter);
}

TEST_F(FadeTest, FailedDeviceResetEndsTheWaitAsAQuitDoes) {
    IFade* fade = GetFadeManager()->CreateFade(30, 0.0f, CColor(0, 0, 0, 255));
    HookTask loser;
    loser.at = 3;
    loser.hook = [this] {
        // Both values are needed: kNotReset makes the frame step call DeviceReset, and the 0 makes
        // that call fail, so Frame returns 0 with no quit message involved.
        host_->state = DeviceState::kNotReset;
        host_->resetResult = 0;
    };
    GetTaskManager()->Register(&loser, 0);
    Settle();
    fade->FadeOutWait();
    EXPECT_EQ(loser.updates, 3) << "the wait stopped at the first frame step that returned 0";
    // IsQuit stays false, so the wait has to go by the result of the frame step and not by the
    // quit flag alone.
    EXPECT_FALSE(GetTaskManager()->IsQuit());
    EXPECT_TRUE(fade->IsFadingOut());
    GetTaskManager()->Unregister(&loser);
}

// ---------------------------------------------------------------------------------------------
// What the kinds draw

TEST_F(FadeTest, FlatFadeCoversTheScreenUnderItsDepth) {
    // Created directly instead of through the manager, so the test owns the object and can look at
    // its task entry after Release.
    CFade fade;
    fade.Create(10, 0.7f, CColor(0, 0, 0, 64));
    EXPECT_EQ(GetTaskManager()->FindTask(&fade)->priority, 0);
    Settle();
    ASSERT_EQ(GetTaskManager()->Frame(), 1);
    ASSERT_EQ(host_->frames.size(), 1u);
    EXPECT_TRUE(host_->frames[0].empty()) << "a clear fade draws nothing";
    fade.Cover();
    host_->frames.clear();
    ASSERT_EQ(GetTaskManager()->Frame(), 1);
    ASSERT_EQ(host_->frames[0].size(), 1u);
    const auto& draw = host_->frames[0][0];
    // Ordinary alpha blending: what is already on screen is scaled by one minus the source alpha,
    // so black darkens the picture by the strength of the fade.
    EXPECT_EQ(draw.state.Rs(gfx::RenderState::DestBlend), static_cast<uint32_t>(gfx::kBlendInvSrcAlpha));
    EXPECT_EQ(draw.state.texture, nullptr);
    // Six vertices make two triangles. The first is the top left corner and the last the bottom
    // right, so these two are enough to check that the whole 640 by 480 screen is covered.
    CVertexUV2D v[6];
    ASSERT_EQ(draw.bytes.size(), sizeof v);
    std::memcpy(v, draw.bytes.data(), sizeof v);
    EXPECT_FLOAT_EQ(v[0].x, 0.0f);
    EXPECT_FLOAT_EQ(v[0].y, 0.0f);
    EXPECT_FLOAT_EQ(v[5].x, 640.0f);
    EXPECT_FLOAT_EQ(v[5].y, 480.0f);
    EXPECT_FLOAT_EQ(v[0].z, 0.7f);
    // Alpha 64 is 0x40 in the top byte, above a black colour.
    EXPECT_EQ(v[0].color, 0x40000000u);
    fade.Release();
    // Release only marks the entry dead, so FindTask can still return it here; the fade itself
    // reports at once that it is no longer created.
    EXPECT_TRUE(GetTaskManager()->FindTask(&fade)->dead);
    EXPECT_FALSE(fade.IsCreated());
    fade.Release(); // a second release does nothing
}

TEST_F(FadeTest, NoiseStreaksStayInRangeWithAFixedSeed) {
    GetRand()->Seed(20261218);
    CFadeNoise noise;
    noise.Create(20, 0.3f, CColor(0, 64, 192, 192));
    // The layout is drawn from the shared generator during Create, so the seed has to be set again
    // just before the twin is made. Otherwise the twin would continue the sequence and get other
    // streaks.
    GetRand()->Seed(20261218);
    CFadeNoise twin;
    twin.Create(20, 0.3f, CColor(0, 64, 192, 192));

    const auto& streaks = noise.GetStreaks();
    ASSERT_EQ(streaks.size(), 128u);
    for (size_t i = 0; i < streaks.size(); ++i) {
        SCOPED_TRACE(i);
        const CFadeStreak& s = streaks[i];
        EXPECT_EQ(s.x, twin.GetStreaks()[i].x) << "the layout follows the shared generator";
        EXPECT_EQ(s.speed, 40);
        // The last four of the 128 streaks are white and long, 400 to 499 pixels; the others take
        // the fade's colour and run from 100 to 499.
        const bool white = i >= 124;
        EXPECT_GE(s.length, white ? 400 : 100);
        EXPECT_LT(s.length, 500);
        EXPECT_EQ(s.start.color & 0xFFFFFFu, white ? 0xFFFFFFu : 0x0040C0u);
        EXPECT_EQ(s.end.color & 0xFFFFFFu, s.start.color & 0xFFFFFFu);
        // The start alpha is at most a quarter of the full alpha, 192 * 0.25 = 48, and the end
        // alpha lies between three quarters and all of it, 144 to 192. Each streak therefore
        // brightens towards its right end.
        EXPECT_LE(static_cast<int>(s.start.color >> 24), 48) << "a quarter of 192 at most";
        EXPECT_GE(static_cast<int>(s.end.color >> 24), 144);
        EXPECT_LE(static_cast<int>(s.end.color >> 24), 192);
        // A streak may begin wholly off the left edge, at minus its own length, so that it slides
        // into view instead of popping up.
        EXPECT_GE(s.x, -s.length);
        EXPECT_LT(s.x, 640);
        EXPECT_GE(s.y, 0);
        EXPECT_LT(s.y, 480);
    }

    // Clear: nothing moves.
    const int firstX = streaks[0].x;
    noise.Update();
    EXPECT_EQ(streaks[0].x, firstX);

    noise.FadeOut();
    int restarts = 0;
    for (int frame = 0; frame < 60; ++frame) {
        // A copy is needed because streaks is a reference to the live list, which Update changes
        // in place.
        std::vector<CFadeStreak> before = streaks;
        noise.Update();
        for (size_t i = 0; i < streaks.size(); ++i) {
            const CFadeStreak& s = streaks[i];
            // A restart cannot be mistaken for a plain move: it happens only when the move would
            // pass 640, while the new left end is always below 640.
            if (s.x != before[i].x + 40) {
                ++restarts;
                EXPECT_GT(before[i].x + 40, 640) << "only a streak past the right edge restarts";
            }
            EXPECT_GE(s.x, -s.length);
            EXPECT_LE(s.x, 640);
            EXPECT_GE(s.y, 0);
            EXPECT_LT(s.y, 480);
            EXPECT_EQ(s.length, before[i].length);
        }
    }
    // The leftmost possible start is -499, and 29 moves of 40 bring that to 661, past the edge. So
    // each streak restarts at least twice in 60 updates, far more than 100 restarts in total. It
    // also shows that the streaks keep moving after the 20 frames of the fade are over.
    EXPECT_GT(restarts, 100);
}

TEST_F(FadeTest, NoiseDrawsEveryStreakAsOneAdditiveSegmentList) {
    GetRand()->Seed(7);
    CFadeNoise noise;
    noise.Create(4, 0.3f, CColor(0, 64, 192, 192));
    Settle();
    ASSERT_EQ(GetTaskManager()->Frame(), 1);
    EXPECT_TRUE(host_->frames[0].empty()) << "a clear noise fade draws nothing";

    noise.FadeOut();
    host_->frames.clear();
    ASSERT_EQ(GetTaskManager()->Frame(), 1); // counter 1 of 4: strength 0.25
    ASSERT_EQ(host_->frames[0].size(), 1u);
    const auto& draw = host_->frames[0][0];
    // In the recorded call, a is the primitive type and b the number of primitives. A line list
    // takes two vertices per segment, hence 256 vertices for 128 streaks in a single draw.
    EXPECT_EQ(draw.a, static_cast<uint32_t>(gfx::PrimitiveType::LineList));
    EXPECT_EQ(draw.b, 128u);
    // A destination factor of one adds the streaks to the picture, so they brighten it and never
    // darken it.
    EXPECT_EQ(draw.state.Rs(gfx::RenderState::DestBlend), static_cast<uint32_t>(gfx::kBlendOne));
    std::vector<CVertex2D> v(256);
    ASSERT_EQ(draw.bytes.size(), v.size() * sizeof(CVertex2D));
    std::memcpy(v.data(), draw.bytes.data(), draw.bytes.size());
    for (int i = 0; i < 128; ++i) {
        SCOPED_TRACE(i);
        // Vertex 2i is the left end of streak i and 2i + 1 the right end. The streaks can be
        // compared after the frame because they move in the update, before the render, and hold
        // still afterwards.
        const CFadeStreak& s = noise.GetStreaks()[static_cast<size_t>(i)];
        EXPECT_FLOAT_EQ(v[2 * i].x, static_cast<float>(s.x));
        EXPECT_FLOAT_EQ(v[2 * i + 1].x, static_cast<float>(s.x + s.length));
        EXPECT_FLOAT_EQ(v[2 * i].y, static_cast<float>(s.y));
        EXPECT_FLOAT_EQ(v[2 * i].z, 0.3f);
        // The strength scales the alpha of each end and the result is truncated: a start alpha of
        // 47 at strength 0.25 gives 11.75 and is drawn as 11.
        EXPECT_EQ(static_cast<int>(v[2 * i].color >> 24), static_cast<int>((s.start.color >> 24) * 0.25f));
        EXPECT_EQ(static_cast<int>(v[2 * i + 1].color >> 24), static_cast<int>((s.end.color >> 24) * 0.25f));
    }
}

TEST_F(FadeTest, NoiseLayoutAndRestartsDrawTheGeneratorInOrder) {
    // The layout draws, per streak: the length, the start alpha, the end alpha, then the left end
    // and the row; a restart draws the left end, then the row.
    const int alpha = 192;
    // A second generator with the same seed repeats every draw the fade makes. This works only
    // while nothing else uses the shared generator, so the noise is updated directly and no frame
    // is stepped.
    CRand mirror;
    mirror.Seed(424242);
    GetRand()->Seed(424242);
    CFadeNoise noise;
    noise.Create(8, 0.3f, CColor(0, 64, 192, static_cast<unsigned int>(alpha)));
    const auto& streaks = noise.GetStreaks();
    ASSERT_EQ(streaks.size(), 128u);
    for (size_t i = 0; i < streaks.size(); ++i) {
        SCOPED_TRACE(i);
        const bool white = i >= 124;
        // Each draw has its own statement to fix the order. One extra, missing or swapped draw in
        // the fade would shift the sequence and make the values disagree from that streak on. The
        // range for x depends on the length, so the length must come first.
        const int length = white ? static_cast<int>(mirror.Int(100)) + 400 : static_cast<int>(mirror.Int(400)) + 100;
        const int startAlpha = static_cast<int>(mirror.Real(0.25f) * alpha);
        const int endAlpha = static_cast<int>((mirror.Real(0.25f) + 0.75) * alpha);
        const int x = static_cast<int>(mirror.Int(static_cast<uint32_t>(640 + length))) - length;
        const int y = static_cast<int>(mirror.Int(480));
        ASSERT_EQ(streaks[i].length, length);
        EXPECT_EQ(static_cast<int>(streaks[i].start.color >> 24), startAlpha);
        EXPECT_EQ(static_cast<int>(streaks[i].end.color >> 24), endAlpha);
        EXPECT_EQ(streaks[i].x, x);
        EXPECT_EQ(streaks[i].y, y);
    }

    noise.FadeOut();
    int restarts = 0;
    for (int frame = 0; frame < 40; ++frame) {
        std::vector<CFadeStreak> before = streaks;
        noise.Update();
        for (size_t i = 0; i < streaks.size(); ++i) {
            // A left end at 600 moves to 640 and stays; one at 601 would reach 641 and restarts.
            // Length and alphas are kept over a restart, so just two numbers are drawn.
            const int moved = before[i].x + 40;
            if (moved > 640) {
                // Past the right edge (at it is not past): a new left end and a new row.
                const int length = before[i].length;
                const int x = static_cast<int>(mirror.Int(static_cast<uint32_t>(640 + length))) - length;
                const int y = static_cast<int>(mirror.Int(480));
                ASSERT_EQ(streaks[i].x, x) << "frame " << frame << ", streak " << i;
                ASSERT_EQ(streaks[i].y, y) << "frame " << frame << ", streak " << i;
                ++restarts;
            } else {
                ASSERT_EQ(streaks[i].x, moved);
                ASSERT_EQ(streaks[i].y, before[i].y);
            }
        }
    }
    EXPECT_GT(restarts, 50);
}

TEST_F(FadeTest, NoPrimitiveFromTheSceneDrawsNothing) {
    CFade flat;
    flat.Create(10, 0.5f, CColor(0, 0, 0, 255));
    CFadeNoise noise;
    noise.Create(10, 0.3f, CColor(0, 64, 192, 192));
    CFadeTarget target;
    target.Create(10, 0.2f);
    // Checked first, because without a snapshot the target might draw nothing for a reason other
    // than the exhausted scene.
    ASSERT_NE(target.GetSnapshot(), nullptr);
    flat.Cover();
    noise.Cover();
    target.Cover();
    ITask* tasks[] = {&flat, &noise, &target};
    int queued = 0, after = 0;
    {
        SceneExhausted exhausted;
        // Counted after the guard has taken the primitives, so anything it put in the queue is in
        // both counts and the difference comes from the three Draw calls alone.
        queued = GetScene()->GetQueueCount();
        for (ITask* task : tasks) task->Draw();
        after = GetScene()->GetQueueCount();
    }
    EXPECT_EQ(after, queued);
    // The next frame, with room again, draws all three covers.
    Settle();
    ASSERT_EQ(GetTaskManager()->Frame(), 1);
    ASSERT_EQ(host_->frames.size(), 1u);
    // One draw for each of the three fades. The manager's default fade is live too, but it is
    // clear and adds none.
    EXPECT_EQ(host_->frames[0].size(), 3u);
}

TEST_F(FadeTest, SnapshotFadeDrawsTheSnapshotAndGivesItBack) {
    const int before = GetTextureManager()->GetTextureCount();
    {
        // The inner scope ends without a Release, so the texture count after it tests the
        // destructor alone.
        CFadeTarget target;
        target.Create(4, 0.1f);
        ASSERT_NE(target.GetSnapshot(), nullptr);
        EXPECT_EQ(GetTextureManager()->GetTextureCount(), before + 1);
        Settle();
        target.FadeOut();
        ASSERT_EQ(GetTaskManager()->Frame(), 1);
        ASSERT_EQ(GetTaskManager()->Frame(), 1);
        // The full alpha of a snapshot fade is 255, and truncation gives 63 from 63.75 and 127
        // from 127.5.
        EXPECT_EQ(DrawnAlphas(), (std::vector<int>{63, 127}));
        ASSERT_FALSE(host_->frames[1].empty());
        EXPECT_NE(host_->frames[1][0].state.texture, nullptr) << "drawn with the snapshot bound";
        CVertexUV2D v;
        std::memcpy(&v, host_->frames[1][0].bytes.data(), sizeof v);
        EXPECT_EQ(v.color & 0xFFFFFFu, 0xFFFFFFu);
    }
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), before) << "the destructor gave the snapshot back";
}

// ---------------------------------------------------------------------------------------------
// The manager

TEST_F(FadeTest, ManagerOwnsItsFadesAndDeletesThemAtTerm) {
    CFadeManager* fm = GetFadeManager();
    ASSERT_TRUE(fm->IsInitialised());
    // The single fade counted here is the default one that Init makes.
    EXPECT_EQ(fm->GetFadeCount(), 1);
    auto* def = static_cast<CFade*>(fm->GetDefaultFade());
    ASSERT_NE(def, nullptr);
    EXPECT_TRUE(def->IsCreated());
    EXPECT_EQ(def->GetFrames(), 30);
    EXPECT_FLOAT_EQ(def->GetDepth(), 0.0f);
    EXPECT_EQ(def->GetColor(), CColor(0, 0, 0, 255));
    EXPECT_EQ(def->GetState(), 0) << "the default fade starts clear";

    IFade* flat = fm->CreateFade(10, 0.5f, CColor(0, 0, 0, 128));
    IFade* noise = fm->CreateFadeNoise(10, 0.3f, CColor(0, 64, 192, 192));
    IFade* target = fm->CreateFadeTarget(10, 0.2f);
    ASSERT_NE(flat, nullptr);
    ASSERT_NE(noise, nullptr);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(fm->GetFadeCount(), 4);
    EXPECT_TRUE(noise->IsCreated() && target->IsCreated());

    // It was never created and is not in the manager's list. Remove has to look a pointer up
    // before it deletes, as deleting this local object would be fatal.
    CFade stranger;
    fm->Remove(&stranger);
    fm->Remove(nullptr);
    EXPECT_EQ(fm->GetFadeCount(), 4) << "pointers the manager does not own change nothing";

    fm->Remove(flat);
    EXPECT_EQ(fm->GetFadeCount(), 3);
    EXPECT_FALSE(fm->Owns(flat));

    // The destructor takes the fade out of the manager's list, so Term will not delete it a second
    // time.
    delete noise; // deleted other than through the manager
    EXPECT_EQ(fm->GetFadeCount(), 2);
    EXPECT_FALSE(fm->Owns(noise));

    // Read while the target fade still holds its snapshot, so exactly one texture has to go during
    // Term.
    const int textures = GetTextureManager()->GetTextureCount();
    fm->Term();
    EXPECT_EQ(fm->GetFadeCount(), 0);
    EXPECT_EQ(fm->GetDefaultFade(), nullptr);
    EXPECT_FALSE(fm->IsInitialised());
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), textures - 1) << "the snapshot went with its fade";
    // Entries may still be in the task list after Term, but each must be marked dead so that no
    // deleted fade is updated or drawn.
    for (const CTaskEntry& e : GetTaskManager()->GetEntries()) EXPECT_TRUE(e.dead) << "every fade unregistered";
    fm->Term(); // a second term does nothing
}

TEST_F(FadeTest, FactoriesWithNoMemoryGiveNullAndKeepNothing) {
    CFadeManager* fm = GetFadeManager();
    const int fades = fm->GetFadeCount();
    const size_t entries = GetTaskManager()->GetEntries().size();
    IFade* made[3] = {};
    {
        testsupport::SetHeapFailure(testsupport::HeapFailure::kPlain);
        made[0] = fm->CreateFade(10, 0.5f, CColor(0, 0, 0, 128));
        made[1] = fm->CreateFadeNoise(10, 0.3f, CColor(0, 64, 192, 192));
        made[2] = fm->CreateFadeTarget(10, 0.2f);
        // The heap is switched back on before the first expectation, since the test framework
        // needs memory of its own to report a failure.
        testsupport::SetHeapFailure(testsupport::HeapFailure::kNone);
    }
    for (IFade* f : made) EXPECT_EQ(f, nullptr);
    EXPECT_EQ(fm->GetFadeCount(), fades);
    EXPECT_EQ(GetTaskManager()->GetEntries().size(), entries) << "no task was registered";

    // Start-up fails, and keeps nothing, when the default fade cannot be made.
    fm->Term();
    testsupport::SetHeapFailure(testsupport::HeapFailure::kPlain);
    // SetUp has already initialised the manager, hence the Term before this second attempt.
    // TearDown will call Term again on the manager that failed to start, which has to be harmless.
    const int init = fm->Init();
    testsupport::SetHeapFailure(testsupport::HeapFailure::kNone);
    EXPECT_EQ(init, 0);
    EXPECT_FALSE(fm->IsInitialised());
    EXPECT_EQ(fm->GetDefaultFade(), nullptr);
    EXPECT_EQ(fm->GetFadeCount(), 0);
}

TEST_F(FadeTest, RemovingTheDefaultFadeLeavesNoDanglingDefault) {
    CFadeManager* fm = GetFadeManager();
    // The default fade is kept in the list and also as a separate pointer. Removing it has to
    // clear both, or GetDefaultFade would hand out a deleted object.
    fm->Remove(fm->GetDefaultFade());
    EXPECT_EQ(fm->GetDefaultFade(), nullptr);
    EXPECT_EQ(fm->GetFadeCount(), 0);
}

} // namespace

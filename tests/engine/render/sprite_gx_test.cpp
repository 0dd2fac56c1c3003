// CSpriteGx: destination rectangles, texture references, transition timing, the afterimage
// trail and the plain rectangle it queues, drawn through the recording graphics device.
#include "engine/render/sprite_gx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/io/file.h"
#include "engine/render/device.h"
#include "engine/render/scene.h"
#include "engine/render/texture.h"
#include "platform/clock/clock.h"
#include "platform/gfx/gfx_recording.h"
#include "platform/window/window.h"
#include "support/bmp.h"
#include "support/failing_heap.h"
#include "support/render_fixture.h"
#include "support/support.h"

namespace {

// While alive: the heap is off and every sprite and polygon primitive the scene could still give
// has been taken, so those factories return null.
class SceneExhausted : public testsupport::ScopedSceneExhaustion {
public:
    SceneExhausted()
        : ScopedSceneExhaustion(&CScene::CreateSprite2D, &CScene::CreateSprite3D, &CScene::CreatePolygon2D,
                                &CScene::CreatePolygon3D) {}
};

namespace gfx = plat::gfx;
using testsupport::RenderService;

// The device on the recording backend with a scripted window, the scene, the file and texture
// managers and the task scheduler, working in a temporary folder that holds two images, each of
// one colour (never pure green, the colour key).
class SpriteGxTest : public testsupport::RenderTest {
protected:
    // The four services are listed here because the tests reach the scene, the file and texture
    // managers and the task manager through their global getters.
    SpriteGxTest()
        : RenderTest({"sprite test",
                      {RenderService::kScene, RenderService::kFiles, RenderService::kTextures,
                       RenderService::kTasks}}) {}

    void SetUp() override {
        // A fatal failure inside StartRender only returns from that call, so the macro is needed
        // to leave SetUp as well; otherwise the images would be written and the folder changed
        // with no device running.
        ASSERT_NO_FATAL_FAILURE(StartRender());
        dir_.Write("a.bmp", testsupport::PlainBmp24(64, 32, 0xC82828, testsupport::BmpImageSize::kWritten));
        dir_.Write("b.bmp", testsupport::PlainBmp24(16, 16, 0x2828C8, testsupport::BmpImageSize::kWritten));
        // From here on the current folder is the temporary one, which is why the tests can load
        // "a.bmp" and "b.bmp" by bare name.
        cwd_ = std::make_unique<testsupport::ScopedCwd>(dir_.Path());
    }

    void TearDown() override {
        // The working folder is given back while dir_ still exists. The declaration order of the
        // two members keeps the same rule, since cwd_ is declared last and so destroyed first.
        cwd_.reset();
        StopRender();
    }

    static CTextureManager* Tm() { return GetTextureManager(); }

    // Renders the queue and gives back the recorded draws.
    static std::vector<gfx::RecordedCall> Render() {
        // Earlier calls are dropped first, so the draws returned belong to this one pass and tests
        // can check their exact number.
        Rec()->ClearCalls();
        GetScene()->Render();
        return Draws();
    }

    static std::vector<CVertexUV2D> Vertices2D(const gfx::RecordedCall& call) { return Vertices<CVertexUV2D>(call); }

    // Unregistering marks an entry dead and leaves it in the list until the task manager runs its
    // frames, so finding the entry is not enough: it must also be alive.
    static bool IsRegistered(CSpriteGx* s) {
        auto it = GetTaskManager()->FindTask(static_cast<ITask*>(s));
        return it != GetTaskManager()->GetEntries().end() && !it->dead;
    }

    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::ScopedCwd> cwd_;
};

// ---------------------------------------------------------------------------------------------
// Destination rectangles

struct RectCase {
    const char* name;
    float x, y, w, h;
    CRect src;
    // Measured in source texels from the corner of src, not from the corner of the texture; the
    // "offset source stretched" case has src starting at 16 and still puts centre 0 exactly on the
    // position.
    CSize centre;
    int flipX, flipY;
    // Edges in the order left, top, right, bottom. A flipped axis has its two edges swapped, so
    // right may be less than left and bottom less than top.
    CFloatRect expected;
};

// Per axis the scale is drawn size over source size, the near edge is position minus centre times
// scale, and the far edge is one drawn size further. For "twice the size" the scale is 128 / 64 =
// 2, so left is 320 - 32 * 2 = 256 and right is 256 + 128 = 384. A flip negates both offsets: in
// "both flips off-centre" left is 100 + 5 = 105 and right 105 - 20 = 85.
TEST(SpriteGxRect, CentreTexelLandsOnThePositionAndFlipsMirrorAboutIt) {
    // The empty source cases pin down the division by zero: an axis with no source extent uses
    // scale 1, decided per axis. In "empty source width only" x runs from 10 to 40 unscaled, while
    // y has 20 texels drawn 40 high, so top is 10 - 10 * 2 = -10.
    const RectCase cases[] = {
        {"whole image", 320, 240, 64, 32, CRect(0, 0, 64, 32), CSize(32, 16), 0, 0, CFloatRect(288, 224, 352, 256)},
        {"twice the size", 320, 240, 128, 64, CRect(0, 0, 64, 32), CSize(32, 16), 0, 0,
         CFloatRect(256, 208, 384, 272)},
        {"flip x", 320, 240, 64, 32, CRect(0, 0, 64, 32), CSize(32, 16), 1, 0, CFloatRect(352, 224, 288, 256)},
        {"flip y", 320, 240, 64, 32, CRect(0, 0, 64, 32), CSize(32, 16), 0, 1, CFloatRect(288, 256, 352, 224)},
        {"both flips off-centre", 100, 50, 20, 10, CRect(0, 0, 20, 10), CSize(5, 2), 1, 1,
         CFloatRect(105, 52, 85, 42)},
        {"empty source", 100, 100, 16, 16, CRect(), CSize(8, 8), 0, 0, CFloatRect(92, 92, 108, 108)},
        {"empty source width only", 10, 10, 30, 40, CRect(5, 5, 5, 25), CSize(0, 10), 0, 0,
         CFloatRect(10, -10, 40, 30)},
        {"offset source stretched", 0, 0, 32, 32, CRect(16, 16, 32, 32), CSize(0, 0), 0, 0, CFloatRect(0, 0, 32, 32)},
        {"centre at the far corner", 50, 50, 10, 10, CRect(0, 0, 10, 10), CSize(10, 10), 0, 0,
         CFloatRect(40, 40, 50, 50)},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFloatRect r;
        CSpriteGx::ComputeRect(c.x, c.y, c.w, c.h, &c.src, &c.centre, c.flipX, c.flipY, &r);
        EXPECT_FLOAT_EQ(r.left, c.expected.left);
        EXPECT_FLOAT_EQ(r.top, c.expected.top);
        EXPECT_FLOAT_EQ(r.right, c.expected.right);
        EXPECT_FLOAT_EQ(r.bottom, c.expected.bottom);
    }
}

TEST(SpriteGxRect, IntegerFormTruncatesEachEdgeTowardZero) {
    // 3 texels drawn 10 wide: scale 10/3, so -1 * 3.33 = -3.33 and 2 * 3.33 = 6.67.
    const CRect src(0, 0, 3, 3);
    const CSize centre(1, 1);
    CRect r;
    CSpriteGx::ComputeRectInt(0, 0, 10, 10, &src, &centre, 0, 0, &r);
    // Rounding down would give -4 for -3.33. Because each edge is cut separately, the integer
    // rectangle is 9 wide although the drawn width is 10.
    EXPECT_EQ(r, CRect(-3, -3, 6, 6));
    // Flipped in x only: left is 100 + 3.33 = 103.33, cut to 103, and right is 93.33, cut to 93.
    // The y edges are 96.67 and 106.67, cut to 96 and 106.
    CSpriteGx::ComputeRectInt(100, 100, 10, 10, &src, &centre, 1, 0, &r);
    EXPECT_EQ(r, CRect(103, 96, 93, 106));
}

// ---------------------------------------------------------------------------------------------
// Textures

TEST_F(SpriteGxTest, FirstTextureFillsAnEmptySourceAndLaterOnesKeepIt) {
    // Each Load gives the test a reference of its own, which it must release at the end, apart
    // from those the sprites take.
    ITexture* a = Tm()->Load("a.bmp");
    ITexture* b = Tm()->Load("b.bmp");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    {
        // The inner blocks destroy each sprite before the final count is read, so the check at the
        // end also covers what the destructor gives back.
        CSpriteGx s;
        s.SetTexture(a);
        EXPECT_EQ(*s.GetSourceRect(), CRect(0, 0, 64, 32));
        EXPECT_EQ(s.GetTextureWidth(), 64);
        EXPECT_EQ(s.GetTextureHeight(), 32);
        s.SetTexture(b);
        EXPECT_EQ(*s.GetSourceRect(), CRect(0, 0, 64, 32)) << "a texture replacing another keeps the source";
        EXPECT_EQ(s.GetTexture(), b);
    }
    {
        CSpriteGx s;
        s.SetSourceRect(1, 2, 3, 4);
        s.SetTexture(a);
        EXPECT_EQ(*s.GetSourceRect(), CRect(1, 2, 3, 4)) << "a set source is kept";
    }
    {
        CSpriteGx s;
        // Loading by name follows the same source rule as SetTexture: b.bmp sets a 16 by 16
        // source, and a.bmp then changes the texture size to 64 wide while the source still covers
        // only its first 16 by 16 texels.
        s.LoadTexture("b.bmp");
        EXPECT_EQ(*s.GetSourceRect(), CRect(0, 0, 16, 16));
        s.LoadTexture("a.bmp");
        EXPECT_EQ(*s.GetSourceRect(), CRect(0, 0, 16, 16));
        EXPECT_EQ(s.GetTextureWidth(), 64);
    }
    Tm()->Release(a);
    Tm()->Release(b);
    EXPECT_EQ(Tm()->GetTextureCount(), 0) << "every reference the sprites took was given back";
}

TEST_F(SpriteGxTest, HeldPointerIsAlwaysTheNewValueAndCountsBalance) {
    ITexture* a = Tm()->Load("a.bmp");
    ASSERT_NE(a, nullptr);
    CSpriteGx s;
    s.Create();
    s.SetTexture(a);
    // One reference is the test's own from Load, the other is the sprite's.
    EXPECT_EQ(Tm()->GetCount(a), 2);
    s.SetTexture(a);
    EXPECT_EQ(Tm()->GetCount(a), 2) << "the same texture changes nothing";
    s.SetTexture(nullptr);
    EXPECT_EQ(s.GetTexture(), nullptr) << "the released texture is not held any more";
    EXPECT_EQ(Tm()->GetCount(a), 1);
    // Setting null over null and then releasing the sprite must both leave the count alone,
    // because the sprite has no reference left to return.
    s.SetTexture(nullptr);
    s.Release();
    EXPECT_EQ(Tm()->GetCount(a), 1) << "a second release gave nothing back twice";

    s.Create();
    s.LoadTexture("a.bmp");
    EXPECT_EQ(Tm()->GetCount(a), 2);
    // The old texture is given up even though the new one fails to load, so the sprite does not go
    // on showing the previous image.
    s.LoadTexture("missing.bmp");
    EXPECT_EQ(s.GetTexture(), nullptr) << "a name that cannot be loaded leaves no texture";
    EXPECT_EQ(Tm()->GetCount(a), 1);
    s.LoadTexture("a.bmp");
    s.LoadTexture("");
    EXPECT_EQ(s.GetTexture(), nullptr);
    EXPECT_EQ(Tm()->GetCount(a), 1);
    s.Release();
    Tm()->Release(a);
    EXPECT_EQ(Tm()->GetTextureCount(), 0);
}

// Trail copies register themselves as tasks as soon as SetTrailLength makes them, even when their
// owner was never created, so the owner's destructor has to undo that without relying on its own
// created state.
TEST_F(SpriteGxTest, SpriteDestroyedWithoutCreateGivesItsTextureBack) {
    {
        CSpriteGx s;
        s.LoadTexture("a.bmp");
        s.SetTrailLength(2);
        ASSERT_EQ(Tm()->GetTextureCount(), 1);
    }
    EXPECT_EQ(Tm()->GetTextureCount(), 0);
    // The two entries are the two trail copies; the sprite has none because Create was not called.
    // They are still listed, only marked dead, since no task frame has run yet.
    EXPECT_EQ(GetTaskManager()->GetEntries().size(), 2u);
    for (const CTaskEntry& e : GetTaskManager()->GetEntries()) EXPECT_TRUE(e.dead) << "trail copies unregistered";
}

// Clear on a sprite in use gives back what it holds first: its task entry, its trail copies (and
// theirs) and its texture; a later frame then touches none of them, even once the sprite is gone.
TEST_F(SpriteGxTest, ClearGivesBackRegistrationTrailAndTextureThenDefaults) {
    // Both ways are tried because a sprite that was never created can still hold a texture and a
    // trail, so Clear may not skip its work when the created flag is off.
    for (const bool created : {true, false}) {
        SCOPED_TRACE(created ? "created" : "never created");
        auto* s = new CSpriteGx;
        if (created) s->Create();
        s->LoadTexture("a.bmp");
        s->SetTrailLength(2);
        s->SetPosition(5.0f, 6.0f);
        s->Show();
        ASSERT_EQ(Tm()->GetTextureCount(), 1);
        s->Clear();
        EXPECT_EQ(s->IsCreated(), 0);
        EXPECT_EQ(s->GetTrailLength(), 0);
        EXPECT_EQ(s->GetTexture(), nullptr);
        EXPECT_EQ(Tm()->GetTextureCount(), 0) << "the texture reference was given back";
        EXPECT_EQ(s->IsVisible(), 0);
        EXPECT_EQ(s->GetX(), 0.0f);
        // These are the values a newly constructed sprite has: opaque white and a transition of 30
        // updates.
        EXPECT_EQ(*s->GetColour(), CColor(255, 255, 255, 255));
        EXPECT_EQ(s->GetTransitionLength(), 30);
        for (const CTaskEntry& e : GetTaskManager()->GetEntries()) EXPECT_TRUE(e.dead) << "no task left registered";
        // The sprite is freed before the task manager runs, so an entry left alive would be called
        // through a dangling pointer in the frames below. By the end of the second frame the dead
        // entries have been removed from the list.
        delete s;
        ASSERT_EQ(GetTaskManager()->Frame(), 1);
        ASSERT_EQ(GetTaskManager()->Frame(), 1);
        EXPECT_TRUE(GetTaskManager()->GetEntries().empty());
    }
    // A cleared sprite can be created again.
    CSpriteGx s;
    s.Create();
    s.SetTrailLength(1);
    s.Clear();
    EXPECT_EQ(s.Create(), 1);
    EXPECT_TRUE(IsRegistered(&s));
    s.Release();
}

TEST_F(SpriteGxTest, CopyFromMovesTheTextureReferenceAndKeepsCreatedAndTrail) {
    ITexture* a = Tm()->Load("a.bmp");
    ITexture* b = Tm()->Load("b.bmp");
    CSpriteGx from, to;
    from.SetTexture(a);
    from.SetPosition(10.0f, 20.0f);
    from.SetSize(30.0f, 40.0f);
    from.SetDepth(0.25f);
    from.SetZ(0.5f);
    const CColor red(255, 0, 0, 128);
    from.SetColour(&red);
    from.SetBlend(kBlendAdd);
    from.SetCenter(3, 4);
    from.SetFlipX(1);
    from.SetTransitionLength(12);
    from.SetTransitionDirection(7);
    from.SetStripCount(5);
    // An appearing type makes the sprite visible at once; Show is not called here, and this is why
    // the copy is expected to be visible.
    from.SetTransition(3);
    from.Create();
    // The copies exist but hold no texture until an update steps the trail, so they add nothing to
    // the count of a checked below.
    from.SetTrailLength(3);
    to.SetTexture(b);

    to.CopyFrom(&from);
    EXPECT_EQ(to.GetTexture(), a);
    // The three are the test's own reference, the one from holds and the one to has just taken.
    EXPECT_EQ(Tm()->GetCount(a), 3);
    EXPECT_EQ(Tm()->GetCount(b), 1) << "the old texture was given back";
    EXPECT_FLOAT_EQ(to.GetX(), 10.0f);
    EXPECT_FLOAT_EQ(to.GetY(), 20.0f);
    EXPECT_FLOAT_EQ(to.GetWidth(), 30.0f);
    EXPECT_FLOAT_EQ(to.GetDepth(), 0.25f);
    EXPECT_FLOAT_EQ(to.GetZ(), 0.5f);
    EXPECT_EQ(*to.GetColour(), red);
    EXPECT_EQ(to.GetBlend(), kBlendAdd);
    // The source rectangle is copied outright. The rule that a later texture keeps the source does
    // not apply here, otherwise to would still have the 16 by 16 rectangle it got from b.
    EXPECT_EQ(*to.GetSourceRect(), CRect(0, 0, 64, 32));
    EXPECT_EQ(*to.GetCenter(), CSize(3, 4));
    EXPECT_TRUE(to.IsVisible());
    EXPECT_EQ(to.GetTransition(), 3);
    EXPECT_EQ(to.GetTransitionLength(), 12);
    EXPECT_EQ(to.GetTransitionDirection(), 7);
    EXPECT_EQ(to.GetStripCount(), 5);
    // Registration and trail belong to one object, so the target keeps its own, although the
    // source is created and has a trail of 3.
    EXPECT_FALSE(to.IsCreated());
    EXPECT_EQ(to.GetTrailLength(), 0);

    // Self-copy is the risky case for reference counts: releasing the old texture before taking
    // the new one would act on the same texture.
    to.CopyFrom(&to);
    EXPECT_EQ(Tm()->GetCount(a), 3) << "copying from itself changes no count";
    to.SetTexture(nullptr);
    from.Release();
    Tm()->Release(a);
    Tm()->Release(b);
    EXPECT_EQ(Tm()->GetTextureCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// Life cycle and transitions

TEST_F(SpriteGxTest, CreateRegistersAndReleaseClears) {
    CSpriteGx s;
    EXPECT_FALSE(s.IsVisible());
    EXPECT_EQ(*s.GetColour(), CColor(255, 255, 255, 255));
    EXPECT_EQ(s.GetTransitionLength(), 30);
    EXPECT_EQ(s.GetStripCount(), 8);
    s.Release(); // never created: nothing happens
    EXPECT_EQ(s.Create(), 1);
    EXPECT_TRUE(IsRegistered(&s));
    EXPECT_EQ(GetTaskManager()->FindTask(&s)->priority, 0);
    s.SetPosition(5.0f, 6.0f);
    s.Show();
    // Release does more than unregister: position and visibility go back to their defaults too, so
    // a sprite created again must be set up afresh.
    s.Release();
    EXPECT_FALSE(IsRegistered(&s));
    EXPECT_FALSE(s.IsCreated());
    EXPECT_FLOAT_EQ(s.GetX(), 0.0f);
    EXPECT_FALSE(s.IsVisible());
}

TEST_F(SpriteGxTest, DisappearHidesAfterItsLengthAndIsNotRestarted) {
    CSpriteGx s;
    s.Show();
    s.SetTransition(2);
    // The loop makes 29 updates, one short of the default length of 30. Had the repeated
    // SetTransition at 10 restarted the count, it would stand at 19 after the loop, not 29.
    for (int i = 1; i < 30; ++i) {
        s.Update();
        if (i == 10) {
            s.SetTransition(2);
            EXPECT_EQ(s.GetTransitionCounter(), 10) << "setting the running type does not restart it";
        }
    }
    EXPECT_TRUE(s.IsVisible());
    EXPECT_TRUE(s.IsInTransition());
    EXPECT_EQ(s.GetTransitionCounter(), 29);
    // The 30th update completes the length: it hides the sprite, ends the transition and sets the
    // counter back to 0.
    s.Update();
    EXPECT_FALSE(s.IsVisible());
    EXPECT_FALSE(s.IsInTransition());
    EXPECT_EQ(s.GetTransitionCounter(), 0);
}

TEST_F(SpriteGxTest, AppearShowsAtOnceAndEndsVisible) {
    // Odd types are appearances and even types disappearances. An appearance shows the sprite when
    // it is set, not when it ends.
    for (int type : {1, 3, 5}) {
        SCOPED_TRACE(type);
        CSpriteGx s;
        s.SetTransitionLength(4);
        s.SetTransition(type);
        EXPECT_TRUE(s.IsVisible());
        for (int i = 0; i < 4; ++i) s.Update();
        EXPECT_FALSE(s.IsInTransition());
        EXPECT_TRUE(s.IsVisible());
    }
    for (int type : {2, 4, 6}) {
        CSpriteGx s;
        s.SetTransition(type);
        EXPECT_FALSE(s.IsVisible()) << "a disappearance does not show a hidden sprite";
    }
}

TEST_F(SpriteGxTest, TypeZeroEndsATransitionWithoutHiding) {
    CSpriteGx s;
    s.Show();
    s.SetTransition(4);
    s.Update();
    // Cancelling is not the same as finishing: type 4 would hide the sprite at its end, but
    // setting type 0 midway leaves it visible, and the next update no longer counts.
    s.SetTransition(0);
    EXPECT_FALSE(s.IsInTransition());
    EXPECT_TRUE(s.IsVisible());
    s.Update();
    EXPECT_EQ(s.GetTransitionCounter(), 0);
}

// A length of 0 does not make the transition end when it is set or run on without end; one update
// is still needed, and the disappearance then hides the sprite as usual.
TEST_F(SpriteGxTest, LengthBelowOneEndsOnTheFirstUpdate) {
    CSpriteGx s;
    s.Show();
    s.SetTransitionLength(0);
    s.SetTransition(6);
    s.Update();
    EXPECT_FALSE(s.IsInTransition());
    EXPECT_FALSE(s.IsVisible());
}

// ---------------------------------------------------------------------------------------------
// Trail

TEST_F(SpriteGxTest, GrowingTrailAtHalfRateCountsAlphasAndDepths) {
    CSpriteGx s;
    s.Create();
    s.Show();
    s.SetDepth(0.58f);
    s.SetTrailLength(4);
    s.SetTrailGrowing(1);
    s.SetTrailRate(0.5f);
    std::vector<int> counts;
    for (int i = 0; i < 10; ++i) {
        s.Update();
        counts.push_back(s.GetTrailCount());
    }
    // Each update adds the rate of 0.5, and the trail steps when a whole step has built up, so the
    // first copy comes on the second update and another on every second update after it, until the
    // length of 4 is reached.
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 1, 2, 2, 3, 3, 4, 4, 4}));
    // Alpha falls in equal parts of length + 1, so the oldest copy is still faint rather than
    // invisible: 255 * 4 / 5 = 204 for the newest down to 255 * 1 / 5 = 51.
    const int alphas[] = {204, 153, 102, 51};
    float previous = s.GetDepth();
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        CSpriteGx* copy = s.GetTrailSprite(r);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(static_cast<int>(copy->GetColour()->color >> 24), alphas[r]);
        // The step is the single-precision epsilon. Near 0.58 neighbouring floats are about 6e-8
        // apart, so one step is enough to give each copy a depth of its own while staying next to
        // the sprite.
        EXPECT_EQ(copy->GetDepth(), 0.58f + static_cast<float>(r + 1) * 1.1920929e-7f);
        EXPECT_GT(copy->GetDepth(), previous) << "each copy queues behind the one before it";
        previous = copy->GetDepth();
        EXPECT_TRUE(copy->IsVisible());
        EXPECT_TRUE(IsRegistered(copy));
    }
    EXPECT_EQ(s.GetTrailSprite(4), nullptr);
}

// On a step each copy takes over the state of the one before it and copy 0 takes the sprite's
// current state, so the newest copy sits on the sprite itself. With the default rate each update
// is a step: x is 40 on the last, leaving 40, 30 and 20.
TEST_F(SpriteGxTest, TrailCopiesLagOneStepEach) {
    CSpriteGx s;
    s.Create();
    s.SetTrailLength(3);
    s.SetTrailGrowing(1);
    for (int i = 0; i < 5; ++i) {
        s.SetPosition(static_cast<float>(i * 10), 0.0f);
        s.Update();
    }
    // After the fifth step the copies show the positions of steps 5, 4 and 3.
    EXPECT_FLOAT_EQ(s.GetTrailSprite(0)->GetX(), 40.0f);
    EXPECT_FLOAT_EQ(s.GetTrailSprite(1)->GetX(), 30.0f);
    EXPECT_FLOAT_EQ(s.GetTrailSprite(2)->GetX(), 20.0f);
}

TEST_F(SpriteGxTest, ShrinkingHidesTheLastCopyAndBalancesReferences) {
    ITexture* a = Tm()->Load("a.bmp");
    CSpriteGx s;
    s.Create();
    s.Show();
    s.SetTexture(a);
    s.SetTrailLength(3);
    s.SetTrailGrowing(1);
    s.Update();
    s.Update();
    ASSERT_EQ(s.GetTrailCount(), 2);
    EXPECT_EQ(Tm()->GetCount(a), 4) << "the sprite, the test and two copies";

    s.SetTrailGrowing(0);
    // Shrinking drops one copy per step from the far end. The copy object stays allocated but is
    // hidden and lets go of its texture, which takes the count from 4 to 3.
    s.Update();
    EXPECT_EQ(s.GetTrailCount(), 1);
    EXPECT_FALSE(s.GetTrailSprite(1)->IsVisible());
    EXPECT_EQ(s.GetTrailSprite(1)->GetTexture(), nullptr);
    EXPECT_TRUE(s.GetTrailSprite(0)->IsVisible());
    EXPECT_EQ(Tm()->GetCount(a), 3);
    // Only the first of these three updates has a copy left to hide; the others must neither take
    // the count below 0 nor release a texture again.
    s.Update();
    s.Update();
    s.Update();
    EXPECT_EQ(s.GetTrailCount(), 0);
    EXPECT_EQ(Tm()->GetCount(a), 2) << "hidden copies hold nothing, however often they are shrunk";

    s.SetTrailGrowing(1);
    s.Update();
    s.Update();
    s.Update();
    // The test, the sprite and three visible copies. Cutting the length to 1 then deletes two of
    // the copies, leaving 3.
    EXPECT_EQ(Tm()->GetCount(a), 5);
    s.SetTrailLength(1);
    EXPECT_EQ(s.GetTrailCount(), 1);
    EXPECT_EQ(Tm()->GetCount(a), 3) << "deleted copies gave their references back";
    s.Release();
    EXPECT_EQ(Tm()->GetCount(a), 1);
    Tm()->Release(a);
    EXPECT_EQ(Tm()->GetTextureCount(), 0);
}

TEST_F(SpriteGxTest, NegativeTrailLengthIsZero) {
    CSpriteGx s;
    s.Create();
    s.SetTrailLength(2);
    s.SetTrailGrowing(1);
    s.Update();
    // The shorter length must also pull down the count of shown copies, which is 1 here, or later
    // updates would reach for copies that no longer exist. The updates that follow try growing and
    // shrinking with no copies at all.
    s.SetTrailLength(-3);
    EXPECT_EQ(s.GetTrailLength(), 0);
    EXPECT_EQ(s.GetTrailCount(), 0);
    s.Update();
    s.SetTrailGrowing(0);
    s.Update();
    EXPECT_EQ(s.GetTrailCount(), 0);
}

TEST_F(SpriteGxTest, TrailWithNoMemoryStaysAsLongAsItCould) {
    CSpriteGx s;
    s.Create();
    s.SetTrailLength(1);
    s.SetTrailGrowing(1);
    const size_t entries = GetTaskManager()->GetEntries().size();
    testsupport::SetHeapFailure(testsupport::HeapFailure::kPlain);
    s.SetTrailLength(4);
    // Memory is switched back on before the checks, because gtest itself allocates when it reports
    // a failure.
    testsupport::SetHeapFailure(testsupport::HeapFailure::kNone);
    EXPECT_EQ(s.GetTrailLength(), 1);
    EXPECT_EQ(GetTaskManager()->GetEntries().size(), entries);
    // Two growing steps still stop at 1, which shows that the limit follows the length actually
    // reached and not the 4 that were asked for.
    s.Update();
    s.Update();
    EXPECT_EQ(s.GetTrailCount(), 1);
    s.SetTrailLength(3); // with memory again it grows as asked
    EXPECT_EQ(s.GetTrailLength(), 3);
}

// The rate can only slow the trail down: above 1 it still gives a single step per update, so two
// updates at 2.0 show 2 copies and not 4.
TEST_F(SpriteGxTest, RateOfTwoStillStepsOncePerFrame) {
    CSpriteGx s;
    s.Create();
    s.SetTrailLength(4);
    s.SetTrailGrowing(1);
    s.SetTrailRate(2.0f);
    s.Update();
    s.Update();
    EXPECT_EQ(s.GetTrailCount(), 2);
}

// ---------------------------------------------------------------------------------------------
// Drawing

TEST_F(SpriteGxTest, VisibleSpriteQueuesOneRectangleUnderItsDepth) {
    CSpriteGx s;
    s.SetPosition(320.0f, 240.0f);
    s.SetSize(64.0f, 32.0f);
    s.SetCenter(32, 16);
    s.SetSourceRect(0, 0, 64, 32);
    // Z and depth are separate values: depth places the sprite in the scene's drawing order, while
    // z is written into the vertices, as the check for 0.5 below shows.
    s.SetZ(0.5f);
    s.SetDepth(0.3f);
    const CColor c(10, 20, 30, 40);
    s.SetColour(&c);
    s.SetBlend(kBlendAdd);

    GetScene()->Begin();
    s.Draw();
    EXPECT_EQ(GetScene()->GetQueueCount(), 0) << "a hidden sprite draws nothing";
    s.Show();
    s.Draw();
    ASSERT_EQ(GetScene()->GetQueueCount(), 1);
    const auto draws = Render();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].a, static_cast<uint32_t>(gfx::PrimitiveType::TriangleList));
    EXPECT_EQ(draws[0].b, 2u);
    EXPECT_EQ(draws[0].state.Rs(gfx::RenderState::DestBlend), static_cast<uint32_t>(gfx::kBlendOne));
    const auto v = Vertices2D(draws[0]);
    ASSERT_EQ(v.size(), 6u);
    // Two triangles share the diagonal: top left, top right, bottom left, then top right, bottom
    // left, bottom right. The edges are those of the "whole image" rectangle case.
    const float xs[] = {288, 352, 288, 352, 288, 352};
    const float ys[] = {224, 224, 256, 224, 256, 256};
    const float us[] = {0, 64, 0, 64, 0, 64};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, xs[i]);
        EXPECT_FLOAT_EQ(v[i].y, ys[i]);
        EXPECT_FLOAT_EQ(v[i].z, 0.5f);
        EXPECT_EQ(v[i].color, c.color);
        EXPECT_FLOAT_EQ(v[i].u, us[i]) << "untextured: the texels stay as given";
    }
}

TEST_F(SpriteGxTest, WorldSpaceSpriteUsesItsMatrixAsWorldMatrix) {
    CSpriteGx s;
    s.SetSpace(1);
    s.SetSize(1.0f, 1.0f);
    s.SetSourceRect(0, 0, 1, 1);
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 0.25f, 0.5f, 0.0f);
    s.GetTransEx()->SetMatrix(&m);
    s.Show();
    GetScene()->Begin();
    s.Draw();
    const auto draws = Render();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].state.fvf, CVertexUV3D::kFvf);
    // Elements 12 and 13 of the flat matrix are the x and y translation, as D3DX keeps it in the
    // fourth row.
    EXPECT_FLOAT_EQ(draws[0].state.transforms[static_cast<int>(gfx::TransformType::World)][12], 0.25f);
    EXPECT_FLOAT_EQ(draws[0].state.transforms[static_cast<int>(gfx::TransformType::World)][13], 0.5f);
}

TEST_F(SpriteGxTest, NoPrimitiveFromTheSceneDrawsNothingInEverySpaceAndTransition) {
    CSpriteGx s;
    s.SetSize(16.0f, 16.0f);
    s.SetSourceRect(0, 0, 16, 16);
    s.SetTransitionDirection(3);
    s.SetStripCount(4);
    GetScene()->Begin();
    for (int space : {0, 1}) {
        for (int type = 0; type <= 6; ++type) {
            SCOPED_TRACE(testing::Message() << "space " << space << ", type " << type);
            s.SetSpace(space);
            // Each round starts from a visible sprite with no transition. Show has to come before
            // the type is set, since a disappearance does not show a hidden sprite and Draw would
            // then stop before asking the scene for a primitive.
            s.SetTransition(0);
            s.Show();
            s.SetTransition(type);
            for (int i = 0; i < 10; ++i) s.Update(); // every kind has pieces to draw at 10 of 30
            int queued = 0, after = 0;
            {
                SceneExhausted exhausted;
                // Both counts are read inside the exhausted scope, so that only Draw lies between
                // them; the checks wait until the scope ends and the heap works again.
                queued = GetScene()->GetQueueCount();
                s.Draw();
                after = GetScene()->GetQueueCount();
            }
            EXPECT_EQ(after, queued);
            // A failed draw must not change the sprite's state, so it can appear again once
            // primitives are available.
            EXPECT_EQ(s.IsVisible(), 1);
        }
    }
    Render();
    EXPECT_EQ(GetScene()->GetQueueCount(), 0);
}

TEST_F(SpriteGxTest, TrailCopiesDrawBehindTheSpriteThroughTheFrameLoop) {
    CSpriteGx s;
    s.Create();
    s.Show();
    s.SetSize(8.0f, 8.0f);
    s.SetSourceRect(0, 0, 8, 8);
    s.SetDepth(0.5f);
    s.SetTrailLength(2);
    s.SetTrailGrowing(1);
    // Updates and draws of every registered sprite, as the frame step runs them.
    auto frame = [] {
        // All updates run before any draw, so the copies have taken their new state by the time
        // they are drawn. They are registered tasks and draw themselves; the sprite does not draw
        // them.
        GetScene()->Begin();
        for (const CTaskEntry& e : GetTaskManager()->GetEntries()) {
            if (!e.dead) e.task->Update();
        }
        for (const CTaskEntry& e : GetTaskManager()->GetEntries()) {
            if (!e.dead) e.task->Draw();
        }
        return Render();
    };
    // With the default rate each frame adds one copy, so two frames are needed before both copies
    // and the sprite make three draws.
    frame();
    const auto draws = frame();
    ASSERT_EQ(draws.size(), 3u);
    // Larger depths first: the oldest copy, the newer copy, the sprite.
    EXPECT_EQ(Vertices2D(draws[0])[0].color >> 24, 85u);
    // With a length of 2 the alphas are thirds of 255: 170 for the newer copy and 85 for the older
    // one, while the sprite keeps its full 255.
    EXPECT_EQ(Vertices2D(draws[1])[0].color >> 24, 170u);
    EXPECT_EQ(Vertices2D(draws[2])[0].color >> 24, 255u);
}

} // namespace

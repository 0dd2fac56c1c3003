// The stage's area tests and clamp on the 640 x 480 device, the camera's transforms, and the
// facade: forwarding to the held stage, answers with none held, and the stage's ownership.
#include "game/stage/stage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/task.h"
#include "game/stage/camera.h"
#include "support/play_harness.h"
#include "support/render_fixture.h"

namespace {

using testsupport::RenderService;

// A stage with the default area tests.
class OpenStage : public IStage {
public:
    // Counts through the pointer, so a test can aim it at its own int and still read the count
    // after the stage is gone.
    ~OpenStage() override { ++*deleted; }
    void StartRunning() override {}
    void StopRunning() override {}
    int IsRunning() override { return 0; }
    int IsStarted() override { return 0; }
    int IsCleared() override { return 0; }
    void SetCleared(int) override {}
    void FreezeLoop() override {}

    // By default it points at the member below, which is still alive while the destructor body
    // runs. A test that wants the count must repoint it to something that outlives the stage.
    int* deleted = &ownDeletions;
    int ownDeletions = 0;
};

// Starts the renderer and then the camera for a test, and undoes both in the opposite order. The
// proxy and camera come from global getters, so whatever a test leaves in them would reach the
// next one.
class StageTest : public testsupport::RenderTest {
protected:
    StageTest() : RenderTest({"stage test", {RenderService::kTasks}}) {}
    void SetUp() override {
        // A fatal assertion inside a helper returns only from that helper; this wrapper also ends
        // SetUp, so the camera is not started on a renderer that failed.
        ASSERT_NO_FATAL_FAILURE(StartRender());
        ASSERT_EQ(GetStageCamera()->Start(), 1);
    }
    void TearDown() override {
        // Deletes any stage the test left held. FacadeWithNoStageAnswersZero relies on this, as it
        // needs an empty proxy at its start.
        GetStageProxy()->Release();
        GetStageCamera()->Stop();
        StopRender();
    }
    // Lives inside the fixture, so it must not be given to the proxy, which deletes what it holds.
    OpenStage stage_;
};

// One point and the expected answer of one area test. The rows put the view at -32 to 672 by -32
// to 512, a margin of 32 around the device; the near area adds half a device on each side, -320 to
// 960 by -240 to 720.
struct AreaCase {
    const char* name;
    int (IStage::*test)(const D3DXVECTOR2*);
    float x, y;
    int inside;
};

// Half-open rectangles: the left and top bounds are inside, the right and bottom ones outside.
const AreaCase kAreaCases[] = {
    {"ViewLeftIn", &IStage::IsInView, -32.0f, 100.0f, 1},
    {"ViewLeftOut", &IStage::IsInView, -32.01f, 100.0f, 0},
    {"ViewRightIn", &IStage::IsInView, 671.99f, 100.0f, 1},
    {"ViewRightOut", &IStage::IsInView, 672.0f, 100.0f, 0},
    {"ViewTopIn", &IStage::IsInView, 100.0f, -32.0f, 1},
    {"ViewBottomOut", &IStage::IsInView, 100.0f, 512.0f, 0},
    {"ViewBottomIn", &IStage::IsInView, 100.0f, 511.99f, 1},
    {"EnemyLeftIn", &IStage::IsInEnemyArea, -16.0f, 100.0f, 1},
    {"EnemyLeftOut", &IStage::IsInEnemyArea, -16.01f, 100.0f, 0},
    {"EnemyRightIn", &IStage::IsInEnemyArea, 703.99f, 100.0f, 1},
    {"EnemyRightOut", &IStage::IsInEnemyArea, 704.0f, 100.0f, 0},
    {"EnemyTopOut", &IStage::IsInEnemyArea, 100.0f, -16.01f, 0},
    {"EnemyBottomIn", &IStage::IsInEnemyArea, 100.0f, 495.99f, 1},
    {"EnemyBottomOut", &IStage::IsInEnemyArea, 100.0f, 496.0f, 0},
    {"ShotIsViewLeft", &IStage::IsInShotArea, -32.0f, 100.0f, 1},
    {"ShotIsViewRight", &IStage::IsInShotArea, 672.0f, 100.0f, 0},
    {"NearLeftIn", &IStage::IsNear, -320.0f, 100.0f, 1},
    {"NearLeftOut", &IStage::IsNear, -320.01f, 100.0f, 0},
    {"NearRightOut", &IStage::IsNear, 960.0f, 100.0f, 0},
    {"NearTopIn", &IStage::IsNear, 100.0f, -240.0f, 1},
    {"NearBottomIn", &IStage::IsNear, 100.0f, 719.99f, 1},
    {"NearBottomOut", &IStage::IsNear, 100.0f, 720.0f, 0},
    {"StageEverywhere", &IStage::IsInStage, -5000.0f, 9000.0f, 1},
};

class AreaTest : public StageTest, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(AreaTest, BoundsOfTheDevice) {
    const AreaCase& c = GetParam();
    const D3DXVECTOR2 p(c.x, c.y);
    // A call through a pointer to a virtual member still dispatches on the object, so the same row
    // can test a stage directly and then through the proxy.
    EXPECT_EQ((stage_.*c.test)(&p), c.inside);
    // The facade answers as the stage it holds.
    GetStageProxy()->Hold(new OpenStage);
    // The held stage is a new heap object with the same default tests, so both answers must match
    // the one row.
    EXPECT_EQ((GetStageProxy()->*c.test)(&p), c.inside);
}

INSTANTIATE_TEST_SUITE_P(Table, AreaTest, ::testing::ValuesIn(kAreaCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The default shot area must ask the virtual IsInView and not keep bounds of its own. The point
// (100, 100) is inside the default view, so only the override, which wants x below 10, can turn it
// away.
TEST_F(StageTest, ShotAreaFollowsAnOverriddenView) {
    class NarrowView : public OpenStage {
    public:
        int IsInView(const D3DXVECTOR2* p) override { return p->x < 10.0f; }
    } narrow;
    const D3DXVECTOR2 inDefault(100.0f, 100.0f), inNarrow(5.0f, 100.0f);
    EXPECT_EQ(narrow.IsInShotArea(&inDefault), 0);
    EXPECT_EQ(narrow.IsInShotArea(&inNarrow), 1);
}

// The playfield runs from 32 to 608 across and 32 to 448 down, with both ends included: (32, 448)
// comes back unchanged. The axes are clamped apart from each other, so (-100, 300) becomes (32,
// 300).
TEST_F(StageTest, ClampIntoThePlayfield) {
    struct Case {
        D3DXVECTOR2 in, out;
    };
    const Case cases[] = {
        {{0.0f, 0.0f}, {32.0f, 32.0f}},       {{700.0f, 500.0f}, {608.0f, 448.0f}},
        {{320.0f, 240.0f}, {320.0f, 240.0f}}, {{32.0f, 448.0f}, {32.0f, 448.0f}},
        {{608.5f, 31.5f}, {608.0f, 32.0f}},   {{-100.0f, 300.0f}, {32.0f, 300.0f}},
    };
    for (const Case& c : cases) {
        // Starts at a value that no case expects, so a coordinate the clamp fails to write shows
        // up.
        D3DXVECTOR2 out(-1.0f, -1.0f);
        stage_.ClampToView(&c.in, &out);
        EXPECT_EQ(out, c.out) << c.in.x << ", " << c.in.y;
        // In and out may be the same point.
        D3DXVECTOR2 same = c.in;
        stage_.ClampToView(&same, &same);
        EXPECT_EQ(same, c.out);
    }
}

TEST_F(StageTest, CameraIsTheIdentityOnTheDevice) {
    CStageCamera* camera = GetStageCamera();
    EXPECT_EQ(camera->GetCentre(), CSize(320, 240));
    EXPECT_EQ(camera->GetViewSize(), CSize(640, 480));

    // Lies above the device and has fractions that a float holds exactly, so a clamp or a rounding
    // in the transform would break the equality.
    const D3DXVECTOR2 world(123.25f, -45.5f);
    D3DXVECTOR2 screen;
    camera->ToScreen(&world, &screen);
    EXPECT_EQ(screen, world);

    const CSize p(100, 50);
    CSize sp;
    camera->ToScreenPoint(&p, &sp);
    EXPECT_EQ(sp, p);

    // Reaches past the left and right edges of the device; getting it back whole shows that the
    // rectangle is not clipped.
    const CRect r(-10, 20, 650, 470);
    CRect sr;
    camera->RectToScreen(&r, &sr);
    EXPECT_EQ(sr, r);

    const CSize size(64, 32);
    CSize ss;
    camera->ScaleToScreen(&size, &ss);
    EXPECT_EQ(ss, size);
}

// A second Start reports success but adds no second entry: the list stays at the single priority
// 80. Stop empties it, and the Stop in TearDown then runs on a camera already stopped.
TEST_F(StageTest, CameraRegistersOnceAndStopsClean) {
    CStageCamera* camera = GetStageCamera();
    EXPECT_EQ(camera->Start(), 1); // already started in SetUp
    EXPECT_EQ(testsupport::LivePriorities(camera), std::vector<int>{80});
    camera->Stop();
    EXPECT_EQ(camera->IsStarted(), 0);
    EXPECT_TRUE(testsupport::LivePriorities(camera).empty());
    EXPECT_EQ(camera->GetCentre(), CSize(320, 240)); // cleared from the device size
}

// A camera cleared with no device has an empty view, and Start has to read the size again once a
// device exists. Without that, the 0 x 0 view would last after the device came back.
TEST_F(StageTest, CameraClearedWithoutADeviceTakesTheSizeWhenItStarts) {
    CStageCamera* camera = GetStageCamera();
    camera->Stop();
    GetDevice()->Term();
    camera->Clear(); // no device: a view of 0 x 0
    EXPECT_EQ(camera->GetViewSize(), CSize(0, 0));
    ASSERT_EQ(GetDevice()->Init(CDeviceMode{}), 1);
    ASSERT_EQ(camera->Start(), 1);
    EXPECT_EQ(camera->GetCentre(), CSize(320, 240));
    EXPECT_EQ(camera->GetViewSize(), CSize(640, 480));
    const D3DXVECTOR2 corner(0.0f, 0.0f);
    D3DXVECTOR2 clamped;
    stage_.ClampToView(&corner, &clamped);
    EXPECT_EQ(clamped, D3DXVECTOR2(32.0f, 32.0f));
}

// ---- Facade --------------------------------------------------------------------------------------

// Answers every slot with its own number and logs the calls.
class LoggingStage : public IStage {
public:
    // The log is borrowed. It is a local of the test body and is gone before TearDown deletes this
    // stage, so the destructor must not write to it.
    explicit LoggingStage(std::vector<std::string>* log) : log_(log) {}
    void StartRunning() override { log_->push_back("StartRunning"); }
    void StopRunning() override { log_->push_back("StopRunning"); }
    // The queries return different numbers, so a proxy that forwards to the wrong one gives the
    // wrong answer as well as the wrong log line.
    int IsRunning() override { return Log("IsRunning", 3); }
    int IsInStage(const D3DXVECTOR2* p) override { return Log("IsInStage", 4, p); }
    int IsInView(const D3DXVECTOR2* p) override { return Log("IsInView", 5, p); }
    int IsInEnemyArea(const D3DXVECTOR2* p) override { return Log("IsInEnemyArea", 6, p); }
    int IsInShotArea(const D3DXVECTOR2* p) override { return Log("IsInShotArea", 7, p); }
    int IsNear(const D3DXVECTOR2* p) override { return Log("IsNear", 8, p); }
    void ClampToView(const D3DXVECTOR2* in, D3DXVECTOR2* out) override {
        // The slot number is dropped here because the method returns nothing; the fixed point (9,
        // 9) shows instead that the caller's out pointer was passed on.
        Log("ClampToView", 9, in);
        *out = D3DXVECTOR2(9.0f, 9.0f);
    }
    int IsStarted() override { return Log("IsStarted", 10); }
    int IsCleared() override { return Log("IsCleared", 11); }
    void SetCleared(int c) override { log_->push_back("SetCleared " + std::to_string(c)); }
    void FreezeLoop() override { log_->push_back("FreezeLoop"); }
    void SetFrame(int f) override { log_->push_back("SetFrame " + std::to_string(f)); }
    void SkipToBoss() override { log_->push_back("SkipToBoss"); }

private:
    // Adds the point, cut to whole numbers, to the name: (7, 8) logs as "IsInView 7,8". This shows
    // that the argument arrived as well as the call.
    int Log(const char* name, int slot, const D3DXVECTOR2* p = nullptr) {
        std::string line = name;
        if (p) line += " " + std::to_string(static_cast<int>(p->x)) + "," + std::to_string(static_cast<int>(p->y));
        log_->push_back(line);
        return slot;
    }
    std::vector<std::string>* log_;
};

TEST_F(StageTest, FacadeForwardsEverySlotToTheHeldStage) {
    std::vector<std::string> log;
    CStageProxy* proxy = GetStageProxy();
    proxy->Hold(new LoggingStage(&log));
    const D3DXVECTOR2 p(7.0f, 8.0f);
    D3DXVECTOR2 out;
    proxy->StartRunning();
    proxy->StopRunning();
    EXPECT_EQ(proxy->IsRunning(), 3);
    EXPECT_EQ(proxy->IsInStage(&p), 4);
    EXPECT_EQ(proxy->IsInView(&p), 5);
    EXPECT_EQ(proxy->IsInEnemyArea(&p), 6);
    EXPECT_EQ(proxy->IsInShotArea(&p), 7);
    EXPECT_EQ(proxy->IsNear(&p), 8);
    proxy->ClampToView(&p, &out);
    EXPECT_EQ(out, D3DXVECTOR2(9.0f, 9.0f));
    EXPECT_EQ(proxy->IsStarted(), 10);
    EXPECT_EQ(proxy->IsCleared(), 11);
    proxy->SetCleared(1);
    proxy->FreezeLoop();
    proxy->SetFrame(6600);
    proxy->SkipToBoss();
    const std::vector<std::string> expected = {
        "StartRunning", "StopRunning", "IsRunning", "IsInStage 7,8", "IsInView 7,8", "IsInEnemyArea 7,8",
        "IsInShotArea 7,8", "IsNear 7,8", "ClampToView 7,8", "IsStarted", "IsCleared", "SetCleared 1",
        "FreezeLoop", "SetFrame 6600", "SkipToBoss"};
    // Comparing the whole log also catches extra, repeated or reordered calls, such as a proxy
    // that answers IsInShotArea through its own IsInView.
    EXPECT_EQ(log, expected);
}

TEST_F(StageTest, FacadeWithNoStageAnswersZero) {
    CStageProxy* proxy = GetStageProxy();
    ASSERT_EQ(proxy->GetStage(), nullptr);
    // The centre of the device is inside the default areas, so a proxy that fell back on the
    // default tests would answer 1 here.
    const D3DXVECTOR2 p(320.0f, 240.0f);
    EXPECT_EQ(proxy->IsRunning(), 0);
    EXPECT_EQ(proxy->IsInStage(&p), 0);
    EXPECT_EQ(proxy->IsInView(&p), 0);
    EXPECT_EQ(proxy->IsInEnemyArea(&p), 0);
    EXPECT_EQ(proxy->IsInShotArea(&p), 0);
    EXPECT_EQ(proxy->IsNear(&p), 0);
    EXPECT_EQ(proxy->IsStarted(), 0);
    EXPECT_EQ(proxy->IsCleared(), 0);
    D3DXVECTOR2 out;
    // A real clamp would turn this into (608, 32), so an unchanged point proves that none was
    // applied.
    const D3DXVECTOR2 far(1000.0f, -7.0f);
    proxy->ClampToView(&far, &out);
    EXPECT_EQ(out, far); // left as it is
    // With nothing held these calls do nothing, and none of them makes a stage, as the last check
    // confirms.
    proxy->StartRunning();
    proxy->StopRunning();
    proxy->SetCleared(1);
    proxy->FreezeLoop();
    proxy->SetFrame(1);
    proxy->SkipToBoss();
    EXPECT_EQ(proxy->GetStage(), nullptr);
}

// The proxy owns what it holds. The counters live in the test, so they can be read after the
// deletion, and a value of 1 rules out both a leak and a double delete.
TEST_F(StageTest, FacadeDeletesItsStageOnceAndReleasesTheOldOneFirst) {
    CStageProxy* proxy = GetStageProxy();
    int first = 0, second = 0;
    auto* a = new OpenStage;
    a->deleted = &first;
    auto* b = new OpenStage;
    b->deleted = &second;

    proxy->Hold(a);
    proxy->Hold(a); // the same stage again is kept, not deleted
    EXPECT_EQ(first, 0);
    proxy->Hold(b); // a new one releases the old
    EXPECT_EQ(first, 1);
    EXPECT_EQ(proxy->GetStage(), b);

    // Making a stage while one is held releases the held one, whatever the make gives.
    proxy->Create(0);
    EXPECT_EQ(second, 1);

    // Drops whatever Create left behind; the counts for the first two stages must not move again.
    proxy->Release();
    proxy->Release(); // nothing held: harmless
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

} // namespace

// The start-up and shut-down: the order with a failure at each step (against fakes and against
// the real services), what a full start leaves running, the switch to full screen that may fail,
// and what the program prints and returns when a service cannot be started.
#include "app/services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/debug.h"
#include "app/frame_host.h"
#include "app_fixture.h"
#include "engine/io/input.h"
#include "engine/render/device.h"
#include "engine/render/fade.h"
#include "engine/render/scene.h"
#include "game/flow/context.h"
#include "platform/gfx/gfx.h"
#include "platform/instance_lock/instance_lock.h"

namespace {

using apptest::AppTest;

std::vector<std::string> g_log;
// The number of the step that is to fail; -1 matches none.
int g_failAt = -1;

// A step holds plain functions that are not told which step they belong to, so the number is built
// into each one as a template argument.
template <int I>
int FakeStart(const ServiceOptions&) {
    // Logged before the result is decided, so a start that fails is in the log as well.
    g_log.push_back("start " + std::to_string(I));
    return I == g_failAt ? 0 : 1;
}

template <int I>
void FakeStop() {
    g_log.push_back("stop " + std::to_string(I));
}

// A failure runs the whole list of stops, not just those of the steps that had started: failing at
// step 0 still logs stops 3, 1 and 0. Every stop function must therefore cope with a service that
// was never started.
TEST(ServiceOrder, FailureAtAnyStepStopsEveryStepInReverse) {
    // Each step gives its name, its start, its stop (null when there is nothing to stop) and
    // whether it is required. Only the last may fail without failing the start-up.
    const ServiceStep steps[] = {
        {"first", FakeStart<0>, FakeStop<0>, 1},
        {"second", FakeStart<1>, FakeStop<1>, 1},
        {"third, nothing to stop", FakeStart<2>, nullptr, 1},
        {"fourth", FakeStart<3>, FakeStop<3>, 1},
        {"last, may fail", FakeStart<4>, nullptr, 0},
    };
    struct Case {
        int failAt;
        int result;
        const char* failed;
        std::vector<std::string> log;
    };
    const std::vector<std::string> allStops = {"stop 3", "stop 1", "stop 0"};
    // Gives the log of the first n starts. The failing step is among them, so a failure at 2
    // expects starts(3): start 0, 1 and 2.
    auto starts = [](int n) {
        std::vector<std::string> s;
        for (int i = 0; i < n; ++i) s.push_back("start " + std::to_string(i));
        return s;
    };
    auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The last row fails the optional step: the result is still 1, no stop runs and no failed name
    // is kept.
    const Case cases[] = {
        {-1, 1, nullptr, starts(5)},
        {0, 0, "first", join(starts(1), allStops)},
        {1, 0, "second", join(starts(2), allStops)},
        {2, 0, "third, nothing to stop", join(starts(3), allStops)},
        {3, 0, "fourth", join(starts(4), allStops)},
        {4, 1, nullptr, starts(5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failAt);
        g_log.clear();
        g_failAt = c.failAt;
        EXPECT_EQ(StartServices(steps, ServiceOptions{}), c.result);
        EXPECT_EQ(g_log, c.log);
        // The name must not linger from an earlier try: the last case follows a failure at
        // "fourth" and expects null.
        if (c.failed) EXPECT_STREQ(GetFailedService(), c.failed);
        else EXPECT_EQ(GetFailedService(), nullptr);
    }
    g_log.clear();
    StopServices(steps);
    EXPECT_EQ(g_log, allStops) << "stopping needs no start";
}

// The services whose running state can be seen from outside, by name.
std::vector<std::string> Running() {
    // The names go in by a fixed order, which kAll repeats, because the tests compare the two
    // lists as whole vectors. Full screen is not among them and is checked separately through the
    // device.
    std::vector<std::string> out;
    if (GetContext()->IsInitialized()) out.push_back("context");
    if (GetDevice()->GetD3DDevice()) out.push_back("device");
    if (GetScene()->IsInitialized()) out.push_back("scene");
    if (GetInput()->IsInitialized()) out.push_back("input");
    if (GetTaskManager()->IsInitialized()) out.push_back("tasks");
    if (GetTaskManager()->GetFrameHost()) out.push_back("frame host");
    if (GetFadeManager()->IsInitialised()) out.push_back("fades");
    if (GetDebug()->IsInitialized()) out.push_back("debug");
    return out;
}

const std::vector<std::string> kAll = {"context", "device", "scene", "input", "tasks", "frame host", "fades",
                                       "debug"};

class StartUp : public AppTest {};

TEST_F(StartUp, FullStartLeavesEveryServiceRunningInFullScreen) {
    MakeWindow();
    ASSERT_EQ(InitServices(Services()), 1);
    EXPECT_EQ(Running(), kAll);
    EXPECT_EQ(GetFailedService(), nullptr);
    CDevice* device = GetDevice();
    EXPECT_EQ(device->GetHWND(), GetMainWindow());
    EXPECT_EQ(device->GetWidth(), 640);
    EXPECT_EQ(device->GetHeight(), 480);
    EXPECT_EQ(device->GetBitsPerPixel(), 16);
    // The window parameters still say windowed after the switch, so the current mode has to be
    // asked of IsWindowed.
    EXPECT_TRUE(device->GetWindowParams().windowed);
    EXPECT_EQ(device->IsWindowed(), 0) << "the last step switches to full screen";
    // Exactly one reset is the switch itself. The assert also guards the [0] on the next line.
    ASSERT_EQ(Rec()->Count(plat::gfx::CallKind::Reset), 1);
    EXPECT_FALSE(Rec()->CallsOf(plat::gfx::CallKind::Reset)[0].params.windowed);
    EXPECT_EQ(GetInput()->GetFileName(), "key.ini");
    EXPECT_EQ(GetTaskManager()->GetFrameRate(), 60);
    EXPECT_EQ(GetTaskManager()->GetFrameHost(), GetAppFrameHost());
    EXPECT_NE(GetFadeManager()->GetDefaultFade(), nullptr);
    EXPECT_EQ(GetContext()->GetCount(), 10);

    TermServices();
    EXPECT_TRUE(Running().empty());
    TermServices(); // a second shut-down finds nothing to do
    EXPECT_TRUE(Running().empty());
}

// Runs the real list once per step, each time with one start replaced by a failing one, while the
// other starts and all the stops stay real.
TEST_F(StartUp, FailureAtEachRealStepLeavesNothingRunning) {
    MakeWindow();
    const std::span<const ServiceStep> real = GetServiceSteps();
    // Pins the length of the real list. A step added to it needs this number changed, and the loop
    // then covers it without further work.
    ASSERT_EQ(real.size(), 13u);
    for (size_t k = 0; k < real.size(); ++k) {
        SCOPED_TRACE(real[k].name);
        std::vector<ServiceStep> steps(real.begin(), real.end());
        // The replaced start touches nothing, so on a required step the real stop runs for a
        // service that was not started in this round.
        steps[k].start = [](const ServiceOptions&) { return 0; };
        const int started = StartServices(steps, Services());
        if (real[k].required) {
            EXPECT_EQ(started, 0);
            EXPECT_STREQ(GetFailedService(), real[k].name);
            EXPECT_TRUE(Running().empty());
        } else {
            EXPECT_EQ(started, 1);
            EXPECT_EQ(Running(), kAll);
            EXPECT_EQ(GetDevice()->IsWindowed(), 1) << "the game stays in its window";
            // An optional failure leaves everything running, so it is shut down here before the
            // next round starts the services again.
            TermServices();
        }
    }
}

TEST_F(StartUp, FailedSwitchToFullScreenKeepsTheGameInItsWindow) {
    MakeWindow();
    const std::span<const ServiceStep> real = GetServiceSteps();
    // The list is split in two because the device exists only after the first part. The reset
    // failure is set on it before the last step, the switch to full screen, runs alone.
    ASSERT_EQ(StartServices(real.first(real.size() - 1), Services()), 1);
    GetDevice()->GetD3DDevice()->FailResets(1);
    // The result is 1 although the switch failed, as this step is not required.
    EXPECT_EQ(StartServices(real.last(1), Services()), 1);
    EXPECT_EQ(GetDevice()->IsWindowed(), 1);
    EXPECT_EQ(Running(), kAll);
}

// Here the steps are the real ones and the platform beneath them fails, so the test also shows
// that the real starts report such a failure.
TEST_F(StartUp, ServicesThatCannotStartStopWhatStarted) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* failed;
    };
    MakeWindow();
    const Case cases[] = {
        {"no graphics system", [] { plat::gfx::SetSystemFactory([] { return nullptr; }); },
         "the graphics device"},
        {"no input service", [this] { input_.FailService(true); }, "the input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        EXPECT_EQ(InitServices(Services()), 0);
        EXPECT_STREQ(GetFailedService(), c.failed);
        EXPECT_TRUE(Running().empty());
        // Both arrangements are undone after every case. Otherwise the second case would still
        // lack a graphics system and would fail at the device, before it came to the input.
        plat::gfx::SetSystemFactory([] { return plat::gfx::CreateRecordingSystem(); });
        input_.FailService(false);
    }
}

// Runs the whole program entry, with no window made beforehand, and checks what a user would get:
// one line on the error output and status 1.
TEST_F(StartUp, ProgramThatCannotStartItsServicesPrintsOneLineAndFails) {
    plat::gfx::SetSystemFactory([] { return nullptr; });
    testing::internal::CaptureStderr();
    const int status = WinMain(Instance("nodevice"), Services());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "Tarvost: the graphics device could not be started.\n");
    EXPECT_EQ(GetMainWindow(), nullptr);
    EXPECT_TRUE(Running().empty());
    // Taking the same guard name again succeeds only if WinMain gave its own guard back on the way
    // out.
    plat::instance_lock::InstanceLock lock;
    EXPECT_EQ(lock.Acquire(apptest::GuardName("nodevice")), plat::instance_lock::Result::kAcquired);
}

} // namespace

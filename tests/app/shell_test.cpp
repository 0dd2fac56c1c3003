/*
 * Tests the program's shell from taking the single-instance guard to giving it back, on a scripted
 * window. Shell tests bring up the instance and the services first and then feed messages to the
 * window procedure. ShellRun and WholeRun leave the start of the services to Run or WinMain and
 * steer the loop through a frame hook; ShellInstance tests cover starts that are refused or meet a
 * failure. The main window, the services and the quit message are shared state, so the order is
 * InitInstance, services, frames, services down, ExitInstance.
 */
#include "app/shell.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include <string>

#include "app/frame_host.h"
#include "app_fixture.h"
#include "engine/core/task.h"
#include "engine/io/input.h"
#include "engine/render/device.h"
#include "platform/instance_lock/instance_lock.h"
#include "platform/window/window.h"

namespace {

namespace pw = plat::window;
using pw::Msg;
using plat::instance_lock::InstanceLock;
using plat::instance_lock::Result;

using apptest::GuardName;
using apptest::TakeQuit;

// Builds options for a start without a real window. A test that wants to collide with the guard
// passes the same name to an InstanceLock of its own.
InstanceOptions Scripted(const std::string& guard) {
    InstanceOptions options;
    options.scriptedWindow = true;
    options.guardName = guard;
    return options;
}

// The shell with every service started (the device on the recording backend, in full screen
// after the start-up), as the window procedure meets it in the program.
class Shell : public apptest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The order matters: InitInstance makes the window whose procedure the input service then
        // hooks. A failed ASSERT here skips the test body, which would otherwise use a null
        // window.
        ASSERT_EQ(InitInstance(Scripted(GuardName("main"))), 1);
        window = GetMainWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(InitServices(Services()), 1);
    }
    // Goes through the window's current procedure, so a message passes the input service's hook
    // before it reaches the shell. The table test below calls WndProc directly and leaves the hook
    // out.
    pw::LResult Send(Msg msg, pw::WParam wparam = 0, pw::LParam lparam = 0) {
        return pw::SendMessage(window, msg, wparam, lparam);
    }
    static bool FullScreen() { return GetDevice()->IsWindowed() == 0; }
    pw::Window* window = nullptr;
};

// Left is (1280 - 640) / 2 = 320 and top (1024 - 480) / 2 = 272. Right and bottom lie one past the
// last pixel, which the context menu rows depend on.
const pw::Rect kCentred{320, 272, 960, 752}; // 640x480 on the scripted 1280x1024 screen

TEST_F(Shell, InitInstanceMakesTheCentredWindowAndTakesTheGuard) {
    EXPECT_EQ(GetInstanceFailure(), InstanceFailure::kNone);
    EXPECT_EQ(window->GetTitle(), "Tarvost");
    EXPECT_STREQ(GetTitle(), "Tarvost");
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(window->GetClientRect(), kCentred);
    // The input service hooks the procedure and hands every message on to the shell's.
    EXPECT_EQ(window->GetProc(), InputWindowProc);
    EXPECT_EQ(GetAppFrameHost()->GetHWND(), window);
    // The guard excludes by lock object, not by process: a second InstanceLock in this same
    // process already finds the name held.
    InstanceLock other;
    EXPECT_EQ(other.Acquire(GuardName("main")), Result::kHeldElsewhere);
}

TEST_F(Shell, ExitInstanceDestroysTheWindowAndReleasesTheGuard) {
    TermServices();
    ExitInstance();
    EXPECT_EQ(GetMainWindow(), nullptr);
    InstanceLock other;
    EXPECT_EQ(other.Acquire(GuardName("main")), Result::kAcquired);
    ExitInstance(); // a second call finds nothing to do
}

struct MessageCase {
    const char* name;
    bool fullScreenBefore;
    Msg msg;
    pw::WParam wparam;
    pw::LParam lparam;
    // 1 when the shell dealt with the message, even if there was nothing to change, as for the
    // full screen command in full screen; 0 when the message was left alone.
    pw::LResult result;
    bool quit;            // a quit message was posted
    bool fullScreenAfter;
};

TEST_F(Shell, WindowProcedureHandlesEveryMessageOfItsTable) {
    const pw::LParam inside = pw::MakePointParam(kCentred.left, kCentred.top);
    const pw::LParam lastInside = pw::MakePointParam(kCentred.right - 1, kCentred.bottom - 1);
    const pw::LParam rightEdge = pw::MakePointParam(kCentred.right, kCentred.top);
    const pw::LParam bottomEdge = pw::MakePointParam(kCentred.left, kCentred.bottom);
    const pw::LParam negative = pw::MakePointParam(-1, -1); // read as 65535, 65535
    // Enter switches the mode only when it arrives as kSysKeyDown, that is with Alt, and the same
    // message goes either way depending on the mode before it. The row with 0x70000 puts 7 in the
    // high word of wparam to show that the command is read from the low 16 bits.
    const MessageCase cases[] = {
        {"close posts quit", false, Msg::kClose, 0, 0, 1, true, false},
        {"Esc closes", false, Msg::kKeyDown, 27, 0, 1, true, false},
        {"Esc closes in full screen", true, Msg::kKeyDown, 27, 0, 1, true, true},
        {"Enter alone does nothing", false, Msg::kKeyDown, 13, 0, 0, false, false},
        {"other key", false, Msg::kKeyDown, 'A', 0, 0, false, false},
        {"Alt+Enter to full screen", false, Msg::kSysKeyDown, 13, 0, 1, false, true},
        {"Alt+Enter to a window", true, Msg::kSysKeyDown, 13, 0, 1, false, false},
        {"Alt+other key", false, Msg::kSysKeyDown, 'A', 0, 0, false, false},
        {"Alt+other key in full screen", true, Msg::kSysKeyDown, 'A', 0, 0, false, true},
        {"command close", false, Msg::kCommand, kCommandClose, 0, 1, true, false},
        {"command full screen", false, Msg::kCommand, kCommandFullScreen, 0, 1, false, true},
        {"command full screen when full", true, Msg::kCommand, kCommandFullScreen, 0, 1, false, true},
        {"command window", true, Msg::kCommand, kCommandWindowed, 0, 1, false, false},
        {"command window when windowed", false, Msg::kCommand, kCommandWindowed, 0, 1, false, false},
        {"command by its low word", false, Msg::kCommand, 0x70000u | kCommandFullScreen, 0, 1, false, true},
        {"unknown command", false, Msg::kCommand, 40004, 0, 0, false, false},
        {"cursor in a window", false, Msg::kSetCursor, 0, 0, 0, false, false},
        {"cursor in full screen", true, Msg::kSetCursor, 0, 0, 1, false, true},
        {"context menu inside", false, Msg::kContextMenu, 0, inside, 1, false, false},
        {"context menu last pixel", false, Msg::kContextMenu, 0, lastInside, 1, false, false},
        {"context menu right edge", false, Msg::kContextMenu, 0, rightEdge, 0, false, false},
        {"context menu bottom edge", false, Msg::kContextMenu, 0, bottomEdge, 0, false, false},
        {"context menu from the keyboard", false, Msg::kContextMenu, 0, negative, 0, false, false},
        {"menu popup", false, Msg::kInitMenuPopup, 0, 0, 1, false, false},
        {"activation goes to the default", false, Msg::kActivate, 1, 0, 0, false, false},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset takes 1 for a window and 0 for full screen. The mode is set for each row because
        // earlier rows switch it.
        ASSERT_EQ(GetDevice()->Reset(c.fullScreenBefore ? 0 : 1), 1);
        ASSERT_EQ(window->SetClientRect(kCentred), 1);
        // Drops a quit left by the row before, so the check after the call sees just what this row
        // posted.
        TakeQuit();
        EXPECT_EQ(WndProc(window, c.msg, c.wparam, c.lparam), c.result);
        EXPECT_EQ(TakeQuit(), c.quit);
        EXPECT_EQ(FullScreen(), c.fullScreenAfter);
        EXPECT_EQ(GetMainWindow(), window); // nothing destroys the window
    }
}

TEST_F(Shell, CursorIsHiddenOnlyInFullScreen) {
    ASSERT_TRUE(FullScreen());
    Send(Msg::kSetCursor);
    EXPECT_FALSE(pw::IsCursorShown());
    Send(Msg::kSysKeyDown, 13);
    ASSERT_FALSE(FullScreen());
    Send(Msg::kSetCursor);
    EXPECT_TRUE(pw::IsCursorShown());
}

TEST_F(Shell, BackToAWindowRecentresTheClientArea) {
    struct Case {
        int screenWidth, screenHeight;
        pw::Rect expected;
    };
    // Odd leftovers round down: on 1001x701 the left edge is (1001 - 640) / 2 = 180 and the top
    // (701 - 480) / 2 = 110. On 640x480 the client area fills the screen from (0, 0).
    for (const Case& c : {Case{1280, 1024, kCentred}, Case{1001, 701, pw::Rect{180, 110, 820, 590}},
                          Case{640, 480, pw::Rect{0, 0, 640, 480}}}) {
        SCOPED_TRACE(std::to_string(c.screenWidth) + "x" + std::to_string(c.screenHeight));
        window->ScriptScreenSize(c.screenWidth, c.screenHeight);
        // Wherever the window was before, it comes back centred with the device's size.
        window->SetClientRect(pw::Rect{5, 5, 105, 105});
        ASSERT_TRUE(FullScreen());
        Send(Msg::kSysKeyDown, 13);
        ASSERT_FALSE(FullScreen());
        EXPECT_EQ(window->GetClientRect(), c.expected);
        // Back to full screen, which the next case expects at its start; without it the same key
        // would toggle the wrong way.
        Send(Msg::kSysKeyDown, 13);
    }
}

TEST_F(Shell, FailedSwitchToAWindowLeavesTheWindowAsItWas) {
    ASSERT_TRUE(FullScreen());
    const pw::Rect elsewhere{5, 5, 105, 105};
    window->SetClientRect(elsewhere);
    // Makes the next device reset fail. The key still counts as handled and returns 1, but the
    // window keeps its rectangle, so recentring has to depend on a reset that succeeded.
    GetDevice()->GetD3DDevice()->FailResets(1);
    EXPECT_EQ(Send(Msg::kSysKeyDown, 13), 1);
    EXPECT_TRUE(FullScreen());
    EXPECT_EQ(window->GetClientRect(), elsewhere);
}

// Esc at each screen of a whole run: the program ends with status 0, stops every service and
// leaves "record.dat" as it was.
struct EscCase {
    const char* name;
    std::vector<std::pair<int, int>> keys; // (frame, key) pressed for one frame
    int escAt;
    size_t minTasks, maxTasks; // the tasks registered at the Esc: which screen was up
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes; it has to stay in the namespace of EscCase.
void PrintTo(const EscCase& c, std::ostream* os) { *os << c.name; }

// Built on AppTest and not on Shell, because WinMain makes the instance and starts the services
// itself.
class WholeRun : public apptest::AppTest, public ::testing::WithParamInterface<EscCase> {};

TEST_P(WholeRun, EscEndsTheProgramWithStatusZeroAndTheRecordFileUnchanged) {
    const EscCase& c = GetParam();
    std::vector<unsigned char> record = {'.', 'R', 'E', 'C', 0, 0, 0, 0};
    for (int i = 0; i < 10; ++i) {
        // Ten entries of 8 bytes after the first 8 give a file of 88 bytes. The fifth byte falls
        // from 90 to 81, so no two entries are equal and a changed order would show in the
        // comparison.
        const unsigned char entry[8] = {'K', 'E', 'E', 'P', static_cast<unsigned char>(90 - i), 1, 0, 0};
        record.insert(record.end(), entry, entry + 8);
    }
    dir_.Write("record.dat", record);
    size_t tasksAtEsc = 0;
    apptest::FrameHook hook([&](int frame) {
        // Letting go of everything first limits a press to its own frame: a key set at frame 420
        // is up again at 421.
        input_.ReleaseAllKeys();
        for (const auto& [at, key] : c.keys) {
            if (frame == at) input_.SetKey(key, true);
        }
        if (frame == c.escAt) {
            tasksAtEsc = GetTaskManager()->GetEntries().size();
            GetMainWindow()->ScriptMessage(Msg::kKeyDown, 27);
        }
    });
    EXPECT_EQ(WinMain(Scripted(GuardName("whole")), Services()), 0);
    EXPECT_GE(hook.frame, c.escAt);
    EXPECT_GE(tasksAtEsc, c.minTasks);
    EXPECT_LE(tasksAtEsc, c.maxTasks);
    EXPECT_EQ(testsupport::ReadAll(dir_.Path() / "record.dat"), record);
    EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "record.dat.tmp"));
    EXPECT_EQ(GetMainWindow(), nullptr);
    EXPECT_EQ(GetTaskManager()->IsInitialized(), 0);
    EXPECT_EQ(GetDevice()->GetD3DDevice(), nullptr);
}

// The logo runs about 240 frames, the title's entrance about 120; the ranking holds some 90 tasks,
// the title 25, the logo 3.
constexpr int kDown = plat::input::kKeyDown;
constexpr int kZ = plat::input::kKeyZ;
// The task ranges 2-5, 20-30 and 60-200 do not overlap, so the count tells logo, title and ranking
// apart. Frame 300 falls between the logo's end near 240 and the end of the entrance near 360, and
// 420 after both. If the timing of a screen changes, these frames have to move with it.
INSTANTIATE_TEST_SUITE_P(
    Shell, WholeRun,
    ::testing::Values(EscCase{"AtTheLogo", {}, 30, 2, 5},
                      EscCase{"DuringTheTitlesEntrance", {}, 300, 20, 30},
                      EscCase{"InTheTitleMenu", {}, 420, 20, 30},
                      EscCase{"InTheRanking", {{420, kDown}, {430, kZ}}, 560, 60, 200},
                      EscCase{"BackAtTheTitle", {{420, kDown}, {430, kZ}, {560, kZ}}, 800, 20, 30},
                      EscCase{"AfterAStart", {{420, kZ}}, 600, 20, 30}),
    [](const ::testing::TestParamInfo<EscCase>& info) { return std::string(info.param.name); });

TEST(ShellInstance, SecondInstanceIsRefusedWithoutAWindow) {
    InstanceLock running;
    ASSERT_EQ(running.Acquire(GuardName("second")), Result::kAcquired);
    EXPECT_EQ(InitInstance(Scripted(GuardName("second"))), 0);
    EXPECT_EQ(GetInstanceFailure(), InstanceFailure::kAlreadyRunning);
    EXPECT_EQ(GetMainWindow(), nullptr);
}

class ShellRun : public apptest::AppTest {};

TEST_F(ShellRun, NormalRunReturnsZeroAndLeavesNothingBehind) {
    pw::PostQuitMessage(0); // the first frame step finds the quit
    EXPECT_EQ(WinMain(Scripted(GuardName("normal")), Services()), 0);
    EXPECT_EQ(GetMainWindow(), nullptr);
    EXPECT_EQ(GetTaskManager()->IsInitialized(), 0);
    InstanceLock lock;
    EXPECT_EQ(lock.Acquire(GuardName("normal")), Result::kAcquired);
}

TEST_F(ShellRun, RunStartsTheServicesStepsFramesUntilEscAndStopsThem) {
    ASSERT_EQ(InitInstance(Scripted(GuardName("run"))), 1);
    int frames = 0;
    apptest::FrameHook hook([&](int frame) {
        frames = frame;
        EXPECT_EQ(GetTaskManager()->GetFrameHost(), GetAppFrameHost());
        if (frame == 3) GetMainWindow()->ScriptMessage(Msg::kKeyDown, 27);
    });
    // The :: is needed: inside a fixture a plain Run would find the private member
    // testing::Test::Run.
    EXPECT_EQ(::Run(Services()), 1);
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(GetTaskManager()->IsInitialized(), 0);
    EXPECT_TRUE(GetTaskManager()->GetEntries().empty());
    EXPECT_EQ(GetTaskManager()->GetFrameHost(), nullptr);
    EXPECT_NE(GetMainWindow(), nullptr) << "the window goes only with ExitInstance";
}

TEST_F(ShellRun, RunEndsWhenTheWindowIsClosed) {
    ASSERT_EQ(InitInstance(Scripted(GuardName("close"))), 1);
    // Waits in the window's queue until Run starts. Run also consumes the quit it caused; one left
    // behind would end the next run at once.
    GetMainWindow()->ScriptMessage(Msg::kClose);
    EXPECT_EQ(::Run(Services()), 1);
    EXPECT_FALSE(TakeQuit());
}

TEST_F(ShellRun, RunThatCannotStartReturnsZero) {
    ASSERT_EQ(InitInstance(Scripted(GuardName("fail"))), 1);
    input_.FailService(true);
    EXPECT_EQ(::Run(Services()), 0);
    EXPECT_EQ(GetTaskManager()->IsInitialized(), 0);
}

TEST(ShellInstance, SecondInstanceExitsWithAFailureAndOneLine) {
    InstanceLock running;
    ASSERT_EQ(running.Acquire(GuardName("exit")), Result::kAcquired);
    testing::internal::CaptureStderr();
    const int status = WinMain(Scripted(GuardName("exit")));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(status, 0);
    EXPECT_EQ(err, "Tarvost is already running.\n");
    EXPECT_EQ(GetMainWindow(), nullptr);
}

TEST(ShellInstance, WindowThatCannotBeMadeFailsTheStartWithOneLine) {
    // A video driver that does not exist: SDL cannot start, so no window can be made.
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    // Scripted is not used here: the start has to go through SDL to meet the missing driver.
    InstanceOptions options;
    options.guardName = GuardName("nowindow");
    const int status = WinMain(options);
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_NE(status, 0);
    EXPECT_EQ(err, "Tarvost: the window could not be created.\n");
    EXPECT_EQ(GetInstanceFailure(), InstanceFailure::kNoWindow);
    EXPECT_EQ(GetMainWindow(), nullptr);
    // What was made is undone: the guard is free again.
    InstanceLock lock;
    EXPECT_EQ(lock.Acquire(GuardName("nowindow")), Result::kAcquired);
}

TEST(ShellInstance, GuardThatCannotBeMadeDoesNotStopTheStart) {
    // One character over the longest name the lock accepts, so taking it fails for a reason other
    // than another holder. Such a failure does not block the start; a guard held elsewhere does.
    const std::string unusable(InstanceLock::kMaxNameLength + 1, 'g');
    ASSERT_EQ(InitInstance(Scripted(unusable)), 1);
    EXPECT_EQ(GetInstanceFailure(), InstanceFailure::kNone);
    EXPECT_NE(GetMainWindow(), nullptr);
    ExitInstance();
}

TEST(ShellInstance, GuardIsFreeAgainAfterARefusedStart) {
    {
        // The block ends this lock's life and so frees the guard before the second attempt. No
        // ExitInstance stands between the two starts: the refused one needs no undoing, and the
        // next clears the recorded failure.
        InstanceLock running;
        ASSERT_EQ(running.Acquire(GuardName("again")), Result::kAcquired);
        ASSERT_EQ(InitInstance(Scripted(GuardName("again"))), 0);
    }
    ASSERT_EQ(InitInstance(Scripted(GuardName("again"))), 1);
    EXPECT_EQ(GetInstanceFailure(), InstanceFailure::kNone);
    ExitInstance();
}

} // namespace

#include "app/shell.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include <string>

#include "app/frame_host.h"
#include "engine/core/task.h"
#include "platform/instance_lock/instance_lock.h"
#include "platform/window/window.h"

namespace {

namespace pw = plat::window;
using pw::Msg;
using plat::instance_lock::InstanceLock;
using plat::instance_lock::Result;

std::string GuardName(const char* what) { return "shell-test." + std::to_string(getpid()) + "." + what; }

// Takes every waiting message and tells whether a quit was among them.
bool TakeQuit() {
    bool quit = false;
    pw::Message m;
    while (pw::PeekMessage(&m)) quit |= m.msg == Msg::kQuit;
    return quit;
}

InstanceOptions Scripted(const std::string& guard) {
    InstanceOptions options;
    options.scriptedWindow = true;
    options.guardName = guard;
    return options;
}

class Shell : public ::testing::Test {
protected:
    void SetUp() override {
        TakeQuit();
        ASSERT_EQ(InitInstance(Scripted(GuardName("main"))), 1);
        window = GetMainWindow();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        ExitInstance();
        TakeQuit();
        pw::ShowCursor(true);
    }
    pw::LResult Send(Msg msg, pw::WParam wparam = 0, pw::LParam lparam = 0) {
        return pw::SendMessage(window, msg, wparam, lparam);
    }
    pw::Window* window = nullptr;
};

const pw::Rect kCentred{320, 272, 960, 752}; // 640x480 on the scripted 1280x1024 screen

TEST_F(Shell, InitInstanceMakesTheCentredWindowAndTakesTheGuard) {
    EXPECT_EQ(GetInstanceFailure(), InstanceFailure::kNone);
    EXPECT_EQ(window->GetTitle(), "Tarvost");
    EXPECT_STREQ(GetTitle(), "Tarvost");
    EXPECT_TRUE(window->IsShown());
    EXPECT_FALSE(window->IsFullScreen());
    EXPECT_EQ(window->GetClientRect(), kCentred);
    EXPECT_EQ(window->GetProc(), WndProc);
    EXPECT_EQ(GetAppFrameHost()->GetHWND(), window);
    EXPECT_EQ(GetAppFrameHost()->IsWindowed(), 1);
    InstanceLock other;
    EXPECT_EQ(other.Acquire(GuardName("main")), Result::kHeldElsewhere);
}

TEST_F(Shell, ExitInstanceDestroysTheWindowAndReleasesTheGuard) {
    ExitInstance();
    EXPECT_EQ(GetMainWindow(), nullptr);
    EXPECT_EQ(GetAppFrameHost()->GetHWND(), nullptr);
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
        ASSERT_EQ(GetAppFrameHost()->DeviceReset(c.fullScreenBefore ? 0 : 1), 1);
        ASSERT_EQ(window->SetClientRect(kCentred), 1);
        TakeQuit();
        EXPECT_EQ(Send(c.msg, c.wparam, c.lparam), c.result);
        EXPECT_EQ(TakeQuit(), c.quit);
        EXPECT_EQ(window->IsFullScreen(), c.fullScreenAfter);
        EXPECT_EQ(GetMainWindow(), window); // nothing destroys the window
    }
}

TEST_F(Shell, CursorIsHiddenOnlyInFullScreen) {
    Send(Msg::kSysKeyDown, 13);
    ASSERT_TRUE(window->IsFullScreen());
    Send(Msg::kSetCursor);
    EXPECT_FALSE(pw::IsCursorShown());
    Send(Msg::kSysKeyDown, 13);
    ASSERT_FALSE(window->IsFullScreen());
    Send(Msg::kSetCursor);
    EXPECT_TRUE(pw::IsCursorShown());
}

TEST_F(Shell, BackToAWindowRecentresTheClientArea) {
    struct Case {
        int screenWidth, screenHeight;
        pw::Rect expected;
    };
    for (const Case& c : {Case{1280, 1024, kCentred}, Case{1001, 701, pw::Rect{180, 110, 820, 590}},
                          Case{640, 480, pw::Rect{0, 0, 640, 480}}}) {
        SCOPED_TRACE(std::to_string(c.screenWidth) + "x" + std::to_string(c.screenHeight));
        window->ScriptScreenSize(c.screenWidth, c.screenHeight);
        Send(Msg::kSysKeyDown, 13);
        ASSERT_TRUE(window->IsFullScreen());
        EXPECT_EQ(window->GetClientRect(), (pw::Rect{0, 0, c.screenWidth, c.screenHeight}));
        // Wherever the window was before, it comes back centred with the device's size.
        window->SetFullScreen(false);
        window->SetClientRect(pw::Rect{5, 5, 105, 105});
        window->SetFullScreen(true);
        Send(Msg::kSysKeyDown, 13);
        ASSERT_FALSE(window->IsFullScreen());
        EXPECT_EQ(window->GetClientRect(), c.expected);
    }
}

// A task that asks for the window to close (Esc) after a few frames.
class EscAfter : public ITask {
public:
    EscAfter(pw::Window* window, int frames) : window_(window), frames_(frames) {}
    void Update() override {
        if (++updates == frames_) window_->ScriptMessage(Msg::kKeyDown, 27);
    }
    int updates = 0;

private:
    pw::Window* window_;
    int frames_;
};

TEST_F(Shell, RunStepsFramesUntilEscEndsIt) {
    EscAfter task(window, 3);
    GetTaskManager()->Register(&task, 0);
    EXPECT_EQ(::Run(), 1);
    EXPECT_EQ(task.updates, 3);
    // The scheduler was started and stopped around the run.
    EXPECT_EQ(GetTaskManager()->IsInitialized(), 0);
    EXPECT_TRUE(GetTaskManager()->GetEntries().empty());
    EXPECT_EQ(GetTaskManager()->GetFrameHost(), nullptr);
    EXPECT_EQ(GetMainWindow(), window);
}

TEST_F(Shell, RunEndsWhenTheWindowIsClosed) {
    window->ScriptMessage(Msg::kClose);
    EXPECT_EQ(::Run(), 1);
    EXPECT_FALSE(TakeQuit());
}

TEST(ShellInstance, SecondInstanceIsRefusedWithoutAWindow) {
    InstanceLock running;
    ASSERT_EQ(running.Acquire(GuardName("second")), Result::kAcquired);
    EXPECT_EQ(InitInstance(Scripted(GuardName("second"))), 0);
    EXPECT_EQ(GetInstanceFailure(), InstanceFailure::kAlreadyRunning);
    EXPECT_EQ(GetMainWindow(), nullptr);
}

TEST(ShellInstance, NormalRunReturnsZeroAndLeavesNothingBehind) {
    TakeQuit();
    pw::PostQuitMessage(0); // the first frame step finds the quit
    EXPECT_EQ(WinMain(Scripted(GuardName("normal"))), 0);
    EXPECT_EQ(GetMainWindow(), nullptr);
    EXPECT_EQ(GetTaskManager()->IsInitialized(), 0);
    InstanceLock lock;
    EXPECT_EQ(lock.Acquire(GuardName("normal")), Result::kAcquired);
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
    const std::string unusable(InstanceLock::kMaxNameLength + 1, 'g');
    ASSERT_EQ(InitInstance(Scripted(unusable)), 1);
    EXPECT_EQ(GetInstanceFailure(), InstanceFailure::kNone);
    EXPECT_NE(GetMainWindow(), nullptr);
    ExitInstance();
}

TEST(ShellInstance, GuardIsFreeAgainAfterARefusedStart) {
    {
        InstanceLock running;
        ASSERT_EQ(running.Acquire(GuardName("again")), Result::kAcquired);
        ASSERT_EQ(InitInstance(Scripted(GuardName("again"))), 0);
    }
    ASSERT_EQ(InitInstance(Scripted(GuardName("again"))), 1);
    EXPECT_EQ(GetInstanceFailure(), InstanceFailure::kNone);
    ExitInstance();
}

} // namespace

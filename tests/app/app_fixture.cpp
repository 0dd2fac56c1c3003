/*
 * Gives app tests controlled surroundings: headless SDL, a scoped working directory, a replaced
 * clock and a recording graphics system. Set-up puts these in place before a test creates its
 * window, and teardown shuts down the app's services and instance before removing them. A hook
 * registered with the task manager counts its draw calls and passes each number to a test's step
 * function.
 */
#include "app_fixture.h"

#include <unistd.h>

#include "engine/render/device.h"
#include "platform/gfx/gfx.h"
#include "platform/window/window.h"

namespace apptest {

namespace pw = plat::window;

// The process id keeps names from clashing between test processes running at once.
std::string GuardName(const char* what) { return "app-test." + std::to_string(getpid()) + "." + what; }

// Reads until no message is left instead of stopping at a quit, so none carries over into the next
// test.
bool TakeQuit() {
    bool quit = false;
    pw::Message m;
    while (pw::PeekMessage(&m)) quit |= m.msg == pw::Msg::kQuit;
    return quit;
}

FrameHook::FrameHook(std::function<void(int)> step) : step_(std::move(step)) {
    GetTaskManager()->Register(this, 1000);
    GetTaskManager()->Sleep(this, 0);
}

FrameHook::~FrameHook() { GetTaskManager()->Unregister(this); }

void FrameHook::Draw() {
    ++frame;
    if (step_) step_(frame);
}

void AppTest::SetUp() {
    testsupport::UseHeadlessSdl();
    cwd_ = std::make_unique<testsupport::ScopedCwd>(dir_.Path());
    clockScope_ = std::make_unique<plat::clock::ScopedBackend>(&clock_);
    TakeQuit();
    plat::gfx::SetSystemFactory([] { return plat::gfx::CreateRecordingSystem(); });
}

void AppTest::TearDown() {
    TermServices();
    ExitInstance();
    TakeQuit();
    pw::ShowCursor(true);
    plat::gfx::SetSystemFactory(nullptr);
    // Scopes end in the reverse of the order `SetUp` opened them.
    clockScope_.reset();
    cwd_.reset();
}

void AppTest::MakeWindow() { ASSERT_EQ(InitInstance(Instance("main")), 1); }

InstanceOptions AppTest::Instance(const char* guard) {
    InstanceOptions options;
    options.scriptedWindow = true;
    options.guardName = GuardName(guard);
    return options;
}

ServiceOptions AppTest::Services() {
    ServiceOptions options;
    options.inputService = [this] { return input_.CreateService(); };
    return options;
}

plat::gfx::RecordingDevice* AppTest::Rec() { return plat::gfx::AsRecording(GetDevice()->GetD3DDevice()); }

} // namespace apptest

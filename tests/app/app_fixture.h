#pragma once
// The fixture behind the start-up tests: a fresh working folder, the test clock, the recording
// graphics backend, the test input backend, and the shell's window (scripted) and guard.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/services.h"
#include "app/shell.h"
#include "engine/core/task.h"
#include "platform/clock/clock.h"
#include "platform/gfx/gfx_recording.h"
#include "platform/input/input.h"
#include "support/support.h"

namespace apptest {

// A guard name of this process and test.
std::string GuardName(const char* what);
// Takes every waiting message; true when a quit was among them.
bool TakeQuit();

// A task that calls the test's step once per frame (from its draw, which runs even while the
// debug chooser pauses every update), registered at a high priority so it comes first.
class FrameHook final : public ITask {
public:
    explicit FrameHook(std::function<void(int frame)> step);
    ~FrameHook() override;
    void Draw() override;
    int frame = 0;

private:
    std::function<void(int)> step_;
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the scripted window and takes a guard of its own.
    void MakeWindow();
    // What the start-up gets for its input service: the test keyboard.
    ServiceOptions Services();
    InstanceOptions Instance(const char* guard);

    static plat::gfx::RecordingDevice* Rec();

    testsupport::TempDir dir_;
    plat::clock::TestClock clock_;
    plat::input::TestInput input_;

private:
    std::unique_ptr<testsupport::ScopedCwd> cwd_;
    std::unique_ptr<plat::clock::ScopedBackend> clockScope_;
};

} // namespace apptest

#pragma once
// The fixture behind the screen tests: the device on the recording backend with a scripted
// window, every service a screen uses (scene, textures, files, input on the test backend, sound,
// the task scheduler stepping through a frame host of its own, fades, the high-score table), all
// in a fresh working folder that holds the images and sounds a test writes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/task.h"
#include "platform/clock/clock.h"
#include "platform/gfx/gfx_recording.h"
#include "platform/input/input.h"
#include "platform/window/window.h"
#include "support/support.h"

namespace flowtest {

// The frame step's services as the program calls them, with a device that can be made to fail
// its reset: while lostFrames is above 0 each frame step finds the device lost and returns 0
// without a quit.
class TestFrameHost final : public IFrameHost {
public:
    void DeviceBegin() override;
    void SceneBegin() override;
    void InputPoll() override;
    void SceneRender() override;
    void DevicePresent() override;
    DeviceState TestCooperativeLevel() override;
    int DeviceReset(int windowed) override;
    int IsWindowed() override;
    plat::window::Window* GetHWND() override;
    int GetDeviceHeight() override;
    void DrawFpsText(int, int, const char*) override {}

    int lostFrames = 0;
};

// A task that runs first in every frame's update: it counts the frames, forgets the draws
// recorded before (so that the recording holds the current frame's) and calls the test's step.
class Script final : public ITask {
public:
    explicit Script(std::function<void(int frame)> step);
    ~Script() override;
    void Update() override;
    int frame = 0;

private:
    std::function<void(int)> step_;
};

class FlowTest : public ::testing::Test {
public:
    static plat::gfx::RecordingDevice* Rec();

protected:
    void SetUp() override;
    void TearDown() override;

    // A plain bitmap under the working folder ("title\\logo.bmp" goes to title/logo.bmp).
    void WriteImage(const std::string& name, int width, int height);
    // A short tone.
    void WriteSound(const std::string& name);
    // Every image and sound of the front end, the ranking, the game-over and the result screens,
    // at the sizes of the shipped set where they matter (the score sheet 864 x 160, the cursor
    // strip 256 x 32 of eight cells, the title 512 x 128, the menu 256 x 96).
    void WriteScreenFiles();

    // Steps n frames; the number that went on (fewer when a frame step returned 0).
    int Step(int n = 1);
    // Holds or lets go a key of the test keyboard (pad 0: cursor keys, Z decides, X steps back).
    void Key(int code, bool down) { input_.SetKey(code, down); }
    // Asks the program to quit: the next frame step returns 0.
    static void Quit();

    // The draws recorded since the calls were last forgotten.
    static std::vector<plat::gfx::RecordedCall> Draws();

    testsupport::TempDir dir_;
    plat::clock::TestClock clock_;
    plat::input::TestInput input_;
    TestFrameHost host_;
    std::unique_ptr<plat::window::Window> window_;

private:
    std::unique_ptr<testsupport::ScopedCwd> cwd_;
    std::unique_ptr<plat::clock::ScopedBackend> clockScope_;
};

} // namespace flowtest

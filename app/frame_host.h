#pragma once
// The program's frame host: what the frame step calls on the device, the scene and the input
// service, and what the window procedure asks of the device. Until those services exist it stands
// on the main window alone: there is nothing to begin, render or present, the "device" is never
// lost, and switching between window and full screen switches the window itself.
#include "engine/core/task.h"

namespace plat::window {
class Window;
}

class CAppFrameHost final : public IFrameHost {
public:
    // The size of the back buffer the device is started with.
    static constexpr int kDeviceWidth = 640;
    static constexpr int kDeviceHeight = 480;

    void SetWindow(plat::window::Window* window) { window_ = window; }

    void DeviceBegin() override;
    void SceneBegin() override;
    void InputPoll() override;
    void SceneRender() override;
    void DevicePresent() override;
    DeviceState TestCooperativeLevel() override;
    int DeviceReset(int windowed) override;
    int IsWindowed() override;
    plat::window::Window* GetHWND() override { return window_; }
    int GetDeviceWidth();
    int GetDeviceHeight() override;
    void DrawFpsText(int x, int y, const char* text) override;

private:
    plat::window::Window* window_ = nullptr;
};

CAppFrameHost* GetAppFrameHost();

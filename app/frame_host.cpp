#include "app/frame_host.h"

#include "engine/io/input.h"
#include "engine/render/device.h"
#include "engine/render/scene.h"
#include "platform/window.h"

namespace {
// The graphics device once it has started; before that the frame host stands on the window.
CDevice* StartedDevice() {
    CDevice* device = GetDevice();
    return device->GetD3DDevice() ? device : nullptr;
}
} // namespace

void CAppFrameHost::DeviceBegin() {
    if (CDevice* device = StartedDevice()) device->Begin();
}

void CAppFrameHost::SceneBegin() { GetScene()->Begin(); }

void CAppFrameHost::InputPoll() { GetInput()->Poll(); }

void CAppFrameHost::SceneRender() { GetScene()->Render(); }

void CAppFrameHost::DevicePresent() {
    if (CDevice* device = StartedDevice()) device->Present();
}

DeviceState CAppFrameHost::TestCooperativeLevel() {
    CDevice* device = StartedDevice();
    if (!device) return DeviceState::kOk;
    switch (device->GetD3DDevice()->TestCooperativeLevel()) {
    case plat::gfx::Result::DeviceLost: return DeviceState::kLost;
    case plat::gfx::Result::DeviceNotReset: return DeviceState::kNotReset;
    default: return DeviceState::kOk;
    }
}

int CAppFrameHost::DeviceReset(int windowed) {
    if (CDevice* device = StartedDevice()) return device->Reset(windowed);
    if (!window_) return 0;
    return window_->SetFullScreen(windowed != 1);
}

int CAppFrameHost::IsWindowed() {
    if (CDevice* device = StartedDevice()) return device->IsWindowed();
    return window_ && !window_->IsFullScreen() ? 1 : 0;
}

int CAppFrameHost::GetDeviceWidth() {
    if (CDevice* device = StartedDevice()) return device->GetWidth();
    return kDeviceWidth;
}

int CAppFrameHost::GetDeviceHeight() {
    if (CDevice* device = StartedDevice()) return device->GetHeight();
    return kDeviceHeight;
}

void CAppFrameHost::DrawFpsText(int, int, const char*) {}

CAppFrameHost* GetAppFrameHost() {
    static CAppFrameHost host;
    return &host;
}

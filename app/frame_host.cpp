#include "app/frame_host.h"

#include "engine/io/input.h"
#include "platform/window.h"

void CAppFrameHost::DeviceBegin() {}

void CAppFrameHost::SceneBegin() {}

void CAppFrameHost::InputPoll() { GetInput()->Poll(); }

void CAppFrameHost::SceneRender() {}

void CAppFrameHost::DevicePresent() {}

DeviceState CAppFrameHost::TestCooperativeLevel() { return DeviceState::kOk; }

int CAppFrameHost::DeviceReset(int windowed) {
    if (!window_) return 0;
    return window_->SetFullScreen(windowed != 1);
}

int CAppFrameHost::IsWindowed() { return window_ && !window_->IsFullScreen() ? 1 : 0; }

int CAppFrameHost::GetDeviceWidth() { return kDeviceWidth; }

int CAppFrameHost::GetDeviceHeight() { return kDeviceHeight; }

void CAppFrameHost::DrawFpsText(int, int, const char*) {}

CAppFrameHost* GetAppFrameHost() {
    static CAppFrameHost host;
    return &host;
}

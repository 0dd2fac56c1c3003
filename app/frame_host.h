#pragma once
// The program's frame host: what the frame step calls on the device, the scene and the input
// service. The start-up sets it on the task scheduler once the device runs; without a device
// there is nothing to begin or present and nothing is lost.
//
// The frame-rate text is drawn outside the scene: DrawFpsText keeps the line, and the next
// present draws it onto the back buffer just before showing it, from a small glyph atlas the host
// makes on first use and gives back when the device goes away or Release is called.
#include <string>

#include "engine/core/task.h"

namespace plat::gfx {
class Device;
}

class IFont;

class CAppFrameHost final : public IFrameHost {
public:
    // The frame-rate text: its atlas holds these characters (a space needs no glyph), in face 0
    // at this cell height, drawn in opaque white.
    static constexpr const char* kFpsCharacters = "fpst=,-0123456789";
    static constexpr int kFpsFace = 0;
    static constexpr int kFpsHeight = 16;
    static constexpr unsigned kFpsColor = 0xFFFFFFFFu;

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
    // Keeps the line and its top-left pixel; the next DevicePresent draws it, on top of the frame.
    void DrawFpsText(int x, int y, const char* text) override;

    // Gives back the atlas of the frame-rate text and forgets any line not yet drawn. The shut-down
    // calls it before the texture manager and the device end; a later line makes a new atlas.
    void Release();
    // The atlas of the frame-rate text, null until a line was drawn (or after Release).
    IFont* GetFpsFont() const { return fpsFont_; }

private:
    // Draws the kept line onto the back buffer with the device's own calls, restoring every state
    // it changes, and forgets the line.
    void DrawPendingFpsText(plat::gfx::Device* device);
    // The atlas, made on first use; null when it cannot be made on this device.
    IFont* FpsFont();

    int fpsPending_ = 0;
    int fpsX_ = 0, fpsY_ = 0;
    std::string fpsText_;
    IFont* fpsFont_ = nullptr;
    // Set when the atlas could not be made, so that it is not tried again every frame; cleared
    // when the device goes away.
    int fpsFontFailed_ = 0;
};

CAppFrameHost* GetAppFrameHost();

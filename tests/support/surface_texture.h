#pragma once
// Stand-ins for the render tests: a texture or a font with a surface size and no device texture
// behind it, so a primitive can be given one and its texel conversion checked without a device
// resource; and a texture made on the device, whose binding shows in a recorded draw.
//
// Defined in this header only, like render_fixture.h: it builds on the engine's texture record.
#include "engine/render/texture.h"
#include "platform/gfx/gfx.h"

#include <string>

namespace testsupport {

// Interface is ITexture or IFont; a font's GetGlyphRect is the test's own. Valid from the start,
// unnamed, as wide and high as its surface, with the texel conversion of every texture kind.
template <class Interface>
class SurfaceTexture : public Interface, public CTextureRecord {
public:
    SurfaceTexture(int width, int height) {
        surfaceSize = CSize(width, height);
        created = 1;
    }
    int IsValid() override { return created; }
    const std::string& GetName() override { return name; }
    int GetWidth() override { return surfaceSize.x; }
    int GetHeight() override { return surfaceSize.y; }
    float GetU(int x) override { return SurfaceU(x); }
    float GetV(int y) override { return SurfaceV(y); }
};

// A 64 x 32 texture whose record holds a texture made on the device, so that binding it shows in
// the state a draw runs in. Valid when the device made it.
class DeviceTexture final : public SurfaceTexture<ITexture> {
public:
    explicit DeviceTexture(plat::gfx::Device* device) : SurfaceTexture(0, 0) {
        namespace gfx = plat::gfx;
        created = 0;
        if (!gfx::Succeeded(gfx::CreateTexture(device, 64, 32, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &texture)))
            return;
        ReadSurfaceSize();
        created = 1;
    }
    ~DeviceTexture() override {
        if (texture) texture->Release();
    }
    plat::gfx::Texture* Device() const { return texture; }
};

} // namespace testsupport

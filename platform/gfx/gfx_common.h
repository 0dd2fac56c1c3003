#pragma once
// What the graphics backends share: the fixed-function state block, resources with their CPU
// copies, argument checks, and a device base that keeps state and resources and hands the work
// that differs (clearing, drawing, presenting, reading back) to its backend.
#include "platform/gfx/gfx.h"

#include <set>
#include <vector>

namespace plat::gfx {

// The whole fixed-function state of a device.
struct StateSnapshot {
    uint32_t renderStates[static_cast<int>(RenderState::Count)] = {};
    uint32_t stageStates[static_cast<int>(TextureStageState::Count)] = {};
    float transforms[static_cast<int>(TransformType::Count)][16] = {};
    Light lights[kMaxLights];
    bool lightEnabled[kMaxLights] = {};
    Material material;
    uint32_t fvf = 0;
    Texture* texture = nullptr;

    uint32_t Rs(RenderState s) const { return renderStates[static_cast<int>(s)]; }
    uint32_t Tss(TextureStageState s) const { return stageStates[static_cast<int>(s)]; }
};

// The state of a newly created device: depth test on with writes (less-or-equal) when the
// presentation has an automatic depth buffer, alpha test and blending off, blend one/zero, cull
// CCW, lighting on, colour vertex on, no fog, identity transforms, stage 0 modulating the texture
// by the diffuse colour.
StateSnapshot InitialState(bool autoDepthStencil);

namespace detail {

class CommonDevice;

// Resources remember the device that made them until it goes away.
struct Owned {
    CommonDevice* owner = nullptr;
};

class TextureImpl final : public Texture, public Owned {
public:
    TextureImpl(CommonDevice* device, uint32_t width, uint32_t height, uint32_t usage, Format format, Pool pool);

    uint32_t GetLevelCount() override { return 1; }
    Result GetLevelDesc(uint32_t level, SurfaceDesc* desc) override;
    Result GetSurfaceLevel(uint32_t level, Surface** surface) override;
    Result LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) override;
    Result UnlockRect(uint32_t level) override;

    uint32_t width, height, usage;
    Format format;
    Pool pool;
    uint32_t pitch;
    std::vector<uint8_t> bits;
    bool locked = false;
    bool dirty = true;   // the backend's copy is out of date
    uint32_t handle = 0; // the backend's name for it

    // The texels as 0xAARRGGBB words, top row first.
    void ToArgb(std::vector<uint32_t>* out) const;
    // Writes `w` x `h` 0xAARRGGBB words (top row first) into the top left of the texels,
    // converting to the texture's format; the rest is left as it was. Fails while locked or when
    // the block is larger than the texture.
    Result WriteArgb(const uint32_t* argb, uint32_t w, uint32_t h);

private:
    ~TextureImpl() override;
};

class TextureSurface final : public Surface {
public:
    explicit TextureSurface(TextureImpl* texture);
    Result GetDesc(SurfaceDesc* desc) override { return texture_->GetLevelDesc(0, desc); }
    Result LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) override {
        return texture_->LockRect(0, locked, rect, flags);
    }
    Result UnlockRect() override { return texture_->UnlockRect(0); }
    TextureImpl* GetTexture() const { return texture_; }

private:
    ~TextureSurface() override;
    TextureImpl* texture_;
};

class BackBufferSurface final : public Surface, public Owned {
public:
    explicit BackBufferSurface(CommonDevice* device);
    Result GetDesc(SurfaceDesc* desc) override;
    Result LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) override;
    Result UnlockRect() override;

private:
    ~BackBufferSurface() override;
    std::vector<uint8_t> copy_;
    bool locked_ = false;
};

class BufferImpl {
public:
    BufferImpl(uint32_t length, uint32_t usage, Pool pool) : bytes(length), usage(usage), pool(pool) {}
    Result Lock(uint32_t offset, uint32_t size, void** data);
    Result Unlock();

    std::vector<uint8_t> bytes;
    uint32_t usage;
    Pool pool;
    bool locked = false;
};

class VertexBufferImpl final : public VertexBuffer, public Owned, public BufferImpl {
public:
    VertexBufferImpl(CommonDevice* device, uint32_t length, uint32_t usage, uint32_t fvf, Pool pool);
    Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t) override { return BufferImpl::Lock(offset, size, data); }
    Result Unlock() override { return BufferImpl::Unlock(); }
    Result GetDesc(BufferDesc* desc) override;
    uint32_t fvf;

private:
    ~VertexBufferImpl() override;
};

class IndexBufferImpl final : public IndexBuffer, public Owned, public BufferImpl {
public:
    IndexBufferImpl(CommonDevice* device, uint32_t length, uint32_t usage, Format format, Pool pool);
    Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t) override { return BufferImpl::Lock(offset, size, data); }
    Result Unlock() override { return BufferImpl::Unlock(); }
    Result GetDesc(BufferDesc* desc) override;
    Format format;

private:
    ~IndexBufferImpl() override;
};

// One draw as the backend sees it: `vertexCount` vertices of `stride` bytes from `vertices`, and,
// for indexed draws, `indexCount` indices (each below vertexCount) of 2 or 4 bytes.
struct DrawCall {
    PrimitiveType type = PrimitiveType::TriangleList;
    uint32_t count = 0;
    const uint8_t* vertices = nullptr;
    uint32_t stride = 0;
    uint32_t vertexCount = 0;
    const void* indices = nullptr;
    uint32_t indexSize = 0;
    uint32_t indexCount = 0;
};

class CommonDevice : public Device {
public:
    CommonDevice(const Capabilities& caps, const PresentParams& params);
    ~CommonDevice() override;

    Result TestCooperativeLevel() override;
    Result Reset(PresentParams* params) override;
    Result Present() override;
    Result BeginScene() override;
    Result EndScene() override;
    Result Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override;

    Result SetRenderState(RenderState state, uint32_t value) override;
    uint32_t GetRenderState(RenderState state) override;
    Result SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) override;
    uint32_t GetTextureStageState(uint32_t stage, TextureStageState state) override;
    Result SetTexture(uint32_t stage, Texture* texture) override;
    Texture* GetTexture(uint32_t stage) override;
    Result SetTransform(TransformType type, const float* matrix16) override;
    Result GetTransform(TransformType type, float* matrix16) override;
    Result SetLight(uint32_t index, const Light& light) override;
    Result GetLight(uint32_t index, Light* light) override;
    Result LightEnable(uint32_t index, bool enable) override;
    bool IsLightEnabled(uint32_t index) override;
    Result SetMaterial(const Material& material) override;
    Result GetMaterial(Material* material) override;
    Result GetViewport(Viewport* viewport) override;

    Result SetVertexFormat(uint32_t fvf) override;
    uint32_t GetVertexFormat() override { return state_.fvf; }
    Result DrawPrimitiveUP(PrimitiveType type, uint32_t count, const void* vertices, uint32_t stride) override;
    Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) override;
    Result SetIndices(IndexBuffer* buffer, uint32_t baseVertexIndex) override;
    Result DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t count) override;
    Result DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices, uint32_t startIndex,
                                uint32_t count) override;

    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool,
                         Texture** texture) override;
    Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool, VertexBuffer** buffer) override;
    Result CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool, IndexBuffer** buffer) override;

    Result GetRenderTarget(Surface** surface) override;
    Result GetFrontBuffer(Surface* dest) override;
    Result CopyRects(Surface* source, Surface* dest) override;
    Result ReadBackBuffer(std::vector<uint32_t>* pixels, int* width, int* height) override;

    // Called by resources.
    void Forget(Owned* resource);
    void ForgetTexture(TextureImpl* texture);
    void Adopt(Owned* resource);
    // A texture of this device is about to be written (locked, or filled by a copy).
    void TextureChanging(TextureImpl* texture) { DoTextureChanging(texture); }
    const Capabilities& Caps() const { return caps_; }
    const PresentParams& CurrentParams() const { return params_; }
    uint32_t Width() const { return params_.backBufferWidth; }
    uint32_t Height() const { return params_.backBufferHeight; }
    Format BackBufferFormat() const;

protected:
    // Backend work. The checks are done; the backend only performs.
    virtual void DoClear(uint32_t flags, uint32_t color, float z, uint32_t stencil) = 0;
    // Draws; false when the backend cannot (the draw is then reported as failed).
    virtual bool DoDraw(const DrawCall& call) = 0;
    // Shows the back buffer and keeps it as the last presented frame.
    virtual void DoPresent() = 0;
    // Applies a new presentation (already checked and completed); false when it cannot.
    virtual bool DoReset(const PresentParams& params) = 0;
    // Reads the back buffer (front = false) or the last presented frame (front = true) as
    // 0xAARRGGBB words, top row first, Width() x Height().
    virtual void DoRead(bool front, std::vector<uint32_t>* pixels) = 0;
    // A texture is going away (the backend frees its copy).
    virtual void DoForgetTexture(TextureImpl*) {}
    // A texture is about to change (a backend that still has to draw with it draws first).
    virtual void DoTextureChanging(TextureImpl*) {}
    // The scene has ended.
    virtual void DoEndScene() {}
    // Fills in a windowed setting's 0 width or height; false when it cannot.
    virtual bool CompleteParams(PresentParams* params) = 0;

    // Releases the backend copies of every live texture (a backend calls it from its destructor
    // while it can still free them).
    void ForgetAllTextures();

    // The bound texture as this device's own kind (state_.texture is the same object).
    TextureImpl* BoundTexture() const { return boundTexture_; }

    Capabilities caps_;
    PresentParams params_;
    StateSnapshot state_;
    // Grows whenever the state a draw depends on changes: a setter that stores a new value, a
    // texture that goes away, a reset. Setting a value the state already holds leaves it alone.
    uint64_t stateVersion_ = 1;
    bool inScene_ = false;

private:
    Result Draw(const DrawCall& call);

    std::set<Owned*> owned_;
    std::set<TextureImpl*> textures_;
    TextureImpl* boundTexture_ = nullptr;
    VertexBufferImpl* stream_ = nullptr;
    uint32_t streamStride_ = 0;
    IndexBufferImpl* indices_ = nullptr;
    uint32_t baseVertex_ = 0;
};

uint32_t NextPowerOfTwo(uint32_t v);
// True when `fvf` names a position and `stride` holds its vertex.
bool ValidVertexFormat(uint32_t fvf, uint32_t stride);
// Byte offsets of the fields of a vertex format (-1 when absent).
struct FvfLayout {
    int position = -1, positionFloats = 0, normal = -1, diffuse = -1, specular = -1, tex0 = -1;
    uint32_t size = 0;
};
FvfLayout LayoutOf(uint32_t fvf);

} // namespace detail
} // namespace plat::gfx

#pragma once
// The recording graphics device: keeps every call with its arguments, the state a draw ran in and
// the vertex bytes it drew, for tests that need no GL. It keeps the same state and resources as
// the OpenGL device; its back buffer is a CPU image that Clear fills (draws are recorded, not
// rasterised), and Present copies it to the last presented frame.
#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_common.h"

#include <string>
#include <vector>

namespace plat::gfx {

enum class CallKind {
    TestCooperativeLevel,
    Reset,
    Present,
    BeginScene,
    EndScene,
    Clear,
    SetRenderState,
    SetTextureStageState,
    SetTexture,
    SetTransform,
    SetLight,
    LightEnable,
    SetMaterial,
    SetVertexFormat,
    DrawPrimitiveUP,
    SetStreamSource,
    SetIndices,
    DrawPrimitive,
    DrawIndexedPrimitive,
    CreateTexture,
    CreateVertexBuffer,
    CreateIndexBuffer,
    GetRenderTarget,
    GetFrontBuffer,
    CopyRects,
};

const char* CallKindName(CallKind kind);

struct RecordedCall {
    CallKind kind = CallKind::Present;
    Result result = Result::Ok;
    // Integer arguments in call order (state and value; stage, state and value; type and count;
    // Clear's flags, colour and stencil; sizes of a created resource...).
    uint32_t a = 0, b = 0, c = 0, d = 0, e = 0;
    float f = 0.0f;                 // Clear's depth
    const void* object = nullptr;   // the texture, buffer or surface argument or result
    std::vector<uint8_t> bytes;     // draws: the vertices drawn; SetTransform: the 16 floats
    std::vector<uint32_t> indices;  // indexed draws: the indices drawn (relative to the base)
    PresentParams params;           // Reset: the settings asked for
    StateSnapshot state;            // draws: the state they ran in
};

class RecordingDevice final : public detail::CommonDevice {
public:
    RecordingDevice(const Capabilities& caps, const PresentParams& params);
    ~RecordingDevice() override;

    const std::vector<RecordedCall>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    // Number of recorded calls of one kind, and the recorded calls of that kind in order.
    int Count(CallKind kind) const;
    std::vector<RecordedCall> CallsOf(CallKind kind) const;
    // The presentation in effect (after creation or the last successful Reset).
    const PresentParams& Params() const { return params_; }
    // The whole current state.
    const StateSnapshot& State() const { return state_; }
    // The client area a windowed setting of width or height 0 takes (640 x 480 at creation).
    void SetClientArea(uint32_t width, uint32_t height);
    // Number of live textures made on this device.
    int LiveTextures() const { return liveTextures_; }

    Result TestCooperativeLevel() override;
    Result Reset(PresentParams* params) override;
    Result Present() override;
    Result BeginScene() override;
    Result EndScene() override;
    Result Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override;
    Result SetRenderState(RenderState state, uint32_t value) override;
    Result SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) override;
    Result SetTexture(uint32_t stage, Texture* texture) override;
    Result SetTransform(TransformType type, const float* matrix16) override;
    Result SetLight(uint32_t index, const Light& light) override;
    Result LightEnable(uint32_t index, bool enable) override;
    Result SetMaterial(const Material& material) override;
    Result SetVertexFormat(uint32_t fvf) override;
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

protected:
    void DoClear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override;
    bool DoDraw(const detail::DrawCall& call) override;
    void DoPresent() override;
    bool DoReset(const PresentParams& params) override;
    void DoRead(bool front, std::vector<uint32_t>* pixels) override;
    void DoForgetTexture(detail::TextureImpl*) override { --liveTextures_; }
    bool CompleteParams(PresentParams* params) override;

private:
    RecordedCall& Add(CallKind kind, Result result);

    std::vector<RecordedCall> calls_;
    std::vector<uint32_t> back_, front_;
    uint32_t clientWidth_ = 640, clientHeight_ = 480;
    int liveTextures_ = 0;
    const detail::DrawCall* pendingDraw_ = nullptr;
    RecordedCall* pendingRecord_ = nullptr;
};

// The recording device behind a Device pointer made by a recording system, else null.
RecordingDevice* AsRecording(Device* device);

} // namespace plat::gfx

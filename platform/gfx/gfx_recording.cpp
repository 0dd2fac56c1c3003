/*
 * A graphics system without a renderer: its device logs the calls made on it, with their arguments
 * and results, and leaves the behaviour to CommonDevice. The Do methods are the backend's side of
 * that shared behaviour; they keep the front and back buffers as plain pixel arrays which only
 * clears, presents and resets change. A draw puts no pixels there. Instead, pendingRecord_ points
 * at the draw's log entry while the shared code runs, and DoDraw stores the vertices, indices and
 * device state in it.
 */
#include "platform/gfx/gfx_recording.h"

#include <cstring>

namespace plat::gfx {

namespace {

// Creates recording devices under the given capabilities, so that refusals for unsupported vertex
// processing can be exercised without real hardware.
class RecordingSystem final : public System {
public:
    explicit RecordingSystem(const Capabilities& caps) : System(caps) {}

    std::unique_ptr<Device> CreateDevice(SDL_Window*, VertexProcessing processing, PresentParams* params) override {
        // The window is ignored. Every refusal returns null before params is written, so the
        // caller's values change only on success.
        if (!params) return nullptr;
        if (processing == VertexProcessing::Hardware && !caps_.hardwareVertexProcessing) return nullptr;
        if (processing == VertexProcessing::Software && !caps_.softwareVertexProcessing) return nullptr;
        PresentParams p = *params;
        if (p.windowed) {
            // Each missing size is filled on its own: a windowed 800 x 0 becomes 800 x 480.
            // Fullscreen sizes are not filled, so a zero there is refused below.
            if (p.backBufferWidth == 0) p.backBufferWidth = 640;
            if (p.backBufferHeight == 0) p.backBufferHeight = 480;
        }
        // 8192 is still accepted and 8193 is not.
        if (p.backBufferWidth == 0 || p.backBufferHeight == 0 || p.backBufferWidth > 8192 || p.backBufferHeight > 8192)
            return nullptr;
        *params = p;
        // The device gets the completed sizes, the same ones the caller now sees in params.
        return std::make_unique<RecordingDevice>(caps_, p);
    }
};

} // namespace

std::unique_ptr<System> CreateRecordingSystem(const Capabilities& caps) {
    return std::make_unique<RecordingSystem>(caps);
}

// Gives null for a device of another backend, and for a null device.
RecordingDevice* AsRecording(Device* device) { return dynamic_cast<RecordingDevice*>(device); }

// The switch has no default, so a compiler that checks enum switches can point out a kind without
// a name. A value outside the enum gives "?".
const char* CallKindName(CallKind kind) {
    switch (kind) {
    case CallKind::TestCooperativeLevel: return "TestCooperativeLevel";
    case CallKind::Reset: return "Reset";
    case CallKind::Present: return "Present";
    case CallKind::BeginScene: return "BeginScene";
    case CallKind::EndScene: return "EndScene";
    case CallKind::Clear: return "Clear";
    case CallKind::SetRenderState: return "SetRenderState";
    case CallKind::SetTextureStageState: return "SetTextureStageState";
    case CallKind::SetTexture: return "SetTexture";
    case CallKind::SetTransform: return "SetTransform";
    case CallKind::SetLight: return "SetLight";
    case CallKind::LightEnable: return "LightEnable";
    case CallKind::SetMaterial: return "SetMaterial";
    case CallKind::SetVertexFormat: return "SetVertexFormat";
    case CallKind::DrawPrimitiveUP: return "DrawPrimitiveUP";
    case CallKind::SetStreamSource: return "SetStreamSource";
    case CallKind::SetIndices: return "SetIndices";
    case CallKind::DrawPrimitive: return "DrawPrimitive";
    case CallKind::DrawIndexedPrimitive: return "DrawIndexedPrimitive";
    case CallKind::CreateTexture: return "CreateTexture";
    case CallKind::CreateVertexBuffer: return "CreateVertexBuffer";
    case CallKind::CreateIndexBuffer: return "CreateIndexBuffer";
    case CallKind::GetRenderTarget: return "GetRenderTarget";
    case CallKind::GetFrontBuffer: return "GetFrontBuffer";
    case CallKind::CopyRects: return "CopyRects";
    }
    return "?";
}

RecordingDevice::RecordingDevice(const Capabilities& caps, const PresentParams& params)
    : CommonDevice(caps, params) {
    // The width is widened before multiplying so that the product is computed in size_t. Both
    // buffers start at zero.
    back_.assign(static_cast<size_t>(Width()) * Height(), 0);
    front_ = back_;
}

RecordingDevice::~RecordingDevice() { ForgetAllTextures(); }

// Appends an entry with only its kind and result set. Callers fill in the rest through the
// returned reference before another entry is added.
RecordedCall& RecordingDevice::Add(CallKind kind, Result result) {
    calls_.emplace_back();
    calls_.back().kind = kind;
    calls_.back().result = result;
    return calls_.back();
}

// Each comparison adds 0 or 1. Failed calls count as well, since they are logged like the others.
int RecordingDevice::Count(CallKind kind) const {
    int n = 0;
    for (const auto& c : calls_) n += c.kind == kind;
    return n;
}

// Returns copies in call order, including the vertex bytes and indices of draws, so they stay as
// they are while the device goes on logging.
std::vector<RecordedCall> RecordingDevice::CallsOf(CallKind kind) const {
    std::vector<RecordedCall> out;
    for (const auto& c : calls_) {
        if (c.kind == kind) out.push_back(c);
    }
    return out;
}

// Only stores the size; no buffer changes here. It matters the next time CompleteParams fills in a
// windowed size of 0.
void RecordingDevice::SetClientArea(uint32_t width, uint32_t height) {
    clientWidth_ = width;
    clientHeight_ = height;
}

// Zero sizes take the client area here, not the 640 x 480 that CreateDevice uses. Fullscreen
// parameters pass through unchanged, and nothing is refused.
bool RecordingDevice::CompleteParams(PresentParams* p) {
    if (p->windowed) {
        if (p->backBufferWidth == 0) p->backBufferWidth = clientWidth_;
        if (p->backBufferHeight == 0) p->backBufferHeight = clientHeight_;
    }
    return true;
}

bool RecordingDevice::DoReset(const PresentParams& p) {
    // The comparison needs Width() and Height() to still report the old size. A reset to the same
    // size keeps the pixels; any other size gives two zeroed buffers.
    if (p.backBufferWidth != Width() || p.backBufferHeight != Height()) {
        back_.assign(static_cast<size_t>(p.backBufferWidth) * p.backBufferHeight, 0);
        front_ = back_;
    }
    return true;
}

void RecordingDevice::DoClear(uint32_t flags, uint32_t color, float, uint32_t) {
    // Depth and stencil have no storage here, so their values are ignored. A target clear fills
    // the whole buffer with the colour as given.
    if (flags & kClearTarget) std::fill(back_.begin(), back_.end(), color);
}

bool RecordingDevice::DoDraw(const detail::DrawCall& call) {
    ++counters_.drawCalls;
    // Without a pending entry the draw is only counted, as there is nowhere to store its data.
    if (!pendingRecord_) return true;
    RecordedCall& r = *pendingRecord_;
    // Copies the vertices, since the memory behind the call may be changed or gone when the log is
    // read. Four vertices of 24 bytes store 96 bytes.
    const size_t bytes = static_cast<size_t>(call.vertexCount) * call.stride;
    r.bytes.assign(call.vertices, call.vertices + bytes);
    r.indices.clear();
    for (uint32_t i = 0; i < call.indexCount; ++i) {
        // Indices of either size are stored as 32-bit values, so a reader of the log need not know
        // the original size. Any size other than 4 is read as 2 bytes, and memcpy avoids any
        // demand on alignment. A draw without indices leaves the list empty.
        if (call.indexSize == 4) {
            uint32_t v;
            std::memcpy(&v, static_cast<const uint8_t*>(call.indices) + i * 4, 4);
            r.indices.push_back(v);
        } else {
            uint16_t v;
            std::memcpy(&v, static_cast<const uint8_t*>(call.indices) + i * 2, 2);
            r.indices.push_back(v);
        }
    }
    // A copy of the whole state, so later Set calls do not alter what this draw is shown to have
    // used.
    r.state = state_;
    return true;
}

// The back buffer keeps its pixels after a present, so drawing that skips a clear goes on from the
// same picture.
void RecordingDevice::DoPresent() { front_ = back_; }

void RecordingDevice::DoRead(bool front, std::vector<uint32_t>* pixels) { *pixels = front ? front_ : back_; }

// Each public call records itself, then runs the shared behaviour.

Result RecordingDevice::TestCooperativeLevel() {
    // The shared behaviour runs first and the entry follows with its result. The same order holds
    // for the other calls here, except the three draw calls, which add their entry beforehand.
    const Result r = CommonDevice::TestCooperativeLevel();
    Add(CallKind::TestCooperativeLevel, r);
    return r;
}

Result RecordingDevice::Reset(PresentParams* params) {
    // Taken before the shared reset, which gets the caller's pointer and may fill sizes in, so the
    // log shows what was asked for. A null pointer is logged as default parameters.
    PresentParams asked = params ? *params : PresentParams{};
    const Result r = CommonDevice::Reset(params);
    Add(CallKind::Reset, r).params = asked;
    return r;
}

Result RecordingDevice::Present() {
    const Result r = CommonDevice::Present();
    Add(CallKind::Present, r);
    return r;
}

Result RecordingDevice::BeginScene() {
    const Result r = CommonDevice::BeginScene();
    Add(CallKind::BeginScene, r);
    return r;
}

Result RecordingDevice::EndScene() {
    const Result r = CommonDevice::EndScene();
    Add(CallKind::EndScene, r);
    return r;
}

Result RecordingDevice::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    const Result r = CommonDevice::Clear(flags, color, z, stencil);
    // The arguments are logged even when the call failed; the result tells the two apart. Stencil
    // goes in c, while z has the float slot f.
    RecordedCall& c = Add(CallKind::Clear, r);
    c.a = flags;
    c.b = color;
    c.c = stencil;
    c.f = z;
    return r;
}

Result RecordingDevice::SetRenderState(RenderState state, uint32_t value) {
    const Result r = CommonDevice::SetRenderState(state, value);
    RecordedCall& c = Add(CallKind::SetRenderState, r);
    c.a = static_cast<uint32_t>(state);
    c.b = value;
    return r;
}

Result RecordingDevice::SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) {
    const Result r = CommonDevice::SetTextureStageState(stage, state, value);
    RecordedCall& c = Add(CallKind::SetTextureStageState, r);
    c.a = stage;
    c.b = static_cast<uint32_t>(state);
    c.c = value;
    return r;
}

Result RecordingDevice::SetTexture(uint32_t stage, Texture* texture) {
    const Result r = CommonDevice::SetTexture(stage, texture);
    // Unbinding a texture shows up as a null object, with the stage in a.
    RecordedCall& c = Add(CallKind::SetTexture, r);
    c.a = stage;
    c.object = texture;
    return r;
}

Result RecordingDevice::SetTransform(TransformType type, const float* m) {
    const Result r = CommonDevice::SetTransform(type, m);
    RecordedCall& c = Add(CallKind::SetTransform, r);
    c.a = static_cast<uint32_t>(type);
    // 64 bytes are the 16 floats of the matrix. A null matrix leaves bytes empty, but the call and
    // its result are still logged.
    if (m) c.bytes.assign(reinterpret_cast<const uint8_t*>(m), reinterpret_cast<const uint8_t*>(m) + 64);
    return r;
}

Result RecordingDevice::SetLight(uint32_t index, const Light& light) {
    const Result r = CommonDevice::SetLight(index, light);
    // Only the index and type are logged; the light's colours, position and range are not in this
    // entry.
    RecordedCall& c = Add(CallKind::SetLight, r);
    c.a = index;
    c.b = static_cast<uint32_t>(light.type);
    return r;
}

Result RecordingDevice::LightEnable(uint32_t index, bool enable) {
    const Result r = CommonDevice::LightEnable(index, enable);
    RecordedCall& c = Add(CallKind::LightEnable, r);
    c.a = index;
    c.b = enable ? 1 : 0;
    return r;
}

Result RecordingDevice::SetMaterial(const Material& material) {
    const Result r = CommonDevice::SetMaterial(material);
    // The entry says that a material was set and with what result, but not its values.
    Add(CallKind::SetMaterial, r);
    return r;
}

Result RecordingDevice::SetVertexFormat(uint32_t fvf) {
    const Result r = CommonDevice::SetVertexFormat(fvf);
    Add(CallKind::SetVertexFormat, r).a = fvf;
    return r;
}

Result RecordingDevice::DrawPrimitiveUP(PrimitiveType type, uint32_t count, const void* vertices, uint32_t stride) {
    // The entry has to exist before the shared call so that DoDraw can write into it; its Ok is
    // provisional and replaced by the real result. If the call fails before DoDraw is reached,
    // bytes and indices stay empty.
    RecordedCall& c = Add(CallKind::DrawPrimitiveUP, Result::Ok);
    c.a = static_cast<uint32_t>(type);
    c.b = count;
    c.c = stride;
    // The entry must stay in place until the shared call returns, as both DoDraw and the result
    // use it.
    pendingRecord_ = &c;
    c.result = CommonDevice::DrawPrimitiveUP(type, count, vertices, stride);
    // Cleared so that a draw outside a logged call cannot write into an old entry.
    pendingRecord_ = nullptr;
    return c.result;
}

Result RecordingDevice::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) {
    const Result r = CommonDevice::SetStreamSource(stream, buffer, stride);
    RecordedCall& c = Add(CallKind::SetStreamSource, r);
    c.a = stream;
    c.b = stride;
    c.object = buffer;
    return r;
}

Result RecordingDevice::SetIndices(IndexBuffer* buffer, uint32_t baseVertexIndex) {
    const Result r = CommonDevice::SetIndices(buffer, baseVertexIndex);
    RecordedCall& c = Add(CallKind::SetIndices, r);
    c.a = baseVertexIndex;
    c.object = buffer;
    return r;
}

Result RecordingDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t count) {
    RecordedCall& c = Add(CallKind::DrawPrimitive, Result::Ok);
    // The slots differ from DrawPrimitiveUP: here b is the start vertex and the primitive count is
    // in c.
    c.a = static_cast<uint32_t>(type);
    c.b = startVertex;
    c.c = count;
    pendingRecord_ = &c;
    c.result = CommonDevice::DrawPrimitive(type, startVertex, count);
    pendingRecord_ = nullptr;
    return c.result;
}

Result RecordingDevice::DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                             uint32_t startIndex, uint32_t count) {
    RecordedCall& c = Add(CallKind::DrawIndexedPrimitive, Result::Ok);
    // The primitive count moves to e here, because the vertex range and start index take b, c and
    // d.
    c.a = static_cast<uint32_t>(type);
    c.b = minIndex;
    c.c = numVertices;
    c.d = startIndex;
    c.e = count;
    pendingRecord_ = &c;
    c.result = CommonDevice::DrawIndexedPrimitive(type, minIndex, numVertices, startIndex, count);
    pendingRecord_ = nullptr;
    return c.result;
}

Result RecordingDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                                      Pool pool, Texture** texture) {
    const Result r = CommonDevice::CreateTexture(width, height, levels, usage, format, pool, texture);
    // Counts successful creations only, while the log entry below is made either way.
    if (Succeeded(r)) ++liveTextures_;
    RecordedCall& c = Add(CallKind::CreateTexture, r);
    c.a = width;
    c.b = height;
    c.c = levels;
    c.d = usage;
    c.e = static_cast<uint32_t>(format);
    // Read after the shared call, so that it is the new texture. A null out pointer is logged as a
    // null object.
    c.object = texture ? *texture : nullptr;
    return r;
}

Result RecordingDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                           VertexBuffer** buffer) {
    const Result r = CommonDevice::CreateVertexBuffer(length, usage, fvf, pool, buffer);
    // Slot c holds the vertex format here, but the index format in CreateIndexBuffer.
    RecordedCall& c = Add(CallKind::CreateVertexBuffer, r);
    c.a = length;
    c.b = usage;
    c.c = fvf;
    c.object = buffer ? *buffer : nullptr;
    return r;
}

Result RecordingDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                          IndexBuffer** buffer) {
    const Result r = CommonDevice::CreateIndexBuffer(length, usage, format, pool, buffer);
    RecordedCall& c = Add(CallKind::CreateIndexBuffer, r);
    c.a = length;
    c.b = usage;
    c.c = static_cast<uint32_t>(format);
    c.object = buffer ? *buffer : nullptr;
    return r;
}

Result RecordingDevice::GetRenderTarget(Surface** surface) {
    const Result r = CommonDevice::GetRenderTarget(surface);
    // The surface is looked up after the call, when the out pointer holds what was handed out.
    Add(CallKind::GetRenderTarget, r).object = surface ? *surface : nullptr;
    return r;
}

Result RecordingDevice::GetFrontBuffer(Surface* dest) {
    const Result r = CommonDevice::GetFrontBuffer(dest);
    Add(CallKind::GetFrontBuffer, r).object = dest;
    return r;
}

Result RecordingDevice::CopyRects(Surface* source, Surface* dest) {
    const Result r = CommonDevice::CopyRects(source, dest);
    // Only the destination is logged; the source surface does not appear in the entry.
    Add(CallKind::CopyRects, r).object = dest;
    return r;
}

} // namespace plat::gfx

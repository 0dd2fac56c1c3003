#pragma once
// The graphics device: a fixed-function 3D device with textures, surfaces and buffers, and the
// texture-creation helpers built on it.
//
// Two backends stand behind one interface: an OpenGL 3.3 core device drawing into a 640x480
// off-screen back buffer (shown on an SDL window by Present), and a recording device that keeps
// every call with the state it ran in and its vertex bytes, for tests that need no GL.
//
// Conventions the drawing code relies on:
// - Pretransformed vertices (x, y in back-buffer pixels, z in 0..1, rhw) have pixel centres on
//   integer coordinates: texel coordinate (x + 0.5) / surface width samples texel x exactly with
//   point filtering.
// - World vertices go through World x View x Projection as row vectors (v' = v * M); matrices are
//   16 floats, row-major (_11, _12, ... _44), translation in elements 12..14; depth runs 0..1.
// - Colours are 32-bit words 0xAARRGGBB, stored B, G, R, A in memory.
// - Textures sample with point filtering and wrap addressing, one level, no mipmaps; with no
//   texture bound, the texture samples opaque white.
// - Every resource behaves as if in the managed pool: Reset keeps every texture and buffer.
// Failures are return values; nothing throws.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

struct SDL_Window;

namespace plat::gfx {

// ---------------------------------------------------------------------------------------------
// Basic types

enum class Result {
    Ok = 0,
    Fail,           // generic failure (bad argument, unsupported request)
    DeviceLost,     // the device is lost and cannot be reset yet
    DeviceNotReset, // the device is lost and can be reset now
};

inline bool Succeeded(Result r) { return r == Result::Ok; }

// Pixel, depth and index formats.
enum class Format : uint32_t {
    Unknown = 0,
    R8G8B8,
    A8R8G8B8,
    X8R8G8B8,
    R5G6B5,
    X1R5G5B5,
    A1R5G5B5,
    A4R4G4B4,
    R3G3B2,
    A8,
    A8R3G3B2,
    X4R4G4B4,
    D16Lockable,
    D32,
    D15S1,
    D24S8,
    D16,
    D24X8,
    D24X4S4,
    Index16,
    Index32,
};

// Bytes per texel of a colour format (1 to 4), of a depth format, or of an index; 0 for Unknown.
int FormatBytes(Format format);
// True for the colour formats that textures and surfaces can hold (R8G8B8 ... X4R4G4B4).
bool IsColorFormat(Format format);
// Reads one texel of `format` at `texel` as 0xAARRGGBB (formats without alpha read alpha 255;
// A8 reads as white with its alpha). Unknown or non-colour formats read 0.
uint32_t DecodeTexel(Format format, const void* texel);
// Writes 0xAARRGGBB as one texel of `format` (channels truncated to the format's bits).
// Non-colour formats write nothing.
void EncodeTexel(Format format, uint32_t argb, void* texel);

// Usage bits of a resource.
inline constexpr uint32_t kUsageRenderTarget = 0x1;
inline constexpr uint32_t kUsageDepthStencil = 0x2;
inline constexpr uint32_t kUsageWriteOnly = 0x8;
inline constexpr uint32_t kUsageDynamic = 0x200;

enum class ResourceType { Surface, Texture, VertexBuffer, IndexBuffer };
enum class Pool { Default, Managed, SystemMem };

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct DisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshRate = 0;
    Format format = Format::Unknown;
};

struct SurfaceDesc {
    Format format = Format::Unknown;
    ResourceType type = ResourceType::Surface;
    uint32_t usage = 0;
    Pool pool = Pool::Default;
    uint32_t size = 0; // bytes
    uint32_t width = 0;
    uint32_t height = 0;
};

struct LockedRect {
    int32_t pitch = 0;     // bytes from one row to the next
    void* bits = nullptr;  // the first texel of the locked rectangle
};

struct Viewport {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    float minZ = 0.0f, maxZ = 1.0f;
};

// ---------------------------------------------------------------------------------------------
// Presentation

enum class SwapEffect { Discard = 1, Flip, Copy, CopyVsync };

// How the device presents. A width or height of 0 in a windowed setting takes the window's
// client area at the time of the call.
struct PresentParams {
    uint32_t backBufferWidth = 0;
    uint32_t backBufferHeight = 0;
    Format backBufferFormat = Format::Unknown;
    uint32_t backBufferCount = 0;
    uint32_t multiSampleType = 0;
    SwapEffect swapEffect = SwapEffect::Discard;
    SDL_Window* deviceWindow = nullptr; // null: the focus window given at creation
    bool windowed = false;
    bool enableAutoDepthStencil = false;
    Format autoDepthStencilFormat = Format::Unknown;
    uint32_t flags = 0;
    uint32_t fullScreenRefreshRate = 0;
    uint32_t presentationInterval = 0;
};

enum class VertexProcessing { Hardware, Software };

// ---------------------------------------------------------------------------------------------
// Vertex formats: a bit word naming the fields of a vertex, in this memory order: position
// (x, y, z; or x, y, z, rhw; or x, y, z and 1 to 5 blend weights), normal, point size, diffuse
// colour, specular colour, then the texture coordinate sets (two floats each).

inline constexpr uint32_t kFvfXyz = 0x002;
inline constexpr uint32_t kFvfXyzRhw = 0x004;
inline constexpr uint32_t kFvfXyzB1 = 0x006;
inline constexpr uint32_t kFvfXyzB2 = 0x008;
inline constexpr uint32_t kFvfXyzB3 = 0x00a;
inline constexpr uint32_t kFvfXyzB4 = 0x00c;
inline constexpr uint32_t kFvfXyzB5 = 0x00e;
inline constexpr uint32_t kFvfPositionMask = 0x00e;
inline constexpr uint32_t kFvfNormal = 0x010;
inline constexpr uint32_t kFvfPSize = 0x020;
inline constexpr uint32_t kFvfDiffuse = 0x040;
inline constexpr uint32_t kFvfSpecular = 0x080;
inline constexpr uint32_t kFvfTexCountMask = 0xf00;
inline constexpr uint32_t kFvfTexCountShift = 8;
inline constexpr uint32_t kFvfTex1 = 0x100;
inline constexpr uint32_t kFvfTex2 = 0x200;

// Bytes of one vertex of that format; 0 for a format without a position.
uint32_t FvfVertexSize(uint32_t fvf);

enum class PrimitiveType { PointList = 1, LineList, LineStrip, TriangleList, TriangleStrip, TriangleFan };

// Number of vertices that `count` primitives of `type` use (0 for count <= 0).
uint32_t PrimitiveVertexCount(PrimitiveType type, uint32_t count);

// ---------------------------------------------------------------------------------------------
// Fixed-function state

enum class RenderState {
    ZEnable,          // 0 off, 1 on
    ZWriteEnable,
    ZFunc,            // Cmp
    AlphaTestEnable,
    AlphaRef,         // 0..255
    AlphaFunc,        // Cmp
    AlphaBlendEnable,
    SrcBlend,         // Blend
    DestBlend,        // Blend
    BlendOp,          // BlendOp
    CullMode,         // Cull
    Lighting,
    Ambient,          // 0xAARRGGBB
    SpecularEnable,
    ColorVertex,      // lighting takes the diffuse colour from the vertex when it has one
    FogEnable,
    FogColor,         // 0xAARRGGBB
    FogTableMode,     // FogMode
    FogStart,         // float bits (FloatBits)
    FogEnd,           // float bits
    FogDensity,       // float bits
    Count
};

enum Cmp : uint32_t { kCmpNever = 1, kCmpLess, kCmpEqual, kCmpLessEqual, kCmpGreater, kCmpNotEqual, kCmpGreaterEqual, kCmpAlways };
enum Blend : uint32_t {
    kBlendZero = 1, kBlendOne, kBlendSrcColor, kBlendInvSrcColor, kBlendSrcAlpha, kBlendInvSrcAlpha,
    kBlendDestAlpha, kBlendInvDestAlpha, kBlendDestColor, kBlendInvDestColor
};
// Subtract is source minus destination; RevSubtract destination minus source.
enum BlendOpValue : uint32_t { kBlendOpAdd = 1, kBlendOpSubtract, kBlendOpRevSubtract, kBlendOpMin, kBlendOpMax };
// Cull: None draws both sides; CW culls triangles that run clockwise on the screen (y down),
// CCW those that run counter-clockwise (the device's initial value).
enum Cull : uint32_t { kCullNone = 1, kCullCW, kCullCCW };
enum FogMode : uint32_t { kFogNone = 0, kFogExp, kFogExp2, kFogLinear };

// A float render-state value as its bit pattern, and back.
uint32_t FloatBits(float value);
float BitsFloat(uint32_t bits);

enum class TextureStageState {
    ColorOp,   // TextureOp
    ColorArg1, // TextureArg
    ColorArg2,
    AlphaOp,
    AlphaArg1,
    AlphaArg2,
    Count
};

enum TextureOp : uint32_t { kTopDisable = 1, kTopSelectArg1, kTopSelectArg2, kTopModulate, kTopAdd = 7, kTopSubtract = 10 };
// At stage 0, Current is the diffuse vertex colour.
enum TextureArg : uint32_t { kTaDiffuse = 0, kTaCurrent = 1, kTaTexture = 2 };

enum class TransformType { World, View, Projection, Count };

// Clear flags.
inline constexpr uint32_t kClearTarget = 0x1;
inline constexpr uint32_t kClearZBuffer = 0x2;
inline constexpr uint32_t kClearStencil = 0x4;

struct ColorValue {
    float r = 0, g = 0, b = 0, a = 0;
};

enum class LightType : uint32_t { None = 0, Point = 1, Spot, Directional };

struct Light {
    LightType type = LightType::None;
    ColorValue diffuse, specular, ambient;
    float position[3] = {0, 0, 0};
    float direction[3] = {0, 0, 0};
    float range = 0;
    float falloff = 0;
    float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
    float theta = 0, phi = 0;
};

struct Material {
    ColorValue diffuse, ambient, specular, emissive;
    float power = 0;
};

inline constexpr int kMaxLights = 8;

// ---------------------------------------------------------------------------------------------
// Resources. Each is reference counted: it is created with one reference, AddRef takes one more
// and Release gives one back, deleting the object at zero. A resource may outlive its device;
// it then keeps its CPU copy and draws nowhere.

class Device;
class DeviceImpl;

class Resource {
public:
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;
    uint32_t AddRef();
    uint32_t Release();

protected:
    Resource() = default;
    virtual ~Resource() = default;

private:
    uint32_t refs_ = 1;
};

class Texture;

// A rectangle of pixels: a texture level, the back buffer or the last presented frame.
class Surface : public Resource {
public:
    virtual Result GetDesc(SurfaceDesc* desc) = 0;
    // Locks `rect` (null: the whole surface). A texture level is written back on unlock; a lock of
    // the back buffer reads its current contents (writes are not shown).
    virtual Result LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) = 0;
    virtual Result UnlockRect() = 0;
};

class Texture : public Resource {
public:
    // Levels beyond 0 do not exist: textures have one level.
    virtual uint32_t GetLevelCount() = 0;
    virtual Result GetLevelDesc(uint32_t level, SurfaceDesc* desc) = 0;
    // Level 0 as a surface (one more reference on it for the caller).
    virtual Result GetSurfaceLevel(uint32_t level, Surface** surface) = 0;
    virtual Result LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) = 0;
    virtual Result UnlockRect(uint32_t level) = 0;
};

struct BufferDesc {
    Format format = Format::Unknown; // index buffers: Index16 or Index32
    ResourceType type = ResourceType::VertexBuffer;
    uint32_t usage = 0;
    Pool pool = Pool::Managed;
    uint32_t size = 0;
    uint32_t fvf = 0; // vertex buffers
};

class VertexBuffer : public Resource {
public:
    // Locks bytes [offset, offset + size) (size 0: to the end).
    virtual Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual Result Unlock() = 0;
    virtual Result GetDesc(BufferDesc* desc) = 0;
};

class IndexBuffer : public Resource {
public:
    virtual Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual Result Unlock() = 0;
    virtual Result GetDesc(BufferDesc* desc) = 0;
};

// ---------------------------------------------------------------------------------------------
// The device

// What a device has handed to its driver since it was made.
struct DeviceCounters {
    uint64_t programsBuilt = 0; // shader programs compiled and linked
    uint64_t drawCalls = 0;     // draw calls issued
    uint64_t uploads = 0;       // vertex and index uploads
};

// Draws take effect in order. The OpenGL device keeps the draws of a frame and hands them to the
// driver together (at EndScene, Present, Clear, a read of the back buffer, or before a texture
// changes): their vertices in one upload, and each run of neighbouring draws of lists (triangles,
// lines or points) in the same state, texture and vertex format as one draw call.
class Device {
public:
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    virtual ~Device() = default;

    // Ok, DeviceLost (cannot be reset yet) or DeviceNotReset (reset it now).
    virtual Result TestCooperativeLevel() = 0;
    // Switches the presentation (window or full screen, back-buffer size). Every texture and
    // buffer survives. On failure nothing changes. Render and stage states keep their values.
    virtual Result Reset(PresentParams* params) = 0;
    // Shows the back buffer on the window and keeps it as the last presented frame.
    virtual Result Present() = 0;

    virtual Result BeginScene() = 0;
    virtual Result EndScene() = 0;
    // Clears the whole render target (colour 0xAARRGGBB), the depth buffer and the stencil.
    virtual Result Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) = 0;

    virtual Result SetRenderState(RenderState state, uint32_t value) = 0;
    virtual uint32_t GetRenderState(RenderState state) = 0;
    // Only stage 0 exists; other stages fail.
    virtual Result SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) = 0;
    virtual uint32_t GetTextureStageState(uint32_t stage, TextureStageState state) = 0;
    // Binds a texture (null unbinds). The device does not hold a reference; a texture released
    // while bound is unbound.
    virtual Result SetTexture(uint32_t stage, Texture* texture) = 0;
    virtual Texture* GetTexture(uint32_t stage) = 0;

    virtual Result SetTransform(TransformType type, const float* matrix16) = 0;
    virtual Result GetTransform(TransformType type, float* matrix16) = 0;
    virtual Result SetLight(uint32_t index, const Light& light) = 0;
    virtual Result GetLight(uint32_t index, Light* light) = 0;
    virtual Result LightEnable(uint32_t index, bool enable) = 0;
    virtual bool IsLightEnabled(uint32_t index) = 0;
    virtual Result SetMaterial(const Material& material) = 0;
    virtual Result GetMaterial(Material* material) = 0;
    virtual Result GetViewport(Viewport* viewport) = 0;

    // The vertex format of the following draws.
    virtual Result SetVertexFormat(uint32_t fvf) = 0;
    virtual uint32_t GetVertexFormat() = 0;
    // Draws `count` primitives from caller memory.
    virtual Result DrawPrimitiveUP(PrimitiveType type, uint32_t count, const void* vertices, uint32_t stride) = 0;
    // Drawing from buffers: stream 0 only.
    virtual Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) = 0;
    virtual Result SetIndices(IndexBuffer* buffer, uint32_t baseVertexIndex) = 0;
    virtual Result DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t count) = 0;
    // Indices are relative to the base vertex index; minIndex and numVertices bound the vertices
    // they use.
    virtual Result DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                        uint32_t startIndex, uint32_t count) = 0;

    // Resources. Sizes must be at least 1; levels 0 or 1 give one level (no mipmaps).
    virtual Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                                 Pool pool, Texture** texture) = 0;
    virtual Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                      VertexBuffer** buffer) = 0;
    virtual Result CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                     IndexBuffer** buffer) = 0;

    // The back buffer as a surface (one reference for the caller).
    virtual Result GetRenderTarget(Surface** surface) = 0;
    // Copies the last presented frame (black before the first Present) into the top left of
    // `dest`, a texture surface at least the back buffer's size, in any colour format.
    virtual Result GetFrontBuffer(Surface* dest) = 0;
    // Copies the whole of `source` (the back buffer or a texture surface) into the top left of
    // `dest`, a texture surface at least as large; formats are converted.
    virtual Result CopyRects(Surface* source, Surface* dest) = 0;

    // Reads the back buffer: width x height words 0xAARRGGBB, top row first.
    virtual Result ReadBackBuffer(std::vector<uint32_t>* pixels, int* width, int* height) = 0;

    // Test controls, on every backend.
    // TestCooperativeLevel reports `state` until a reset succeeds; while it is DeviceLost, every
    // Reset fails and Present fails.
    void SimulateCooperativeLevel(Result state) { simulated_ = state; }
    // The next `count` calls of Reset fail (-1: every call until told otherwise).
    void FailResets(int count) { failResets_ = count; }
    // The next `count` calls of BeginScene fail (-1: every call).
    void FailBeginScenes(int count) { failBeginScenes_ = count; }
    // Whether neighbouring draws in the same state merge into one draw call (the default); off,
    // every draw is a draw call of its own. The pixels are the same either way.
    void SetDrawMerging(bool merge) { mergeDraws_ = merge; }

    const DeviceCounters& Counters() const { return counters_; }

protected:
    Device() = default;
    // Helpers for the backends: consume one injected failure.
    bool TakeResetFailure();
    bool TakeBeginSceneFailure();

    Result simulated_ = Result::Ok;
    int failResets_ = 0;
    int failBeginScenes_ = 0;
    bool mergeDraws_ = true;
    DeviceCounters counters_;
};

// ---------------------------------------------------------------------------------------------
// Format and capability queries, and device creation. A capability set answers the format
// probes; the default set is what the OpenGL backend supports.

struct Capabilities {
    DisplayMode desktop{640, 480, 60, Format::X8R8G8B8};
    bool displayModeAvailable = true;
    std::set<Format> renderTargetFormats;  // surfaces usable as the back buffer
    std::set<Format> depthStencilFormats;  // depth buffers
    std::set<Format> textureFormats;       // texture formats
    // Pairs (render-target format, depth format) that CheckDepthStencilMatch refuses even when
    // both are supported.
    std::set<std::pair<Format, Format>> depthMismatches;
    bool powerOfTwoTextures = true;       // texture sizes are rounded up to powers of two
    uint32_t maxTextureSize = 4096;
    bool hardwareVertexProcessing = true; // false: creating with hardware processing fails
    bool softwareVertexProcessing = true; // false: creating with software processing fails
};

Capabilities DefaultCapabilities();

// The graphics object: answers format queries and creates the device.
class System {
public:
    System(const System&) = delete;
    System& operator=(const System&) = delete;
    virtual ~System() = default;

    // Whether a resource of `type` in `format`, with `usage`, can be made on a display of
    // `adapterFormat` (checked against the capability set).
    virtual bool CheckDeviceFormat(Format adapterFormat, uint32_t usage, ResourceType type, Format format);
    virtual bool CheckDepthStencilMatch(Format adapterFormat, Format renderTargetFormat, Format depthFormat);
    virtual bool GetAdapterDisplayMode(DisplayMode* mode);
    // Creates the device on `focusWindow` (the OpenGL backend needs an SDL window made with
    // SDL_WINDOW_OPENGL; the recording backend accepts null). Width or height 0 in a windowed
    // setting are filled in with the window's client area. Null on failure.
    virtual std::unique_ptr<Device> CreateDevice(SDL_Window* focusWindow, VertexProcessing processing,
                                                 PresentParams* params) = 0;

    Capabilities& Caps() { return caps_; }

protected:
    explicit System(const Capabilities& caps) : caps_(caps) {}
    Capabilities caps_;
};

std::unique_ptr<System> CreateGlSystem(const Capabilities& caps = DefaultCapabilities());
std::unique_ptr<System> CreateRecordingSystem(const Capabilities& caps = DefaultCapabilities());

// The backend the program's own code gets from CreateSystem: the OpenGL one unless a test sets a
// factory (an empty function restores the OpenGL backend).
using SystemFactory = std::function<std::unique_ptr<System>()>;
void SetSystemFactory(SystemFactory factory);
std::unique_ptr<System> CreateSystem();

// ---------------------------------------------------------------------------------------------
// Texture creation helpers

struct ImageInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    Format format = Format::Unknown; // the format of the file's pixels
};

// A texture of at least width x height in `format`, sized as the device needs (powers of two when
// the device asks for them), one level, fully transparent black. Unknown format: A8R8G8B8.
Result CreateTexture(Device* device, uint32_t width, uint32_t height, uint32_t usage, Format format, Pool pool,
                     Texture** texture);

// A texture from an image file held in memory (".bmp" bitmaps): decoded, every pixel equal to
// `colorKey` (0xAARRGGBB, compared with the decoded opaque pixel; 0 disables) made transparent
// black, placed unscaled at the top left of a surface sized as CreateTexture sizes it (the rest
// transparent black) and converted to `format` (Unknown: A8R8G8B8). `info` (may be null) gets
// the image's own size. A damaged or unsupported file fails and creates nothing.
Result CreateTextureFromFileInMemory(Device* device, const void* data, size_t size, Format format, Pool pool,
                                     uint32_t colorKey, ImageInfo* info, Texture** texture);

} // namespace plat::gfx

/*
 * Texel conversion, resource bookkeeping and argument checking shared by graphics backends. Calls
 * on CommonDevice are validated against the cached state, the bound buffers and the capabilities,
 * and only then reach hooks such as DoDraw, DoReset and DoRead. Texture contents live in system
 * memory and pass between formats as 0xAARRGGBB. The device keeps non-owning sets of its
 * resources, and each resource points back to it, so whichever dies first must clear the other's
 * pointer. stateVersion_ moves when drawing state changes. Buffers need an unlock before a draw,
 * and a Reset needs the scene to be ended.
 */
#include "platform/gfx/gfx.h"

#include "platform/gfx/gfx_common.h"
#include "platform/image/image.h"

#include <algorithm>
#include <cstring>

namespace plat::gfx {

// ---------------------------------------------------------------------------------------------
// Formats

int FormatBytes(Format format) {
    switch (format) {
    case Format::R8G8B8: return 3;
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
    case Format::D32:
    case Format::D24S8:
    case Format::D24X8:
    case Format::D24X4S4:
    case Format::Index32: return 4;
    case Format::R5G6B5:
    case Format::X1R5G5B5:
    case Format::A1R5G5B5:
    case Format::A4R4G4B4:
    case Format::A8R3G3B2:
    case Format::X4R4G4B4:
    case Format::D16Lockable:
    case Format::D15S1:
    case Format::D16:
    case Format::Index16: return 2;
    case Format::R3G3B2:
    case Format::A8: return 1;
    case Format::Unknown: return 0;
    }
    // Reached only by a value outside the enumeration. Zero means no usable size, just as for
    // Unknown.
    return 0;
}

// The formats accepted here are exactly those DecodeTexel and EncodeTexel handle.
// CommonDevice::CreateTexture relies on that: a format added to this list but not to both
// converters would read as 0 and ignore writes.
bool IsColorFormat(Format format) {
    switch (format) {
    case Format::R8G8B8:
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
    case Format::R5G6B5:
    case Format::X1R5G5B5:
    case Format::A1R5G5B5:
    case Format::A4R4G4B4:
    case Format::R3G3B2:
    case Format::A8:
    case Format::A8R3G3B2:
    case Format::X4R4G4B4: return true;
    default: return false;
    }
}

namespace {

// Widens an n-bit channel to 8 bits by bit replication (so full scale stays full scale).
uint32_t Widen(uint32_t v, int bits) {
    // The top bits of the value are repeated in the freed low bits. Five-bit 31 becomes 248 | 7 =
    // 255 and 16 becomes 128 | 4 = 132; a plain shift would leave white at 248. The value must
    // already be masked to its width, because excess high bits would spill into the neighbouring
    // channel in Pack.
    switch (bits) {
    case 1: return v ? 255u : 0u;
    case 2: return v * 0x55u;
    case 3: return (v << 5) | (v << 2) | (v >> 1);
    case 4: return v * 0x11u;
    case 5: return (v << 3) | (v >> 2);
    case 6: return (v << 2) | (v >> 4);
    default: return v;
    }
}

uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

// Built byte by byte, low byte first, so neither the alignment of the texel nor the byte order of
// the host matters.
uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Store16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

} // namespace

// Returns 0xAARRGGBB. Channels are stored with blue in the lowest bits, so byte formats begin with
// blue. For example, R5G6B5 0xF800 has red 31 and nothing else and gives 0xFFFF0000. Formats
// without alpha read as opaque, A8 reads as white with its alpha, and a format not handled gives
// 0.
uint32_t DecodeTexel(Format format, const void* texel) {
    const auto* p = static_cast<const uint8_t*>(texel);
    switch (format) {
    case Format::A8R8G8B8: return Pack(p[3], p[2], p[1], p[0]);
    case Format::X8R8G8B8: return Pack(255, p[2], p[1], p[0]);
    case Format::R8G8B8: return Pack(255, p[2], p[1], p[0]);
    case Format::R5G6B5: {
        const uint32_t v = Load16(p);
        return Pack(255, Widen(v >> 11, 5), Widen((v >> 5) & 63, 6), Widen(v & 31, 5));
    }
    case Format::X1R5G5B5:
    case Format::A1R5G5B5: {
        const uint32_t v = Load16(p);
        const uint32_t a = format == Format::A1R5G5B5 ? Widen(v >> 15, 1) : 255;
        return Pack(a, Widen((v >> 10) & 31, 5), Widen((v >> 5) & 31, 5), Widen(v & 31, 5));
    }
    case Format::A4R4G4B4:
    case Format::X4R4G4B4: {
        const uint32_t v = Load16(p);
        const uint32_t a = format == Format::A4R4G4B4 ? Widen(v >> 12, 4) : 255;
        return Pack(a, Widen((v >> 8) & 15, 4), Widen((v >> 4) & 15, 4), Widen(v & 15, 4));
    }
    case Format::A8R3G3B2: {
        const uint32_t v = Load16(p);
        return Pack(v >> 8, Widen((v >> 5) & 7, 3), Widen((v >> 2) & 7, 3), Widen(v & 3, 2));
    }
    case Format::R3G3B2: {
        const uint32_t v = p[0];
        return Pack(255, Widen(v >> 5, 3), Widen((v >> 2) & 7, 3), Widen(v & 3, 2));
    }
    case Format::A8: return Pack(p[0], 255, 255, 255);
    default: return 0;
    }
}

// Narrows each channel by dropping its low bits, without rounding. Since Widen keeps the original
// bits on top, decoding and encoding again restores the colour: 16 widens to 132, and 132 >> 3 is
// 16. Unused X bits are written as ones. One-bit alpha is set from 128 upwards, A8 discards the
// colour, and a format not handled leaves the memory untouched.
void EncodeTexel(Format format, uint32_t argb, void* texel) {
    auto* p = static_cast<uint8_t*>(texel);
    const uint32_t a = argb >> 24, r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
    switch (format) {
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
        p[0] = static_cast<uint8_t>(b);
        p[1] = static_cast<uint8_t>(g);
        p[2] = static_cast<uint8_t>(r);
        p[3] = static_cast<uint8_t>(format == Format::A8R8G8B8 ? a : 255);
        break;
    case Format::R8G8B8:
        p[0] = static_cast<uint8_t>(b);
        p[1] = static_cast<uint8_t>(g);
        p[2] = static_cast<uint8_t>(r);
        break;
    case Format::R5G6B5: Store16(p, ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); break;
    case Format::X1R5G5B5: Store16(p, 0x8000 | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)); break;
    case Format::A1R5G5B5: Store16(p, ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)); break;
    case Format::A4R4G4B4: Store16(p, ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4)); break;
    case Format::X4R4G4B4: Store16(p, 0xF000 | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4)); break;
    case Format::A8R3G3B2: Store16(p, (a << 8) | ((r >> 5) << 5) | ((g >> 5) << 2) | (b >> 6)); break;
    case Format::R3G3B2: p[0] = static_cast<uint8_t>(((r >> 5) << 5) | ((g >> 5) << 2) | (b >> 6)); break;
    case Format::A8: p[0] = static_cast<uint8_t>(a); break;
    default: break;
    }
}

// Render states are 32-bit integers, so a float state travels as its bit pattern: 1.0f becomes
// 0x3F800000, where a numeric cast would give 1. The memcpy avoids the undefined behaviour of
// reading through a cast pointer. BitsFloat is the inverse.
uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float BitsFloat(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Gives 0 for a format LayoutOf does not accept.
uint32_t FvfVertexSize(uint32_t fvf) { return detail::LayoutOf(fvf).size; }

uint32_t PrimitiveVertexCount(PrimitiveType type, uint32_t count) {
    // Without this test an empty strip or fan would still ask for one or two vertices. The count
    // is in primitives: four triangles take 12 vertices as a list but 6 as a strip. The products
    // are 32-bit, which the draw methods respect by capping the count at 1 << 24.
    if (count == 0) return 0;
    switch (type) {
    case PrimitiveType::PointList: return count;
    case PrimitiveType::LineList: return count * 2;
    case PrimitiveType::LineStrip: return count + 1;
    case PrimitiveType::TriangleList: return count * 3;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan: return count + 2;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Resources and the device base

uint32_t Resource::AddRef() { return ++refs_; }

uint32_t Resource::Release() {
    // The new count is kept in a local because the object, refs_ included, is gone after the
    // delete. A caller that receives 0 must not use its pointer again.
    const uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

// The counter has three meanings: 0 lets resets through, a positive number fails that many and
// counts down, and a negative number fails them indefinitely. Asking uses up one failure, so call
// this once per attempt.
bool Device::TakeResetFailure() {
    if (failResets_ == 0) return false;
    if (failResets_ > 0) --failResets_;
    return true;
}

// Follows the same counter rule as TakeResetFailure, with a separate counter.
bool Device::TakeBeginSceneFailure() {
    if (failBeginScenes_ == 0) return false;
    if (failBeginScenes_ > 0) --failBeginScenes_;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Capabilities and the graphics object

Capabilities DefaultCapabilities() {
    Capabilities caps;
    caps.renderTargetFormats = {Format::R5G6B5, Format::X1R5G5B5, Format::A1R5G5B5, Format::X4R4G4B4,
                                Format::A4R4G4B4, Format::X8R8G8B8, Format::A8R8G8B8};
    // Depth formats stay out of textureFormats, so CheckDeviceFormat refuses them for a plain
    // texture and accepts them only with the depth-stencil usage.
    caps.depthStencilFormats = {Format::D16, Format::D24S8, Format::D24X8, Format::D32};
    caps.textureFormats = {Format::A8R8G8B8, Format::X8R8G8B8, Format::R5G6B5, Format::X1R5G5B5,
                           Format::A1R5G5B5, Format::A4R4G4B4, Format::X4R4G4B4, Format::A8R3G3B2,
                           Format::R3G3B2, Format::A8, Format::R8G8B8};
    return caps;
}

bool System::CheckDeviceFormat(Format adapterFormat, uint32_t usage, ResourceType type, Format format) {
    if (adapterFormat == Format::Unknown || format == Format::Unknown) return false;
    // Depth usage is tested first and decides alone, even if the render-target flag is set too.
    if (usage & kUsageDepthStencil) return caps_.depthStencilFormats.count(format) != 0;
    if (usage & kUsageRenderTarget) {
        // A render-target surface needs only the render-target list. A render-target texture is
        // also sampled, so it must be in both lists.
        if (type == ResourceType::Surface) return caps_.renderTargetFormats.count(format) != 0;
        return caps_.renderTargetFormats.count(format) != 0 && caps_.textureFormats.count(format) != 0;
    }
    if (type == ResourceType::Texture || type == ResourceType::Surface) return caps_.textureFormats.count(format) != 0;
    return false;
}

bool System::CheckDepthStencilMatch(Format adapterFormat, Format renderTargetFormat, Format depthFormat) {
    if (adapterFormat == Format::Unknown || renderTargetFormat == Format::Unknown) return false;
    if (caps_.depthStencilFormats.count(depthFormat) == 0) return false;
    // Supported depth formats match by default; only pairs listed in depthMismatches are refused.
    return caps_.depthMismatches.count({renderTargetFormat, depthFormat}) == 0;
}

bool System::GetAdapterDisplayMode(DisplayMode* mode) {
    if (!mode || !caps_.displayModeAvailable) return false;
    *mode = caps_.desktop;
    return true;
}

namespace {
SystemFactory& Factory() {
    // A function-local static is built on first use, so a factory can be installed even during the
    // static initialisation of another source file.
    static SystemFactory factory;
    return factory;
}
} // namespace

void SetSystemFactory(SystemFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<System> CreateSystem() {
    // The first call fetches the stored function and the second runs it. An empty factory counts
    // as none, so passing one to SetSystemFactory brings back the GL system.
    if (Factory()) return Factory()();
    return CreateGlSystem();
}

// Builds the state a new device starts from. CommonDevice takes it once in its constructor; Reset
// does not apply it again, so states set by the caller survive a reset.
StateSnapshot InitialState(bool autoDepthStencil) {
    StateSnapshot s;
    auto rs = [&](RenderState st, uint32_t v) { s.renderStates[static_cast<int>(st)] = v; };
    // Depth testing starts enabled only if the device was asked for a depth buffer.
    rs(RenderState::ZEnable, autoDepthStencil ? 1 : 0);
    rs(RenderState::ZWriteEnable, 1);
    rs(RenderState::ZFunc, kCmpLessEqual);
    rs(RenderState::AlphaTestEnable, 0);
    rs(RenderState::AlphaRef, 0);
    rs(RenderState::AlphaFunc, kCmpAlways);
    rs(RenderState::AlphaBlendEnable, 0);
    rs(RenderState::SrcBlend, kBlendOne);
    rs(RenderState::DestBlend, kBlendZero);
    rs(RenderState::BlendOp, kBlendOpAdd);
    rs(RenderState::CullMode, kCullCCW);
    rs(RenderState::Lighting, 1);
    rs(RenderState::Ambient, 0);
    rs(RenderState::SpecularEnable, 0);
    rs(RenderState::ColorVertex, 1);
    rs(RenderState::FogEnable, 0);
    rs(RenderState::FogColor, 0);
    rs(RenderState::FogTableMode, kFogNone);
    rs(RenderState::FogStart, FloatBits(0.0f));
    rs(RenderState::FogEnd, FloatBits(1.0f));
    rs(RenderState::FogDensity, FloatBits(1.0f));
    auto ts = [&](TextureStageState st, uint32_t v) { s.stageStates[static_cast<int>(st)] = v; };
    ts(TextureStageState::ColorOp, kTopModulate);
    ts(TextureStageState::ColorArg1, kTaTexture);
    ts(TextureStageState::ColorArg2, kTaCurrent);
    ts(TextureStageState::AlphaOp, kTopSelectArg1);
    ts(TextureStageState::AlphaArg1, kTaTexture);
    ts(TextureStageState::AlphaArg2, kTaCurrent);
    for (auto& m : s.transforms) {
        // Indices 0, 5, 10 and 15 are the diagonal of a 4x4 matrix, so each transform starts as
        // the identity.
        for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
    // Each light slot starts as a white directional light along +z, so a light enabled before any
    // SetLight call still has one of the types SetLight accepts.
    for (auto& l : s.lights) {
        l = Light{};
        l.type = LightType::Directional;
        l.diffuse = {1, 1, 1, 0};
        l.direction[2] = 1.0f;
    }
    return s;
}

namespace detail {

// Rounds up: 300 gives 512, 256 stays 256 and 0 gives 1. The loop stops at 0x80000000, because one
// more shift would make p zero and it would never end; a larger value therefore gets a result
// below itself.
uint32_t NextPowerOfTwo(uint32_t v) {
    uint32_t p = 1;
    while (p < v && p < 0x80000000u) p <<= 1;
    return p;
}

// Computes byte offsets by walking the components in their fixed memory order, so the order of the
// tests below is part of the format. With kFvfXyzRhw, diffuse and one texture set, the position
// takes bytes 0 to 15, diffuse is at 16, tex0 at 20 and the size is 28. A size of 0 signals an
// unsupported format, and callers test for that.
FvfLayout LayoutOf(uint32_t fvf) {
    FvfLayout l;
    uint32_t off = 0;
    switch (fvf & kFvfPositionMask) {
    case kFvfXyz: l.positionFloats = 3; break;
    case kFvfXyzRhw: l.positionFloats = 4; break;
    case kFvfXyzB1: l.positionFloats = 4; break;
    case kFvfXyzB2: l.positionFloats = 5; break;
    case kFvfXyzB3: l.positionFloats = 6; break;
    case kFvfXyzB4: l.positionFloats = 7; break;
    case kFvfXyzB5: l.positionFloats = 8; break;
    default: return FvfLayout{};
    }
    l.position = 0;
    off = 4u * static_cast<uint32_t>(l.positionFloats);
    if (fvf & kFvfNormal) {
        l.normal = static_cast<int>(off);
        off += 12;
    }
    // The point size takes up room, so later offsets must move, but its own offset is not
    // recorded.
    if (fvf & kFvfPSize) off += 4;
    if (fvf & kFvfDiffuse) {
        l.diffuse = static_cast<int>(off);
        off += 4;
    }
    if (fvf & kFvfSpecular) {
        l.specular = static_cast<int>(off);
        off += 4;
    }
    const uint32_t sets = (fvf & kFvfTexCountMask) >> kFvfTexCountShift;
    if (sets > 8) return FvfLayout{};
    if (sets > 0) l.tex0 = static_cast<int>(off);
    // Each set counts as two floats. Only the first set's offset is kept; further sets merely
    // enlarge the vertex.
    off += sets * 8;
    l.size = off;
    return l;
}

// A stride above the vertex size is fine, as the extra bytes are skipped. Since the size must be
// non-zero, a stride of 0 cannot pass, which is what lets the draw methods divide by the stride
// after this check.
bool ValidVertexFormat(uint32_t fvf, uint32_t stride) {
    const FvfLayout l = LayoutOf(fvf);
    return l.size != 0 && stride >= l.size;
}

namespace {

// A null rectangle means the whole area. Right and bottom are exclusive, so they may equal the
// width and height, and empty rectangles are refused. The sign and order tests come first: once
// left >= 0 and left < right hold, right is positive and its cast to unsigned keeps the value.
bool ValidRect(const Rect* rect, uint32_t width, uint32_t height) {
    if (!rect) return true;
    return rect->left >= 0 && rect->top >= 0 && rect->left < rect->right && rect->top < rect->bottom &&
           static_cast<uint32_t>(rect->right) <= width && static_cast<uint32_t>(rect->bottom) <= height;
}

} // namespace

TextureImpl::TextureImpl(CommonDevice* device, uint32_t w, uint32_t h, uint32_t u, Format f, Pool p)
    : width(w), height(h), usage(u), format(f), pool(p) {
    owner = device;
    // Rows are packed without padding, so the pitch of a 3-byte format need not be a multiple of
    // 4. The constructor does not register the texture; CommonDevice::CreateTexture does that.
    pitch = width * static_cast<uint32_t>(FormatBytes(format));
    bits.assign(static_cast<size_t>(pitch) * height, 0);
}

TextureImpl::~TextureImpl() {
    // Makes the device drop its binding and the backend's data for this texture. The owner is null
    // if the device went first.
    if (owner) owner->ForgetTexture(this);
}

Result TextureImpl::GetLevelDesc(uint32_t level, SurfaceDesc* desc) {
    if (level != 0 || !desc) return Result::Fail;
    desc->format = format;
    desc->type = ResourceType::Texture;
    desc->usage = usage;
    desc->pool = pool;
    desc->size = static_cast<uint32_t>(bits.size());
    desc->width = width;
    desc->height = height;
    return Result::Ok;
}

// The surface is a new object that holds its own reference on the texture, so the texture stays
// alive until the surface is released, even if the caller releases the texture first. Only level 0
// exists.
Result TextureImpl::GetSurfaceLevel(uint32_t level, Surface** surface) {
    if (!surface) return Result::Fail;
    *surface = nullptr;
    if (level != 0) return Result::Fail;
    *surface = new TextureSurface(this);
    return Result::Ok;
}

// Only one lock may be open at a time. The owner is notified before the caller gets a pointer
// through which texels can change; WriteArgb keeps the same order.
Result TextureImpl::LockRect(uint32_t level, LockedRect* out, const Rect* rect, uint32_t) {
    if (level != 0 || !out || locked || !ValidRect(rect, width, height)) return Result::Fail;
    if (owner) owner->TextureChanging(this);
    const uint32_t x = rect ? static_cast<uint32_t>(rect->left) : 0;
    const uint32_t y = rect ? static_cast<uint32_t>(rect->top) : 0;
    out->pitch = static_cast<int32_t>(pitch);
    // The pointer starts at the corner of the rectangle while the pitch stays that of the full
    // texture. In a 64-wide texture of 4-byte texels, corner (2, 3) lies at 3 * 256 + 2 * 4 = 776.
    out->bits = bits.data() + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * FormatBytes(format);
    locked = true;
    return Result::Ok;
}

Result TextureImpl::UnlockRect(uint32_t level) {
    if (level != 0 || !locked) return Result::Fail;
    locked = false;
    // Set on every successful unlock, whether or not anything was written, since writes through
    // the raw pointer cannot be seen here.
    dirty = true;
    return Result::Ok;
}

void TextureImpl::ToArgb(std::vector<uint32_t>* out) const {
    out->resize(static_cast<size_t>(width) * height);
    const int bpp = FormatBytes(format);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = bits.data() + static_cast<size_t>(y) * pitch;
        uint32_t* dst = out->data() + static_cast<size_t>(y) * width;
        // On a little-endian host the stored bytes B, G, R, A already form 0xAARRGGBB, so whole
        // rows can be copied. The result equals what DecodeTexel gives for this format.
        if (format == Format::A8R8G8B8) {
            std::memcpy(dst, row, static_cast<size_t>(width) * 4);
            continue;
        }
        for (uint32_t x = 0; x < width; ++x) dst[x] = DecodeTexel(format, row + static_cast<size_t>(x) * bpp);
    }
}

// Fills the top left w x h texels and leaves the rest as it was. Source rows are w pixels apart,
// destination rows one pitch apart. A locked texture is refused, because the holder of the lock
// has a pointer to the same bytes.
Result TextureImpl::WriteArgb(const uint32_t* argb, uint32_t w, uint32_t h) {
    if (!argb || locked || w > width || h > height) return Result::Fail;
    if (owner) owner->TextureChanging(this);
    const int bpp = FormatBytes(format);
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = bits.data() + static_cast<size_t>(y) * pitch;
        const uint32_t* src = argb + static_cast<size_t>(y) * w;
        for (uint32_t x = 0; x < w; ++x) EncodeTexel(format, src[x], row + static_cast<size_t>(x) * bpp);
    }
    dirty = true;
    return Result::Ok;
}

TextureSurface::TextureSurface(TextureImpl* texture) : texture_(texture) { texture_->AddRef(); }
TextureSurface::~TextureSurface() { texture_->Release(); }

BackBufferSurface::BackBufferSurface(CommonDevice* device) {
    owner = device;
    // Registration lets the device clear the owner pointer when it is destroyed. From then on
    // GetDesc and LockRect fail instead of reaching a dead device.
    device->Adopt(this);
}

BackBufferSurface::~BackBufferSurface() {
    if (owner) owner->Forget(this);
}

Result BackBufferSurface::GetDesc(SurfaceDesc* desc) {
    if (!desc || !owner) return Result::Fail;
    desc->format = owner->BackBufferFormat();
    desc->type = ResourceType::Surface;
    desc->usage = kUsageRenderTarget;
    desc->pool = Pool::Default;
    desc->width = owner->Width();
    desc->height = owner->Height();
    desc->size = desc->width * desc->height * static_cast<uint32_t>(FormatBytes(desc->format));
    return Result::Ok;
}

// Hands out a snapshot: the whole back buffer is read as ARGB, encoded in the back buffer's format
// into copy_, and the pointer goes into that copy. Writes to it do not reach the screen, since
// UnlockRect discards it. Each lock pays for a full read, even with a small rectangle.
Result BackBufferSurface::LockRect(LockedRect* out, const Rect* rect, uint32_t) {
    if (!out || !owner || locked_) return Result::Fail;
    const uint32_t w = owner->Width(), h = owner->Height();
    if (!ValidRect(rect, w, h)) return Result::Fail;
    std::vector<uint32_t> argb;
    int rw = 0, rh = 0;
    if (!Succeeded(owner->ReadBackBuffer(&argb, &rw, &rh))) return Result::Fail;
    const Format f = owner->BackBufferFormat();
    const int bpp = FormatBytes(f);
    copy_.assign(static_cast<size_t>(w) * h * bpp, 0);
    for (size_t i = 0; i < argb.size(); ++i) EncodeTexel(f, argb[i], copy_.data() + i * bpp);
    const uint32_t x = rect ? static_cast<uint32_t>(rect->left) : 0;
    const uint32_t y = rect ? static_cast<uint32_t>(rect->top) : 0;
    out->pitch = static_cast<int32_t>(w * bpp);
    out->bits = copy_.data() + (static_cast<size_t>(y) * w + x) * bpp;
    locked_ = true;
    return Result::Ok;
}

Result BackBufferSurface::UnlockRect() {
    if (!locked_) return Result::Fail;
    locked_ = false;
    // The pointer given out by LockRect is no longer valid after this.
    copy_.clear();
    return Result::Ok;
}

Result BufferImpl::Lock(uint32_t offset, uint32_t size, void** data) {
    if (!data) return Result::Fail;
    *data = nullptr;
    if (locked || offset > bytes.size()) return Result::Fail;
    // A size of 0 means everything from the offset to the end. An offset equal to the buffer size
    // is accepted and locks zero bytes.
    if (size == 0) size = static_cast<uint32_t>(bytes.size()) - offset;
    // Subtracting cannot underflow, as the offset was checked above. Adding offset and size in 32
    // bits could wrap: 16 + 0xFFFFFFF8 is 8, which would pass.
    if (size > bytes.size() - offset) return Result::Fail;
    *data = bytes.data() + offset;
    locked = true;
    return Result::Ok;
}

Result BufferImpl::Unlock() {
    if (!locked) return Result::Fail;
    locked = false;
    return Result::Ok;
}

VertexBufferImpl::VertexBufferImpl(CommonDevice* device, uint32_t length, uint32_t u, uint32_t f, Pool p)
    : BufferImpl(length, u, p), fvf(f) {
    owner = device;
    device->Adopt(this);
}

VertexBufferImpl::~VertexBufferImpl() {
    if (owner) owner->Forget(this);
}

Result VertexBufferImpl::GetDesc(BufferDesc* desc) {
    if (!desc) return Result::Fail;
    *desc = BufferDesc{};
    desc->type = ResourceType::VertexBuffer;
    desc->usage = usage;
    desc->pool = pool;
    desc->size = static_cast<uint32_t>(bytes.size());
    desc->fvf = fvf;
    return Result::Ok;
}

IndexBufferImpl::IndexBufferImpl(CommonDevice* device, uint32_t length, uint32_t u, Format f, Pool p)
    : BufferImpl(length, u, p), format(f) {
    owner = device;
    device->Adopt(this);
}

IndexBufferImpl::~IndexBufferImpl() {
    if (owner) owner->Forget(this);
}

Result IndexBufferImpl::GetDesc(BufferDesc* desc) {
    if (!desc) return Result::Fail;
    *desc = BufferDesc{};
    desc->format = format;
    desc->type = ResourceType::IndexBuffer;
    desc->usage = usage;
    desc->pool = pool;
    desc->size = static_cast<uint32_t>(bytes.size());
    return Result::Ok;
}

// ---------------------------------------------------------------------------------------------

CommonDevice::CommonDevice(const Capabilities& caps, const PresentParams& params)
    : caps_(caps), params_(params), state_(InitialState(params.enableAutoDepthStencil)) {}

// Resources may outlive the device. Clearing their owner keeps their destructors from calling back
// into it and makes later binding attempts on another device fail the owner check.
CommonDevice::~CommonDevice() {
    for (Owned* o : owned_) o->owner = nullptr;
    for (TextureImpl* t : textures_) t->owner = nullptr;
}

void CommonDevice::Adopt(Owned* resource) { owned_.insert(resource); }

// Called from the destructors of buffers and back buffer surfaces. Bindings hold no reference, so
// a bound buffer can die; without clearing stream_ and indices_ the next draw would read freed
// memory. The casts compare the same base-class pointer that was registered.
void CommonDevice::Forget(Owned* resource) {
    owned_.erase(resource);
    if (resource == static_cast<Owned*>(stream_)) stream_ = nullptr;
    if (resource == static_cast<Owned*>(indices_)) indices_ = nullptr;
}

void CommonDevice::ForgetTexture(TextureImpl* texture) {
    // A texture that is not registered has nothing to undo.
    if (textures_.erase(texture) == 0) return;
    if (state_.texture == texture) {
        // state_.texture and boundTexture_ are two views of one binding and must change together,
        // as they also do in SetTexture.
        state_.texture = nullptr;
        boundTexture_ = nullptr;
    }
    ++stateVersion_;
    DoForgetTexture(texture);
}

// Detaches all textures at once while leaving the objects to their holders. The backend's data
// goes first, then the owner. Afterwards SetTexture refuses these textures, and their destructors
// no longer call the device.
void CommonDevice::ForgetAllTextures() {
    for (TextureImpl* t : textures_) {
        DoForgetTexture(t);
        t->owner = nullptr;
    }
    textures_.clear();
    state_.texture = nullptr;
    boundTexture_ = nullptr;
    ++stateVersion_;
}

Format CommonDevice::BackBufferFormat() const {
    return params_.backBufferFormat == Format::Unknown ? Format::X8R8G8B8 : params_.backBufferFormat;
}

Result CommonDevice::TestCooperativeLevel() { return simulated_; }

// Fails without touching the caller's parameters or the current ones, because the work is done on
// a copy that is stored only after DoReset succeeds. A lost device is reported before
// TakeResetFailure, so it does not use up a simulated failure. Success also ends a simulated
// device state.
Result CommonDevice::Reset(PresentParams* params) {
    if (!params || inScene_) return Result::Fail;
    if (simulated_ == Result::DeviceLost) return Result::DeviceLost;
    if (TakeResetFailure()) return Result::Fail;
    PresentParams p = *params;
    // The size test follows this step, so it judges the completed parameters rather than what the
    // caller passed.
    if (!CompleteParams(&p)) return Result::Fail;
    if (p.backBufferWidth == 0 || p.backBufferHeight == 0 || p.backBufferWidth > 8192 || p.backBufferHeight > 8192)
        return Result::Fail;
    if (!DoReset(p)) return Result::Fail;
    *params = p;
    params_ = p;
    simulated_ = Result::Ok;
    ++stateVersion_; // the depth buffer and the back buffer's format may have changed
    return Result::Ok;
}

Result CommonDevice::Present() {
    // Any simulated state other than Ok is reported as DeviceLost, whichever it is;
    // TestCooperativeLevel gives the exact one.
    if (simulated_ != Result::Ok) return Result::DeviceLost;
    DoPresent();
    return Result::Ok;
}

Result CommonDevice::BeginScene() {
    // The open-scene test comes first, so a nested BeginScene does not use up a simulated failure.
    if (inScene_ || TakeBeginSceneFailure()) return Result::Fail;
    inScene_ = true;
    return Result::Ok;
}

Result CommonDevice::EndScene() {
    if (!inScene_) return Result::Fail;
    inScene_ = false;
    DoEndScene();
    return Result::Ok;
}

Result CommonDevice::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    if ((flags & (kClearTarget | kClearZBuffer | kClearStencil)) == 0) return Result::Fail;
    // Without a depth buffer the whole call is refused, even if it also asks for the colour
    // target; nothing is cleared then.
    if ((flags & (kClearZBuffer | kClearStencil)) && !params_.enableAutoDepthStencil) return Result::Fail;
    DoClear(flags, color, std::clamp(z, 0.0f, 1.0f), stencil);
    return Result::Ok;
}

Result CommonDevice::SetRenderState(RenderState state, uint32_t value) {
    const int i = static_cast<int>(state);
    if (i < 0 || i >= static_cast<int>(RenderState::Count)) return Result::Fail;
    // Writing the value already held leaves stateVersion_ alone, so redundant calls do not look
    // like a change of state.
    if (state_.renderStates[i] != value) {
        state_.renderStates[i] = value;
        ++stateVersion_;
    }
    return Result::Ok;
}

uint32_t CommonDevice::GetRenderState(RenderState state) {
    const int i = static_cast<int>(state);
    if (i < 0 || i >= static_cast<int>(RenderState::Count)) return 0;
    return state_.renderStates[i];
}

Result CommonDevice::SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) {
    const int i = static_cast<int>(state);
    // Only stage 0 is supported. The getter returns 0 for the arguments refused here, which cannot
    // be told apart from a stored 0.
    if (stage != 0 || i < 0 || i >= static_cast<int>(TextureStageState::Count)) return Result::Fail;
    if (state_.stageStates[i] != value) {
        state_.stageStates[i] = value;
        ++stateVersion_;
    }
    return Result::Ok;
}

uint32_t CommonDevice::GetTextureStageState(uint32_t stage, TextureStageState state) {
    const int i = static_cast<int>(state);
    if (stage != 0 || i < 0 || i >= static_cast<int>(TextureStageState::Count)) return 0;
    return state_.stageStates[i];
}

Result CommonDevice::SetTexture(uint32_t stage, Texture* texture) {
    if (stage != 0) return Result::Fail;
    // Binding the texture already bound is the common case (every primitive binds its own): it
    // needs no checking again.
    if (texture == state_.texture) return Result::Ok;
    TextureImpl* impl = nullptr;
    if (texture) {
        impl = dynamic_cast<TextureImpl*>(texture);
        // The cast turns away textures of another implementation, and the owner test those of
        // another device or ones detached by ForgetAllTextures. No reference is taken;
        // ForgetTexture undoes the binding when the texture dies.
        if (!impl || impl->owner != this) return Result::Fail;
    }
    state_.texture = texture;
    boundTexture_ = impl;
    ++stateVersion_;
    return Result::Ok;
}

Texture* CommonDevice::GetTexture(uint32_t stage) { return stage == 0 ? state_.texture : nullptr; }

Result CommonDevice::SetTransform(TransformType type, const float* m) {
    const int i = static_cast<int>(type);
    if (!m || i < 0 || i >= static_cast<int>(TransformType::Count)) return Result::Fail;
    // The comparison is bytewise, so 0.0 against -0.0 counts as a change, which costs only a
    // version step. The caller's array must hold a full matrix.
    if (std::memcmp(state_.transforms[i], m, sizeof state_.transforms[i]) != 0) {
        std::memcpy(state_.transforms[i], m, sizeof state_.transforms[i]);
        ++stateVersion_;
    }
    return Result::Ok;
}

Result CommonDevice::GetTransform(TransformType type, float* m) {
    const int i = static_cast<int>(type);
    if (!m || i < 0 || i >= static_cast<int>(TransformType::Count)) return Result::Fail;
    std::memcpy(m, state_.transforms[i], sizeof state_.transforms[i]);
    return Result::Ok;
}

Result CommonDevice::SetLight(uint32_t index, const Light& light) {
    if (index >= static_cast<uint32_t>(kMaxLights)) return Result::Fail;
    // Only the three known types are stored, so code reading the lights need not expect another.
    // Unlike the single-value setters, this one moves the version even when nothing differs.
    if (light.type != LightType::Point && light.type != LightType::Spot && light.type != LightType::Directional)
        return Result::Fail;
    state_.lights[index] = light;
    ++stateVersion_;
    return Result::Ok;
}

Result CommonDevice::GetLight(uint32_t index, Light* light) {
    if (!light || index >= static_cast<uint32_t>(kMaxLights)) return Result::Fail;
    *light = state_.lights[index];
    return Result::Ok;
}

Result CommonDevice::LightEnable(uint32_t index, bool enable) {
    if (index >= static_cast<uint32_t>(kMaxLights)) return Result::Fail;
    if (state_.lightEnabled[index] != enable) {
        state_.lightEnabled[index] = enable;
        ++stateVersion_;
    }
    return Result::Ok;
}

bool CommonDevice::IsLightEnabled(uint32_t index) {
    return index < static_cast<uint32_t>(kMaxLights) && state_.lightEnabled[index];
}

Result CommonDevice::SetMaterial(const Material& material) {
    state_.material = material;
    ++stateVersion_;
    return Result::Ok;
}

Result CommonDevice::GetMaterial(Material* material) {
    if (!material) return Result::Fail;
    *material = state_.material;
    return Result::Ok;
}

Result CommonDevice::GetViewport(Viewport* viewport) {
    if (!viewport) return Result::Fail;
    *viewport = Viewport{0, 0, Width(), Height(), 0.0f, 1.0f};
    return Result::Ok;
}

Result CommonDevice::SetVertexFormat(uint32_t fvf) {
    if (fvf == state_.fvf && fvf != 0) return Result::Ok; // only a valid format is ever stored
    // A refused format leaves the previous one in force.
    if (LayoutOf(fvf).size == 0) return Result::Fail;
    state_.fvf = fvf;
    ++stateVersion_;
    return Result::Ok;
}

Result CommonDevice::Draw(const DrawCall& call) {
    // Catches a primitive type PrimitiveVertexCount does not know, for which it returns 0.
    // DrawPrimitiveUP relies on this check, having no such test of its own.
    if (call.vertexCount == 0) return Result::Fail;
    return DoDraw(call) ? Result::Ok : Result::Fail;
}

Result CommonDevice::DrawPrimitiveUP(PrimitiveType type, uint32_t count, const void* vertices, uint32_t stride) {
    // The length of the caller's memory cannot be checked here: it must hold the vertex count
    // times the stride, for instance 6 * 28 = 168 bytes for a list of two triangles. The cap on
    // the count keeps three vertices per triangle within 32 bits.
    if (!vertices || count == 0 || count > (1u << 24) || !ValidVertexFormat(state_.fvf, stride)) return Result::Fail;
    DrawCall call;
    call.type = type;
    call.count = count;
    call.vertices = static_cast<const uint8_t*>(vertices);
    call.stride = stride;
    call.vertexCount = PrimitiveVertexCount(type, count);
    return Draw(call);
}

// The stride is not compared with the vertex format yet, because the two may be set in either
// order; the draw methods check the pair. The buffer is bound without taking a reference.
Result CommonDevice::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) {
    if (stream != 0) return Result::Fail;
    VertexBufferImpl* impl = nullptr;
    if (buffer) {
        impl = dynamic_cast<VertexBufferImpl*>(buffer);
        if (!impl || impl->owner != this || stride == 0) return Result::Fail;
    }
    stream_ = impl;
    streamStride_ = stride;
    return Result::Ok;
}

Result CommonDevice::SetIndices(IndexBuffer* buffer, uint32_t baseVertexIndex) {
    IndexBufferImpl* impl = nullptr;
    if (buffer) {
        impl = dynamic_cast<IndexBufferImpl*>(buffer);
        if (!impl || impl->owner != this) return Result::Fail;
    }
    indices_ = impl;
    baseVertex_ = baseVertexIndex;
    return Result::Ok;
}

Result CommonDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t count) {
    if (!stream_ || stream_->locked || count == 0 || count > (1u << 24) || !ValidVertexFormat(state_.fvf, streamStride_))
        return Result::Fail;
    const uint64_t vertices = PrimitiveVertexCount(type, count);
    // Division drops an incomplete vertex at the end: 100 bytes with stride 28 hold 3 vertices.
    // The sum below is done in 64 bits, so a huge startVertex cannot wrap and pass.
    const uint64_t available = stream_->bytes.size() / streamStride_;
    if (vertices == 0 || startVertex + vertices > available) return Result::Fail;
    DrawCall call;
    call.type = type;
    call.count = count;
    call.vertices = stream_->bytes.data() + static_cast<size_t>(startVertex) * streamStride_;
    call.stride = streamStride_;
    call.vertexCount = static_cast<uint32_t>(vertices);
    return Draw(call);
}

Result CommonDevice::DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                          uint32_t startIndex, uint32_t count) {
    if (!stream_ || !indices_ || stream_->locked || indices_->locked || count == 0 || count > (1u << 24) ||
        numVertices == 0 || !ValidVertexFormat(state_.fvf, streamStride_))
        return Result::Fail;
    const uint32_t indexSize = indices_->format == Format::Index32 ? 4 : 2;
    const uint64_t indexCount = PrimitiveVertexCount(type, count);
    const uint64_t indicesAvailable = indices_->bytes.size() / indexSize;
    if (indexCount == 0 || startIndex + indexCount > indicesAvailable) return Result::Fail;
    // Indices count from the base vertex. With base 100, minIndex 4 and 8 vertices, the draw uses
    // vertices 104 to 111, so the buffer must hold at least 112.
    const uint64_t first = static_cast<uint64_t>(baseVertex_) + minIndex;
    const uint64_t verticesAvailable = stream_->bytes.size() / streamStride_;
    if (first + numVertices > verticesAvailable) return Result::Fail;
    // Every index must lie within the announced range, so that no draw reads outside the buffer.
    const uint8_t* ip = indices_->bytes.data() + static_cast<size_t>(startIndex) * indexSize;
    for (uint64_t i = 0; i < indexCount; ++i) {
        uint32_t v;
        if (indexSize == 4) {
            // Copied with memcpy because the indices lie in a plain byte array.
            std::memcpy(&v, ip + i * 4, 4);
        } else {
            uint16_t s;
            std::memcpy(&s, ip + i * 2, 2);
            v = s;
        }
        if (v < minIndex || v >= static_cast<uint64_t>(minIndex) + numVertices) return Result::Fail;
    }
    // The backend sees the vertices from the base vertex on; indices keep their values.
    DrawCall call;
    call.type = type;
    call.count = count;
    call.vertices = stream_->bytes.data() + static_cast<size_t>(baseVertex_) * streamStride_;
    call.stride = streamStride_;
    // Counted from the base vertex, not from minIndex, because the pointer starts there and
    // indices are passed unchanged. In the example above this is 12, with the first 4 never
    // referenced. The range check earlier ensures the sum fits in 32 bits.
    call.vertexCount = minIndex + numVertices;
    call.indices = ip;
    call.indexSize = indexSize;
    call.indexCount = static_cast<uint32_t>(indexCount);
    return Draw(call);
}

Result CommonDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                                   Pool pool, Texture** texture) {
    if (!texture) return Result::Fail;
    *texture = nullptr;
    // One level is all there is, so levels may be 0 or 1.
    if (width == 0 || height == 0 || width > caps_.maxTextureSize || height > caps_.maxTextureSize || levels > 1)
        return Result::Fail;
    if (!IsColorFormat(format) || caps_.textureFormats.count(format) == 0) return Result::Fail;
    // This method refuses a size that is not a power of two when the capabilities demand one; the
    // free CreateTexture rounds up before calling it.
    if (caps_.powerOfTwoTextures && (width != NextPowerOfTwo(width) || height != NextPowerOfTwo(height)))
        return Result::Fail;
    auto* t = new TextureImpl(this, width, height, usage, format, pool);
    // Registration makes the device detach the texture on its own destruction and lets
    // ForgetTexture recognise it.
    textures_.insert(t);
    *texture = t;
    return Result::Ok;
}

Result CommonDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                        VertexBuffer** buffer) {
    if (!buffer) return Result::Fail;
    *buffer = nullptr;
    // The 256 MiB limit keeps buffer sizes well inside the 32-bit values used by Lock and GetDesc.
    if (length == 0 || length > (256u << 20)) return Result::Fail;
    *buffer = new VertexBufferImpl(this, length, usage, fvf, pool);
    return Result::Ok;
}

Result CommonDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                       IndexBuffer** buffer) {
    if (!buffer) return Result::Fail;
    *buffer = nullptr;
    if (length == 0 || length > (256u << 20) || (format != Format::Index16 && format != Format::Index32))
        return Result::Fail;
    *buffer = new IndexBufferImpl(this, length, usage, format, pool);
    return Result::Ok;
}

// Each call makes a new surface that the caller must release. It stores no size or format but asks
// the device each time, so it follows a Reset.
Result CommonDevice::GetRenderTarget(Surface** surface) {
    if (!surface) return Result::Fail;
    *surface = new BackBufferSurface(this);
    return Result::Ok;
}

namespace {

// Writes width x height 0xAARRGGBB pixels into the top left of a texture-level surface at least
// that large (the rest of a larger surface is left as it was).
Result WriteSurface(Surface* dest, const std::vector<uint32_t>& argb, uint32_t width, uint32_t height) {
    // Only texture surfaces can be written; a back buffer as destination fails here. WriteArgb
    // then checks that the destination is large enough and not locked.
    auto* ts = dynamic_cast<TextureSurface*>(dest);
    if (!ts || argb.size() < static_cast<size_t>(width) * height) return Result::Fail;
    return ts->GetTexture()->WriteArgb(argb.data(), width, height);
}

} // namespace

Result CommonDevice::GetFrontBuffer(Surface* dest) {
    if (!dest) return Result::Fail;
    std::vector<uint32_t> argb;
    DoRead(true, &argb);
    return WriteSurface(dest, argb, Width(), Height());
}

// Copies the whole source to the top left of the destination. Going through an ARGB buffer allows
// the two formats to differ, and also lets both surfaces refer to the same texture.
Result CommonDevice::CopyRects(Surface* source, Surface* dest) {
    if (!source || !dest || source == dest) return Result::Fail;
    std::vector<uint32_t> argb;
    uint32_t w = 0, h = 0;
    if (auto* bb = dynamic_cast<BackBufferSurface*>(source)) {
        if (bb->owner != this) return Result::Fail;
        DoRead(false, &argb);
        w = Width();
        h = Height();
    } else if (auto* ts = dynamic_cast<TextureSurface*>(source)) {
        TextureImpl* t = ts->GetTexture();
        // A locked source may be half written. A locked destination is refused later, by
        // WriteArgb.
        if (t->locked) return Result::Fail;
        t->ToArgb(&argb);
        w = t->width;
        h = t->height;
    } else {
        return Result::Fail;
    }
    return WriteSurface(dest, argb, w, h);
}

Result CommonDevice::ReadBackBuffer(std::vector<uint32_t>* pixels, int* width, int* height) {
    if (!pixels) return Result::Fail;
    DoRead(false, pixels);
    if (width) *width = static_cast<int>(Width());
    if (height) *height = static_cast<int>(Height());
    return Result::Ok;
}

} // namespace detail

// ---------------------------------------------------------------------------------------------
// Texture creation helpers

namespace {

detail::CommonDevice* Common(Device* device) { return dynamic_cast<detail::CommonDevice*>(device); }

// When powers of two are required the texture can be larger than asked: 300 x 200 becomes 512 x
// 256. Callers must then scale their texture coordinates to the part in use.
uint32_t SurfaceSize(const detail::CommonDevice* device, uint32_t size) {
    return device->Caps().powerOfTwoTextures ? detail::NextPowerOfTwo(size) : size;
}

} // namespace

Result CreateTexture(Device* device, uint32_t width, uint32_t height, uint32_t usage, Format format, Pool pool,
                     Texture** texture) {
    if (!texture) return Result::Fail;
    *texture = nullptr;
    detail::CommonDevice* d = Common(device);
    if (!d || width == 0 || height == 0) return Result::Fail;
    if (format == Format::Unknown) format = Format::A8R8G8B8;
    return d->CreateTexture(SurfaceSize(d, width), SurfaceSize(d, height), 1, usage, format, pool, texture);
}

Result CreateTextureFromFileInMemory(Device* device, const void* data, size_t size, Format format, Pool pool,
                                     uint32_t colorKey, ImageInfo* info, Texture** texture) {
    if (!texture) return Result::Fail;
    *texture = nullptr;
    if (info) *info = ImageInfo{};
    if (!Common(device) || !data || size == 0) return Result::Fail;
    image::Image img;
    // WriteArgb reads width * height pixels without knowing the length of the array, so a decoded
    // image with fewer pixels must stop here.
    if (!image::DecodeBmp(data, size, img) || img.width <= 0 || img.height <= 0 ||
        img.pixels.size() < static_cast<size_t>(img.width) * static_cast<size_t>(img.height))
        return Result::Fail;
    // A key of 0 means no colour key. It must be applied before the pixels are encoded, since it
    // works on the decoded image.
    if (colorKey != 0) image::ApplyColorKey(img, colorKey);
    Texture* t = nullptr;
    Result r = CreateTexture(device, static_cast<uint32_t>(img.width), static_cast<uint32_t>(img.height), 0, format,
                             pool, &t);
    if (!Succeeded(r)) return r;
    auto* impl = dynamic_cast<detail::TextureImpl*>(t);
    if (!impl || !Succeeded(impl->WriteArgb(img.pixels.data(), static_cast<uint32_t>(img.width),
                                            static_cast<uint32_t>(img.height)))) {
        // Drops the only reference, which destroys the new texture and unregisters it; the
        // caller's pointer is still null.
        t->Release();
        return Result::Fail;
    }
    if (info) {
        // This is the size of the image, not of the possibly rounded-up texture, so a caller can
        // find the used part: a 300-wide image fills 300/512 of its texture. The format reported
        // is that of the decoded pixels, whatever format the texture has.
        info->width = static_cast<uint32_t>(img.width);
        info->height = static_cast<uint32_t>(img.height);
        info->format = Format::A8R8G8B8;
    }
    *texture = t;
    return Result::Ok;
}

} // namespace plat::gfx

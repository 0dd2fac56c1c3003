// The graphics device's shared behaviour on the recording backend: texel formats, vertex
// formats, resources and their locks, draw checks, what the recording keeps, injected failures
// and texture creation from bitmap files.
#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_recording.h"
#include "support/bmp.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace plat::gfx;

// Each row writes one colour and reads it back, so the out column shows what a format loses.
// Narrow channels widen to the full 8 bits: A4R4G4B4 keeps the nibbles 8, 4, 2 and 1 of 0x80402010
// and returns 0x88442211. Formats without alpha come back opaque, and A8 comes back white with its
// alpha kept.
TEST(GfxFormats, TexelRoundTripsAndWidening) {
    struct Case {
        Format format;
        int bytes;
        uint32_t in, out; // written 0xAARRGGBB, read back
    } cases[] = {
        {Format::A8R8G8B8, 4, 0x80123456, 0x80123456},
        {Format::X8R8G8B8, 4, 0x80123456, 0xFF123456},
        {Format::R8G8B8, 3, 0x80123456, 0xFF123456},
        {Format::R5G6B5, 2, 0xFFFFFFFF, 0xFFFFFFFF},
        {Format::R5G6B5, 2, 0x00F80400, 0xFFFF0400},
        {Format::A1R5G5B5, 2, 0x80FF0000, 0xFFFF0000},
        {Format::A1R5G5B5, 2, 0x7FFFFFFF, 0x00FFFFFF},
        {Format::X1R5G5B5, 2, 0x00FFFFFF, 0xFFFFFFFF},
        {Format::A4R4G4B4, 2, 0xF0F0F0F0, 0xFFFFFFFF},
        {Format::A4R4G4B4, 2, 0x80402010, 0x88442211},
        {Format::X4R4G4B4, 2, 0x00F00000, 0xFFFF0000},
        {Format::A8R3G3B2, 2, 0x7FE0E0C0, 0x7FFFFFFF},
        {Format::R3G3B2, 1, 0x00E0E0C0, 0xFFFFFFFF},
        {Format::A8, 1, 0x42000000, 0x42FFFFFF},
    };
    for (const Case& c : cases) {
        // The trace prints the format's number, not the row, so two rows with the same format are
        // told apart only by the values in the failure message.
        SCOPED_TRACE(static_cast<int>(c.format));
        EXPECT_EQ(FormatBytes(c.format), c.bytes);
        EXPECT_TRUE(IsColorFormat(c.format));
        // Four bytes hold the widest format in the table. The 0xAA fill makes a stray write
        // visible: after a 3-byte R8G8B8 texel, texel[3] must still be 0xAA.
        uint8_t texel[4] = {0xAA, 0xAA, 0xAA, 0xAA};
        EncodeTexel(c.format, c.in, texel);
        EXPECT_EQ(DecodeTexel(c.format, texel), c.out);
        // Nothing past the texel is written.
        for (int i = c.bytes; i < 4; ++i) EXPECT_EQ(texel[i], 0xAA);
    }
    // Stored B, G, R, A.
    uint8_t t[4];
    EncodeTexel(Format::A8R8G8B8, 0x11223344, t);
    EXPECT_EQ(t[0], 0x44);
    EXPECT_EQ(t[3], 0x11);
    EXPECT_FALSE(IsColorFormat(Format::D16));
    // t still holds the texel written above, so the 0 comes from the format being unknown and not
    // from empty memory.
    EXPECT_EQ(DecodeTexel(Format::Unknown, t), 0u);
    EXPECT_EQ(FormatBytes(Format::Unknown), 0);
}

// Sizes add up from the parts: XyzRhw is four floats (16 bytes), Xyz three (12), diffuse 4, a
// normal 12 and one texture coordinate pair 8. XyzB2 adds two floats to Xyz, so with a normal it
// is 12 + 8 + 12 = 32.
TEST(GfxFormats, VertexSizesAndPrimitiveCounts) {
    EXPECT_EQ(FvfVertexSize(kFvfXyzRhw | kFvfDiffuse), 20u);
    EXPECT_EQ(FvfVertexSize(kFvfXyzRhw | kFvfDiffuse | kFvfTex1), 28u);
    EXPECT_EQ(FvfVertexSize(kFvfXyz | kFvfDiffuse), 16u);
    EXPECT_EQ(FvfVertexSize(kFvfXyz | kFvfDiffuse | kFvfTex1), 24u);
    EXPECT_EQ(FvfVertexSize(kFvfXyz | kFvfNormal | kFvfTex1), 32u);
    EXPECT_EQ(FvfVertexSize(kFvfXyzB2 | kFvfNormal), 32u);
    EXPECT_EQ(FvfVertexSize(kFvfDiffuse), 0u) << "no position";
    // The bit values themselves are pinned here, so renumbering a flag fails even when the sizes
    // above still come out right.
    EXPECT_EQ(0x44u, kFvfXyzRhw | kFvfDiffuse);
    EXPECT_EQ(0x142u, kFvfXyz | kFvfDiffuse | kFvfTex1);
    // Lists need separate vertices for each primitive, while strips and fans share them: two
    // triangles take 6 vertices as a list but 4 as a strip. A count of 0 needs none, without the
    // extra vertices a strip would otherwise add.
    struct Case {
        PrimitiveType type;
        uint32_t count, vertices;
    } cases[] = {{PrimitiveType::PointList, 5, 5},     {PrimitiveType::LineList, 2, 4},
                 {PrimitiveType::LineStrip, 4, 5},     {PrimitiveType::TriangleList, 2, 6},
                 {PrimitiveType::TriangleStrip, 2, 4}, {PrimitiveType::TriangleFan, 1, 3},
                 {PrimitiveType::TriangleList, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(PrimitiveVertexCount(c.type, c.count), c.vertices);
}

// Gives each test a 640 x 480 windowed device on the recording backend. A test that needs other
// capabilities calls Make again, which replaces the system, the device and rec_ together, so
// resources of the earlier device should be released first.
class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override { Make(DefaultCapabilities()); }

    void Make(const Capabilities& caps, bool windowed = true) {
        // The old device goes first, because the next line replaces the system that created it.
        device_.reset();
        system_ = CreateRecordingSystem(caps);
        PresentParams p;
        p.backBufferWidth = 640;
        p.backBufferHeight = 480;
        p.backBufferFormat = Format::X8R8G8B8;
        p.windowed = windowed;
        p.enableAutoDepthStencil = true;
        device_ = system_->CreateDevice(nullptr, VertexProcessing::Hardware, &p);
        ASSERT_NE(device_, nullptr);
        rec_ = AsRecording(device_.get());
        ASSERT_NE(rec_, nullptr);
    }

    std::unique_ptr<System> system_;
    // Declared after system_ so that it is destroyed before it, the same order Make uses.
    std::unique_ptr<Device> device_;
    // Borrowed from device_ and not owned here. Make fetches it anew for each device, and it must
    // not be used once device_ has been reset.
    RecordingDevice* rec_ = nullptr;
};

// A recorded draw carries the state as it stood at the call. The blend state is therefore changed
// on both sides of the draw, and only the value set before it, kBlendOne, may show up in the
// record.
TEST_F(RecordingTest, DrawsKeepTheirStateAndVertexBytes) {
    struct V {
        float x, y, z, rhw;
        uint32_t c;
    } v[3] = {{1, 2, 0.5f, 1, 0xFF102030}, {3, 4, 0.5f, 1, 0xFF405060}, {5, 6, 0.5f, 1, 0xFF708090}};
    Texture* t = nullptr;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &t), Result::Ok);
    device_->SetTexture(0, t);
    device_->SetRenderState(RenderState::SrcBlend, kBlendOne);
    device_->SetVertexFormat(kFvfXyzRhw | kFvfDiffuse);
    ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, v, sizeof(V)), Result::Ok);
    device_->SetRenderState(RenderState::SrcBlend, kBlendZero); // after the draw: not in its record
    const auto draws = rec_->CallsOf(CallKind::DrawPrimitiveUP);
    ASSERT_EQ(draws.size(), 1u);
    const RecordedCall& d = draws[0];
    // For this kind of call a, b and c hold the primitive type, the primitive count and the vertex
    // stride. The bytes are the 3 vertices of 20 bytes each, 60 in all.
    EXPECT_EQ(d.a, static_cast<uint32_t>(PrimitiveType::TriangleList));
    EXPECT_EQ(d.b, 1u);
    EXPECT_EQ(d.c, sizeof(V));
    ASSERT_EQ(d.bytes.size(), sizeof v);
    EXPECT_EQ(std::memcmp(d.bytes.data(), v, sizeof v), 0);
    EXPECT_EQ(d.state.Rs(RenderState::SrcBlend), kBlendOne);
    EXPECT_EQ(d.state.texture, t);
    EXPECT_EQ(d.state.fvf, kFvfXyzRhw | kFvfDiffuse);
    // The texture is still bound to stage 0 here, so the release itself has to clear the binding.
    t->Release();
    EXPECT_EQ(device_->GetTexture(0), nullptr) << "a released texture is unbound";
}

TEST_F(RecordingTest, DrawChecksRefuseBadCalls) {
    struct V {
        float x, y, z, rhw;
        // The contents do not matter to the checks, only the size: 4 vertices of 20 bytes, 80
        // bytes, which is also the size of the vertex buffer below.
        uint32_t c;
    } v[4] = {};
    device_->SetVertexFormat(kFvfXyzRhw | kFvfDiffuse);
    // PrimitiveVertexCount accepts a count of 0, but a draw with no primitives is an error.
    EXPECT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 0, v, sizeof(V)), Result::Fail);
    EXPECT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, nullptr, sizeof(V)), Result::Fail);
    EXPECT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, v, 12), Result::Fail) << "stride too small";
    // A format without a position has a vertex size of 0, so it is refused when it is set and not
    // first at a draw.
    EXPECT_EQ(device_->SetVertexFormat(kFvfDiffuse), Result::Fail);

    // Buffers: a draw may read only what the buffers hold and what the range announces.
    VertexBuffer* vb = nullptr;
    IndexBuffer* ib = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(sizeof v, 0, kFvfXyzRhw | kFvfDiffuse, Pool::Managed, &vb), Result::Ok);
    ASSERT_EQ(device_->CreateIndexBuffer(6 * 2, 0, Format::Index16, Pool::Managed, &ib), Result::Ok);
    void* p = nullptr;
    // An offset and size of 0 lock the whole buffer, which the copy of all 12 bytes below relies
    // on.
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), Result::Ok);
    // The first triangle (0, 1, 2) fits the 4 vertices. The second ends in index 7, which does
    // not, so drawing one primitive passes and drawing two fails.
    const uint16_t idx[6] = {0, 1, 2, 2, 1, 7};
    std::memcpy(p, idx, sizeof idx);
    EXPECT_EQ(ib->Lock(0, 0, &p, 0), Result::Fail) << "already locked";
    ASSERT_EQ(ib->Unlock(), Result::Ok);
    EXPECT_EQ(ib->Unlock(), Result::Fail);
    // One byte too many is enough to fail, whether it lies in the size or in the offset: 81
    // against a buffer of 80 bytes.
    EXPECT_EQ(vb->Lock(0, sizeof v + 1, &p, 0), Result::Fail);
    EXPECT_EQ(vb->Lock(sizeof v + 1, 0, &p, 0), Result::Fail);
    device_->SetStreamSource(0, vb, sizeof(V));
    device_->SetIndices(ib, 0);
    // After the type come the lowest vertex index, the number of vertices announced, the first
    // index to read and the primitive count. Here vertices 0 to 3 are announced and indices 0, 1
    // and 2 are read.
    EXPECT_EQ(device_->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 1), Result::Ok);
    EXPECT_EQ(device_->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 2), Result::Fail)
        << "index 7 is outside the buffer";
    EXPECT_EQ(device_->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 2, 0, 1), Result::Fail)
        << "index 2 is outside the announced range";
    // Two triangles starting at index 3 would read indices 3 to 8, but the buffer ends at 5.
    EXPECT_EQ(device_->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 3, 2), Result::Fail)
        << "more indices than the buffer holds";
    EXPECT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), Result::Ok);
    // Two strip triangles take 4 vertices. Starting at 1 they would be vertices 1 to 4, one past
    // the last.
    EXPECT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleStrip, 1, 2), Result::Fail);
    // The base vertex is added to the announced range: with a base of 1, three vertices become 1
    // to 3 and fit, while four become 1 to 4 and do not.
    device_->SetIndices(ib, 1);
    EXPECT_EQ(device_->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 3, 0, 1), Result::Ok);
    EXPECT_EQ(device_->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 1), Result::Fail)
        << "the base vertex moves the range past the end";
    const auto indexed = rec_->CallsOf(CallKind::DrawIndexedPrimitive);
    // Refused draws are recorded too: the six calls are two that succeeded and four that failed.
    // Adding an indexed draw above changes this count.
    ASSERT_EQ(indexed.size(), 6u);
    EXPECT_EQ(indexed[0].indices, (std::vector<uint32_t>{0, 1, 2}));
    vb->Release();
    ib->Release();
    EXPECT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), Result::Fail) << "a released stream is unset";
}

TEST_F(RecordingTest, TextureLocksCheckTheirRectangles) {
    Texture* t = nullptr;
    EXPECT_EQ(device_->CreateTexture(6, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &t), Result::Fail)
        << "sizes are powers of two";
    EXPECT_EQ(device_->CreateTexture(8, 4, 2, 0, Format::A8R8G8B8, Pool::Managed, &t), Result::Fail) << "one level";
    EXPECT_EQ(device_->CreateTexture(8, 4, 1, 0, Format::D16, Pool::Managed, &t), Result::Fail);
    ASSERT_EQ(device_->CreateTexture(8, 4, 1, 0, Format::R5G6B5, Pool::Managed, &t), Result::Ok);
    SurfaceDesc desc;
    ASSERT_EQ(t->GetLevelDesc(0, &desc), Result::Ok);
    EXPECT_EQ(desc.width, 8u);
    EXPECT_EQ(desc.height, 4u);
    EXPECT_EQ(desc.format, Format::R5G6B5);
    EXPECT_EQ(t->GetLevelDesc(1, &desc), Result::Fail);
    LockedRect lr;
    // Edges are left, top, right, bottom, with right and bottom exclusive. On an 8 x 4 texture
    // these are a negative left, a right of 9, a bottom of 5, an empty width and a right that lies
    // before the left.
    const Rect bad[] = {{-1, 0, 2, 2}, {0, 0, 9, 2}, {0, 0, 2, 5}, {3, 0, 3, 2}, {4, 2, 2, 3}};
    for (const Rect& r : bad) EXPECT_EQ(t->LockRect(0, &lr, &r, 0), Result::Fail);
    const Rect sub{2, 1, 4, 3};
    ASSERT_EQ(t->LockRect(0, &lr, &sub, 0), Result::Ok);
    // The pitch is that of the full row, 8 texels of 2 bytes, even though the locked rectangle is
    // only 2 texels wide.
    EXPECT_EQ(lr.pitch, 16);
    EncodeTexel(Format::R5G6B5, 0xFFFF0000, lr.bits); // texel (2, 1)
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), Result::Fail) << "already locked";
    ASSERT_EQ(t->UnlockRect(0), Result::Ok);
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), Result::Ok);
    // Reading through a lock of the whole texture shows where the partial lock pointed: row 1 at
    // 16 bytes plus column 2 at 4 bytes, byte 20.
    EXPECT_EQ(DecodeTexel(Format::R5G6B5, static_cast<uint8_t*>(lr.bits) + 1 * 16 + 2 * 2), 0xFFFF0000u);
    // Zero bytes decode to opaque black and not to 0, since R5G6B5 has no alpha to store.
    EXPECT_EQ(DecodeTexel(Format::R5G6B5, lr.bits), 0xFF000000u) << "new textures start zeroed";
    t->UnlockRect(0);
    t->Release();
}

// A texture keeps its own memory and can still be locked after the device is gone. The render
// target surface stands for the device's back buffer, so its queries fail from then on, but its
// reference must still be released.
TEST_F(RecordingTest, ResourcesOutliveTheirDevice) {
    Texture* t = nullptr;
    VertexBuffer* vb = nullptr;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &t), Result::Ok);
    ASSERT_EQ(device_->CreateVertexBuffer(64, 0, kFvfXyz, Pool::Managed, &vb), Result::Ok);
    Surface* rt = nullptr;
    ASSERT_EQ(device_->GetRenderTarget(&rt), Result::Ok);
    device_.reset();
    LockedRect lr;
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), Result::Ok);
    EXPECT_EQ(t->UnlockRect(0), Result::Ok);
    SurfaceDesc desc;
    EXPECT_EQ(rt->GetDesc(&desc), Result::Fail);
    t->Release();
    vb->Release();
    rt->Release();
}

TEST_F(RecordingTest, InjectedFailuresAndCooperativeLevel) {
    EXPECT_EQ(device_->TestCooperativeLevel(), Result::Ok);
    // The argument is how many of the next calls fail. A failed BeginScene opens no scene, which
    // is why the following one succeeds and only the third is refused as nested.
    device_->FailBeginScenes(1);
    EXPECT_EQ(device_->BeginScene(), Result::Fail);
    EXPECT_EQ(device_->BeginScene(), Result::Ok);
    EXPECT_EQ(device_->BeginScene(), Result::Fail) << "already in a scene";
    EXPECT_EQ(device_->EndScene(), Result::Ok);
    EXPECT_EQ(device_->EndScene(), Result::Fail);

    // Resetting with the current settings leaves the injected count as the only reason for a
    // failure: two resets fail, the third goes through.
    PresentParams p = rec_->Params();
    device_->FailResets(2);
    EXPECT_EQ(device_->Reset(&p), Result::Fail);
    EXPECT_EQ(device_->Reset(&p), Result::Fail);
    EXPECT_EQ(device_->Reset(&p), Result::Ok);

    // While the device is lost even Reset is refused. Only in the DeviceNotReset state does it
    // work, and its success returns the level to Ok without another SimulateCooperativeLevel call.
    device_->SimulateCooperativeLevel(Result::DeviceLost);
    EXPECT_EQ(device_->TestCooperativeLevel(), Result::DeviceLost);
    EXPECT_EQ(device_->Present(), Result::DeviceLost);
    EXPECT_EQ(device_->Reset(&p), Result::DeviceLost);
    device_->SimulateCooperativeLevel(Result::DeviceNotReset);
    EXPECT_EQ(device_->Reset(&p), Result::Ok);
    EXPECT_EQ(device_->TestCooperativeLevel(), Result::Ok);
    EXPECT_EQ(device_->Present(), Result::Ok);
}

TEST_F(RecordingTest, ResetKeepsTexturesAndFillsTheClientArea) {
    Texture* t = nullptr;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &t), Result::Ok);
    PresentParams p = rec_->Params();
    p.windowed = false;
    ASSERT_EQ(device_->Reset(&p), Result::Ok);
    EXPECT_EQ(rec_->LiveTextures(), 1);
    EXPECT_EQ(device_->SetTexture(0, t), Result::Ok);
    // A windowed setting of size 0 takes the client area.
    rec_->SetClientArea(800, 600);
    p.windowed = true;
    p.backBufferWidth = p.backBufferHeight = 0;
    ASSERT_EQ(device_->Reset(&p), Result::Ok);
    // Reset writes the size it chose back into the caller's parameters.
    EXPECT_EQ(p.backBufferWidth, 800u);
    EXPECT_EQ(p.backBufferHeight, 600u);
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    device_->ReadBackBuffer(&px, &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(px.size(), 800u * 600u);
    // Full screen with size 0 is refused and changes nothing.
    p.windowed = false;
    // The size has to be zeroed again because the previous Reset filled in 800 x 600.
    p.backBufferWidth = p.backBufferHeight = 0;
    EXPECT_EQ(device_->Reset(&p), Result::Fail);
    EXPECT_TRUE(rec_->Params().windowed);
    t->Release();
}

// Different colours track the two buffers. Green is cleared and presented, then blue is cleared
// without a present, so the front buffer must stay green while the back buffer is blue.
TEST_F(RecordingTest, ClearAndPresentFeedTheFrontBufferCopy) {
    Texture* t = nullptr;
    // The free function accepts 640 x 480, though the device's own CreateTexture refuses sizes
    // that are not powers of two. The surface has to hold at least the full back buffer for the
    // copies below.
    ASSERT_EQ(CreateTexture(device_.get(), 640, 480, 0, Format::X8R8G8B8, Pool::Managed, &t), Result::Ok);
    Surface* s = nullptr;
    t->GetSurfaceLevel(0, &s);
    device_->Clear(kClearTarget, 0xFF00FF00, 1.0f, 0);
    ASSERT_EQ(device_->GetFrontBuffer(s), Result::Ok);
    LockedRect lr;
    s->LockRect(&lr, nullptr, 0);
    EXPECT_EQ(DecodeTexel(Format::X8R8G8B8, lr.bits), 0xFF000000u) << "nothing presented yet";
    s->UnlockRect();
    device_->Present();
    device_->Clear(kClearTarget, 0xFF0000FF, 1.0f, 0);
    ASSERT_EQ(device_->GetFrontBuffer(s), Result::Ok);
    s->LockRect(&lr, nullptr, 0);
    EXPECT_EQ(DecodeTexel(Format::X8R8G8B8, lr.bits), 0xFF00FF00u);
    s->UnlockRect();
    // The back buffer as a surface.
    Surface* rt = nullptr;
    ASSERT_EQ(device_->GetRenderTarget(&rt), Result::Ok);
    // The source comes first and the destination second.
    ASSERT_EQ(device_->CopyRects(rt, s), Result::Ok);
    s->LockRect(&lr, nullptr, 0);
    EXPECT_EQ(DecodeTexel(Format::X8R8G8B8, lr.bits), 0xFF0000FFu);
    s->UnlockRect();
    ASSERT_EQ(rt->LockRect(&lr, nullptr, 0), Result::Ok);
    EXPECT_EQ(DecodeTexel(Format::X8R8G8B8, lr.bits), 0xFF0000FFu);
    rt->UnlockRect();
    // A destination smaller than the source is refused.
    Texture* small = nullptr;
    ASSERT_EQ(device_->CreateTexture(64, 64, 1, 0, Format::X8R8G8B8, Pool::Managed, &small), Result::Ok);
    Surface* ss = nullptr;
    small->GetSurfaceLevel(0, &ss);
    EXPECT_EQ(device_->CopyRects(rt, ss), Result::Fail);
    EXPECT_EQ(device_->GetFrontBuffer(ss), Result::Fail);
    // A clear that names no buffer is an error, not a silent success.
    EXPECT_EQ(device_->Clear(0, 0, 1.0f, 0), Result::Fail);
    ss->Release();
    small->Release();
    rt->Release();
    s->Release();
    t->Release();
}

TEST_F(RecordingTest, TextureFromFileKeysPadsAndConverts) {
    // Colours run left to right from the top row: entry 1, red, is pixel (1, 0), entry 4, green,
    // is (1, 1) and entry 5, white, is (2, 1). Green is the colour key used below.
    const auto bmp = testsupport::Bmp24(3, 3, {0x00FF00, 0xFF0000, 0x00FF00, 0x0000FF, 0x00FF00, 0xFFFFFF, 0x808080, 0x00FF00, 0x00FF00});
    struct Case {
        Format format;
        bool pow2;
        // The expected texture width: the 3-pixel image is padded to 4 where powers of two are
        // required and stays at 3 otherwise.
        uint32_t surface;
        uint32_t red, keyed;
    } cases[] = {
        {Format::A1R5G5B5, true, 4, 0xFFFF0000, 0x00000000},
        {Format::A4R4G4B4, true, 4, 0xFFFF0000, 0x00000000},
        {Format::A8R8G8B8, true, 4, 0xFFFF0000, 0x00000000},
        {Format::A8R8G8B8, false, 3, 0xFFFF0000, 0x00000000},
        {Format::Unknown, true, 4, 0xFFFF0000, 0x00000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        auto caps = DefaultCapabilities();
        caps.powerOfTwoTextures = c.pow2;
        Make(caps);
        Texture* t = nullptr;
        ImageInfo info;
        // The key is compared as an opaque colour, so its alpha of 0xFF matches the bitmap's
        // pixels, which carry no alpha. Matching pixels become 0, transparent black.
        ASSERT_EQ(CreateTextureFromFileInMemory(device_.get(), bmp.data(), bmp.size(), c.format, Pool::Managed,
                                                0xFF00FF00, &info, &t),
                  Result::Ok);
        // The info reports the size of the image in the file, not the padded size of the texture.
        EXPECT_EQ(info.width, 3u);
        EXPECT_EQ(info.height, 3u);
        SurfaceDesc desc;
        t->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.width, c.surface);
        // With Format::Unknown the loader chooses A8R8G8B8.
        EXPECT_EQ(desc.format, c.format == Format::Unknown ? Format::A8R8G8B8 : c.format);
        LockedRect lr;
        ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), Result::Ok);
        const int bpp = FormatBytes(desc.format);
        auto at = [&](int x, int y) { return DecodeTexel(desc.format, static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * bpp); };
        EXPECT_EQ(at(1, 0), c.red);
        EXPECT_EQ(at(0, 0), c.keyed);
        EXPECT_EQ(at(1, 1), c.keyed);
        EXPECT_EQ(at(2, 1), 0xFFFFFFFFu);
        // Column 3 and row 3 exist only in a padded texture and must be fully transparent, so the
        // padding does not show when drawn.
        if (c.surface > 3) {
            EXPECT_EQ(at(3, 0), 0u);
            EXPECT_EQ(at(0, 3), 0u);
        }
        t->UnlockRect(0);
        t->Release();
    }
    // Without a key nothing is transparent.
    Texture* t = nullptr;
    // A key of 0 turns keying off, so the green pixel that was transparent above stays opaque.
    ASSERT_EQ(CreateTextureFromFileInMemory(device_.get(), bmp.data(), bmp.size(), Format::A8R8G8B8, Pool::Managed, 0,
                                            nullptr, &t),
              Result::Ok);
    LockedRect lr;
    t->LockRect(0, &lr, nullptr, 0);
    EXPECT_EQ(DecodeTexel(Format::A8R8G8B8, lr.bits), 0xFF00FF00u);
    t->UnlockRect(0);
    t->Release();
}

TEST_F(RecordingTest, TextureFromDamagedFileCreatesNothing) {
    const auto good = testsupport::Bmp24(2, 2, {1, 2, 3, 4});
    auto cut = good;
    // A row of two 24-bit pixels is 6 bytes padded to 8. Cutting 3 bytes therefore removes the
    // padding and one byte of real colour data.
    cut.resize(good.size() - 3);
    auto wide = good;
    const uint32_t big = 100000;
    // Offset 18 is the width field of the bitmap header, so the file now claims far more pixels
    // than it holds.
    std::memcpy(&wide[18], &big, 4);
    std::vector<uint8_t> noise(100, 0x5A);
    auto caps = DefaultCapabilities();
    caps.maxTextureSize = 64;
    Make(caps);
    // This bitmap is well formed and fails only because its width of 100 exceeds the limit of 64
    // set above.
    auto tooBig = testsupport::Bmp24(100, 1, std::vector<uint32_t>(100, 0));
    for (const std::vector<uint8_t>* data : {&cut, &wide, &noise, &tooBig}) {
        // The outputs start with values a failure must not leave behind, so the checks below prove
        // that the call cleared them. The dummy pointer is never dereferenced.
        Texture* t = reinterpret_cast<Texture*>(1);
        ImageInfo info{9, 9, Format::A8};
        EXPECT_NE(CreateTextureFromFileInMemory(device_.get(), data->data(), data->size(), Format::A8R8G8B8,
                                                Pool::Managed, 0xFF00FF00, &info, &t),
                  Result::Ok);
        EXPECT_EQ(t, nullptr);
        EXPECT_EQ(info.width, 0u);
    }
    Texture* t = nullptr;
    EXPECT_EQ(CreateTextureFromFileInMemory(nullptr, good.data(), good.size(), Format::A8R8G8B8, Pool::Managed, 0,
                                            nullptr, &t),
              Result::Fail);
    EXPECT_EQ(rec_->LiveTextures(), 0);
}

// Being a usable depth format and matching a render target are separate questions. D32 passes the
// first and fails the second with R5G6B5 because the pair is listed as a mismatch, while D24S8
// fails because it is not among the depth formats at all.
TEST(GfxSystem, FormatQueriesAnswerFromTheCapabilitySet) {
    auto caps = DefaultCapabilities();
    caps.renderTargetFormats = {Format::R5G6B5};
    caps.depthStencilFormats = {Format::D16, Format::D32};
    caps.depthMismatches = {{Format::R5G6B5, Format::D32}};
    auto system = CreateRecordingSystem(caps);
    EXPECT_TRUE(system->CheckDeviceFormat(Format::R5G6B5, kUsageRenderTarget, ResourceType::Surface, Format::R5G6B5));
    EXPECT_FALSE(system->CheckDeviceFormat(Format::X8R8G8B8, kUsageRenderTarget, ResourceType::Surface, Format::X8R8G8B8));
    EXPECT_FALSE(system->CheckDeviceFormat(Format::Unknown, 0, ResourceType::Texture, Format::A8R8G8B8));
    EXPECT_TRUE(system->CheckDeviceFormat(Format::R5G6B5, kUsageDepthStencil, ResourceType::Surface, Format::D32));
    EXPECT_TRUE(system->CheckDepthStencilMatch(Format::R5G6B5, Format::R5G6B5, Format::D16));
    EXPECT_FALSE(system->CheckDepthStencilMatch(Format::R5G6B5, Format::R5G6B5, Format::D32));
    EXPECT_FALSE(system->CheckDepthStencilMatch(Format::R5G6B5, Format::R5G6B5, Format::D24S8));
    DisplayMode mode;
    ASSERT_TRUE(system->GetAdapterDisplayMode(&mode));
    EXPECT_EQ(mode.format, Format::X8R8G8B8);
    // Caps() gives access to the live set, so a change made after creation affects the next query.
    system->Caps().displayModeAvailable = false;
    EXPECT_FALSE(system->GetAdapterDisplayMode(&mode));
}

TEST(GfxSystem, FactoryChoosesTheBackend) {
    bool called = false;
    // The factory is shared by the whole program, and this lambda holds a reference to a local
    // variable. It has to be removed before the test ends, which also brings back the OpenGL
    // backend for the last check.
    SetSystemFactory([&] {
        called = true;
        return CreateRecordingSystem();
    });
    auto system = CreateSystem();
    EXPECT_TRUE(called);
    PresentParams p;
    p.windowed = true;
    auto device = system->CreateDevice(nullptr, VertexProcessing::Hardware, &p);
    EXPECT_NE(AsRecording(device.get()), nullptr);
    EXPECT_EQ(p.backBufferWidth, 640u) << "the client area fills in a size of 0";
    SetSystemFactory(nullptr);
    // The OpenGL backend refuses to create a device without a window.
    auto gl = CreateSystem();
    ASSERT_NE(gl, nullptr);
    EXPECT_EQ(gl->CreateDevice(nullptr, VertexProcessing::Hardware, &p), nullptr);
}

} // namespace

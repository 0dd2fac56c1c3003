// Textures, snapshots and the texture manager on the recording graphics backend, with image
// files on disk read through the file service.
#include "engine/render/texture.h"

#include "engine/core/text.h"
#include "engine/io/file.h"
#include "engine/render/device.h"
#include "platform/gfx/gfx_recording.h"
#include "platform/window/window.h"
#include "support/bmp.h"
#include "support/render_fixture.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

namespace {

namespace gfx = plat::gfx;

// 24-bit bitmap files, with the header's image-size field written.
std::vector<unsigned char> Bmp24(int width, int height, const std::function<uint32_t(int x, int y)>& pixel) {
    return testsupport::Bmp24(width, height, pixel, testsupport::BmpImageSize::kWritten);
}

std::vector<unsigned char> Plain(int width, int height, uint32_t rgb) {
    return testsupport::PlainBmp24(width, height, rgb, testsupport::BmpImageSize::kWritten);
}

// The device on the recording backend with the file service; the platform clock is left as it is.
class TextureTest : public testsupport::RenderTest {
protected:
    // The options ask for the file service but no texture manager, so the fixture owns manager_
    // itself and has to pair its Init and Term around each test.
    TextureTest()
        : RenderTest(testsupport::RenderOptions("texture test", {testsupport::RenderService::kFiles}).RealClock()) {}

    // The device has to be running before manager_ is initialised, since loads create textures on
    // it. The two images are written before the working directory moves into dir_, and from then
    // on a relative name such as "enemy\\buzzling00.bmp" resolves there. The tests load with
    // backslashes what is written here with forward slashes.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartRender());
        ASSERT_EQ(manager_.Init(), 1);
        dir_.Write("enemy/buzzling00.bmp", Plain(32, 16, 0x123456));
        dir_.Write("title/back.bmp", Plain(640, 480, 0x000080));
        cwd_ = std::make_unique<testsupport::ScopedCwd>(dir_.Path());
    }

    // The order matters: the manager lets go of its textures first, the live count is read while
    // the recording backend still runs, and then the device stops. A test that creates a texture
    // outside manager_ must release it itself, or the count here is not 0.
    void TearDown() override {
        manager_.Term();
        EXPECT_EQ(Rec()->LiveTextures(), 0) << "every texture is released";
        StopRender();
        cwd_.reset();
    }

    // The texels of a texture's level 0 as 0xAARRGGBB.
    static uint32_t Texel(gfx::Texture* t, int x, int y) {
        // The lock covers the whole level, so the address is worked out from the pitch, which may
        // be larger than width times texel size. A refused lock returns 0xDEADBEEF, a value that
        // none of the expected texels has, so the calling comparison fails visibly instead of
        // reading through an unset pointer.
        gfx::SurfaceDesc desc;
        t->GetLevelDesc(0, &desc);
        gfx::LockedRect lr;
        if (t->LockRect(0, &lr, nullptr, 0) != gfx::Result::Ok) return 0xDEADBEEF;
        const uint32_t v = gfx::DecodeTexel(
            desc.format, static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * gfx::FormatBytes(desc.format));
        t->UnlockRect(0);
        return v;
    }

    // Members are destroyed in reverse order, so with dir_ declared first the directory outlives
    // both the working-directory guard and the manager, even when TearDown did not get to reset
    // them.
    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::ScopedCwd> cwd_;
    CTextureManager manager_;
};

// Follows one texture through its counts: two loads give 2, then release 1, AddRef 2, and two more
// releases 0. The backend's live count is checked beside the manager's, so a duplicate surface or
// a leaked one shows even if the manager's own numbers agree.
TEST_F(TextureTest, LoadsShareByExactNameAndCountReferences) {
    ITexture* a = manager_.Load("enemy\\buzzling00.bmp");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(manager_.Load("enemy\\buzzling00.bmp"), a);
    EXPECT_EQ(manager_.GetCount(a), 2);
    EXPECT_EQ(Rec()->LiveTextures(), 1);

    // A name differing only in letter case is another texture (the disk here is case-sensitive,
    // so give it a file of its own).
    dir_.Write("enemy/Buzzling00.bmp", Plain(8, 8, 0xFFFFFF));
    ITexture* b = manager_.Load("enemy\\Buzzling00.bmp");
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, a);
    EXPECT_EQ(manager_.GetTextureCount(), 2);

    manager_.Release(a);
    EXPECT_EQ(manager_.GetCount(a), 1) << "the first release leaves it alive";
    EXPECT_EQ(manager_.AddRef(a), 2);
    manager_.Release(a);
    manager_.Release(a);
    // The object behind a is gone by now, so the pointer serves as a plain value to ask about and
    // must not be dereferenced. The remaining texture in both counts is b.
    EXPECT_EQ(manager_.GetCount(a), 0) << "deleted at zero";
    EXPECT_EQ(manager_.GetTextureCount(), 1);
    EXPECT_EQ(Rec()->LiveTextures(), 1);
    // The name is free again: a new load makes a new texture.
    ITexture* c = manager_.Load("enemy\\buzzling00.bmp");
    // The test does not compare c with a: the allocator may hand out the old address again, so
    // equal pointers would prove nothing. A count of 1 is what shows a fresh entry.
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(manager_.GetCount(c), 1);
}

TEST_F(TextureTest, UnknownAndNullPointersAreIgnored) {
    ITexture* a = manager_.Load("enemy\\buzzling00.bmp");
    ASSERT_NE(a, nullptr);
    // This object lives on the stack and was not handed out by the manager. If Release acted on it
    // instead of looking it up first, it could delete memory that did not come from the heap. The
    // count of 1 on a afterwards shows that the strays did not touch a real entry either.
    CTexture stranger;
    manager_.Release(nullptr);
    manager_.Release(&stranger);
    EXPECT_EQ(manager_.AddRef(nullptr), 0);
    EXPECT_EQ(manager_.AddRef(&stranger), 0);
    EXPECT_EQ(manager_.GetCount(a), 1);
    EXPECT_EQ(manager_.GetTextureCount(), 1);
    EXPECT_EQ(manager_.GetDefaultFont(), nullptr);
}

// The first texture stands at count 3, the second file and the snapshot at 1 each, which makes
// three live surfaces. Term has to drop them in one go, without waiting for matching releases.
// TearDown calls Term once more after this test.
TEST_F(TextureTest, TermDeletesTexturesWhateverTheirCounts) {
    ITexture* a = manager_.Load("enemy\\buzzling00.bmp");
    manager_.AddRef(a);
    manager_.AddRef(a);
    ASSERT_NE(manager_.Load("title\\back.bmp"), nullptr);
    ASSERT_NE(manager_.CreateTextureTarget(), nullptr);
    EXPECT_EQ(Rec()->LiveTextures(), 3);
    manager_.Term();
    EXPECT_EQ(manager_.GetTextureCount(), 0);
    EXPECT_EQ(Rec()->LiveTextures(), 0);
    manager_.Term(); // a second Term does nothing
}

// Width and height report the image, while texture coordinates divide by the surface, whose sides
// are rounded up to powers of two: 640 x 480 becomes 1024 x 512. A coordinate aims at the texel's
// centre, so GetU(639) is 639.5 / 1024, about 0.6245, and not nearly 1.
TEST_F(TextureTest, ImageSizeAndSurfaceSizeDiffer) {
    ITexture* t = manager_.Load("title\\back.bmp");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetWidth(), 640);
    EXPECT_EQ(t->GetHeight(), 480);
    EXPECT_EQ(t->GetName(), "title\\back.bmp");
    EXPECT_EQ(t->IsValid(), 1);
    EXPECT_FLOAT_EQ(t->GetU(0), 0.5f / 1024.0f);
    EXPECT_FLOAT_EQ(t->GetV(0), 0.5f / 512.0f);
    EXPECT_FLOAT_EQ(t->GetU(639), 639.5f / 1024.0f);
    auto* record = dynamic_cast<CTextureRecord*>(t);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetSurfaceSize(), CSize(1024, 512));

    // A 32 x 16 image already has power-of-two sides, so surface and image agree. Coordinates one
    // past the edge are not clamped: GetU(32) is 32.5 / 32, slightly above 1.
    ITexture* s = manager_.Load("enemy\\buzzling00.bmp");
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->GetU(0), 0.5f / 32.0f);
    EXPECT_FLOAT_EQ(s->GetU(32), 32.5f / 32.0f);
    EXPECT_FLOAT_EQ(s->GetV(16), 16.5f / 16.0f);
}

TEST_F(TextureTest, PureGreenBecomesTransparentAndTheImageSitsTopLeft) {
    // 3 x 2: green, red, green / blue, almost-green, white.
    dir_.Write("keyed.bmp", Bmp24(3, 2, [](int x, int y) -> uint32_t {
                   const uint32_t px[2][3] = {{0x00FF00, 0xFF0000, 0x00FF00}, {0x0000FF, 0x00FE00, 0xFFFFFF}};
                   return px[y][x];
               }));
    ITexture* t = manager_.Load("keyed.bmp");
    ASSERT_NE(t, nullptr);
    gfx::Texture* d = dynamic_cast<CTextureRecord*>(t)->GetD3DTexture();
    gfx::SurfaceDesc desc;
    d->GetLevelDesc(0, &desc);
    // The one alpha bit of this format is enough for a key that is either fully clear or fully
    // opaque. The surface is 4 wide for a 3-wide image, which leaves column 3 as padding.
    EXPECT_EQ(desc.format, GetDevice()->GetColorKeyFormat());
    EXPECT_EQ(desc.format, gfx::Format::A1R5G5B5);
    EXPECT_EQ(desc.width, 4u);
    EXPECT_EQ(desc.height, 2u);
    EXPECT_EQ(Texel(d, 0, 0), 0x00000000u);
    EXPECT_EQ(Texel(d, 1, 0), 0xFFFF0000u);
    EXPECT_EQ(Texel(d, 2, 0), 0x00000000u);
    EXPECT_EQ(Texel(d, 3, 0), 0x00000000u) << "the padding is transparent black";
    // Blue in row 1 also shows that the image is not loaded upside down.
    EXPECT_EQ(Texel(d, 0, 1), 0xFF0000FFu);
    // Shifted down to five bits, 0xFE and 0xFF both give 31, so the key has to be compared on the
    // 8-bit values before conversion. The test looks at the alpha alone because the green itself
    // loses precision in this format.
    EXPECT_EQ(Texel(d, 1, 1) >> 24, 0xFFu) << "only exactly pure green is keyed";
    EXPECT_EQ(Texel(d, 2, 1), 0xFFFFFFFFu);
    EXPECT_EQ(t->GetWidth(), 3);
    EXPECT_EQ(t->GetHeight(), 2);
}

TEST_F(TextureTest, EveryLoadingFailureGivesNull) {
    std::vector<unsigned char> truncated = Plain(16, 16, 0x808080);
    // A bitmap of this kind has 54 header bytes, so 60 bytes keep the headers whole and leave two
    // of the 256 pixels. The failure therefore has to come from checking the data length, not from
    // the header.
    truncated.resize(60);
    std::vector<unsigned char> badMagic = Plain(4, 4, 0x808080);
    badMagic[0] = 'X';
    std::vector<unsigned char> hugeWidth = Plain(4, 4, 0x808080);
    const uint32_t huge = 0x7FFFFFFF;
    // Byte 18 is where the header stores the width. At three bytes a pixel this value overflows a
    // 32-bit row size, so it must be refused before any size computed from it is used. memcpy
    // avoids an unaligned write through a cast pointer.
    std::memcpy(&hugeWidth[18], &huge, 4);
    dir_.Write("empty.bmp", std::vector<unsigned char>{});
    dir_.Write("truncated.bmp", truncated);
    dir_.Write("badmagic.bmp", badMagic);
    dir_.Write("huge.bmp", hugeWidth);
    dir_.Write("text.bmp", std::string("this is not an image"));
    for (const char* name : {"missing.bmp", "empty.bmp", "truncated.bmp", "badmagic.bmp", "huge.bmp", "text.bmp"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(manager_.Load(name), nullptr);
    }
    EXPECT_EQ(manager_.GetTextureCount(), 0);
    EXPECT_EQ(Rec()->LiveTextures(), 0);
    // A failed load must close its file on each of these paths, and must leave neither a manager
    // entry nor a surface behind.
    EXPECT_EQ(GetFileManager()->GetOpenCount(), 0);
}

TEST_F(TextureTest, ShortReadGivesNull) {
    // A system file that reports a size larger than what a read returns.
    const std::filesystem::path shortFile = "/sys/devices/system/cpu/online";
    std::error_code ec;
    if (!std::filesystem::exists(shortFile, ec)) GTEST_SKIP() << "no file that reads short on this system";
    std::filesystem::create_symlink(shortFile, dir_.Path() / "short.bmp", ec);
    ASSERT_FALSE(ec);
    const int size = GetFileManager()->GetSize("short.bmp");
    // The size may be zero or negative if the query fails. Raising it to at least 1 keeps the cast
    // to size_t from turning a negative number into a huge allocation; the next condition then
    // skips the test.
    std::vector<char> buffer(static_cast<size_t>(std::max(size, 1)));
    if (size <= 0 || GetFileManager()->Read("short.bmp", buffer.data(), 0, size) == size)
        GTEST_SKIP() << "the file does not read short here";
    // Both outputs start with values that a failure must overwrite, so the checks below prove that
    // they are cleared and not merely left alone. The pointer made from the buffer is a marker and
    // is not dereferenced.
    CSize image(1, 1);
    gfx::Texture* texture = reinterpret_cast<gfx::Texture*>(&buffer);
    EXPECT_EQ(LoadTextureFile("short.bmp", &image, &texture), 0);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(image, CSize(0, 0));
    EXPECT_EQ(manager_.Load("short.bmp"), nullptr);
}

TEST_F(TextureTest, CreateTextureFromMemoryRejectsBadArguments) {
    const std::vector<unsigned char> good = Plain(2, 2, 0xFF0000);
    CSize image;
    gfx::Texture* texture = nullptr;
    EXPECT_EQ(CreateTextureFromMemory(nullptr, 10, &image, &texture), 0);
    EXPECT_EQ(CreateTextureFromMemory(good.data(), 0, &image, &texture), 0);
    EXPECT_EQ(CreateTextureFromMemory(good.data(), -5, &image, &texture), 0);
    // The format pads the two rows of 6 bytes to 8, so the file is 54 + 16 = 70 bytes. At 69 just
    // one byte of row padding is missing, and that is refused as well.
    EXPECT_EQ(CreateTextureFromMemory(good.data(), static_cast<int>(good.size()) - 1, &image, &texture), 0);
    EXPECT_EQ(texture, nullptr);
    ASSERT_EQ(CreateTextureFromMemory(good.data(), static_cast<int>(good.size()), &image, &texture), 1);
    EXPECT_EQ(image, CSize(2, 2));
    ASSERT_NE(texture, nullptr);
    // The texture came straight from the function and not through manager_, so the caller holds
    // the reference and gives it up here.
    texture->Release();
}

TEST_F(TextureTest, TextureTargetCopiesTheLastPresentedFrame) {
    gfx::Device* d = GetDevice()->GetD3DDevice();
    // Red is presented and blue is left unpresented in the frame being drawn. Red texels in the
    // snapshot therefore mean that it was taken from the shown frame; blue would mean the frame in
    // progress.
    d->Clear(gfx::kClearTarget, 0xFFFF0000, 1.0f, 0);
    GetDevice()->Present();
    d->Clear(gfx::kClearTarget, 0xFF0000FF, 1.0f, 0); // the next frame has begun drawing
    ITexture* t = manager_.CreateTextureTarget();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(manager_.GetCount(t), 1);
    EXPECT_EQ(t->GetWidth(), 640);
    EXPECT_EQ(t->GetHeight(), 480);
    auto* record = dynamic_cast<CTextureRecord*>(t);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetSurfaceSize(), CSize(1024, 512));
    gfx::Texture* dt = record->GetD3DTexture();
    EXPECT_EQ(Texel(dt, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(Texel(dt, 639, 479), 0xFFFF0000u);

    // Named from its address, formatted from the full pointer width.
    char expected[64];
    std::snprintf(expected, sizeof expected, "%#" PRIxPTR, reinterpret_cast<uintptr_t>(t));
    EXPECT_EQ(t->GetName(), expected);
    // The manager's lookup by name walks every held texture, snapshots included.
    EXPECT_EQ(manager_.Load(t->GetName()), t);
    // Two releases are needed because the load by name above raised the snapshot's count from 1 to
    // 2.
    manager_.Release(t);
    manager_.Release(t);
    EXPECT_EQ(manager_.GetTextureCount(), 0);
}

TEST_F(TextureTest, TextureTargetFailsWithoutADevice) {
    GetDevice()->Term();
    EXPECT_EQ(manager_.CreateTextureTarget(), nullptr);
    EXPECT_EQ(manager_.Load("enemy\\buzzling00.bmp"), nullptr);
    CDeviceMode mode;
    // TearDown still expects a running device for its count and shutdown, so the test brings one
    // back before it ends.
    ASSERT_EQ(GetDevice()->Init(mode), 1);
}

TEST_F(TextureTest, TextureTermReleasesAndClears) {
    CTexture t;
    // This texture is used without the manager, so Create and Term have to balance by themselves.
    // The same object is then created again after Term, with a file that does not exist, and must
    // end as empty as Term left it.
    ASSERT_EQ(t.Create("enemy\\buzzling00.bmp"), 1);
    EXPECT_EQ(Rec()->LiveTextures(), 1);
    t.Term();
    EXPECT_EQ(t.IsValid(), 0);
    EXPECT_EQ(t.GetName(), "");
    EXPECT_EQ(t.GetWidth(), 0);
    EXPECT_EQ(t.GetD3DTexture(), nullptr);
    EXPECT_EQ(Rec()->LiveTextures(), 0);
    EXPECT_EQ(t.Create("missing.bmp"), 0);
    EXPECT_EQ(t.IsValid(), 0);
    EXPECT_EQ(t.GetName(), "") << "a failed create clears the object";
}

} // namespace

// Glyph-atlas fonts on the recording graphics backend: grid layout, cell placement, texel formats,
// skipped and repeated characters, failures that leave no texture, the manager's ownership.
#include "engine/render/font.h"

#include "engine/core/text.h"
#include "engine/render/device.h"
#include "engine/render/texture.h"
#include "platform/clock/clock.h"
#include "platform/gfx/gfx_common.h"
#include "platform/gfx/gfx_recording.h"
#include "platform/glyphs/glyphs.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace gfx = plat::gfx;
using gfx::Format;

const char kSquare[] = "\x81\xA1"; // ■, solid inside
const char kKan[] = "\x8A\xBF";    // 漢

class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = plat::window::Window::CreateScripted("font test", 640, 480);
        ASSERT_NE(window_, nullptr);
    }

    void TearDown() override {
        device_.Term();
        gfx::SetSystemFactory(nullptr);
    }

    // Starts the device; the font format is the first of A4R4G4B4, A8R8G8B8 that `caps` offers.
    void Start(Format fontFormat, bool powerOfTwo = false, uint32_t maxTextureSize = 4096) {
        caps_ = gfx::DefaultCapabilities();
        if (fontFormat == Format::A8R8G8B8) caps_.textureFormats.erase(Format::A4R4G4B4);
        caps_.powerOfTwoTextures = powerOfTwo;
        caps_.maxTextureSize = maxTextureSize;
        gfx::SetSystemFactory([this]() -> std::unique_ptr<gfx::System> { return gfx::CreateRecordingSystem(caps_); });
        CDeviceMode mode;
        ASSERT_EQ(1, device_.Init(mode));
        ASSERT_EQ(fontFormat, device_.GetFontFormat());
    }

    gfx::RecordingDevice* Rec() { return gfx::AsRecording(device_.GetD3DDevice()); }

    // The platform font's metrics, which give the cell size.
    static plat::glyphs::TextMetrics Metrics(int face, int height) {
        plat::glyphs::Font font;
        EXPECT_EQ(1, font.Create(face, height));
        return font.GetMetrics();
    }

    plat::clock::TestClock clock_;
    plat::clock::ScopedBackend clockScope_{&clock_};
    std::unique_ptr<plat::window::Window> window_;
    gfx::Capabilities caps_;
    CDevice& device_ = *GetDevice();
};

// The atlas texels as words (A8R8G8B8) or half-words (A4R4G4B4), row after row.
struct Texels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> values;
    uint32_t At(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
};

Texels Read(CFont& font, Format format) {
    Texels t;
    gfx::Texture* texture = font.GetD3DTexture();
    gfx::SurfaceDesc desc;
    EXPECT_TRUE(gfx::Succeeded(texture->GetLevelDesc(0, &desc)));
    EXPECT_EQ(format, desc.format);
    gfx::LockedRect locked;
    EXPECT_TRUE(gfx::Succeeded(texture->LockRect(0, &locked, nullptr, 0)));
    t.width = static_cast<int>(desc.width);
    t.height = static_cast<int>(desc.height);
    for (int y = 0; y < t.height; ++y) {
        const auto* row = static_cast<const unsigned char*>(locked.bits) + static_cast<ptrdiff_t>(y) * locked.pitch;
        for (int x = 0; x < t.width; ++x) {
            if (format == Format::A8R8G8B8) {
                uint32_t v;
                std::memcpy(&v, row + x * 4, 4);
                t.values.push_back(v);
            } else {
                uint16_t v;
                std::memcpy(&v, row + x * 2, 2);
                t.values.push_back(v);
            }
        }
    }
    texture->UnlockRect(0);
    return t;
}

// The number of texels in `r` that are not fully transparent.
int InkIn(const Texels& t, const CRect& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += t.At(x, y) != 0;
    return n;
}

TEST(FontLayout, GridOfNCharacters) {
    struct {
        int n, rows, columns;
    } table[] = {{1, 1, 1}, {2, 1, 2}, {3, 1, 3}, {4, 2, 2}, {5, 2, 3}, {8, 2, 4},
                 {9, 3, 3}, {10, 3, 4}, {15, 3, 5}, {16, 4, 4}, {17, 4, 5}, {1000, 31, 33}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.n);
        int rows = -1, columns = -1;
        EXPECT_EQ(1, CFont::GetLayout(row.n, rows, columns));
        EXPECT_EQ(row.rows, rows);
        EXPECT_EQ(row.columns, columns);
        EXPECT_GE(rows * columns, row.n);
    }
    // No character, no grid: the column count would divide by zero rows.
    for (int n : {0, -1}) {
        int rows = -1, columns = -1;
        EXPECT_EQ(0, CFont::GetLayout(n, rows, columns));
        EXPECT_EQ(0, rows);
        EXPECT_EQ(0, columns);
    }
}

TEST_F(FontTest, AtlasIsTheGridOfCellsInTextOrder) {
    Start(Format::A8R8G8B8);
    const plat::glyphs::TextMetrics m = Metrics(0, 16);
    struct {
        const char* text;
        int rows, columns;
    } table[] = {{"A", 1, 1}, {"ABCDE", 2, 3}, {"ABCDEFGHIJ", 3, 4}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.text);
        CFont font;
        ASSERT_EQ(1, font.Create(row.text, 0, 16));
        EXPECT_EQ(CSize(m.maxCharWidth, m.height), font.GetCellSize());
        EXPECT_EQ(row.columns * m.maxCharWidth, font.GetWidth());
        EXPECT_EQ(row.rows * m.height, font.GetHeight());
        int k = 0;
        for (const char* p = row.text; *p; ++p, ++k) {
            CRect r;
            ASSERT_EQ(1, font.GetGlyphRect(*p, r));
            const int x = (k % row.columns) * m.maxCharWidth, y = (k / row.columns) * m.height;
            EXPECT_EQ(CRect(x, y, x + m.maxCharWidth, y + m.height), r) << *p;
        }
    }
}

TEST_F(FontTest, RepeatedCharacterTakesAnotherCellAndMapsToTheFirst) {
    Start(Format::A8R8G8B8);
    CFont font;
    ASSERT_EQ(1, font.Create("ABA", 1, 20));
    const CSize cell = font.GetCellSize();
    EXPECT_EQ(3 * cell.x, font.GetWidth());
    CRect a, b;
    ASSERT_EQ(1, font.GetGlyphRect('A', a));
    ASSERT_EQ(1, font.GetGlyphRect('B', b));
    EXPECT_EQ(CRect(0, 0, cell.x, cell.y), a);
    EXPECT_EQ(CRect(cell.x, 0, 2 * cell.x, cell.y), b);
    // The third cell holds a second rendering of 'A', texel for texel.
    const Texels t = Read(font, Format::A8R8G8B8);
    EXPECT_GT(InkIn(t, a), 0);
    for (int y = 0; y < cell.y; ++y)
        for (int x = 0; x < cell.x; ++x) ASSERT_EQ(t.At(x, y), t.At(2 * cell.x + x, y)) << x << "," << y;
}

// The texel a glyph's grey level (0 to 255) becomes in the atlas format: white, with the grey as
// alpha (the top four bits of it in the 16-bit format).
uint32_t TexelOf(uint32_t grey, Format format) {
    return format == Format::A8R8G8B8 ? (grey << 24) | 0x00FFFFFFu : ((grey >> 4) << 12) | 0x0FFFu;
}

class FontFormatTest : public FontTest, public ::testing::WithParamInterface<Format> {};

TEST_P(FontFormatTest, GlyphsLandAtTheirOffsetsClippedToTheirCells) {
    const Format format = GetParam();
    Start(format);
    struct {
        const char* name;
        std::string text;
        int face, height;
        bool overhangs; // some ink of a character lies outside its cell and must not be copied
    } table[] = {
        {"inside their cells", std::string("A") + kKan + kSquare, 0, 24, false},
        // At this size '|' reaches one row above the line; in the second row of the grid an
        // unclipped copy would land in the cell above it.
        {"above the cell top", "AB|C", 0, 20, true},
        // This kanji reaches one row below the line; in the first row an unclipped copy would
        // land in the cell below it.
        {"below the cell bottom", "\x91\x41" "ABC", 1, 12, true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        CFont font;
        ASSERT_EQ(1, font.Create(row.text.c_str(), row.face, row.height));
        const Texels t = Read(font, format);
        const CSize cell = font.GetCellSize();
        int rows = 0, columns = 0;
        ASSERT_EQ(1, CFont::GetLayout(CountChars(row.text.c_str()), rows, columns));

        // The expected atlas, pixel by pixel from each character's own rasterisation placed at
        // its offset in its cell, keeping only the pixels that fall inside the cell.
        plat::glyphs::Font source;
        ASSERT_EQ(1, source.Create(row.face, row.height));
        std::vector<uint32_t> expected(t.values.size(), 0);
        bool overhangs = false;
        int k = 0;
        for (const char* p = row.text.c_str(); *p; p = NextChar(p), ++k) {
            CGlyph g;
            ASSERT_EQ(1, g.Create(static_cast<int>(GetCharCode(p)), source));
            const CSize size = g.GetSize(), off = g.GetOffset();
            const int cellX = k % columns * cell.x, cellY = k / columns * cell.y;
            for (int y = 0; y < size.y; ++y)
                for (int x = 0; x < size.x; ++x) {
                    const uint32_t grey = g.GetBitmap()[static_cast<size_t>(y) * g.GetPitch() + x];
                    const int cx = off.x + x, cy = off.y + y;
                    if (cx < 0 || cy < 0 || cx >= cell.x || cy >= cell.y) {
                        overhangs |= grey != 0;
                        continue;
                    }
                    expected[static_cast<size_t>(cellY + cy) * t.width + cellX + cx] = TexelOf(grey, format);
                }
        }
        EXPECT_EQ(row.overhangs, overhangs) << "the case no longer shows what it is named for";
        EXPECT_EQ(expected, t.values);
    }

    // The square's middle is fully covered: opaque white.
    CFont square;
    ASSERT_EQ(1, square.Create(kSquare, 0, 24));
    CRect sq;
    ASSERT_EQ(1, square.GetGlyphRect(static_cast<int>(GetCharCode(kSquare)), sq));
    EXPECT_EQ(TexelOf(255, format), Read(square, format).At((sq.left + sq.right) / 2, (sq.top + sq.bottom) / 2));
}

INSTANTIATE_TEST_SUITE_P(TexelFormats, FontFormatTest, ::testing::Values(Format::A8R8G8B8, Format::A4R4G4B4),
                         [](const auto& info) { return info.param == Format::A8R8G8B8 ? "A8R8G8B8" : "A4R4G4B4"; });

TEST_F(FontTest, FourBitAtlasKeepsTheTopFourBitsOfTheAlpha) {
    Start(Format::A4R4G4B4);
    CFont font;
    ASSERT_EQ(1, font.Create(kSquare, 1, 32));
    const Texels t = Read(font, Format::A4R4G4B4);
    int ink = 0;
    for (uint32_t v : t.values) {
        if (v == 0) continue;
        ++ink;
        EXPECT_EQ(0x0FFFu, v & 0x0FFFu); // white
    }
    EXPECT_GT(ink, 0);
    const CSize cell = font.GetCellSize();
    EXPECT_EQ(0xFFFFu, t.At(cell.x / 2, cell.y / 2));
}

TEST_F(FontTest, SpaceTakesACellAndLeavesItTransparent) {
    Start(Format::A8R8G8B8);
    CFont font;
    ASSERT_EQ(1, font.Create(" A", 0, 16));
    CRect space, a;
    ASSERT_EQ(1, font.GetGlyphRect(' ', space));
    ASSERT_EQ(1, font.GetGlyphRect('A', a));
    const Texels t = Read(font, Format::A8R8G8B8);
    EXPECT_EQ(0, InkIn(t, space));
    EXPECT_GT(InkIn(t, a), 0);

    // A glyph without pixels alone: mapped, nothing copied, the atlas stays transparent.
    CFont blank;
    ASSERT_EQ(1, blank.Create(" ", 0, 16));
    ASSERT_EQ(1, blank.GetGlyphRect(' ', space));
    EXPECT_EQ(CRect(0, 0, blank.GetCellSize().x, blank.GetCellSize().y), space);
    const Texels tb = Read(blank, Format::A8R8G8B8);
    EXPECT_EQ(0, InkIn(tb, CRect(0, 0, tb.width, tb.height)));
}

TEST_F(FontTest, ControlCharactersAreSkippedAndHaveNoCell) {
    Start(Format::A8R8G8B8);
    CFont font;
    ASSERT_EQ(1, font.Create("A\nB\tC\x7F", 0, 16));
    EXPECT_EQ(3 * font.GetCellSize().x, font.GetWidth()); // one row of the three printable ones
    EXPECT_EQ(font.GetCellSize().y, font.GetHeight());
    for (int code : {int{'\n'}, int{'\t'}, 0x7F, int{'D'}, 0x10041, -1}) {
        SCOPED_TRACE(code);
        CRect r(1, 2, 3, 4);
        EXPECT_EQ(0, font.GetGlyphRect(code, r));
        EXPECT_EQ(CRect(0, 0, 0, 0), r);
    }
    CRect c;
    EXPECT_EQ(1, font.GetGlyphRect('C', c));
    EXPECT_EQ(2 * font.GetCellSize().x, c.left);
}

TEST_F(FontTest, TextWithoutPrintableCharactersHasNoAtlas) {
    Start(Format::A8R8G8B8);
    for (const char* text : {"", "\n", "\t\r\n", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(text ? text : "null");
        CFont font;
        EXPECT_EQ(0, font.Create(text, 0, 16));
        EXPECT_EQ(0, font.IsValid());
        EXPECT_EQ("", font.GetName());
        EXPECT_EQ(0, font.GetWidth());
        EXPECT_EQ(nullptr, font.GetD3DTexture());
    }
    EXPECT_EQ(0, Rec()->Count(gfx::CallKind::CreateTexture));
}

// One odd character does not cost the text its atlas: a character that the face has no glyph for,
// or that is no Shift-JIS character at all, takes its cell and shows the face's default glyph
// there, and every other character is drawn as usual.
TEST_F(FontTest, ACharacterWithoutAGlyphShowsTheDefaultGlyphInItsCell) {
    Start(Format::A8R8G8B8);
    plat::glyphs::Font source;
    ASSERT_EQ(1, source.Create(0, 16));
    plat::glyphs::Glyph notdef;
    ASSERT_EQ(1, source.GetDefaultGlyph(notdef));
    ASSERT_GT(notdef.width, 0) << "the default glyph has ink to look for";
    struct {
        const char* name;
        const char* text;
        int odd; // the code of the odd character, the third of the text
    } table[] = {
        {"user-defined character", "AB\xF0\x40", 0xF040},
        {"bad trail byte", "AB\x81\xFF", 0x81FF},
        {"lead byte outside the code page", "AB\xA0\xA0", 0xA0A0},
        // A lead byte with no trail byte reads as the lead byte and the terminator.
        {"lone lead byte", "AB\x82", 0x8200},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        CFont font;
        ASSERT_EQ(1, font.Create(row.text, 0, 16));
        const Texels t = Read(font, Format::A8R8G8B8);
        const CSize cell = font.GetCellSize();
        CRect a, odd;
        ASSERT_EQ(1, font.GetGlyphRect('A', a));
        ASSERT_EQ(1, font.GetGlyphRect(row.odd, odd));
        EXPECT_GT(InkIn(t, a), 0);
        // The odd cell holds the default glyph at its offset, clipped to the cell.
        const int offX = notdef.bearingA, offY = source.GetMetrics().ascent - notdef.originY;
        for (int y = 0; y < cell.y; ++y) {
            for (int x = 0; x < cell.x; ++x) {
                const int gx = x - offX, gy = y - offY;
                const bool inside = gx >= 0 && gy >= 0 && gx < notdef.width && gy < notdef.height;
                const uint32_t want =
                    inside ? TexelOf(static_cast<uint32_t>(GlyphLevelToAlpha(notdef.At(gx, gy))), Format::A8R8G8B8) : 0;
                ASSERT_EQ(want, t.At(odd.left + x, odd.top + y)) << x << "," << y;
            }
        }
    }
}

TEST_F(FontTest, FailuresReleaseTheTexture) {
    Start(Format::A8R8G8B8, /*powerOfTwo=*/false, /*maxTextureSize=*/256);
    struct {
        const char* name;
        std::string text;
        int height;
    } table[] = {
        // 16 characters of a 100-pixel font need a 400-pixel square, past the device's 256.
        {"atlas past the size limit", std::string(16, 'W'), 100},
        {"height zero", "A", 0},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        CFont font;
        EXPECT_EQ(0, font.Create(row.text.c_str(), 0, row.height));
        EXPECT_EQ(0, font.IsValid());
        EXPECT_EQ(nullptr, font.GetD3DTexture());
        CRect r;
        EXPECT_EQ(0, font.GetGlyphRect('A', r));
        EXPECT_EQ(0, Rec()->LiveTextures());
    }
    // The same device builds a valid atlas that fits.
    CFont font;
    EXPECT_EQ(1, font.Create("AB", 0, 16));
    EXPECT_EQ(1, Rec()->LiveTextures());
}

// A device whose texture creator makes surfaces half as wide as asked for, as a creator that
// limits sizes may do: no atlas may be built on such a surface.
class ShrinkingDevice final : public gfx::detail::CommonDevice {
public:
    using CommonDevice::CommonDevice;
    ~ShrinkingDevice() override { ForgetAllTextures(); }
    gfx::Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                              gfx::Pool pool, gfx::Texture** texture) override {
        return CommonDevice::CreateTexture(std::max(1u, width / 2), height, levels, usage, format, pool, texture);
    }

protected:
    void DoClear(uint32_t, uint32_t, float, uint32_t) override {}
    bool DoDraw(const gfx::detail::DrawCall&) override { return true; }
    void DoPresent() override {}
    bool DoReset(const gfx::PresentParams&) override { return true; }
    void DoRead(bool, std::vector<uint32_t>* pixels) override { pixels->assign(size_t{Width()} * Height(), 0); }
    bool CompleteParams(gfx::PresentParams*) override { return true; }
};

class ShrinkingSystem final : public gfx::System {
public:
    explicit ShrinkingSystem(const gfx::Capabilities& caps) : System(caps) {}
    std::unique_ptr<gfx::Device> CreateDevice(SDL_Window*, gfx::VertexProcessing, gfx::PresentParams* params) override {
        if (!params) return nullptr;
        if (params->backBufferWidth == 0) params->backBufferWidth = 640;
        if (params->backBufferHeight == 0) params->backBufferHeight = 480;
        return std::make_unique<ShrinkingDevice>(caps_, *params);
    }
};

TEST_F(FontTest, ASurfaceSmallerThanTheGridFails) {
    caps_ = gfx::DefaultCapabilities();
    caps_.textureFormats.erase(Format::A4R4G4B4);
    caps_.powerOfTwoTextures = false;
    gfx::SetSystemFactory([this]() -> std::unique_ptr<gfx::System> { return std::make_unique<ShrinkingSystem>(caps_); });
    ASSERT_EQ(1, device_.Init(CDeviceMode{}));
    ASSERT_EQ(Format::A8R8G8B8, device_.GetFontFormat());
    // In "A " the 'A' fits in the half that exists and the space copies nothing, so only the size
    // check sees that the space's cell lies past the surface.
    for (const char* text : {"A", "ABCDE", "A "}) {
        SCOPED_TRACE(text);
        CFont font;
        EXPECT_EQ(0, font.Create(text, 0, 16));
        EXPECT_EQ(0, font.IsValid());
        EXPECT_EQ(nullptr, font.GetD3DTexture());
        CRect r;
        EXPECT_EQ(0, font.GetGlyphRect('A', r));
    }
}

TEST_F(FontTest, NameCoordinatesAndBindingAreThoseOfATexture) {
    Start(Format::A8R8G8B8, /*powerOfTwo=*/true);
    CFont one, two;
    ASSERT_EQ(1, one.Create("ABCDE", 0, 16));
    ASSERT_EQ(1, two.Create("ABCDE", 0, 16));
    std::string expected;
    EXPECT_EQ(FormatAddress(expected, &one), one.GetName());
    EXPECT_NE(one.GetName(), two.GetName());
    // The surface is rounded up to powers of two; width and height report the surface.
    const CSize cell = one.GetCellSize();
    EXPECT_GE(one.GetWidth(), 3 * cell.x);
    EXPECT_EQ(0, one.GetWidth() & (one.GetWidth() - 1));
    EXPECT_EQ(0, one.GetHeight() & (one.GetHeight() - 1));
    EXPECT_FLOAT_EQ(0.5f / static_cast<float>(one.GetWidth()), one.GetU(0));
    EXPECT_FLOAT_EQ(10.5f / static_cast<float>(one.GetHeight()), one.GetV(10));
    // Texels past the grid are transparent.
    const Texels t = Read(one, Format::A8R8G8B8);
    EXPECT_EQ(0, InkIn(t, CRect(3 * cell.x, 0, t.width, t.height)));
    EXPECT_EQ(0, InkIn(t, CRect(0, 2 * cell.y, t.width, t.height)));

    Rec()->ClearCalls();
    SetDeviceTexture(&one);
    const auto calls = Rec()->CallsOf(gfx::CallKind::SetTexture);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(static_cast<const void*>(one.GetD3DTexture()), calls.back().object);

    one.Term();
    EXPECT_EQ(0, one.IsValid());
    EXPECT_EQ(1, Rec()->LiveTextures());
}

TEST_F(FontTest, ManagerOwnsEachAtlasWithOneReference) {
    Start(Format::A8R8G8B8);
    CTextureManager* manager = GetTextureManager();
    ASSERT_EQ(1, manager->Init());
    const int before = manager->GetTextureCount();
    IFont* a = manager->CreateFont("Hi", 1, 16);
    IFont* b = manager->CreateFont("Hi", 1, 16);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_NE(a, b); // never shared by text
    EXPECT_EQ(1, manager->GetCount(a));
    EXPECT_EQ(before + 2, manager->GetTextureCount());
    EXPECT_EQ(nullptr, manager->CreateFont("\n", 1, 16));
    EXPECT_EQ(before + 2, manager->GetTextureCount());
    CRect r;
    EXPECT_EQ(1, a->GetGlyphRect('i', r));
    manager->Release(a);
    manager->Release(b);
    EXPECT_EQ(before, manager->GetTextureCount());
    EXPECT_EQ(0, Rec()->LiveTextures());
    manager->Term();
}

TEST(GlyphLevels, SixtyFiveLevelsBecomeAlpha) {
    struct {
        int level, alpha;
    } table[] = {{0, 0}, {1, 4}, {2, 8}, {32, 128}, {63, 252}, {64, 255}};
    for (const auto& row : table) EXPECT_EQ(row.alpha, GlyphLevelToAlpha(row.level)) << row.level;
}

TEST(GlyphRaster, BitmapAndOffsetComeFromTheFontService) {
    plat::glyphs::Font font;
    ASSERT_EQ(1, font.Create(1, -20));
    for (int code : {0x41, static_cast<int>(GetCharCode(kKan)), static_cast<int>(GetCharCode(kSquare))}) {
        SCOPED_TRACE(code);
        plat::glyphs::Glyph source;
        ASSERT_EQ(1, font.GetGlyph(code, source));
        CGlyph g;
        ASSERT_EQ(1, g.Create(code, font));
        EXPECT_EQ(1, g.IsValid());
        EXPECT_EQ(code, g.GetCode());
        EXPECT_EQ(CSize(source.width, source.height), g.GetSize());
        EXPECT_EQ(CSize(source.bearingA, font.GetMetrics().ascent - source.originY), g.GetOffset());
        ASSERT_EQ(static_cast<size_t>(g.GetPitch()) * source.height, g.GetBitmap().size());
        for (int y = 0; y < source.height; ++y)
            for (int x = 0; x < source.width; ++x)
                ASSERT_EQ(GlyphLevelToAlpha(source.At(x, y)), g.GetBitmap()[static_cast<size_t>(y) * g.GetPitch() + x]);
        g.Term();
        EXPECT_EQ(0, g.IsValid());
        EXPECT_TRUE(g.GetBitmap().empty());
    }
    CGlyph space;
    ASSERT_EQ(1, space.Create(' ', font));
    EXPECT_EQ(CSize(0, 0), space.GetSize());
    EXPECT_TRUE(space.GetBitmap().empty());
    // A character the face lacks is rasterised as the face's default glyph.
    plat::glyphs::Glyph notdef;
    ASSERT_EQ(1, font.GetDefaultGlyph(notdef));
    CGlyph missing;
    EXPECT_EQ(1, missing.Create(0xF040, font));
    EXPECT_EQ(1, missing.IsValid());
    EXPECT_EQ(CSize(notdef.width, notdef.height), missing.GetSize());
    EXPECT_EQ(CSize(notdef.bearingA, font.GetMetrics().ascent - notdef.originY), missing.GetOffset());
    // A font that is not open renders nothing.
    plat::glyphs::Font closed;
    CGlyph none;
    EXPECT_EQ(0, none.Create('A', closed));
    EXPECT_EQ(0, none.IsValid());
    EXPECT_EQ(CSize(0, 0), none.GetSize());
}

TEST(GlyphClip, CopiesStayInsideTheCellAndTheBitmap) {
    struct {
        const char* name;
        CRect src, dst;
        CSize cell;
        int copies;
        CRect srcAfter, dstAfter;
    } table[] = {
        {"inside", {0, 0, 5, 6}, {2, 3, 7, 9}, {10, 12}, 1, {0, 0, 5, 6}, {2, 3, 7, 9}},
        {"negative left bearing", {0, 0, 5, 6}, {-2, 1, 3, 7}, {10, 12}, 1, {2, 0, 5, 6}, {0, 1, 3, 7}},
        {"above the cell top", {0, 0, 5, 6}, {1, -3, 6, 3}, {10, 12}, 1, {0, 3, 5, 6}, {1, 0, 6, 3}},
        {"past right and bottom", {0, 0, 5, 6}, {8, 10, 13, 16}, {10, 12}, 1, {0, 0, 2, 2}, {8, 10, 10, 12}},
        {"larger than the cell", {0, 0, 20, 20}, {-5, -5, 15, 15}, {10, 10}, 1, {5, 5, 15, 15}, {0, 0, 10, 10}},
        {"wholly right", {0, 0, 5, 6}, {10, 0, 15, 6}, {10, 12}, 0, {}, {}},
        {"wholly left", {0, 0, 5, 6}, {-5, 0, 0, 6}, {10, 12}, 0, {}, {}},
        {"wholly below", {0, 0, 5, 6}, {0, 14, 5, 20}, {10, 12}, 0, {}, {}},
        {"no pixels", {0, 0, 0, 0}, {3, 3, 3, 3}, {10, 12}, 0, {}, {}},
        {"no width", {0, 0, 0, 6}, {3, 3, 3, 9}, {10, 12}, 0, {}, {}},
        {"no height", {0, 0, 5, 0}, {3, 3, 8, 3}, {10, 12}, 0, {}, {}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        CRect src = row.src, dst = row.dst;
        ASSERT_EQ(row.copies, ClipGlyphToCell(src, dst, row.cell));
        if (!row.copies) continue;
        EXPECT_EQ(row.srcAfter, src);
        EXPECT_EQ(row.dstAfter, dst);
        EXPECT_GE(src.left, row.src.left);
        EXPECT_GE(src.top, row.src.top);
        EXPECT_LE(src.right, row.src.right);
        EXPECT_LE(src.bottom, row.src.bottom);
    }
}

} // namespace

/*
 * Checks the BMP decoder against files assembled in memory. A BmpSpec describes a file, Build
 * turns it into bytes, and Decode from the fixture runs the decoder on them; the tests then
 * compare pixels, size, depth and masks. One table holds good files, run in both row orders, and
 * another holds files with a single damage each, which must be refused and leave the image empty.
 * The last test replaces a key colour in decoded images.
 */
#include "platform/image/image.h"

#include "image_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

using plat::image::Image;
using namespace imagetest;


// Describes a bitmap file to build. Rows are given top row first, unpadded; the builder pads
// each to 4 bytes and stores them in the file's row order.
struct BmpSpec {
    // Chooses the header layout in Build: 12 gives the core header with 16-bit sizes, while any
    // other value uses the field offsets of the 40-byte header, which the 108 and 124-byte ones
    // share.
    uint32_t infoSize = 40;
    int32_t width = 0;
    int32_t height = 0; // rows; stored negated when topDown
    bool topDown = false;
    uint16_t bpp = 24;
    uint16_t planes = 1;
    uint32_t compression = 0;
    std::vector<uint32_t> masks; // red, green, blue when compression is 3
    std::vector<uint32_t> palette; // 0x00RRGGBB
    // Written as given and not derived from the palette: 0 stands for the full count of the depth,
    // so a shorter palette must state its size here.
    uint32_t colorsUsed = 0;
    // Raw bytes as they lie in the file, so a 24-bit pixel is blue, green, red. A row must not be
    // longer than its padded length.
    std::vector<Bytes> rows;
};

// Works out every size first and allocates the file zero-filled, so row padding, the fourth
// palette byte and the header fields not set here are all 0.
Bytes Build(const BmpSpec& s) {
    const bool core = s.infoSize == 12;
    // Only the 40-byte header is followed by separate masks; the larger ones hold them inside, so
    // they add no bytes.
    const size_t maskBytes = (s.compression == 3 && s.infoSize == 40) ? 12 : 0;
    const size_t entry = core ? 3 : 4;
    const size_t headers = 14 + s.infoSize + maskBytes;
    const size_t paletteBytes = s.palette.size() * entry;
    // Rounds the row's bits up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) /
    // 32 = 3 words, 12 bytes.
    const size_t stride = ((static_cast<size_t>(s.width) * s.bpp + 31) / 32) * 4;
    const size_t pixelOffset = headers + paletteBytes;
    // Sized by the rows given and not by the height, so a spec without rows makes a file that ends
    // before its pixels.
    Bytes b(pixelOffset + stride * s.rows.size(), 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    Put32(b, 10, static_cast<uint32_t>(pixelOffset));
    Put32(b, 14, s.infoSize);
    if (core) {
        // The core header has no compression, colour count or signed height, so topDown has to
        // stay false with it.
        Put16(b, 18, static_cast<uint32_t>(s.width));
        Put16(b, 20, static_cast<uint32_t>(s.height));
        Put16(b, 22, s.planes);
        Put16(b, 24, s.bpp);
    } else {
        Put32(b, 18, static_cast<uint32_t>(s.width));
        Put32(b, 22, static_cast<uint32_t>(s.topDown ? -s.height : s.height));
        Put16(b, 26, s.planes);
        Put16(b, 28, s.bpp);
        Put32(b, 30, s.compression);
        Put32(b, 46, s.colorsUsed);
        // Offset 54 serves both layouts: it is just past a 40-byte header and inside a 108-byte
        // one. Masks are given only with compression 3; otherwise no room is set aside for them.
        for (size_t i = 0; i < s.masks.size(); ++i) Put32(b, 14 + 40 + 4 * i, s.masks[i]);
    }
    for (size_t i = 0; i < s.palette.size(); ++i) {
        const size_t at = headers + i * entry;
        // Palette entries are stored blue, green, red. The step between them is 3 bytes in a core
        // file and 4 otherwise.
        b[at] = s.palette[i] & 0xFF;
        b[at + 1] = (s.palette[i] >> 8) & 0xFF;
        b[at + 2] = (s.palette[i] >> 16) & 0xFF;
    }
    for (size_t y = 0; y < s.rows.size(); ++y) {
        // In a bottom-up file the first row given goes last: of two rows, row 0 lands in file row
        // 1.
        const size_t fileRow = s.topDown ? y : s.rows.size() - 1 - y;
        std::memcpy(&b[pixelOffset + fileRow * stride], s.rows[y].data(), s.rows[y].size());
    }
    return b;
}


struct DecodeCase {
    std::string name;
    BmpSpec spec;
    std::vector<uint32_t> expected; // top row first
};

// Expected pixels are 0xAARRGGBB. The specs leave topDown alone because the test sets it, and the
// expected pixels are the same for both orders.
std::vector<DecodeCase> DecodeCases() {
    std::vector<DecodeCase> cases;
    {
        // 1 bit: 10 pixels wide so a row spans two bytes; bits are read from the high end.
        BmpSpec s;
        s.width = 10;
        s.height = 2;
        s.bpp = 1;
        s.palette = {0x102030, 0xA0B0C0};
        // 0xA0 is 1010 0000 and 0x40 begins with 01, which gives b a b a a a a a, then a b. The
        // last six bits of the second byte are not pixels.
        s.rows = {{0xA0, 0x40}, {0x5F, 0xC0}};
        const uint32_t a = 0xFF102030, b = 0xFFA0B0C0;
        cases.push_back({"bpp1", s, {b, a, b, a, a, a, a, a, a, b, a, b, a, b, b, b, b, b, b, b}});
    }
    {
        // 4 bits with a three-entry palette; the high nibble is the left pixel.
        BmpSpec s;
        s.width = 3;
        s.height = 2;
        s.bpp = 4;
        s.colorsUsed = 3;
        s.palette = {0x000000, 0xFF0000, 0x00FF00};
        // 0x12, 0x00 holds the indices 1, 2, 0 and then an unused nibble, so the top row is red,
        // green, black.
        s.rows = {{0x12, 0x00}, {0x21, 0x10}};
        cases.push_back({"bpp4", s,
                         {0xFFFF0000, 0xFF00FF00, 0xFF000000, 0xFF00FF00, 0xFFFF0000, 0xFFFF0000}});
    }
    {
        BmpSpec s;
        s.width = 3;
        s.height = 2;
        s.bpp = 8;
        // All 256 entries are present because colorsUsed stays 0. Those not set below are black,
        // as index 0 in the second row shows.
        s.palette.resize(256);
        s.palette[7] = 0x123456;
        s.palette[200] = 0xFEDCBA;
        s.palette[255] = 0x0000FF;
        s.rows = {{7, 200, 255}, {255, 0, 7}};
        cases.push_back({"bpp8", s,
                         {0xFF123456, 0xFFFEDCBA, 0xFF0000FF, 0xFF0000FF, 0xFF000000, 0xFF123456}});
    }
    {
        // 16 bits without masks is 5-5-5; full-scale fields widen to 255.
        BmpSpec s;
        s.width = 3;
        s.height = 2;
        s.bpp = 16;
        // Pixels are stored low byte first: 0x7C00 is red, 0x03E0 green, 0x001F blue and 0x7FFF
        // white. Six bytes per row are padded to 8.
        s.rows = {{0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00}, {0xFF, 0x7F, 0x00, 0x00, 0x10, 0x42}};
        // 0x4210: r = g = b = 16 -> 16 << 3 | 16 >> 2 = 132.
        cases.push_back({"bpp16_555", s,
                         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF848484}});
    }
    {
        BmpSpec s;
        s.width = 2;
        s.height = 2;
        s.bpp = 16;
        s.compression = 3;
        s.masks = {0xF800, 0x07E0, 0x001F};
        // 0x07E0 is pure green; 0x0820: g = 0b000001 -> 0b00000100 = 4, r = 1 -> 8.
        s.rows = {{0xE0, 0x07, 0x00, 0xF8}, {0x1F, 0x00, 0x20, 0x08}};
        cases.push_back({"bpp16_565", s, {0xFF00FF00, 0xFFFF0000, 0xFF0000FF, 0xFF080400}});
    }
    {
        // 24 bits, 3 pixels: 9 bytes per row padded to 12.
        BmpSpec s;
        s.width = 3;
        s.height = 2;
        s.bpp = 24;
        // The bytes 1, 2, 3 are blue, green, red and so decode to 0xFF030201.
        s.rows = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF}};
        cases.push_back({"bpp24", s,
                         {0xFF030201, 0xFF060504, 0xFF090807, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000}});
    }
    {
        // The fourth byte of a plain 32-bit pixel is unused: every pixel is opaque.
        BmpSpec s;
        s.width = 2;
        s.height = 2;
        s.bpp = 32;
        s.rows = {{1, 2, 3, 0, 4, 5, 6, 0x80}, {7, 8, 9, 0xFF, 10, 11, 12, 0}};
        cases.push_back({"bpp32", s, {0xFF030201, 0xFF060504, 0xFF090807, 0xFF0C0B0A}});
    }
    {
        // 32 bits with red and blue masks swapped against the plain layout.
        BmpSpec s;
        s.width = 2;
        s.height = 1;
        s.bpp = 32;
        s.compression = 3;
        s.masks = {0x000000FF, 0x0000FF00, 0x00FF0000};
        // The first pixel reads as 0x00332211. The red mask takes its low byte, so red is 0x11 and
        // the result 0xFF112233; the plain layout would give 0xFF332211.
        s.rows = {{0x11, 0x22, 0x33, 0, 0xFF, 0, 0, 0}};
        cases.push_back({"bpp32_bitfields", s, {0xFF112233, 0xFFFF0000}});
    }
    {
        // A 108-byte header carries the masks itself.
        BmpSpec s;
        s.infoSize = 108;
        s.width = 2;
        s.height = 1;
        s.bpp = 16;
        s.compression = 3;
        s.masks = {0xF800, 0x07E0, 0x001F};
        // The pixels start at 14 + 108 = 122, with no mask block between header and pixels.
        s.rows = {{0xE0, 0x07, 0xFF, 0xFF}};
        cases.push_back({"v4_header_565", s, {0xFF00FF00, 0xFFFFFFFF}});
    }
    {
        BmpSpec s;
        s.infoSize = 124;
        s.width = 1;
        s.height = 2;
        s.bpp = 24;
        s.rows = {{0x00, 0xFF, 0x00}, {0x10, 0x20, 0x30}};
        cases.push_back({"v5_header_24", s, {0xFF00FF00, 0xFF302010}});
    }
    return cases;
}

// The parameter is the row order: true stores the top row first with a negative height.
class DecodeTable : public ::testing::TestWithParam<bool> {};

TEST_P(DecodeTable, EveryDepthDecodesToTopDownOpaquePixels) {
    const bool topDown = GetParam();
    // Taken by value, since the row order is written into the spec before the file is built.
    for (DecodeCase c : DecodeCases()) {
        SCOPED_TRACE(c.name + (topDown ? " top-down" : " bottom-up"));
        c.spec.topDown = topDown;
        Image img;
        ASSERT_EQ(1, Decode(Build(c.spec), img));
        EXPECT_EQ(c.spec.width, img.width);
        EXPECT_EQ(c.spec.height, img.height);
        EXPECT_EQ(c.expected, img.pixels);
        // The file's own encoding is reported for the texture's source format.
        EXPECT_EQ(c.spec.bpp, img.bitCount);
        // Palette and 24-bit images report zero masks. Without bit fields, 16 and 32 bits report
        // their default layout, and with them the masks from the file.
        std::vector<uint32_t> masks = {0, 0, 0};
        if (c.spec.compression == 3)
            masks = c.spec.masks;
        else if (c.spec.bpp == 16)
            masks = {0x7C00, 0x03E0, 0x001F};
        else if (c.spec.bpp == 32)
            masks = {0xFF0000, 0xFF00, 0xFF};
        EXPECT_EQ(masks, (std::vector<uint32_t>{img.redMask, img.greenMask, img.blueMask}));
    }
}

INSTANTIATE_TEST_SUITE_P(RowOrders, DecodeTable, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "TopDown" : "BottomUp"; });

// Entry 1 lies at 26 + 3 = 29, so reading entries four bytes apart would give wrong colours. The
// second half checks the same header without a palette and reuses the image, whose old pixels must
// be replaced.
TEST(ImageDecode, CoreHeaderUsesThreeBytePaletteEntries) {
    BmpSpec s;
    s.infoSize = 12;
    s.width = 2;
    s.height = 2;
    s.bpp = 8;
    s.palette.resize(256);
    s.palette[1] = 0xABCDEF;
    s.palette[2] = 0x010203;
    s.rows = {{1, 2}, {2, 1}};
    Image img;
    ASSERT_EQ(1, Decode(Build(s), img));
    EXPECT_EQ((std::vector<uint32_t>{0xFFABCDEF, 0xFF010203, 0xFF010203, 0xFFABCDEF}), img.pixels);

    s.bpp = 24;
    s.palette.clear();
    s.rows = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    ASSERT_EQ(1, Decode(Build(s), img));
    EXPECT_EQ((std::vector<uint32_t>{0xFF030201, 0xFF060504, 0xFF090807, 0xFF0C0B0A}), img.pixels);
}

TEST(ImageDecode, PixelsStartAtTheFileOffsetNotAfterThePalette) {
    // A gap between the headers and the pixels is allowed: the offset in the file header rules.
    BmpSpec s;
    s.width = 1;
    s.height = 1;
    s.bpp = 24;
    s.rows = {{0x44, 0x55, 0x66}};
    Bytes b = Build(s);
    // The headers end at 14 + 40 = 54. Pixels read from there would come out as 0xEE bytes, so the
    // offset is moved to 62 to match. The size field still holds the old 58 bytes, and the file
    // must decode all the same.
    b.insert(b.begin() + 54, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE});
    Put32(b, 10, 54 + 8);
    Image img;
    ASSERT_EQ(1, Decode(b, img));
    EXPECT_EQ((std::vector<uint32_t>{0xFF665544}), img.pixels);
}

// A valid 8-bit 4x2 file with a two-colour palette, for the damaged table to spoil.
BmpSpec EightBit() {
    BmpSpec s;
    s.width = 4;
    s.height = 2;
    s.bpp = 8;
    s.colorsUsed = 2;
    s.palette = {0x000000, 0xFFFFFF};
    s.rows = {{0, 1, 0, 1}, {1, 0, 1, 0}};
    return s;
}

// A valid 24-bit 2x2 file of 70 bytes: 54 of headers and two rows of 6 bytes padded to 8.
BmpSpec TwentyFour() {
    BmpSpec s;
    s.width = 2;
    s.height = 2;
    s.bpp = 24;
    s.rows = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    return s;
}

struct DamagedCase {
    std::string name;
    Bytes file;
};

// Each case changes one thing in a file that decodes. The helpers take their bytes or spec by
// value, so the good originals stay intact for the next case.
std::vector<DamagedCase> DamagedCases() {
    std::vector<DamagedCase> cases;
    const Bytes good8 = Build(EightBit());
    const Bytes good24 = Build(TwentyFour());
    auto cut = [](Bytes b, size_t n) {
        b.resize(n);
        return b;
    };
    auto with32 = [](Bytes b, size_t at, uint32_t v) {
        Put32(b, at, v);
        return b;
    };
    auto with16 = [](Bytes b, size_t at, uint32_t v) {
        Put16(b, at, v);
        return b;
    };
    // For damage that alters the layout or the rows: it changes the spec and builds anew, so
    // offsets and sizes still agree.
    auto spec = [](BmpSpec s, auto change) {
        change(s);
        return Build(s);
    };

    cases.push_back({"empty", {}});
    cases.push_back({"one byte", cut(good24, 1)});
    cases.push_back({"file header only", cut(good24, 14)});
    // Leaves two of the four bytes of the header size at offset 14.
    cases.push_back({"header size cut", cut(good24, 16)});
    cases.push_back({"info header cut", cut(good24, 40)});
    cases.push_back({"info header one short", cut(good24, 53)});
    cases.push_back({"no pixels", cut(good24, 54)});
    cases.push_back({"last pixel byte missing", cut(good24, good24.size() - 1)});
    // Drops exactly one of the two 4-byte rows.
    cases.push_back({"pixels half there", cut(good8, good8.size() - 4)});
    // Put16 stores the low byte first, so the file begins with the letters MB.
    cases.push_back({"not BM", with16(good24, 0, 'M' | ('B' << 8))});
    cases.push_back({"header size unknown", with32(good24, 14, 20)});
    cases.push_back({"header size huge", with32(good24, 14, 0xFFFFFFFF)});
    cases.push_back({"header larger than file", with32(good24, 14, 124)});
    cases.push_back({"pixel offset past end", with32(good24, 10, static_cast<uint32_t>(good24.size()))});
    // The pixels take 16 bytes, and 0xFFFFFFF0 + 16 wraps to 0 in 32 bits, so a bounds check on
    // such a sum would let this through.
    cases.push_back({"pixel offset huge", with32(good24, 10, 0xFFFFFFF0)});
    cases.push_back({"pixel offset inside headers", with32(good24, 10, 20)});
    // The palette of 256 entries (colours used 0) does not fit in the file.
    cases.push_back({"palette past end", with32(good8, 46, 0)});
    // 200 entries of 4 bytes would end at 54 + 800 = 854, in a file of 70 bytes.
    cases.push_back({"palette count past end", with32(good8, 46, 200)});
    cases.push_back({"more colours than the depth allows", with32(good8, 46, 257)});
    // The palette has two entries, so 2 is the first index outside it.
    cases.push_back({"index past the palette", spec(EightBit(), [](BmpSpec& s) { s.rows[1][3] = 2; })});
    cases.push_back({"width zero", with32(good24, 18, 0)});
    cases.push_back({"width negative", with32(good24, 18, static_cast<uint32_t>(-2))});
    cases.push_back({"width huge", with32(good24, 18, 0x7FFFFFFF)});
    cases.push_back({"width past the limit", with32(good24, 18, plat::image::kMaxDimension + 1)});
    cases.push_back({"height zero", with32(good24, 22, 0)});
    cases.push_back({"height huge", with32(good24, 22, 0x7FFFFFFF)});
    // This height has no positive counterpart in 32 bits, so it cannot simply be negated as a
    // top-down height.
    cases.push_back({"height most negative", with32(good24, 22, 0x80000000u)});
    cases.push_back({"height huge top-down", with32(good24, 22, static_cast<uint32_t>(-0x7FFFFFFF))});
    // Within the dimension limit, but the rows would need far more data than there is.
    cases.push_back({"rows past end", with32(with32(good24, 18, 16384), 22, 4096)});
    // Each side is the same 16384 as in the case above, but together they make 268,435,456 pixels,
    // 1 GiB at four bytes each.
    cases.push_back({"too many pixels", with32(with32(good24, 18, 16384), 22, 16384)});
    for (uint32_t bpp : {0u, 2u, 3u, 15u, 31u, 48u, 64u, 0xFFFFu})
        cases.push_back({"bit depth " + std::to_string(bpp), with16(good24, 28, bpp)});
    cases.push_back({"planes 0", with16(good24, 26, 0)});
    cases.push_back({"planes 2", with16(good24, 26, 2)});
    // Values 1 and 2 are the run-length encodings for 8 and 4 bits; they are refused here because
    // the image has 24.
    for (uint32_t c : {1u, 2u, 4u, 5u, 6u, 11u, 0xFFFFFFFFu})
        cases.push_back({"compression " + std::to_string(c), with32(good24, 30, c)});
    cases.push_back({"bit fields on 8 bits", with32(good8, 30, 3)});
    cases.push_back({"bit fields on 24 bits", with32(good24, 30, 3)});
    // With bit fields the 40-byte header needs its 12 mask bytes.
    cases.push_back({"bit fields masks missing", cut(spec(TwentyFour(), [](BmpSpec& s) {
                                                     // Whole, this file would be 14 + 40 + 12 = 66 bytes,
                                                     // as it has no rows. Cutting it to 60 leaves half of
                                                     // the masks.
                                                     s.bpp = 32;
                                                     s.compression = 3;
                                                     s.masks = {0xFF0000, 0xFF00, 0xFF};
                                                     s.rows.clear();
                                                 }),
                                                 60)});
    cases.push_back({"mask with a gap", spec(TwentyFour(), [](BmpSpec& s) {
                         s.bpp = 16;
                         s.compression = 3;
                         // Red has bits 11 to 15 and also bit 0. Blue gives up bit 0, so the masks
                         // do not overlap and the gap is the only damage.
                         s.masks = {0xF801, 0x07E0, 0x001E};
                         s.rows = {{0, 0, 0, 0}, {0, 0, 0, 0}};
                     })});
    {
        BmpSpec core;
        core.infoSize = 12;
        core.width = 1;
        core.height = 1;
        core.bpp = 8;
        core.palette.resize(256);
        core.rows = {{0}};
        const Bytes goodCore = Build(core);
        // Keeps 100 of the 768 palette bytes.
        cases.push_back({"core palette cut", cut(goodCore, 14 + 12 + 100)});
        // The same depth is accepted with a 40-byte header, so it is the pairing with the core
        // header that is refused.
        cases.push_back({"core 16 bits", with16(goodCore, 24, 16)});
        cases.push_back({"core width zero", with16(goodCore, 18, 0)});
        cases.push_back({"core height zero", with16(goodCore, 20, 0)});
    }
    return cases;
}

TEST(ImageDecode, DamagedFilesAreRefusedAndLeaveNoImage) {
    // The untouched originals decode, so each refusal below comes from its one damage.
    Image img;
    ASSERT_EQ(1, Decode(Build(EightBit()), img));
    ASSERT_EQ(1, Decode(Build(TwentyFour()), img));
    for (const DamagedCase& c : DamagedCases()) {
        SCOPED_TRACE(c.name);
        ExpectRefused(c.file);
    }
}

TEST(ImageDecode, NullDataFails) {
    Image img;
    // The size is not zero, so the null pointer itself has to cause the failure.
    EXPECT_EQ(0, plat::image::DecodeBmp(nullptr, 100, img));
    EXPECT_FALSE(plat::image::IsBmp(nullptr, 2));
    const Bytes good = Build(TwentyFour());
    EXPECT_TRUE(plat::image::IsBmp(good.data(), good.size()));
    EXPECT_FALSE(plat::image::IsBmp(good.data(), 1));
}

// The key is compared with the whole pixel, alpha included; matches become 0 and their number is
// returned.
TEST(ImageColorKey, OpaquePureGreenBecomesTransparentBlack) {
    // 5-6-5 and 5-5-5 greens widen to exactly 0xFF00FF00, so the game's key finds them.
    BmpSpec s;
    s.width = 3;
    s.height = 1;
    s.bpp = 16;
    s.compression = 3;
    s.masks = {0xF800, 0x07E0, 0x001F};
    // 0x07C0 has green 62, which widens to 62 << 2 | 62 >> 4 = 251, or 0xFB. 0x07E1 has full green
    // and blue 1, which widens to 8. Both miss the key and keep their colour.
    s.rows = {{0xE0, 0x07, 0xC0, 0x07, 0xE1, 0x07}}; // green, nearly green, green with blue 1
    Image img;
    ASSERT_EQ(1, Decode(Build(s), img));
    EXPECT_EQ(1u, plat::image::ApplyColorKey(img, 0xFF00FF00));
    EXPECT_EQ(0u, img.At(0, 0));
    EXPECT_EQ(0xFF00FB00u, img.At(1, 0));
    EXPECT_EQ(0xFF00FF08u, img.At(2, 0));

    BmpSpec t = TwentyFour();
    // Two green pixels, then a black one and a green one with red 1, which must not match.
    t.rows = {{0, 0xFF, 0, 0, 0xFF, 0}, {0, 0, 0, 0, 0xFF, 1}};
    ASSERT_EQ(1, Decode(Build(t), img));
    // This call comes before the green key, which itself turns two pixels into 0.
    EXPECT_EQ(0u, plat::image::ApplyColorKey(img, 0)); // no decoded pixel is transparent
    EXPECT_EQ(2u, plat::image::ApplyColorKey(img, 0xFF00FF00));
    EXPECT_EQ((std::vector<uint32_t>{0, 0, 0xFF000000, 0xFF01FF00}), img.pixels);
}

} // namespace

// Run-length encoded palette bitmaps: files another program wrote or read back, every escape of
// the stream on small hand-made images, and damaged streams.
#include "platform/image/image.h"

#include "image_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using plat::image::Image;
using namespace imagetest;

constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;


// Palette entry i of the hand-made files: a colour that names its index (entry 0 is not black, so
// a skipped pixel shows that it took entry 0).
uint32_t Entry(uint32_t i) { return 0xFF000000u | ((i + 1) * 0x030507u & 0xFFFFFFu); }

uint32_t CompressionOf(const Bytes& file) {
    return file.size() < 34 ? 0 : file[30] | (file[31] << 8) | (file[32] << 16) | (uint32_t{file[33]} << 24);
}

// A run-length file: 40-byte header, `colours` palette entries (0: the depth's full count) and the
// stream. The stream is stored as given; nothing is added after it.
Bytes RleFile(int32_t width, int32_t height, uint16_t bpp, uint32_t compression, const Bytes& stream,
              uint32_t colours = 0) {
    const uint32_t entries = colours == 0 ? 1u << bpp : colours;
    const size_t offset = 14 + 40 + entries * 4;
    Bytes b(offset, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 10, static_cast<uint32_t>(offset));
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<uint32_t>(width));
    Put32(b, 22, static_cast<uint32_t>(height));
    Put16(b, 26, 1);
    Put16(b, 28, bpp);
    Put32(b, 30, compression);
    Put32(b, 34, static_cast<uint32_t>(stream.size()));
    Put32(b, 46, colours);
    for (uint32_t i = 0; i < entries; ++i) Put32(b, 54 + i * 4, Entry(i) & 0xFFFFFFu);
    b.insert(b.end(), stream.begin(), stream.end());
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    return b;
}


Bytes ReadData(const std::string& name) {
    std::ifstream f(std::string(TARVOST_SOURCE_DIR) + "/tests/platform/image/data/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// ---------------------------------------------------------------------------------------------
// Files written by ImageMagick, and hand-assembled files whose pixels ImageMagick read back
// (data/README.md says how each was made).

TEST(RunLengthFiles, DecodeToThePixelsImageMagickReadsBack) {
    struct FileCase {
        const char* name;
        int width, height, bitCount;
    };
    const FileCase cases[] = {
        {"im_plasma_rle8", 37, 23, 8}, // encoded runs and an end of line on every row
        {"im_bands_rle8", 300, 6, 8},  // runs of 255 pixels and their remainders
        {"hand_rle8", 13, 6, 8},       // absolute runs, deltas, early ends of line and of bitmap
        {"hand_rle4", 11, 5, 4},       // the same escapes at four bits
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bmp = ReadData(std::string(c.name) + ".bmp");
        const Bytes rgb = ReadData(std::string(c.name) + ".rgb");
        ASSERT_FALSE(bmp.empty());
        ASSERT_EQ(rgb.size(), static_cast<size_t>(c.width) * c.height * 3);
        ASSERT_EQ(CompressionOf(bmp), c.bitCount == 8 ? kRle8 : kRle4); // the file is run-length encoded
        Image img;
        ASSERT_EQ(1, Decode(bmp, img));
        EXPECT_EQ(c.width, img.width);
        EXPECT_EQ(c.height, img.height);
        EXPECT_EQ(c.bitCount, img.bitCount);
        int wrong = 0;
        for (size_t i = 0; i < img.pixels.size() && wrong < 5; ++i) {
            const uint32_t expected = 0xFF000000u | (uint32_t{rgb[i * 3]} << 16) | (uint32_t{rgb[i * 3 + 1]} << 8) |
                                      rgb[i * 3 + 2];
            if (img.pixels[i] != expected) {
                ++wrong;
                ADD_FAILURE() << "pixel " << i % c.width << "," << i / c.width << ": " << std::hex << img.pixels[i]
                              << " != " << expected;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Every escape on small images. Streams are given bottom row first, as stored; the expected
// palette indices top row first, as decoded.

struct StreamCase {
    std::string name;
    int width, height, bpp;
    Bytes stream;
    std::vector<uint32_t> indices;
};

std::vector<uint32_t> Counting(uint32_t n) {
    std::vector<uint32_t> v(n);
    for (uint32_t i = 0; i < n; ++i) v[i] = i;
    return v;
}

std::vector<StreamCase> StreamCases() {
    std::vector<StreamCase> cases = {
        {"encoded runs fill each row", 4, 3, 8, {4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 0, 1},
         {3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1}},
        {"an odd absolute run is padded to a word", 4, 3, 8, {0, 3, 5, 6, 7, 0, 1, 8, 0, 1},
         {0, 0, 0, 0, 0, 0, 0, 0, 5, 6, 7, 8}},
        {"an even absolute run has no padding", 4, 3, 8, {0, 4, 9, 10, 11, 12, 0, 0, 1, 13, 0, 1},
         {0, 0, 0, 0, 13, 0, 0, 0, 9, 10, 11, 12}},
        {"a delta moves right and up, skipping pixels", 4, 3, 8, {1, 1, 0, 2, 1, 1, 2, 4, 0, 1},
         {0, 0, 0, 0, 0, 0, 4, 4, 1, 0, 0, 0}},
        {"a delta to the end of a row, then an end of line", 4, 3, 8, {0, 2, 4, 0, 0, 0, 4, 7, 0, 1},
         {0, 0, 0, 0, 7, 7, 7, 7, 0, 0, 0, 0}},
        {"a delta of nothing", 4, 3, 8, {0, 2, 0, 0, 4, 7, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 7, 7, 7, 7}},
        {"an end of line leaves the rest of its row", 4, 3, 8, {2, 5, 0, 0, 1, 6, 0, 1},
         {0, 0, 0, 0, 6, 0, 0, 0, 5, 5, 0, 0}},
        {"ends of line over empty rows; one after the top row", 4, 3, 8, {0, 0, 0, 0, 4, 9, 0, 0, 0, 1},
         {9, 9, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0}},
        // What follows the end of bitmap would overrun the row: it is never read.
        {"the end of bitmap ends the stream", 4, 3, 8, {3, 2, 0, 1, 200, 9, 0, 2},
         {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 0}},
        {"a stream of only the end of bitmap", 4, 3, 8, {0, 1}, std::vector<uint32_t>(12, 0)},
        {"nibbles of an encoded run alternate, high first", 5, 2, 4, {5, 0x12, 0, 1},
         {0, 0, 0, 0, 0, 1, 2, 1, 2, 1}},
        {"an absolute run of three nibbles takes two bytes", 5, 2, 4, {0, 3, 0x34, 0x50, 2, 0x66, 0, 1},
         {0, 0, 0, 0, 0, 3, 4, 5, 6, 6}},
        {"an absolute run of five nibbles takes three bytes and a pad", 5, 2, 4,
         {0, 5, 0x9A, 0xBC, 0xD0, 0x00, 0, 0, 1, 0xEF, 0, 1}, {14, 0, 0, 0, 0, 9, 10, 11, 12, 13}},
        {"an odd run then an even absolute run at four bits", 5, 2, 4, {1, 0xF0, 0, 4, 0x12, 0x34, 0, 1},
         {0, 0, 0, 0, 0, 15, 1, 2, 3, 4}},
        {"a delta at four bits", 5, 2, 4, {0, 2, 3, 1, 2, 0x77, 0, 1}, {0, 0, 0, 7, 7, 0, 0, 0, 0, 0}},
        // A stored row of 3 pixels at 8 bits is 4 bytes, of 5 pixels at 4 bits 4 bytes (8 pixels);
        // writers encode that padding, and what falls in it is dropped.
        {"runs into the row padding", 3, 2, 8, {4, 5, 0, 0, 0, 4, 1, 2, 3, 4, 0, 1}, {1, 2, 3, 5, 5, 5}},
        {"a delta into the row padding", 3, 2, 8, {0, 2, 4, 0, 0, 0, 3, 7, 0, 1}, {7, 7, 7, 0, 0, 0}},
        {"a run into the row padding at four bits", 5, 2, 4, {8, 0x12, 0, 1}, {0, 0, 0, 0, 0, 1, 2, 1, 2, 1}},
    };
    // The longest absolute run: 255 indices and a pad byte.
    Bytes longest = {0, 255};
    for (int i = 0; i < 255; ++i) longest.push_back(static_cast<unsigned char>(i));
    longest.insert(longest.end(), {0, 0, 1});
    cases.push_back({"an absolute run of 255", 255, 1, 8, longest, Counting(255)});
    return cases;
}

TEST(RunLengthStreams, EveryEscapeDecodesBottomUp) {
    for (const StreamCase& c : StreamCases()) {
        SCOPED_TRACE(c.name);
        Image img;
        ASSERT_EQ(1, Decode(RleFile(c.width, c.height, static_cast<uint16_t>(c.bpp), c.bpp == 8 ? kRle8 : kRle4,
                                    c.stream),
                            img));
        EXPECT_EQ(c.bpp, img.bitCount);
        std::vector<uint32_t> expected;
        for (uint32_t i : c.indices) expected.push_back(Entry(i));
        EXPECT_EQ(expected, img.pixels);
    }
}

// ---------------------------------------------------------------------------------------------
// Damaged streams and headers: refused, with nothing read or written outside the buffers (the
// sanitizer watches the exact-size file block and the pixel block).

struct DamagedCase {
    std::string name;
    Bytes file;
};

std::vector<DamagedCase> DamagedCases() {
    // 4 x 3 at 8 bits (rows of 4 bytes, no padding), 5 x 2 at 4 bits (rows of 8 pixels with padding).
    auto eight = [](Bytes stream, uint32_t colours = 0) { return RleFile(4, 3, 8, kRle8, stream, colours); };
    auto four = [](Bytes stream, uint32_t colours = 0) { return RleFile(5, 2, 4, kRle4, stream, colours); };
    auto withHeader = [](Bytes file, size_t at, uint32_t v, bool wide) {
        if (wide) Put32(file, at, v);
        else Put16(file, at, v);
        return file;
    };
    const Bytes good8 = eight({4, 1, 0, 1});
    std::vector<DamagedCase> cases = {
        {"a run past the row", eight({5, 1, 0, 1})},
        {"a run past the row after another", eight({3, 1, 2, 1, 0, 1})},
        {"a run past the padded row", RleFile(3, 2, 8, kRle8, {4, 1, 1, 1, 0, 1})},
        {"a run past the row at four bits", four({9, 0x11, 0, 1})},
        {"an absolute run past the row", eight({0, 5, 1, 2, 3, 4, 5, 0, 0, 1})},
        {"an absolute run past the row at four bits", four({0, 9, 0x11, 0x11, 0x11, 0x11, 0x10, 0, 0, 1})},
        {"a run above the top row", eight({0, 0, 0, 0, 0, 0, 1, 1, 0, 1})},
        {"an absolute run above the top row", eight({0, 0, 0, 0, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1})},
        {"an end of line above the top row", eight({0, 0, 0, 0, 0, 0, 0, 0, 0, 1})},
        {"a delta past the right edge", eight({0, 2, 5, 0, 0, 1})},
        {"a delta past the right edge after pixels", eight({3, 1, 0, 2, 2, 0, 0, 1})},
        {"a delta onto the row above the top", eight({0, 2, 0, 3, 0, 1})},
        {"a delta far above the top", eight({0, 2, 0, 255, 0, 1})},
        {"a delta after the top row", eight({0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1})},
        {"no end of bitmap", eight({4, 1, 0, 0})},
        {"a stream cut after a count", eight({4})},
        {"a stream cut after an escape", eight({0})},
        {"a delta cut after its first byte", eight({0, 2, 1})},
        {"a delta cut before its offsets", eight({0, 2})},
        {"an absolute run cut short", eight({0, 4, 1, 2})},
        {"an absolute run cut before its pad", eight({0, 3, 1, 2, 3})},
        {"an absolute run at four bits cut short", four({0, 5, 0x12, 0x34})},
        {"no stream at all", eight({})},
        {"an index past a shortened palette in a run", eight({1, 5, 0, 1}, 2)},
        {"an index past a shortened palette in an absolute run", eight({0, 3, 0, 1, 3, 0, 0, 1}, 3)},
        {"a nibble past a shortened palette", four({2, 0x15, 0, 1}, 4)},
        {"8-bit run-length on a 4-bit image", RleFile(5, 2, 4, kRle8, {0, 1})},
        {"4-bit run-length on an 8-bit image", RleFile(4, 3, 8, kRle4, {0, 1})},
        {"run-length on a 1-bit image", RleFile(4, 3, 1, kRle8, {0, 1})},
        {"top-down rows", withHeader(good8, 22, static_cast<uint32_t>(-3), true)},
        {"pixel offset at the end", withHeader(good8, 10, static_cast<uint32_t>(good8.size()), true)},
        {"pixel offset far past the end", withHeader(good8, 10, 0xFFFFFFF0u, true)},
    };
    return cases;
}

TEST(RunLengthStreams, DamagedStreamsAreRefusedAndLeaveNoImage) {
    // The undamaged base files decode, so each refusal below comes from its one damage.
    Image img;
    ASSERT_EQ(1, Decode(RleFile(4, 3, 8, kRle8, {4, 1, 0, 1}), img));
    ASSERT_EQ(1, Decode(RleFile(5, 2, 4, kRle4, {5, 0x11, 0, 1}, 4), img));
    for (const DamagedCase& c : DamagedCases()) {
        SCOPED_TRACE(c.name);
        ExpectRefused(c.file);
    }
}

} // namespace

/*
 * Writes little-endian fields into byte vectors and runs the BMP decoder on a block the size of
 * the file, both for a plain decode and for a check that a bad file clears an earlier image.
 */
#include "image_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace imagetest {

void Put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}

void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

int Decode(const Bytes& file, plat::image::Image& out) {
    // An empty file still gets one byte, so its data pointer is never null.
    std::unique_ptr<unsigned char[]> exact(new unsigned char[file.empty() ? 1 : file.size()]);
    if (!file.empty()) std::memcpy(exact.get(), file.data(), file.size());
    return plat::image::DecodeBmp(exact.get(), file.size(), out);
}

void ExpectRefused(const Bytes& file) {
    plat::image::Image out;
    out.width = 7;
    out.height = 7;
    out.pixels.assign(49, 0x12345678);
    out.bitCount = 8;
    EXPECT_EQ(0, Decode(file, out));
    EXPECT_EQ(0, out.bitCount);
    EXPECT_EQ(0, out.width);
    EXPECT_EQ(0, out.height);
    EXPECT_TRUE(out.pixels.empty());
}

} // namespace imagetest

#pragma once
// Small image files for tests: 24-bit uncompressed bitmaps built in memory.
#include <cstdint>
#include <functional>
#include <vector>

namespace testsupport {

// Whether the header's image-size field holds the size of the pixel rows or is left 0 (which
// readers of uncompressed bitmaps must accept).
enum class BmpImageSize { kZero, kWritten };

// A 24-bit bottom-up bitmap file of width x height pixels with a 40-byte info header; pixel(x, y)
// gives 0xRRGGBB with y counted from the top. Rows are padded to four bytes with zeros.
std::vector<unsigned char> Bmp24(int width, int height, const std::function<uint32_t(int x, int y)>& pixel,
                                 BmpImageSize imageSize = BmpImageSize::kZero);

// The same with the pixels given as 0xRRGGBB values row after row from the top.
std::vector<unsigned char> Bmp24(int width, int height, const std::vector<uint32_t>& rgbTopDown,
                                 BmpImageSize imageSize = BmpImageSize::kZero);

// A bitmap of one colour, 0xRRGGBB.
std::vector<unsigned char> PlainBmp24(int width, int height, uint32_t rgb,
                                      BmpImageSize imageSize = BmpImageSize::kZero);

} // namespace testsupport

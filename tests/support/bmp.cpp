/*
 * Builds a whole bitmap file in a byte vector, a 54-byte header followed by the pixel rows. The
 * callback overload does the work; the other two wrap their input in a lambda and pass it on. The
 * buffer starts zeroed, so header fields and row padding that are not written stay 0.
 */
#include "support/bmp.h"

#include <cstring>

namespace testsupport {

std::vector<unsigned char> Bmp24(int width, int height, const std::function<uint32_t(int x, int y)>& pixel,
                                 BmpImageSize imageSize) {
    // Rounds up to a multiple of four: width 5 needs 15 bytes and gets 16.
    const int stride = (width * 3 + 3) / 4 * 4;
    std::vector<unsigned char> b(54 + static_cast<size_t>(stride) * height, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<uint32_t>(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    b[26] = 1;
    b[28] = 24;
    if (imageSize == BmpImageSize::kWritten) put32(34, static_cast<uint32_t>(stride * height));
    for (int y = 0; y < height; ++y) {
        // With height 3, y = 0 goes to stored row 2, the last in the file.
        unsigned char* row = &b[54 + static_cast<size_t>(height - 1 - y) * stride];
        for (int x = 0; x < width; ++x) {
            const uint32_t c = pixel(x, y);
            row[x * 3 + 0] = static_cast<unsigned char>(c);
            row[x * 3 + 1] = static_cast<unsigned char>(c >> 8);
            row[x * 3 + 2] = static_cast<unsigned char>(c >> 16);
        }
    }
    return b;
}

std::vector<unsigned char> Bmp24(int width, int height, const std::vector<uint32_t>& rgbTopDown,
                                 BmpImageSize imageSize) {
    // rgbTopDown must hold at least width * height values, as the index is unchecked.
    return Bmp24(
        width, height, [&](int x, int y) { return rgbTopDown[static_cast<size_t>(y) * width + x]; }, imageSize);
}

std::vector<unsigned char> PlainBmp24(int width, int height, uint32_t rgb, BmpImageSize imageSize) {
    return Bmp24(width, height, [rgb](int, int) { return rgb; }, imageSize);
}

} // namespace testsupport

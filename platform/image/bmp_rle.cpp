#include "platform/image/bmp_rle.h"

#include <algorithm>

namespace plat::image {
namespace {

// The second byte of a pair whose count is 0; values from 3 up give an absolute run's length.
enum class Escape : unsigned { kEndOfLine = 0, kEndOfBitmap = 1, kDelta = 2 };
constexpr unsigned kShortestAbsoluteRun = 3;

// The write position: x from the left, row counted from the bottom as the stream counts them.
// A stored row is padded to four bytes, and writers encode the padding too, so runs and deltas may
// reach to the end of the padded row; pixels past the image's width are dropped.
class Canvas {
public:
    Canvas(int width, int height, int span, uint32_t* indices)
        : width_(width), height_(height), span_(span), indices_(indices) {}

    // Room for `count` more pixels in the current row.
    bool Fits(unsigned count) const { return row_ < height_ && count <= static_cast<unsigned>(span_ - x_); }
    // Writes the next `count` pixels (which must fit), pixel i being index(i).
    template <typename Index>
    void Put(unsigned count, Index index) {
        uint32_t* row = indices_ + static_cast<size_t>(height_ - 1 - row_) * width_;
        for (unsigned i = 0; i < count; ++i, ++x_) {
            if (x_ < width_) row[x_] = index(i);
        }
    }
    bool EndLine() {
        if (row_ >= height_) return false;
        x_ = 0;
        ++row_;
        return true;
    }
    // A delta must land inside the image (or its row padding).
    bool Move(unsigned dx, unsigned dy) {
        if (row_ >= height_ || dx > static_cast<unsigned>(span_ - x_) || dy >= static_cast<unsigned>(height_ - row_))
            return false;
        x_ += static_cast<int>(dx);
        row_ += static_cast<int>(dy);
        return true;
    }

private:
    int width_;
    int height_;
    int span_;
    uint32_t* indices_;
    int x_ = 0;
    int row_ = 0;
};

// Pixel i of an absolute run packed at `bits` a pixel, the high nibble first at 4 bits.
uint32_t Packed(const unsigned char* bytes, unsigned i, int bits) {
    if (bits == 8) return bytes[i];
    const unsigned char b = bytes[i / 2];
    return (i & 1) ? (b & 0x0Fu) : (b >> 4);
}

} // namespace

bool ExpandRle(const unsigned char* data, size_t size, int width, int height, int bitsPerPixel,
               uint32_t* indices) {
    if (data == nullptr || indices == nullptr || width <= 0 || height <= 0) return false;
    if (bitsPerPixel != 8 && bitsPerPixel != 4) return false;
    std::fill(indices, indices + static_cast<size_t>(width) * height, 0u);
    // Pixels in a stored row with its padding to four bytes.
    const int span = static_cast<int>(((static_cast<int64_t>(width) * bitsPerPixel + 31) / 32) * 32 / bitsPerPixel);
    Canvas canvas(width, height, span, indices);
    size_t at = 0;
    for (;;) {
        if (size - at < 2) return false; // the stream ends before its end of bitmap
        const unsigned count = data[at];
        const unsigned value = data[at + 1];
        at += 2;
        if (count > 0) {
            if (!canvas.Fits(count)) return false;
            // An encoded run repeats its byte: at 4 bits, the byte's two nibbles in turn.
            const uint32_t first = bitsPerPixel == 8 ? value : value >> 4;
            const uint32_t second = bitsPerPixel == 8 ? value : value & 0x0Fu;
            canvas.Put(count, [&](unsigned i) { return (i & 1) ? second : first; });
            continue;
        }
        if (value >= kShortestAbsoluteRun) {
            const size_t bytes = bitsPerPixel == 8 ? value : (value + 1) / 2;
            const size_t padded = bytes + (bytes & 1);
            if (size - at < padded) return false;
            if (!canvas.Fits(value)) return false;
            const unsigned char* packed = data + at;
            canvas.Put(value, [&](unsigned i) { return Packed(packed, i, bitsPerPixel); });
            at += padded;
            continue;
        }
        switch (static_cast<Escape>(value)) {
        case Escape::kEndOfLine:
            if (!canvas.EndLine()) return false;
            break;
        case Escape::kEndOfBitmap:
            return true;
        case Escape::kDelta:
            if (size - at < 2) return false;
            if (!canvas.Move(data[at], data[at + 1])) return false;
            at += 2;
            break;
        }
    }
}

} // namespace plat::image

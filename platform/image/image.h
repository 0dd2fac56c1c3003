#pragma once
// Image decoding for texture creation from a file held in memory.
//
// Decodes Windows bitmap files (".bmp") into 32-bit A8R8G8B8 pixels, top row first, every pixel
// opaque (alpha 255). Supported encodings: 1, 4 and 8 bits through a palette; 16 bits as 5-5-5 or
// with bit-field masks (5-6-5 and other contiguous masks); 24 bits; 32 bits plain or with bit-field
// masks; rows stored bottom-up (positive height) or top-down (negative height); run-length encoded
// 8-bit (compression 1) and 4-bit (compression 2) palette images, always bottom-up, whose pixels
// that no run reaches take palette entry 0 (bmp_rle.h gives the stream's escapes); the 12-byte core
// header and the 40, 52, 56, 108 and 124-byte information headers. Embedded JPEG/PNG encodings are
// refused. A damaged or truncated file, a damaged run-length stream included, is refused without
// reading outside the data handed in.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat::image {

// A decoded image: width x height pixels, row after row from the top, each 0xAARRGGBB.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // width * height words
    // How the file stored its pixels: 1, 4, 8 (palette, run-length encoded or not), 16, 24 or 32
    // bits; for 16 and 32 bits the channel masks in effect (0x7C00/0x03E0/0x001F for plain 16-bit
    // files), else 0.
    int bitCount = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;

    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Largest width or height accepted; larger images, and images of more than 2^26 pixels, are
// refused as damaged.
inline constexpr int kMaxDimension = 16384;

// Decodes the bitmap file in data[0, size). Returns 1 and fills `out`; on any failure returns 0
// and leaves `out` empty (every field 0, no pixels).
int DecodeBmp(const void* data, size_t size, Image& out);

// True when data[0, size) starts like a bitmap file (the "BM" signature); says nothing about
// whether the rest decodes.
bool IsBmp(const void* data, size_t size);

// Colour keying as texture creation does it: every pixel whose whole A8R8G8B8 word equals `key`
// becomes transparent black (0). Decoded pixels are opaque, so an opaque key such as 0xFF00FF00
// (pure green) matches by colour; a key of 0 changes nothing in a decoded image. Returns the
// number of pixels replaced.
size_t ApplyColorKey(Image& image, uint32_t key);

} // namespace plat::image

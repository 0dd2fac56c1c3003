#include "platform/image/image.h"

#include "platform/image/bmp_rle.h"

#include <bit>
#include <utility>

namespace plat::image {
namespace {

// Layout of the file: a 14-byte file header ("BM", file size, reserved, offset of the pixels),
// then an information header whose first word is its own size: 12 bytes for the old core header
// (16-bit sizes, 3-byte palette entries), 40 bytes and its longer versions otherwise.
constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;

constexpr uint32_t kCompressionRgb = 0;
constexpr uint32_t kCompressionRle8 = 1;
constexpr uint32_t kCompressionRle4 = 2;
constexpr uint32_t kCompressionBitFields = 3;

// Images with more pixels than this are refused: no texture of the program comes near it, and it
// keeps a small damaged file from asking for gigabytes.
constexpr int64_t kMaxPixels = int64_t{1} << 26;

class Reader {
public:
    Reader(const unsigned char* data, size_t size) : data_(data), size_(size) {}

    bool Has(uint64_t offset, uint64_t count) const {
        return offset <= size_ && count <= size_ - offset;
    }
    uint16_t U16(size_t at) const { return static_cast<uint16_t>(data_[at] | (data_[at + 1] << 8)); }
    uint32_t U32(size_t at) const {
        return static_cast<uint32_t>(data_[at]) | (static_cast<uint32_t>(data_[at + 1]) << 8) |
               (static_cast<uint32_t>(data_[at + 2]) << 16) | (static_cast<uint32_t>(data_[at + 3]) << 24);
    }
    int32_t I32(size_t at) const { return static_cast<int32_t>(U32(at)); }
    const unsigned char* At(size_t at) const { return data_ + at; }

private:
    const unsigned char* data_;
    size_t size_;
};

// One colour channel described by a bit mask: where its bits sit and how to widen them to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    // A mask must be one run of set bits (or empty, which reads as 0).
    bool Set(uint32_t m) {
        mask = m;
        if (m == 0) {
            shift = bits = 0;
            return true;
        }
        shift = std::countr_zero(m);
        bits = std::popcount(m);
        return (m >> shift) == (bits == 32 ? 0xFFFFFFFFu : ((uint32_t{1} << bits) - 1));
    }

    uint32_t Extract(uint32_t pixel) const {
        if (bits == 0) return 0;
        uint32_t v = (pixel & mask) >> shift;
        if (bits >= 8) return (v >> (bits - 8)) & 0xFF;
        // Repeat the bits downwards so that the largest value becomes 255 and 0 stays 0.
        uint32_t r = v << (8 - bits);
        for (int filled = bits; filled < 8; filled *= 2) r |= r >> filled;
        return r & 0xFF;
    }
};

struct Header {
    int64_t width = 0;
    int64_t height = 0; // absolute row count
    bool topDown = false;
    int bpp = 0;
    uint32_t compression = kCompressionRgb;
    uint64_t paletteOffset = 0;
    uint64_t paletteCount = 0;
    int paletteEntrySize = 4;
    uint64_t pixelOffset = 0;
    Channel red, green, blue;
};

bool ReadHeader(const Reader& in, Header& h) {
    if (!in.Has(0, kFileHeaderSize + 4)) return false;
    if (*in.At(0) != 'B' || *in.At(1) != 'M') return false;
    h.pixelOffset = in.U32(10);
    const uint32_t infoSize = in.U32(kFileHeaderSize);
    uint64_t headersEnd = kFileHeaderSize + uint64_t{infoSize};
    if (!in.Has(kFileHeaderSize, infoSize)) return false;

    if (infoSize == kCoreHeaderSize) {
        h.width = in.U16(18);
        h.height = in.U16(20);
        if (in.U16(22) != 1) return false; // planes
        h.bpp = in.U16(24);
        if (h.bpp != 1 && h.bpp != 4 && h.bpp != 8 && h.bpp != 24) return false;
        h.paletteEntrySize = 3;
        if (h.bpp <= 8) h.paletteCount = uint64_t{1} << h.bpp;
    } else if (infoSize == kInfoHeaderSize || infoSize == 52 || infoSize == 56 || infoSize == 108 ||
               infoSize == 124) {
        h.width = in.I32(18);
        const int64_t rawHeight = in.I32(22);
        if (in.U16(26) != 1) return false; // planes
        h.bpp = in.U16(28);
        h.compression = in.U32(30);
        const uint32_t colorsUsed = in.U32(46);
        h.topDown = rawHeight < 0;
        h.height = rawHeight < 0 ? -rawHeight : rawHeight;
        if (h.bpp != 1 && h.bpp != 4 && h.bpp != 8 && h.bpp != 16 && h.bpp != 24 && h.bpp != 32) return false;
        if (h.compression == kCompressionBitFields) {
            if (h.bpp != 16 && h.bpp != 32) return false;
            // The three masks follow a 40-byte header, and are part of every longer one.
            uint64_t masksAt = kFileHeaderSize + kInfoHeaderSize;
            if (infoSize == kInfoHeaderSize) {
                if (!in.Has(masksAt, 12)) return false;
                headersEnd += 12;
            }
            if (!h.red.Set(in.U32(masksAt)) || !h.green.Set(in.U32(masksAt + 4)) ||
                !h.blue.Set(in.U32(masksAt + 8)))
                return false;
        } else if (h.compression == kCompressionRle8 || h.compression == kCompressionRle4) {
            // Each run-length encoding belongs to one depth, and its rows always run bottom-up.
            if (h.bpp != (h.compression == kCompressionRle8 ? 8 : 4) || h.topDown) return false;
        } else if (h.compression != kCompressionRgb) {
            return false; // embedded JPEG/PNG and the rest are not decoded
        }
        if (h.bpp <= 8) {
            const uint64_t full = uint64_t{1} << h.bpp;
            if (colorsUsed > full) return false;
            h.paletteCount = colorsUsed == 0 ? full : colorsUsed;
        }
    } else {
        return false;
    }

    if (h.compression == kCompressionRgb) {
        if (h.bpp == 16) {
            h.red.Set(0x7C00);
            h.green.Set(0x03E0);
            h.blue.Set(0x001F);
        } else if (h.bpp == 32) {
            h.red.Set(0x00FF0000);
            h.green.Set(0x0000FF00);
            h.blue.Set(0x000000FF);
        }
    }

    if (h.width <= 0 || h.height <= 0) return false;
    if (h.width > kMaxDimension || h.height > kMaxDimension) return false;
    if (h.width * h.height > kMaxPixels) return false;

    h.paletteOffset = headersEnd;
    if (!in.Has(h.paletteOffset, h.paletteCount * h.paletteEntrySize)) return false;
    if (h.pixelOffset < headersEnd) return false;
    return true;
}

// Bytes of one uncompressed row: its pixels, padded to a multiple of four bytes.
uint64_t RowStride(const Header& h) { return ((static_cast<uint64_t>(h.width) * h.bpp + 31) / 32) * 4; }

// Rows stored as they are, each padded to a multiple of four bytes. The caller has checked that
// every row lies inside the data.
bool DecodeRows(const Reader& in, const Header& h, const std::vector<uint32_t>& palette, uint32_t* pixels) {
    const int width = static_cast<int>(h.width);
    const int height = static_cast<int>(h.height);
    const uint64_t stride = RowStride(h);
    for (int y = 0; y < height; ++y) {
        const int fileRow = h.topDown ? y : height - 1 - y;
        const size_t rowOffset = static_cast<size_t>(h.pixelOffset + static_cast<uint64_t>(fileRow) * stride);
        const unsigned char* row = in.At(rowOffset);
        uint32_t* dst = pixels + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            uint32_t argb = 0;
            switch (h.bpp) {
            case 1:
            case 4:
            case 8: {
                const int bit = x * h.bpp;
                const unsigned shift = 8 - h.bpp - (bit & 7);
                const uint32_t index = (row[bit >> 3] >> shift) & ((1u << h.bpp) - 1);
                if (index >= palette.size()) return false; // an index past a shortened palette
                argb = palette[index];
                break;
            }
            case 16:
            case 32: {
                const uint32_t v = h.bpp == 16 ? in.U16(rowOffset + x * 2) : in.U32(rowOffset + x * 4);
                argb = 0xFF000000u | (h.red.Extract(v) << 16) | (h.green.Extract(v) << 8) | h.blue.Extract(v);
                break;
            }
            case 24: {
                const unsigned char* p = row + x * 3;
                argb = 0xFF000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
                break;
            }
            }
            dst[x] = argb;
        }
    }
    return true;
}

// A run-length stream from the pixel offset to the end of the data; the stream itself says where
// it ends.
bool DecodeRunLength(const Reader& in, size_t size, const Header& h, const std::vector<uint32_t>& palette,
                     uint32_t* pixels) {
    const size_t at = static_cast<size_t>(h.pixelOffset);
    const int width = static_cast<int>(h.width);
    const int height = static_cast<int>(h.height);
    if (!ExpandRle(in.At(at), size - at, width, height, h.bpp, pixels)) return false;
    for (uint32_t* p = pixels; p != pixels + static_cast<size_t>(width) * height; ++p) {
        if (*p >= palette.size()) return false; // an index past a shortened palette
        *p = palette[*p];
    }
    return true;
}

} // namespace

bool IsBmp(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    return data != nullptr && size >= 2 && p[0] == 'B' && p[1] == 'M';
}

int DecodeBmp(const void* data, size_t size, Image& out) {
    out = Image{};
    if (data == nullptr) return 0;
    const Reader in(static_cast<const unsigned char*>(data), size);
    Header h;
    if (!ReadHeader(in, h)) return 0;
    const bool runLength = h.compression == kCompressionRle8 || h.compression == kCompressionRle4;
    if (runLength ? h.pixelOffset >= size : !in.Has(h.pixelOffset, RowStride(h) * static_cast<uint64_t>(h.height)))
        return 0;

    std::vector<uint32_t> palette(h.paletteCount);
    for (uint64_t i = 0; i < h.paletteCount; ++i) {
        const unsigned char* e = in.At(h.paletteOffset + i * h.paletteEntrySize);
        palette[i] = 0xFF000000u | (uint32_t{e[2]} << 16) | (uint32_t{e[1]} << 8) | e[0];
    }

    const int width = static_cast<int>(h.width);
    const int height = static_cast<int>(h.height);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    const bool decoded = runLength ? DecodeRunLength(in, size, h, palette, pixels.data())
                                   : DecodeRows(in, h, palette, pixels.data());
    if (!decoded) return 0;

    out.width = width;
    out.height = height;
    out.pixels = std::move(pixels);
    out.bitCount = h.bpp;
    out.redMask = h.red.mask;
    out.greenMask = h.green.mask;
    out.blueMask = h.blue.mask;
    return 1;
}

size_t ApplyColorKey(Image& image, uint32_t key) {
    size_t replaced = 0;
    for (uint32_t& p : image.pixels) {
        if (p == key) {
            p = 0;
            ++replaced;
        }
    }
    return replaced;
}

} // namespace plat::image

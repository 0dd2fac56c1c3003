/*
 * Keeps an RGB image in memory, draws simple shapes and dot-matrix text into it, and encodes it as
 * a 24-bit BMP. The drawing methods work out which pixels they cover and pass each one to Set,
 * which clips to the image and keeps drawn colours off the key colour, so shapes may overhang the
 * edges. The constructor's fill does not go through Set, which is how a background can hold the
 * key colour. Nothing is blended with what is already there, so the order of calls decides what
 * stays visible.
 */
#include "tools/mkassets/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mkassets {

namespace {

// 5 x 7 glyphs, one string per row, '#' for a dot.
struct Glyph {
    char c;
    // Each string needs at least five characters, since DrawText reads columns 0 to 4 without
    // checking the length.
    const char* rows[7];
};

// Capitals are complete, but lower case stops at 'h', the last letter the score font uses.
constexpr Glyph kGlyphs[] = {
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}},
    {'b', {"#....", "#....", "#.##.", "##..#", "#...#", "#...#", "####."}},
    {'c', {".....", ".....", ".###.", "#....", "#....", "#...#", ".###."}},
    {'d', {"....#", "....#", ".##.#", "#..##", "#...#", "#...#", ".####"}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
    {'f', {"..##.", ".#..#", ".#...", "###..", ".#...", ".#...", ".#..."}},
    {'g', {".....", ".####", "#...#", "#...#", ".####", "....#", ".###."}},
    {'h', {"#....", "#....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'=', {".....", ".....", "#####", ".....", "#####", ".....", "....."}},
    {'@', {".###.", "#...#", "#.###", "#.#.#", "#.###", "#....", ".####"}},
    {'*', {".....", "#.#.#", ".###.", "#####", ".###.", "#.#.#", "....."}},
    {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {'&', {".##..", "#..#.", "#.#..", ".#...", "#.#.#", "#..#.", ".##.#"}},
    {'_', {".....", ".....", ".....", ".....", ".....", ".....", "#####"}},
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
};

// Upper and lower case are distinct, so 'i' has no glyph and is drawn as '?'. The final return
// matters only if the table loses its '?'.
const Glyph& FindGlyph(char c) {
    for (const Glyph& g : kGlyphs) {
        if (g.c == c) return g;
    }
    for (const Glyph& g : kGlyphs) {
        if (g.c == '?') return g;
    }
    return kGlyphs[0];
}

std::uint8_t Mix(std::uint8_t a, std::uint8_t b, double t) {
    // The subtraction is done in int, so b may be below a, and clamping t keeps the result between
    // the two: 200 and 100 at 0.25 give 175.
    return static_cast<std::uint8_t>(std::lround(a + (b - a) * std::clamp(t, 0.0, 1.0)));
}

Rgb Mix(Rgb a, Rgb b, double t) { return Rgb{Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)}; }

// BMP fields are little-endian; writing byte by byte makes the output the same on every host.
void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // Low half first: 54 becomes the bytes 54, 0, 0, 0.
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

} // namespace

// A zero or negative size becomes 1, so there is at least one pixel. The buffer's size is computed
// from width_ and height_, which must therefore be declared before pixels_.
Canvas::Canvas(int width, int height, Rgb fill)
    : width_(width > 0 ? width : 1), height_(height > 0 ? height : 1),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill) {}

Rgb Canvas::At(int x, int y) const {
    // Reading outside the image gives a default colour, not an error.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Rgb{};
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

void Canvas::Set(int x, int y, Rgb colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // Drawn colours never land on the key colour, which would punch a hole in the sprite.
    if (colour.r == kKeyColour.r && colour.g == kKeyColour.g && colour.b == kKeyColour.b) colour.g = 254;
    pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = colour;
}

void Canvas::FillRect(int x, int y, int w, int h, Rgb colour) {
    // A zero or negative width or height draws nothing.
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) Set(i, j, colour);
}

void Canvas::OutlineRect(int x, int y, int w, int h, Rgb colour, int thickness) {
    for (int t = 0; t < thickness; ++t) {
        // Each pass moves one pixel inwards. In a 4 x 4 box the third pass would have its left
        // edge at 2 and its right edge at 1, so it stops there.
        const int x0 = x + t, y0 = y + t, x1 = x + w - 1 - t, y1 = y + h - 1 - t;
        if (x1 < x0 || y1 < y0) return;
        for (int i = x0; i <= x1; ++i) {
            Set(i, y0, colour);
            Set(i, y1, colour);
        }
        for (int j = y0; j <= y1; ++j) {
            Set(x0, j, colour);
            Set(x1, j, colour);
        }
    }
}

void Canvas::FillEllipse(int x, int y, int w, int h, Rgb centre, Rgb rim) {
    // Distances are scaled so that the rim lies at 1, and measured from pixel centres, hence the
    // 0.5 below. In a 4 x 4 box the corner pixel has dx = dy = -0.75 and d = 1.06 and is left out;
    // its neighbour at dx = -0.25 has d = 0.79 and is drawn.
    const double cx = x + w / 2.0, cy = y + h / 2.0, rx = w / 2.0, ry = h / 2.0;
    if (rx <= 0 || ry <= 0) return;
    for (int j = y; j < y + h; ++j) {
        for (int i = x; i < x + w; ++i) {
            const double dx = (i + 0.5 - cx) / rx, dy = (j + 0.5 - cy) / ry;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d <= 1.0) Set(i, j, Mix(centre, rim, d));
        }
    }
}

void Canvas::FillRing(int x, int y, int w, int h, double inner, Rgb colour) {
    const double cx = x + w / 2.0, cy = y + h / 2.0, rx = w / 2.0, ry = h / 2.0;
    // An inner radius of 1 or more would make half zero or negative and spoil the division below.
    if (rx <= 0 || ry <= 0 || inner >= 1.0) return;
    // The ring is brightest midway between its edges and fades towards both. With inner 0.7, mid
    // is 0.85 and half is 0.15, so t is 0 at d = 0.85 and reaches 1 at 0.7 and at 1.0.
    const double mid = (inner + 1.0) / 2.0, half = (1.0 - inner) / 2.0;
    for (int j = y; j < y + h; ++j) {
        for (int i = x; i < x + w; ++i) {
            const double dx = (i + 0.5 - cx) / rx, dy = (j + 0.5 - cy) / ry;
            const double d = std::sqrt(dx * dx + dy * dy);
            const double t = std::fabs(d - mid) / half;
            if (t <= 1.0) Set(i, j, Mix(colour, Rgb{}, t));
        }
    }
}

void Canvas::FillBand(int x, int y, int w, int h, Rgb colour) {
    const double mid = y + h / 2.0, half = h / 2.0;
    if (half <= 0) return;
    for (int j = y; j < y + h; ++j) {
        // Depends on the row alone. In a band 32 high, row 15 has t = 0.03 and keeps nearly the
        // full colour, while row 0 has t = 0.97 and is almost faded out.
        const double t = std::fabs(j + 0.5 - mid) / half;
        for (int i = x; i < x + w; ++i) Set(i, j, Mix(colour, Rgb{}, t));
    }
}

void Canvas::DrawText(int x, int y, const std::string& text, int scale, Rgb colour) {
    if (scale < 1) return;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const Glyph& g = FindGlyph(text[k]);
        // Five dots of glyph and one of spacing: at scale 2 the third character starts 24 pixels
        // to the right.
        const int gx = x + static_cast<int>(k) * 6 * scale;
        for (int row = 0; row < 7; ++row) {
            for (int col = 0; col < 5; ++col) {
                if (g.rows[row][col] == '#') FillRect(gx + col * scale, y + row * scale, scale, scale, colour);
            }
        }
    }
}

int Canvas::FitScale(const std::string& text, int w, int h) {
    if (text.empty()) return 0;
    // One dot of margin at scale 1 on each side; the last character needs no spacing.
    const int dotsWide = static_cast<int>(text.size()) * 6 - 1;
    // Tries the largest scale first. "START" is 29 dots wide; in a box of 252 x 44, scale 7 needs
    // 7 * 7 + 2 = 51 rows, but scale 6 needs 44 and fits.
    for (int scale = 8; scale >= 1; --scale) {
        if (dotsWide * scale + 2 <= w && 7 * scale + 2 <= h) return scale;
    }
    return 0;
}

void Canvas::DrawLabel(int x, int y, int w, int h, const std::string& text, Rgb colour) {
    const int scale = FitScale(text, w, h);
    // An empty text, or one too large even at scale 1, is left out and not cut short.
    if (scale == 0) return;
    const int tw = (static_cast<int>(text.size()) * 6 - 1) * scale, th = 7 * scale;
    const int tx = x + (w - tw) / 2, ty = y + (h - th) / 2;
    // A black copy one pixel down and to the right keeps the text readable on bright shapes. It
    // must be drawn first, or it would cover the text; the margin in FitScale leaves room for it.
    DrawText(tx + 1, ty + 1, text, scale, Rgb{0, 0, 0});
    DrawText(tx, ty, text, scale, colour);
}

std::vector<std::uint8_t> Canvas::EncodeBmp() const {
    // BMP rows are padded to a multiple of 4 bytes: a width of 414 gives 1242 bytes of colour and
    // a row of 1244.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width_) * 3 + 3) & ~3u;
    const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(height_);
    std::vector<std::uint8_t> out;
    // 54 is the 14-byte file header plus the 40-byte information header, and so also the offset at
    // which the pixels start.
    out.reserve(54 + imageBytes);
    // File header.
    out.push_back('B');
    out.push_back('M');
    PutU32(out, 54 + imageBytes);
    PutU32(out, 0);
    PutU32(out, 54);
    // Information header (40 bytes): positive height = rows stored bottom-up.
    PutU32(out, 40);
    PutU32(out, static_cast<std::uint32_t>(width_));
    PutU32(out, static_cast<std::uint32_t>(height_));
    // One plane of 24 bits per pixel, uncompressed, so no palette follows the headers.
    PutU16(out, 1);
    PutU16(out, 24);
    PutU32(out, 0);
    PutU32(out, imageBytes);
    PutU32(out, 2835);
    PutU32(out, 2835);
    PutU32(out, 0);
    PutU32(out, 0);
    // Starts with the bottom row, as the positive height promises; the other way round the image
    // would appear upside down. Each pixel is stored blue, green, red.
    for (int y = height_ - 1; y >= 0; --y) {
        for (int x = 0; x < width_; ++x) {
            const Rgb p = At(x, y);
            out.push_back(p.b);
            out.push_back(p.g);
            out.push_back(p.r);
        }
        // Adds the 0 to 3 bytes that bring the row up to rowBytes, two for a width of 414.
        for (std::uint32_t pad = static_cast<std::uint32_t>(width_) * 3; pad < rowBytes; ++pad) out.push_back(0);
    }
    return out;
}

} // namespace mkassets

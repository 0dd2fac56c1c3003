#pragma once
// The system font service: outline fonts for Shift-JIS text, their text metrics and the gray
// bitmaps of single characters, as the glyph-atlas builder reads them.
//
// A font is chosen by a face index (1: a Mincho face, anything else: a Gothic face) and a height
// in pixels: a positive height is the cell height (ascent plus descent), a negative one the
// character height (the em size), as the font service has always taken it. Character codes are
// 16-bit Shift-JIS (CP932) codes: a code below 0x80 is that one byte, any other is its lead byte
// times 256 plus its trail byte.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat::glyphs {

// Face indices.
inline constexpr int kFaceGothic = 0;
inline constexpr int kFaceMincho = 1;

// Largest absolute height accepted; taller requests fail.
inline constexpr int kMaxHeight = 1024;

// Metrics of a font in pixels.
struct TextMetrics {
    int height = 0;       // cell height: ascent + descent
    int ascent = 0;       // from the cell top down to the baseline
    int descent = 0;      // from the baseline down to the cell bottom
    int maxCharWidth = 0; // advance of the widest character
};

// One character rendered in 65 gray levels.
struct Glyph {
    int width = 0;  // black box width; 0 for a character without pixels (a space)
    int height = 0; // black box height; 0 for a character without pixels
    int pitch = 0;  // bytes per row: (width + 3) / 4 * 4
    // pitch * height bytes, top row first, each 0 (no ink) to 64 (full ink); the bytes of a row
    // past `width` are 0. Empty for a character without pixels.
    std::vector<uint8_t> levels;
    // Position of the black box's top-left corner relative to the character origin on the
    // baseline: originX to the right, originY upwards. The cell top lies `ascent` above the
    // baseline, so the black box top sits ascent - originY rows below the cell top.
    int originX = 0;
    int originY = 0;
    int bearingA = 0; // leading bearing: from the pen position to the black box's left edge
    int advance = 0;  // horizontal advance of the character

    uint8_t At(int x, int y) const { return levels[static_cast<size_t>(y) * pitch + x]; }
};

// Converts a 16-bit Shift-JIS code to one Unicode code point. Returns 1 and sets `out`, or 0 for
// a code that is not exactly one valid character.
int CodeToUnicode(int code, uint32_t& out);

// An open font. Create, then query; Close (or the destructor) releases it.
class Font {
public:
    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Opens the face (found through the font configuration by family name) at the height.
    // Returns 1, or 0 with the font closed: no such face installed, a height of 0 or beyond
    // kMaxHeight, or a face that cannot be read.
    int Create(int face, int height);
    void Close();
    bool IsOpen() const;

    // The metrics of the open font; all zero when it is not open.
    TextMetrics GetMetrics() const;
    // The family name of the face in use ("" when not open).
    std::string GetFamily() const;

    // Renders one character. A code that is not one valid Shift-JIS character, or whose character
    // the face has no glyph for, renders as the face's default glyph. Returns 1 and fills `out`;
    // returns 0 and clears `out` when the font is not open or the face cannot render the glyph.
    int GetGlyph(int code, Glyph& out);
    // Renders the face's default glyph, the one drawn for a character the face lacks; 1 or 0 as
    // GetGlyph.
    int GetDefaultGlyph(Glyph& out);

private:
    // Renders the face's glyph of that index into `out` (left cleared on failure).
    int Render(unsigned int index, Glyph& out);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace plat::glyphs

#pragma once
// Glyph-atlas fonts.
//
// A CFont is one texture holding, in a grid of equal cells, a rendering of every character of one
// particular text; it answers which cell holds a character code. Cells are the font's widest
// character by its height; the characters fill them row by row in text order, and every texel
// outside a glyph is transparent. CGlyph is the rasterisation of one character while an atlas is
// built. Atlases are made by CTextureManager::CreateFont, which owns them like every texture.
#include <map>
#include <string>
#include <vector>

#include "engine/core/types.h"
#include "engine/render/texture.h"

namespace plat::glyphs {
class Font;
}

// The alpha of a glyph's grey level (0 to 64): a level above 63 becomes 255, any other v * 4.
int GlyphLevelToAlpha(int level);

// Clips a glyph's copy to its cell. `src` is the part of the glyph bitmap to copy and `dst` where
// it lands in the cell (the same size, moved by the glyph's offset); every edge of `dst` cut off
// at the cell's bounds (0 to cell.x, 0 to cell.y) moves the matching edge of `src` by as much.
// Returns 1 when pixels remain to copy, 0 when the copy is empty (a glyph without pixels, or one
// lying wholly outside the cell); then nothing must be copied.
int ClipGlyphToCell(CRect& src, CRect& dst, const CSize& cell);

// One character rasterised in 256 grey levels.
class CGlyph {
public:
    CGlyph() = default;
    virtual ~CGlyph();
    CGlyph(const CGlyph&) = delete;
    CGlyph& operator=(const CGlyph&) = delete;

    // Renders `code` with `font` (the font's default glyph for a character it lacks); 1 on
    // success, else 0 (and the glyph is cleared).
    int Create(int code, plat::glyphs::Font& font);
    void Term();
    void Clear();

    int IsValid() const { return created; }
    int GetCode() const { return code; }
    // One grey level 0 to 255 per pixel, rows of GetPitch() bytes; empty without pixels.
    const std::vector<unsigned char>& GetBitmap() const { return bitmap; }
    int GetPitch() const { return (size.x + 3) / 4 * 4; }
    // The black box's width and height, (0, 0) for a character without pixels.
    const CSize& GetSize() const { return size; }
    // Where the black box sits inside a cell whose top is the top of the font's line:
    // x = the left bearing, y = the ascent minus the glyph origin's height above the baseline.
    const CSize& GetOffset() const { return offset; }

private:
    int created = 0;
    int code = 0;
    std::vector<unsigned char> bitmap;
    CSize size;
    CSize offset;
};

// A glyph atlas for one text.
class CFont final : public IFont, public CTextureRecord {
public:
    CFont() = default;
    ~CFont() override;
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    // Builds the atlas of the printable characters of `text` in face `face` (1 Mincho, any other
    // Gothic) at `height` (positive: cell height, negative: character height); a character the
    // face has no glyph for, or that is no Shift-JIS character, shows the face's default glyph in
    // its cell. 1 with the atlas ready, else 0 (and the font is terminated).
    int Create(const char* text, int face, int height);
    void Term();
    void Clear();

    int IsValid() override { return created; }
    const std::string& GetName() override { return name; }
    // The surface size of the atlas.
    int GetWidth() override { return surfaceSize.x; }
    int GetHeight() override { return surfaceSize.y; }
    float GetU(int x) override { return SurfaceU(x); }
    float GetV(int y) override { return SurfaceV(y); }
    int GetGlyphRect(int code, CRect& out) override;

    const CSize& GetCellSize() const { return cellSize; }

    // The grid of an atlas of n characters: rows = the integer square root of n, columns =
    // (n + rows - 1) / rows. 1 for n >= 1; 0 (and both 0) for n < 1, which has no grid.
    static int GetLayout(int n, int& rows, int& columns);

private:
    // The steps of Create: open the font, lay out and create the texture, render the glyphs.
    int CreateGdiFont(const char* text, int face, int height);
    int BuildAtlas(const char* text, plat::glyphs::Font& font);
    int RenderGlyphs(const std::vector<unsigned int>& codes, plat::glyphs::Font& font, int rows, int columns);

    CSize cellSize;
    std::map<int, CSize> glyphs; // character code -> top-left pixel of its cell
};

/*
 * Builds a texture atlas from a text and answers where a character's cell lies in it. Creation
 * runs from CTextureManager::CreateFont through CFont::Create, CreateGdiFont and BuildAtlas to
 * RenderGlyphs, which rasterises one CGlyph at a time, clips it to its cell and copies it to the
 * locked texture. A step that fails returns 0 without undoing its work, because CFont::Create then
 * calls Term, which releases the texture. GetGlyphRect reads only the map of cells that
 * RenderGlyphs filled.
 */
#include "engine/render/font.h"

#include "engine/core/text.h"
#include "engine/render/device.h"
#include "platform/glyphs/glyphs.h"

#include <cstdint>
#include <cstring>

namespace gfx = plat::gfx;

// Level 63 gives 252, while 64 would give 256, which does not fit in a byte, so it becomes 255.
int GlyphLevelToAlpha(int level) { return level > 63 ? 255 : level * 4; }

// With a cell 20 wide, a dst from -3 to 15 and a src from 0 to 18 become 0 to 15 and 3 to 18, both
// still 15 wide. Both rectangles are changed even when the result is 0, and an edge pair may then
// be reversed: a dst from 25 to 30 ends as 25 to 20.
int ClipGlyphToCell(CRect& src, CRect& dst, const CSize& cell) {
    if (dst.left < 0) {
        src.left -= dst.left;
        dst.left = 0;
    }
    if (dst.top < 0) {
        src.top -= dst.top;
        dst.top = 0;
    }
    if (dst.right > cell.x) {
        src.right -= dst.right - cell.x;
        dst.right = cell.x;
    }
    if (dst.bottom > cell.y) {
        src.bottom -= dst.bottom - cell.y;
        dst.bottom = cell.y;
    }
    return dst.left < dst.right && dst.top < dst.bottom ? 1 : 0;
}

// --- CGlyph -------------------------------------------------------------------------------------

CGlyph::~CGlyph() { Term(); }

void CGlyph::Clear() {
    created = 0;
    code = 0;
    bitmap.clear();
    size.Set(0, 0);
    offset.Set(0, 0);
}

void CGlyph::Term() {
    bitmap.clear();
    bitmap.shrink_to_fit();
    Clear();
}

int CGlyph::Create(int characterCode, plat::glyphs::Font& font) {
    created = 1;
    code = characterCode;
    plat::glyphs::Glyph glyph;
    if (!font.GetGlyph(characterCode, glyph)) {
        Term();
        return 0;
    }
    // A character without pixels is still a success: it skips this block and only gets its offset.
    if (!glyph.levels.empty()) {
        // The bitmap must hold every row it claims, or the copy into the atlas would read past it.
        const int pitch = (glyph.width + 3) / 4 * 4;
        // Rows are padded to four bytes: a glyph 5 wide and 3 high has a pitch of 8 and must bring
        // exactly 24 bytes.
        if (glyph.width <= 0 || glyph.height <= 0 ||
            glyph.levels.size() != static_cast<size_t>(pitch) * static_cast<size_t>(glyph.height)) {
            Term();
            return 0;
        }
        bitmap.assign(glyph.levels.begin(), glyph.levels.end());
        size.Set(glyph.width, glyph.height);
        // Only the visible bytes of each row are converted. The padding keeps its raw values,
        // which CopyGlyph does not read because src stays within the glyph's width.
        for (int y = 0; y < glyph.height; ++y) {
            unsigned char* row = bitmap.data() + static_cast<size_t>(y) * pitch;
            for (int x = 0; x < glyph.width; ++x) row[x] = static_cast<unsigned char>(GlyphLevelToAlpha(row[x]));
        }
    }
    // With an ascent of 20 and an origin height of 15, the glyph starts 5 rows below the cell's
    // top. An origin higher than the ascent gives a negative offset, which ClipGlyphToCell cuts
    // off.
    offset.Set(glyph.bearingA, font.GetMetrics().ascent - glyph.originY);
    return 1;
}

// --- CFont --------------------------------------------------------------------------------------

CFont::~CFont() { Term(); }

// Forgets the texture pointer without releasing it, so a font that holds a texture must go through
// Term.
void CFont::Clear() {
    created = 0;
    name.clear();
    texture = nullptr;
    surfaceSize.Set(0, 0);
    cellSize.Set(0, 0);
    glyphs.clear();
}

void CFont::Term() {
    if (!created) return;
    if (texture) texture->Release();
    Clear();
}

int CFont::Create(const char* text, int face, int height) {
    Term();
    // Set before the atlas exists, because Term does nothing on a font that is not created and a
    // half-built texture would then be kept.
    created = 1;
    FormatAddress(name, this);
    if (!CreateGdiFont(text, face, height)) {
        Term();
        return 0;
    }
    return 1;
}

int CFont::GetLayout(int n, int& rows, int& columns) {
    rows = columns = 0;
    // With no character the grid would divide by zero rows.
    if (n < 1) return 0;
    // Ten characters give 3 rows and (10 + 2) / 3 = 4 columns, so 12 cells with two left over. The
    // square is computed in 64 bits so that it cannot overflow for a large n.
    int r = 1;
    while (static_cast<int64_t>(r + 1) * (r + 1) <= n) ++r;
    rows = r;
    columns = (n + rows - 1) / rows;
    return 1;
}

int CFont::CreateGdiFont(const char* text, int face, int height) {
    if (!text) return 0;
    plat::glyphs::Font font;
    if (!font.Create(face, height)) return 0;
    const int result = BuildAtlas(text, font);
    font.Close();
    return result;
}

int CFont::BuildAtlas(const char* text, plat::glyphs::Font& font) {
    const plat::glyphs::TextMetrics metrics = font.GetMetrics();
    cellSize.Set(metrics.maxCharWidth, metrics.height);

    // The characters are collected first because their number decides the texture's size. Repeats
    // are counted too, and each takes a cell of its own.
    std::vector<unsigned int> codes;
    for (const char* p = text; *p != '\0'; p = NextChar(p)) {
        const unsigned int code = GetCharCode(p);
        if (IsPrintableCode(code)) codes.push_back(code);
    }

    int rows = 0, columns = 0;
    // A text without a printable character has no grid, so creating its font fails.
    if (!GetLayout(static_cast<int>(codes.size()), rows, columns)) return 0;
    // The products are taken in 64 bits and checked before they are narrowed to the texture's
    // 32-bit size.
    const int64_t width = static_cast<int64_t>(columns) * cellSize.x;
    const int64_t height = static_cast<int64_t>(rows) * cellSize.y;
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return 0;

    CDevice* device = GetDevice();
    if (!gfx::Succeeded(gfx::CreateTexture(device->GetD3DDevice(), static_cast<uint32_t>(width),
                                           static_cast<uint32_t>(height), 0, device->GetFontFormat(),
                                           gfx::Pool::Managed, &texture))) {
        texture = nullptr;
        return 0;
    }
    ReadSurfaceSize();
    // Every cell is locked and written below, so the surface must hold the whole grid.
    if (surfaceSize.x < width || surfaceSize.y < height) return 0;

    return RenderGlyphs(codes, font, rows, columns);
}

namespace {

// Copies the rectangle `src` of a glyph bitmap (one grey level per byte, rows of `pitch` bytes)
// to locked texels, converted to `format`. Formats other than the two atlas formats are left.
void CopyGlyph(const CGlyph& glyph, const CRect& src, const gfx::LockedRect& locked, gfx::Format format) {
    const unsigned char* bitmap = glyph.GetBitmap().data();
    const size_t pitch = static_cast<size_t>(glyph.GetPitch());
    const int w = src.right - src.left;
    const int h = src.bottom - src.top;
    for (int y = 0; y < h; ++y) {
        // The source row starts at src.top and src.left, while the target starts at 0, since the
        // lock covers just the clipped rectangle.
        const unsigned char* from = bitmap + static_cast<size_t>(src.top + y) * pitch + static_cast<size_t>(src.left);
        auto* to = static_cast<unsigned char*>(locked.bits) + static_cast<ptrdiff_t>(y) * locked.pitch;
        for (int x = 0; x < w; ++x) {
            const uint32_t grey = from[x];
            if (format == gfx::Format::A8R8G8B8) {
                // The colour is white and the grey level goes into the alpha: 0x80 becomes
                // 0x80FFFFFF here and 0x8FFF in the 16-bit format, which keeps the upper four
                // bits.
                const uint32_t texel = (grey << 24) | 0x00FFFFFFu;
                std::memcpy(to + static_cast<size_t>(x) * 4, &texel, 4);
            } else if (format == gfx::Format::A4R4G4B4) {
                const uint16_t texel = static_cast<uint16_t>(((grey >> 4) << 12) | 0x0FFFu);
                std::memcpy(to + static_cast<size_t>(x) * 2, &texel, 2);
            }
        }
    }
}

} // namespace

int CFont::RenderGlyphs(const std::vector<unsigned int>& codes, plat::glyphs::Font& font, int rows, int columns) {
    const gfx::Format format = GetDevice()->GetFontFormat();
    gfx::SurfaceDesc desc;
    if (!gfx::Succeeded(texture->GetLevelDesc(0, &desc))) return 0;
    // Texels are written only in the two atlas formats, and only into a surface of that format.
    const bool writable =
        (format == gfx::Format::A8R8G8B8 || format == gfx::Format::A4R4G4B4) && desc.format == format;

    // j is the column and i the row of the next cell.
    int j = 0, i = 0;
    for (unsigned int code : codes) {
        // GetLayout gives at least as many cells as there are characters, so this stop is not
        // reached with its grid.
        if (i >= rows) break;
        CGlyph glyph;
        if (!glyph.Create(static_cast<int>(code), font)) return 0;

        const CSize& size = glyph.GetSize();
        const CSize& offset = glyph.GetOffset();
        CRect src(0, 0, size.x, size.y);
        CRect dst(offset.x, offset.y, offset.x + size.x, offset.y + size.y);
        const CSize cellTopLeft(j * cellSize.x, i * cellSize.y);

        // A glyph without pixels, or clipped away whole, takes its cell and copies nothing.
        if (ClipGlyphToCell(src, dst, cellSize) && writable) {
            // Moves the clipped rectangle from cell coordinates to texture coordinates. Since it
            // was clipped to the cell, a glyph cannot spill into its neighbours.
            const gfx::Rect rect{dst.left + cellTopLeft.x, dst.top + cellTopLeft.y, dst.right + cellTopLeft.x,
                                 dst.bottom + cellTopLeft.y};
            gfx::Surface* surface = nullptr;
            if (!gfx::Succeeded(texture->GetSurfaceLevel(0, &surface))) return 0;
            gfx::LockedRect locked;
            if (!gfx::Succeeded(surface->LockRect(&locked, &rect, 0))) {
                surface->Release();
                return 0;
            }
            CopyGlyph(glyph, src, locked, format);
            surface->UnlockRect();
            surface->Release();
        }
        glyphs.emplace(static_cast<int>(code), cellTopLeft); // a repeated code keeps its first cell
        glyph.Term();

        if (++j == columns) {
            j = 0;
            ++i;
        }
    }
    return 1;
}

// Returns the whole cell, not the glyph's own box, so each character of the font has a rectangle
// of the same size. An unknown code leaves out empty.
int CFont::GetGlyphRect(int code, CRect& out) {
    out.Set(0, 0, 0, 0);
    auto it = glyphs.find(code);
    if (it == glyphs.end()) return 0;
    out.Set(it->second.x, it->second.y, it->second.x + cellSize.x, it->second.y + cellSize.y);
    return 1;
}

// --- CTextureManager ----------------------------------------------------------------------------

IFont* CTextureManager::CreateFont(const char* text, int face, int height) {
    auto* font = new CFont();
    if (!font->Create(text, face, height)) {
        delete font;
        return nullptr;
    }
    // From here the manager owns the font; one that failed never reaches it and is deleted above.
    Insert(font);
    return font;
}

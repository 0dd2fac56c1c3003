/*
 * Turns rectangles and text into triangle-list vertices. Text is walked one character at a time,
 * each glyph found becomes a rectangle on the embedded sprite, and each rectangle becomes six
 * vertices in the sprite's polygon. The integer and single-character calls convert their arguments
 * and join the same path. Nothing reaches the device until Draw, which for text first hands the
 * font to the sprite as its texture.
 */
#include "engine/render/prim_sprite.h"

#include <string>

#include "engine/core/text.h"
#include "engine/render/pool.h"
#include "engine/render/texture.h"

TARVOST_POOLED_CLASS(CSprite2D, 256)
TARVOST_POOLED_CLASS(CSprite3D, 32)
TARVOST_POOLED_CLASS(CFont2D, 32)
TARVOST_POOLED_CLASS(CFont3D, 32)

namespace {

// Appends a rectangle as two triangles: top-left, top-right, bottom-left, then top-right,
// bottom-left, bottom-right. A rectangle that does not fit whole is left out, so a full batch
// never ends in half a rectangle.
template <class Polygon>
void AddRectTo(Polygon& polygon, const CFloatRect* dest, float z, const CColor* color, const CRect* src) {
    // With 41 rectangles the count is 246 and one more fits, making 252. After 42 the sum would be
    // 258, over 256, so the call is refused and four slots stay unused.
    if (polygon.GetCount() + CSprite2D::kRectVertices > kPrimitiveVertexMax) return;
    // Corners take dest's sides as given while the texels keep src's sides, so swapping left and
    // right in dest flips the image without any special case.
    const D3DXVECTOR3 topLeft(dest->left, dest->top, z);
    const D3DXVECTOR3 topRight(dest->right, dest->top, z);
    const D3DXVECTOR3 bottomLeft(dest->left, dest->bottom, z);
    const D3DXVECTOR3 bottomRight(dest->right, dest->bottom, z);
    const CSize texTopLeft(src->left, src->top);
    const CSize texTopRight(src->right, src->top);
    const CSize texBottomLeft(src->left, src->bottom);
    const CSize texBottomRight(src->right, src->bottom);
    polygon.AddVertex(&topLeft, color, &texTopLeft);
    polygon.AddVertex(&topRight, color, &texTopRight);
    polygon.AddVertex(&bottomLeft, color, &texBottomLeft);
    // A list shares no vertices, so two corners are stored twice. The two triangles wind in
    // opposite directions, so both show only while the device culls neither side.
    polygon.AddVertex(&topRight, color, &texTopRight);
    polygon.AddVertex(&bottomLeft, color, &texBottomLeft);
    polygon.AddVertex(&bottomRight, color, &texBottomRight);
}

CFloatRect ToFloatRect(const CRect* r) {
    return CFloatRect(static_cast<float>(r->left), static_cast<float>(r->top), static_cast<float>(r->right),
                      static_cast<float>(r->bottom));
}

D3DXVECTOR2 ToVector(const CSize* s) { return D3DXVECTOR2(static_cast<float>(s->x), static_cast<float>(s->y)); }

// Text layout shared by both text primitives: one cell per character along one row, a rectangle
// for each character the font has. Without a font (none given, and no default font) nothing is
// added.
template <class Sprite>
void AddTextTo(Sprite& sprite, IFont*& font, const D3DXVECTOR2* position, const D3DXVECTOR2* cell, float z,
               const CColor* color, const char* text) {
    // font refers to the caller's font_ member, so the default font is stored there, where Draw
    // finds it and a later SetFont no longer replaces it. This happens even when text is null.
    if (!font) font = GetTextureManager()->GetDefaultFont();
    if (!font || !text) return;
    // The glyph is stretched to the cell whatever its size in the atlas. From x 10 with cells 16
    // wide, the first character covers 10 to 26 and the second 26 to 42.
    CFloatRect r(position->x, position->y, position->x + cell->x, position->y + cell->y);
    for (const char* p = text; *p != '\0'; p = NextChar(p)) {
        CRect src;
        if (font->GetGlyphRect(static_cast<int>(GetCharCode(p)), src)) sprite.AddRect(&r, z, color, &src);
        // Advances for missing glyphs too, which keeps later characters in their columns. Once the
        // sprite is full the loop still runs to the end of the text, but its rectangles are
        // dropped.
        r.left = r.right;
        r.right = r.right + cell->x;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Sprites

CSprite2D::CSprite2D() { polygon_.SetType(0); }
CSprite2D::~CSprite2D() = default;

void CSprite2D::AddRect(const CFloatRect* dest, float z, const CColor* color, const CRect* src) {
    AddRectTo(polygon_, dest, z, color, src);
}

void CSprite2D::AddRectInt(const CRect* dest, float z, const CColor* color, const CRect* src) {
    const CFloatRect r = ToFloatRect(dest);
    AddRect(&r, z, color, src);
}

CSprite3D::CSprite3D() { polygon_.SetType(0); }
CSprite3D::~CSprite3D() = default;

void CSprite3D::AddRect(const CFloatRect* dest, float z, const CColor* color, const CRect* src) {
    AddRectTo(polygon_, dest, z, color, src);
}

void CSprite3D::AddRectInt(const CRect* dest, float z, const CColor* color, const CRect* src) {
    const CFloatRect r = ToFloatRect(dest);
    AddRect(&r, z, color, src);
}

// ---------------------------------------------------------------------------------------------
// Text

CFont2D::~CFont2D() = default;

void CFont2D::AddText(const D3DXVECTOR2* position, const D3DXVECTOR2* cell, float z, const CColor* color,
                      const char* text) {
    AddTextTo(sprite_, font_, position, cell, z, color, text);
}

void CFont2D::AddTextInt(const CSize* position, const CSize* cell, float z, const CColor* color, const char* text) {
    const D3DXVECTOR2 p = ToVector(position), c = ToVector(cell);
    AddText(&p, &c, z, color, text);
}

void CFont2D::AddChar(const D3DXVECTOR2* position, const D3DXVECTOR2* cell, float z, const CColor* color,
                      int code) {
    // The local string only has to outlive the AddText call, since the text is turned into
    // vertices there and its pointer is not kept.
    const std::string text = CodeToString(static_cast<unsigned int>(code));
    AddText(position, cell, z, color, text.c_str());
}

void CFont2D::AddCharInt(const CSize* position, const CSize* cell, float z, const CColor* color, int code) {
    const std::string text = CodeToString(static_cast<unsigned int>(code));
    AddTextInt(position, cell, z, color, text.c_str());
}

void CFont2D::Draw() {
    // Glyphs are added only once a font is stored, so without one there is nothing to lose by
    // returning.
    if (!font_) return;
    sprite_.SetTexture(font_);
    sprite_.Draw();
}

CFont3D::~CFont3D() = default;

void CFont3D::AddText(const D3DXVECTOR2* position, const D3DXVECTOR2* cell, float z, const CColor* color,
                      const char* text) {
    AddTextTo(sprite_, font_, position, cell, z, color, text);
}

void CFont3D::AddTextInt(const CSize* position, const CSize* cell, float z, const CColor* color, const char* text) {
    const D3DXVECTOR2 p = ToVector(position), c = ToVector(cell);
    AddText(&p, &c, z, color, text);
}

void CFont3D::AddChar(const D3DXVECTOR2* position, const D3DXVECTOR2* cell, float z, const CColor* color,
                      int code) {
    const std::string text = CodeToString(static_cast<unsigned int>(code));
    AddText(position, cell, z, color, text.c_str());
}

void CFont3D::AddCharInt(const CSize* position, const CSize* cell, float z, const CColor* color, int code) {
    const std::string text = CodeToString(static_cast<unsigned int>(code));
    AddTextInt(position, cell, z, color, text.c_str());
}

void CFont3D::Draw() {
    if (!font_) return;
    // Must precede the sprite's Draw, which uses the texture to convert the glyph texels.
    sprite_.SetTexture(font_);
    sprite_.Draw();
}

/*
 * Lets a caller batch many rectangles or characters under one texture and draw them in a single
 * call. Each layer holds the next by value: text calls become rectangles in a sprite, and those
 * become vertices in a polygon. Settings are forwarded down the same chain and take effect at
 * Draw. The screen-space and world-space classes fill their batches alike and differ in the
 * transform they accept: matrix, pivot and k for the first, a world matrix for the second.
 */
#pragma once
// Textured rectangles and fixed-cell text. A sprite primitive is a batch of up to 42 rectangles cut
// from one texture, kept in an embedded triangle-list polygon; a text primitive lays Shift-JIS text
// out in equal cells from a glyph-atlas font through an embedded sprite. Blend mode, transform and
// texture therefore live in the innermost polygon.
#include <cstddef>

#include "engine/render/prim_geometry.h"
#include "engine/render/primitive.h"

// Four floats, never normalised: a rectangle with right < left draws mirrored.
class CFloatRect {
public:
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    CFloatRect() = default;
    // The last two arguments are the right and bottom edges, not a width and height.
    CFloatRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}

    void Set(float l, float t, float r, float b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    // Negative for a mirrored rectangle: left 30 and right 10 give -20.
    float Width() const { return right - left; }
    float Height() const { return bottom - top; }
    void Offset(float x, float y) {
        left += x;
        right += x;
        top += y;
        bottom += y;
    }

    // Exact comparison with no tolerance, so edges that differ only by rounding are unequal, and a
    // rectangle holding a NaN does not equal even itself.
    bool operator==(const CFloatRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

class CSprite2D final : public IPrimitiveSprite, public IPrimitive2D {
public:
    // Six vertices per rectangle.
    static constexpr int kRectVertices = 6;

    CSprite2D();
    ~CSprite2D() override;

    void Draw() override { polygon_.Draw(); }
    void SetBlend(int mode) override { polygon_.SetBlend(mode); }
    // 42 rectangles.
    int GetCapacity() override { return polygon_.GetCapacity() / 2; }
    void AddRectInt(const CRect* dest, float z, const CColor* color, const CRect* src) override;
    void AddRect(const CFloatRect* dest, float z, const CColor* color, const CRect* src) override;
    // One texture serves the whole batch, including rectangles added before this call, because
    // texels are converted only at Draw. The last texture set wins.
    void SetTexture(ITexture* texture) override { polygon_.SetTexture(texture); }

    void SetMatrix(const D3DXMATRIX* matrix) override { polygon_.SetMatrix(matrix); }
    void SetPivot(const D3DXVECTOR3* pivot) override { polygon_.SetPivot(pivot); }
    void SetK(float k) override { polygon_.SetK(k); }
    // Copies matrix, pivot and k, replacing whatever the three setters above stored, so the
    // caller's object need not outlive the call.
    void SetTransEx(const CTransEx* trans) override { polygon_.SetTransEx(trans); }

    const CPolygon2D* GetPolygon() const { return &polygon_; }

    // Being noexcept, this may report failure by returning null; the new expression then yields
    // null without running the constructor, so callers must test the result.
    static void* operator new(std::size_t size) noexcept;
    // The virtual destructor lets a delete through a base interface pointer reach this operator.
    static void operator delete(void* p) noexcept;
    static int PoolFreeCount();

private:
    // Held by value, so a sprite is one allocation and the polygon's own operator new is not
    // involved.
    CPolygon2D polygon_;
};

class CSprite3D final : public IPrimitiveSprite, public IPrimitive3D {
public:
    CSprite3D();
    ~CSprite3D() override;

    void Draw() override { polygon_.Draw(); }
    void SetBlend(int mode) override { polygon_.SetBlend(mode); }
    // A rectangle takes two triangles: 85 / 2 gives 42, and the odd triangle is unused.
    int GetCapacity() override { return polygon_.GetCapacity() / 2; }
    void AddRectInt(const CRect* dest, float z, const CColor* color, const CRect* src) override;
    void AddRect(const CFloatRect* dest, float z, const CColor* color, const CRect* src) override;
    void SetTexture(ITexture* texture) override { polygon_.SetTexture(texture); }
    // One matrix applies to the whole batch; rectangles needing different matrices need separate
    // sprites.
    void SetWorldMatrix(const D3DXMATRIX* matrix) override { polygon_.SetWorldMatrix(matrix); }

    const CPolygon3D* GetPolygon() const { return &polygon_; }

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p) noexcept;
    static int PoolFreeCount();

private:
    CPolygon3D polygon_;
};

class CFont2D final : public IPrimitiveFont, public IPrimitive2D {
public:
    CFont2D() = default;
    ~CFont2D() override;

    // Binds the font as the sprite's texture and draws; nothing without a font.
    void Draw() override;
    void SetBlend(int mode) override { sprite_.SetBlend(mode); }
    // 42 characters.
    int GetCapacity() override { return sprite_.GetCapacity(); }
    void AddCharInt(const CSize* position, const CSize* cell, float z, const CColor* color, int code) override;
    void AddChar(const D3DXVECTOR2* position, const D3DXVECTOR2* cell, float z, const CColor* color,
                 int code) override;
    void AddTextInt(const CSize* position, const CSize* cell, float z, const CColor* color,
                    const char* text) override;
    void AddText(const D3DXVECTOR2* position, const D3DXVECTOR2* cell, float z, const CColor* color,
                 const char* text) override;
    // Call this before adding text: the first text added without a font stores the default one,
    // and this call then has no effect.
    void SetFont(IFont* font) override {
        if (!font_) font_ = font;
    }

    void SetMatrix(const D3DXMATRIX* matrix) override { sprite_.SetMatrix(matrix); }
    void SetPivot(const D3DXVECTOR3* pivot) override { sprite_.SetPivot(pivot); }
    void SetK(float k) override { sprite_.SetK(k); }
    void SetTransEx(const CTransEx* trans) override { sprite_.SetTransEx(trans); }

    const CSprite2D* GetSprite() const { return &sprite_; }
    IFont* GetFont() const { return font_; }

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p) noexcept;
    static int PoolFreeCount();

private:
    CSprite2D sprite_;
    // Reaches the sprite as its texture only in Draw, so until then the sprite's polygon has none.
    IFont* font_ = nullptr;
};

class CFont3D final : public IPrimitiveFont, public IPrimitive3D {
public:
    CFont3D() = default;
    ~CFont3D() override;

    void Draw() override;
    void SetBlend(int mode) override { sprite_.SetBlend(mode); }
    // Counts glyphs drawn, not characters passed: a character the font lacks moves along a cell
    // but uses no rectangle.
    int GetCapacity() override { return sprite_.GetCapacity(); }
    void AddCharInt(const CSize* position, const CSize* cell, float z, const CColor* color, int code) override;
    void AddChar(const D3DXVECTOR2* position, const D3DXVECTOR2* cell, float z, const CColor* color,
                 int code) override;
    void AddTextInt(const CSize* position, const CSize* cell, float z, const CColor* color,
                    const char* text) override;
    // The glyph's top edge goes to position.y and its bottom edge to position.y + cell.y. Where
    // world y points up, a negative cell.y therefore stands the text upright: position.y 0 with
    // cell.y -16 spans 0 down to -16.
    void AddText(const D3DXVECTOR2* position, const D3DXVECTOR2* cell, float z, const CColor* color,
                 const char* text) override;
    void SetFont(IFont* font) override {
        if (!font_) font_ = font;
    }
    // Moves the laid-out row as a whole, since position, cell and z are in the space this matrix
    // maps from.
    void SetWorldMatrix(const D3DXMATRIX* matrix) override { sprite_.SetWorldMatrix(matrix); }

    const CSprite3D* GetSprite() const { return &sprite_; }
    IFont* GetFont() const { return font_; }

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p) noexcept;
    static int PoolFreeCount();

private:
    CSprite3D sprite_;
    IFont* font_ = nullptr;
};

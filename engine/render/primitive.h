#pragma once
// What every drawing primitive shares: the interfaces (the root IBlend, IPrimitive with its five
// kinds, and the two space interfaces IPrimitive2D and IPrimitive3D), the transform that
// screen-space primitives apply to their own vertices (CTransEx) and the four vertex layouts.
//
// A primitive lives one frame: a task asks the scene for one under a depth, fills it, and the scene
// draws it at the end of the frame and deletes it. Primitives hold no reference on the textures and
// fonts given to them; whoever hands one over keeps it alive to the end of the frame.
#include <cstddef>
#include <cstdint>

#include "engine/core/types.h"
#include "engine/core/vecmath.h"

namespace plat::gfx {
class Device;
}

class ITexture;
class IFont;
class CFloatRect;
class CTransEx;

// Every vertex-holding primitive stores at most this many vertices.
inline constexpr int kPrimitiveVertexMax = 256;

// ---------------------------------------------------------------------------------------------
// Vertex layouts (field order, strides and format codes of the device's flexible vertex formats)

// Screen space: x, y in back-buffer pixels (y downwards), z in the depth buffer's 0..1, rhw 1.
struct CVertex2D {
    static constexpr uint32_t kFvf = 0x44; // position with rhw, diffuse colour
    float x, y, z, rhw;
    uint32_t color; // 0xAARRGGBB
};

struct CVertexUV2D {
    static constexpr uint32_t kFvf = 0x144; // position with rhw, diffuse colour, one texture set
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};

// World space.
struct CVertex3D {
    static constexpr uint32_t kFvf = 0x42; // position, diffuse colour
    float x, y, z;
    uint32_t color;
};

struct CVertexUV3D {
    static constexpr uint32_t kFvf = 0x142; // position, diffuse colour, one texture set
    float x, y, z;
    uint32_t color;
    float u, v;
};

static_assert(sizeof(CVertex2D) == 20 && offsetof(CVertex2D, color) == 16, "CVertex2D layout");
static_assert(sizeof(CVertexUV2D) == 28 && offsetof(CVertexUV2D, u) == 20, "CVertexUV2D layout");
static_assert(sizeof(CVertex3D) == 16 && offsetof(CVertex3D, color) == 12, "CVertex3D layout");
static_assert(sizeof(CVertexUV3D) == 24 && offsetof(CVertexUV3D, u) == 16, "CVertexUV3D layout");

// ---------------------------------------------------------------------------------------------
// Interfaces

// The root of every primitive and of the long-lived drawing tasks.
class IBlend {
public:
    virtual ~IBlend();
};

class IPrimitive : public IBlend {
public:
    // Sets the device's vertex format, texture, blend mode (and world transform in world space),
    // applies the screen-space transform and draws the vertices in one call. A primitive with fewer
    // vertices than one item draws nothing.
    virtual void Draw() = 0;
    // The blend mode (0 to 6, see SetBlendMode); it takes effect in Draw.
    virtual void SetBlend(int mode) = 0;
    // The number of items one primitive can hold.
    virtual int GetCapacity() = 0;
};

class IPrimitiveLine : public IPrimitive {
public:
    // 1 line strip, any other value line list.
    virtual void SetType(int type) = 0;
    // Appends one vertex; an add past the 256th vertex is ignored.
    virtual void AddVertex(const D3DXVECTOR3* position, const CColor* color) = 0;
};

class IPrimitivePolygon : public IPrimitive {
public:
    // 1 triangle strip, 2 triangle fan, any other value triangle list.
    virtual void SetType(int type) = 0;
    // Appends one vertex; texel is an integer image pixel (column, row) of the texture, turned into
    // a texture coordinate only when drawn. An add past the 256th vertex is ignored.
    virtual void AddVertex(const D3DXVECTOR3* position, const CColor* color, const CSize* texel) = 0;
    // Null draws untextured. No reference is taken.
    virtual void SetTexture(ITexture* texture) = 0;
};

class IPrimitivePoint : public IPrimitive {
public:
    // Appends one point; an add past the 256th point is ignored.
    virtual void AddPoint(const D3DXVECTOR3* position, const CColor* color) = 0;
};

class IPrimitiveSprite : public IPrimitive {
public:
    // Converts dest to floats and adds it as AddRect does.
    virtual void AddRectInt(const CRect* dest, float z, const CColor* color, const CRect* src) = 0;
    // Appends one rectangle as two triangles (six vertices): dest in pixels (world units in world
    // space), never normalised (right < left draws mirrored); src in image pixels of the texture. A
    // rectangle that no longer fits the primitive is ignored whole.
    virtual void AddRect(const CFloatRect* dest, float z, const CColor* color, const CRect* src) = 0;
    virtual void SetTexture(ITexture* texture) = 0;
};

class IPrimitiveFont : public IPrimitive {
public:
    virtual void AddCharInt(const CSize* position, const CSize* cell, float z, const CColor* color, int code) = 0;
    virtual void AddChar(const D3DXVECTOR2* position, const D3DXVECTOR2* cell, float z, const CColor* color,
                         int code) = 0;
    virtual void AddTextInt(const CSize* position, const CSize* cell, float z, const CColor* color,
                            const char* text) = 0;
    // Lays Shift-JIS text out from position in cells of cell.x by cell.y, one cell per character on
    // one row; a character the font lacks leaves its cell empty.
    virtual void AddText(const D3DXVECTOR2* position, const D3DXVECTOR2* cell, float z, const CColor* color,
                         const char* text) = 0;
    // Stores the font only while none is stored; later calls change nothing.
    virtual void SetFont(IFont* font) = 0;
};

// Screen space: the primitive's CTransEx.
class IPrimitive2D {
public:
    virtual ~IPrimitive2D();
    virtual void SetMatrix(const D3DXMATRIX* matrix) = 0;
    virtual void SetPivot(const D3DXVECTOR3* pivot) = 0;
    virtual void SetK(float k) = 0;
    virtual void SetTransEx(const CTransEx* trans) = 0;
};

// World space: the world matrix set as the device's WORLD transform when drawn.
class IPrimitive3D {
public:
    virtual ~IPrimitive3D();
    virtual void SetWorldMatrix(const D3DXMATRIX* matrix) = 0;
};

// ---------------------------------------------------------------------------------------------
// The transform a screen-space primitive applies to its own vertices before drawing: a matrix
// applied about a pivot, and a depth extent k given to the vertex farthest from the pivot.

class CTransEx {
public:
    CTransEx() { Clear(); }
    virtual ~CTransEx();
    CTransEx(const CTransEx& other) { Copy(&other); }
    CTransEx& operator=(const CTransEx& other) {
        Copy(&other);
        return *this;
    }

    // Identity matrix, pivot (0, 0, 0), k 0.
    void Clear();
    void SetMatrix(const D3DXMATRIX* matrix) { matrix_ = *matrix; }
    void SetPivot(const D3DXVECTOR3* pivot) { pivot_ = *pivot; }
    void SetK(float k) { k_ = k; }
    void Copy(const CTransEx* other);

    const D3DXMATRIX* GetMatrix() const { return &matrix_; }
    const D3DXVECTOR3* GetPivot() const { return &pivot_; }
    float GetK() const { return k_; }
    // 1 when the matrix is exactly the identity.
    int IsIdentity() const { return D3DXMatrixIsIdentity(&matrix_); }

    // Transforms the first three floats (x, y, z) of n vertices, stride bytes apart, in place: by
    // the matrix about the pivot's x and y, with the depth relative to the pivot rescaled so that
    // the farthest vertex lies k from the pivot's z. When every vertex lies on the pivot the depth
    // scale is 1.
    void Apply(void* first, int stride, int n) const;

private:
    D3DXMATRIX matrix_;
    D3DXVECTOR3 pivot_;
    float k_ = 0.0f;
};

// ---------------------------------------------------------------------------------------------
// Drawing helpers shared by the primitive classes.

// A float to int, truncating toward zero as a plain conversion does; values beyond the int range
// are clamped to it and a value that is not a number gives 0 (a plain conversion of those would
// be undefined). Texels are integer pixels stored and interpolated as floats.
int TruncateToInt(float value);

// The graphics device primitives draw on; null while the device is not initialised (a primitive
// then draws nothing).
plat::gfx::Device* GetPrimitiveDevice();

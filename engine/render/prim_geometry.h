#pragma once
// The six vertex-holding primitives: lines, triangles and points, each in a screen-space form
// (pixels, transformed by its own CTransEx) and a world-space form (drawn with a world matrix).
// Each holds up to 256 vertices in its own memory and draws them with one device call. The sprite,
// text, ellipse and ribbon primitives are built on the polygon classes.
#include <cstddef>

#include "engine/render/primitive.h"

// The vertices of one primitive: a fixed array and the number in use. Adds past the array's end
// are refused (Append returns null), so a full primitive ignores further vertices.
template <class V>
struct CVertexArray {
    V vertices[kPrimitiveVertexMax];
    int count = 0;

    V* Append() { return count < kPrimitiveVertexMax ? &vertices[count++] : nullptr; }
};

// The screen-space part of the 2D primitives: their own transform, which they apply to their
// vertices when drawn.
class CScreenSpacePrimitive : public IPrimitive2D {
public:
    void SetMatrix(const D3DXMATRIX* matrix) override { trans_.SetMatrix(matrix); }
    void SetPivot(const D3DXVECTOR3* pivot) override { trans_.SetPivot(pivot); }
    void SetK(float k) override { trans_.SetK(k); }
    void SetTransEx(const CTransEx* trans) override { trans_.Copy(trans); }

    const CTransEx* GetTransEx() const { return &trans_; }

protected:
    CTransEx trans_;
};

// The world-space part of the 3D primitives: the world matrix they are drawn with, the identity
// until set.
class CWorldSpacePrimitive : public IPrimitive3D {
public:
    CWorldSpacePrimitive() { D3DXMatrixIdentity(&world_); }

    void SetWorldMatrix(const D3DXMATRIX* matrix) override { world_ = *matrix; }

    const D3DXMATRIX* GetWorldMatrix() const { return &world_; }

protected:
    D3DXMATRIX world_;
};

class CLine2D final : public IPrimitiveLine, public CScreenSpacePrimitive {
public:
    CLine2D() = default;
    ~CLine2D() override;

    void Draw() override;
    void SetBlend(int mode) override { blend_ = mode; }
    // 255 segments as a strip, 128 as a list.
    int GetCapacity() override;
    void SetType(int type) override { type_ = type; }
    void AddVertex(const D3DXVECTOR3* position, const CColor* color) override;

    int GetType() const { return type_; }
    int GetCount() const { return vertices_.count; }
    const CVertex2D* GetVertices() const { return vertices_.vertices; }
    int GetBlend() const { return blend_; }

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p) noexcept;
    static int PoolFreeCount();

private:
    int type_ = 0;
    CVertexArray<CVertex2D> vertices_;
    int blend_ = 0;
};

class CLine3D final : public IPrimitiveLine, public CWorldSpacePrimitive {
public:
    CLine3D() = default;
    ~CLine3D() override;

    void Draw() override;
    void SetBlend(int mode) override { blend_ = mode; }
    int GetCapacity() override;
    void SetType(int type) override { type_ = type; }
    void AddVertex(const D3DXVECTOR3* position, const CColor* color) override;

    int GetType() const { return type_; }
    int GetCount() const { return vertices_.count; }
    const CVertex3D* GetVertices() const { return vertices_.vertices; }
    int GetBlend() const { return blend_; }

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p) noexcept;
    static int PoolFreeCount();

private:
    int type_ = 0;
    CVertexArray<CVertex3D> vertices_;
    int blend_ = 0;
};

class CPolygon2D final : public IPrimitivePolygon, public CScreenSpacePrimitive {
public:
    CPolygon2D() = default;
    ~CPolygon2D() override;

    void Draw() override;
    void SetBlend(int mode) override { blend_ = mode; }
    // 254 triangles as a strip or fan, 85 as a list.
    int GetCapacity() override;
    void SetType(int type) override { type_ = type; }
    void AddVertex(const D3DXVECTOR3* position, const CColor* color, const CSize* texel) override;
    void SetTexture(ITexture* texture) override { texture_ = texture; }

    int GetType() const { return type_; }
    int GetCount() const { return vertices_.count; }
    const CVertexUV2D* GetVertices() const { return vertices_.vertices; }
    ITexture* GetTexture() const { return texture_; }
    int GetBlend() const { return blend_; }

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p) noexcept;
    static int PoolFreeCount();

private:
    int type_ = 0;
    CVertexArray<CVertexUV2D> vertices_;
    ITexture* texture_ = nullptr;
    int blend_ = 0;
};

class CPolygon3D final : public IPrimitivePolygon, public CWorldSpacePrimitive {
public:
    CPolygon3D() = default;
    ~CPolygon3D() override;

    void Draw() override;
    void SetBlend(int mode) override { blend_ = mode; }
    int GetCapacity() override;
    void SetType(int type) override { type_ = type; }
    void AddVertex(const D3DXVECTOR3* position, const CColor* color, const CSize* texel) override;
    void SetTexture(ITexture* texture) override { texture_ = texture; }

    int GetType() const { return type_; }
    int GetCount() const { return vertices_.count; }
    const CVertexUV3D* GetVertices() const { return vertices_.vertices; }
    ITexture* GetTexture() const { return texture_; }
    int GetBlend() const { return blend_; }

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p) noexcept;
    static int PoolFreeCount();

private:
    int type_ = 0;
    CVertexArray<CVertexUV3D> vertices_;
    ITexture* texture_ = nullptr;
    int blend_ = 0;
};

class CPoint2D final : public IPrimitivePoint, public CScreenSpacePrimitive {
public:
    CPoint2D() = default;
    ~CPoint2D() override;

    void Draw() override;
    void SetBlend(int mode) override { blend_ = mode; }
    int GetCapacity() override { return kPrimitiveVertexMax; }
    void AddPoint(const D3DXVECTOR3* position, const CColor* color) override;

    int GetCount() const { return vertices_.count; }
    const CVertex2D* GetVertices() const { return vertices_.vertices; }
    int GetBlend() const { return blend_; }

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p) noexcept;
    static int PoolFreeCount();

private:
    CVertexArray<CVertex2D> vertices_;
    int blend_ = 0;
};

class CPoint3D final : public IPrimitivePoint, public CWorldSpacePrimitive {
public:
    CPoint3D() = default;
    ~CPoint3D() override;

    void Draw() override;
    void SetBlend(int mode) override { blend_ = mode; }
    int GetCapacity() override { return kPrimitiveVertexMax; }
    void AddPoint(const D3DXVECTOR3* position, const CColor* color) override;

    int GetCount() const { return vertices_.count; }
    const CVertex3D* GetVertices() const { return vertices_.vertices; }
    int GetBlend() const { return blend_; }

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p) noexcept;
    static int PoolFreeCount();

private:
    CVertexArray<CVertex3D> vertices_;
    int blend_ = 0;
};

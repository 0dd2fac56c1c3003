#pragma once
// Retained vertex batches: long-lived tasks that keep a list of vertices and queue it every frame
// through as many line, point or triangle primitives as it needs. A list longer than one
// primitive is split so that nothing is lost: lists break on whole items, a strip carries its
// last vertex (lines) or last two vertices (triangles) into the next primitive, and a fan
// carries its centre and its last vertex.
#include <string>
#include <vector>

#include "engine/core/task.h"
#include "engine/core/types.h"
#include "engine/core/vecmath.h"
#include "engine/render/primitive.h"

class ITexture;

// A primitive for a retained task, taken from the scene at draw time: made by make3D in world
// space and given the matrix of `trans`, or made by make2D in screen space and transformed by
// `trans`. Null when the scene has no primitive to give. The batches here and the sprite task
// take their primitives through it.
template <class Base, class Make3D, class Make2D>
Base* CreateRetainedPrimitive(bool world, const CTransEx& trans, Make3D make3D, Make2D make2D) {
    if (world) {
        auto* p = make3D();
        if (!p) return nullptr;
        p->SetWorldMatrix(trans.GetMatrix());
        return p;
    }
    auto* p = make2D();
    if (!p) return nullptr;
    p->SetTransEx(&trans);
    return p;
}

// Lines: type 0 screen-space list, 1 screen-space strip, 2 world-space list, 3 world-space strip;
// any other value as 0.
class CLineGx : public IBlend, public ITask {
public:
    struct Vertex {
        D3DXVECTOR3 position;
        CColor color;
    };

    CLineGx();
    ~CLineGx() override;
    CLineGx(const CLineGx&) = delete;
    CLineGx& operator=(const CLineGx&) = delete;

    int Create();
    void Release();
    void Clear();
    void Show() { visible_ = 1; }
    void Hide() { visible_ = 0; }
    int IsVisible() const { return visible_; }

    void Reserve(int n);
    void ClearVertices() { vertices_.clear(); }
    void AddVertex(const D3DXVECTOR3* position, const CColor* color);

    void SetType(int type) { type_ = type; }
    void SetDepth(float depth) { depth_ = depth; }
    void SetBlend(int mode) { blend_ = mode; }
    CTransEx* GetTransEx() { return &trans_; }
    int GetType() const { return type_; }
    float GetDepth() const { return depth_; }
    int GetVertexCount() const { return static_cast<int>(vertices_.size()); }
    int IsCreated() const { return created_; }

    void Draw() override;

private:
    int created_;
    int type_;
    float depth_;
    std::vector<Vertex> vertices_;
    int blend_;
    CTransEx trans_;
    int visible_;
};

// Points: type 1 world space, any other value screen space.
class CPointGx : public IBlend, public ITask {
public:
    struct Vertex {
        D3DXVECTOR3 position;
        CColor color;
    };

    CPointGx();
    ~CPointGx() override;
    CPointGx(const CPointGx&) = delete;
    CPointGx& operator=(const CPointGx&) = delete;

    int Create();
    void Release();
    void Clear();
    void Show() { visible_ = 1; }
    void Hide() { visible_ = 0; }
    int IsVisible() const { return visible_; }

    void Reserve(int n);
    void ClearVertices() { vertices_.clear(); }
    void AddPoint(const D3DXVECTOR3* position, const CColor* color);

    void SetType(int type) { type_ = type; }
    void SetDepth(float depth) { depth_ = depth; }
    void SetBlend(int mode) { blend_ = mode; }
    CTransEx* GetTransEx() { return &trans_; }
    int GetVertexCount() const { return static_cast<int>(vertices_.size()); }
    int IsCreated() const { return created_; }

    void Draw() override;

private:
    int created_;
    int type_;
    float depth_;
    std::vector<Vertex> vertices_;
    int blend_;
    CTransEx trans_;
    int visible_;
};

// Textured triangles: type 0 screen-space list, 1 strip, 2 fan, 3 world-space list, 4 strip,
// 5 fan; any other value as 0. Holds one reference on its texture.
class CPolygonGx : public IBlend, public ITask {
public:
    struct Vertex {
        D3DXVECTOR3 position;
        CColor color;
        CSize texel;
    };

    CPolygonGx();
    ~CPolygonGx() override;
    CPolygonGx(const CPolygonGx&) = delete;
    CPolygonGx& operator=(const CPolygonGx&) = delete;

    int Create();
    // When created: unregisters, gives the texture back, clears.
    void Release();
    void Clear();
    void Show() { visible_ = 1; }
    void Hide() { visible_ = 0; }
    int IsVisible() const { return visible_; }

    void Reserve(int n);
    void ClearVertices() { vertices_.clear(); }
    void AddVertex(const D3DXVECTOR3* position, const CColor* color, const CSize* texel);

    // The same pointer changes nothing; otherwise the old texture is given back and the new one,
    // if any, referenced.
    void SetTexture(ITexture* texture);
    // Gives the current texture back; an empty name leaves none, else the named texture (null
    // when it cannot be loaded).
    void LoadTexture(const std::string& name);
    ITexture* GetTexture() const { return texture_; }

    void SetType(int type) { type_ = type; }
    void SetDepth(float depth) { depth_ = depth; }
    void SetBlend(int mode) { blend_ = mode; }
    CTransEx* GetTransEx() { return &trans_; }
    int GetVertexCount() const { return static_cast<int>(vertices_.size()); }
    int IsCreated() const { return created_; }

    void Draw() override;

private:
    int created_;
    int type_;
    float depth_;
    std::vector<Vertex> vertices_;
    ITexture* texture_;
    int blend_;
    CTransEx trans_;
    int visible_;
};

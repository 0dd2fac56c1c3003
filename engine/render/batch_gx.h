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

// What the three batches share: their registration as a task, their visibility, the vertex list
// and the type, depth, blend mode and transform they queue it with. V is the batch's vertex.
template <class V>
class CBatchGx : public IBlend, public ITask {
public:
    using Vertex = V;

    ~CBatchGx() override = default;
    CBatchGx(const CBatchGx&) = delete;
    CBatchGx& operator=(const CBatchGx&) = delete;

    int Create();
    void Show() { visible_ = 1; }
    void Hide() { visible_ = 0; }
    int IsVisible() const { return visible_; }

    void Reserve(int n);
    void ClearVertices() { vertices_.clear(); }

    void SetType(int type) { type_ = type; }
    void SetDepth(float depth) { depth_ = depth; }
    void SetBlend(int mode) { blend_ = mode; }
    CTransEx* GetTransEx() { return &trans_; }
    int GetVertexCount() const { return static_cast<int>(vertices_.size()); }
    int IsCreated() const { return created_; }

protected:
    CBatchGx() = default;

    // Unregisters a created batch, then puts the shared state back as a new batch has it: not
    // created, hidden, no vertices, type, depth and blend 0, identity transform.
    void ClearBatch();

    int created_ = 0;
    int type_ = 0;
    float depth_ = 0.0f;
    std::vector<V> vertices_;
    int blend_ = 0;
    CTransEx trans_;
    int visible_ = 0;
};

// A position and a colour: the vertex of the line and point batches.
struct CBatchGxVertex {
    D3DXVECTOR3 position;
    CColor color;
};

// A position, a colour and an image pixel: the vertex of the polygon batch.
struct CBatchGxTexturedVertex {
    D3DXVECTOR3 position;
    CColor color;
    CSize texel;
};

// Lines: type 0 screen-space list, 1 screen-space strip, 2 world-space list, 3 world-space strip;
// any other value as 0.
class CLineGx : public CBatchGx<CBatchGxVertex> {
public:
    CLineGx();
    ~CLineGx() override;

    // When created: Clear.
    void Release();
    // Unregisters a created batch, then the defaults; it may be created again.
    void Clear() { ClearBatch(); }

    void AddVertex(const D3DXVECTOR3* position, const CColor* color);

    int GetType() const { return type_; }
    float GetDepth() const { return depth_; }

    void Draw() override;
};

// Points: type 1 world space, any other value screen space.
class CPointGx : public CBatchGx<CBatchGxVertex> {
public:
    CPointGx();
    ~CPointGx() override;

    // When created: Clear.
    void Release();
    // Unregisters a created batch, then the defaults; it may be created again.
    void Clear() { ClearBatch(); }

    void AddPoint(const D3DXVECTOR3* position, const CColor* color);

    void Draw() override;
};

// Textured triangles: type 0 screen-space list, 1 strip, 2 fan, 3 world-space list, 4 strip,
// 5 fan; any other value as 0. Holds one reference on its texture.
class CPolygonGx : public CBatchGx<CBatchGxTexturedVertex> {
public:
    CPolygonGx();
    ~CPolygonGx() override;

    // When created: Clear.
    void Release();
    // Gives the texture back and unregisters a created batch, then the defaults; it may be
    // created again.
    void Clear();

    void AddVertex(const D3DXVECTOR3* position, const CColor* color, const CSize* texel);

    // The same pointer changes nothing; otherwise the old texture is given back and the new one,
    // if any, referenced.
    void SetTexture(ITexture* texture);
    // Gives the current texture back; an empty name leaves none, else the named texture (null
    // when it cannot be loaded).
    void LoadTexture(const std::string& name);
    ITexture* GetTexture() const { return texture_; }

    void Draw() override;

private:
    ITexture* texture_ = nullptr;
};

/*
 * Queues the stored vertices of line, point and polygon batches as scene primitives. Each Draw
 * decodes the batch's type into world or screen space and a way of splitting, then hands FeedBatch
 * two lambdas: one takes a primitive from the scene and sets its state, the other copies in one
 * vertex by index. The vertices stay in the batch between draws, so callers clear them when they
 * want a new shape. A batch draws only once it has been created, shown and given vertices, and the
 * derived destructors undo the registration.
 */
#include "engine/render/batch_gx.h"

#include "engine/render/prim_geometry.h"
#include "engine/render/scene.h"
#include "engine/render/texture.h"

namespace {

constexpr int kBatchPriority = 0;

// How a primitive kind is split across primitives.
enum class Split {
    kLineList,     // pairs: a full primitive holds capacity * 2 vertices
    kLineStrip,    // capacity + 1 vertices; the next one starts again at the last vertex
    kTriangleList, // triples: capacity * 3 vertices
    kTriangleStrip, // capacity + 2 vertices; the next one repeats the last two vertices
    kTriangleFan,  // capacity + 2 vertices; the next one repeats the centre and the last vertex
    kPoints,       // capacity vertices
};

// Converts a capacity counted in lines, triangles or points into a vertex count. With capacity 4 a
// line list takes 8 vertices, a line strip 5, a triangle list 12, a triangle strip or fan 6. The
// result is then capped at kPrimitiveVertexMax.
int VertexLimit(Split split, int capacity) {
    int limit = 0;
    switch (split) {
    case Split::kLineList: limit = capacity * 2; break;
    case Split::kLineStrip: limit = capacity + 1; break;
    case Split::kTriangleList: limit = capacity * 3; break;
    case Split::kTriangleStrip:
    case Split::kTriangleFan: limit = capacity + 2; break;
    case Split::kPoints: limit = capacity; break;
    }
    if (limit > kPrimitiveVertexMax) limit = kPrimitiveVertexMax;
    return limit;
}

// Feeds count vertices through primitives from make (null ends the drawing: the scene has no
// more to give) with add (primitive, vertex index). A triangle strip carries an even number of
// triangles in each full primitive, so the winding of the continued strip is kept.
template <class Prim, class Make, class Add>
void FeedBatch(int count, Split split, Make make, Add add) {
    Prim* prim = nullptr;
    int inPrim = 0;
    int limit = 0;
    for (int i = 0; i < count; ++i) {
        // A primitive is requested only when a vertex is waiting for it, so a count that exactly
        // fills the last one leaves no empty primitive behind.
        if (!prim || inPrim >= limit) {
            const bool continuing = prim != nullptr;
            prim = make();
            // Vertices already fed stay in their primitives; the rest are left out of this draw.
            if (!prim) return;
            limit = VertexLimit(split, prim->GetCapacity());
            inPrim = 0;
            // Repeated vertices count against the new limit. A triangle strip of 10 vertices at
            // limit 6 sends 0 to 5, then 4 and 5 again followed by 6 to 9: 4 + 4 triangles, the 8
            // that the unbroken strip has.
            if (continuing) {
                switch (split) {
                case Split::kLineStrip:
                    add(prim, i - 1);
                    inPrim = 1;
                    break;
                case Split::kTriangleStrip:
                    add(prim, i - 2);
                    add(prim, i - 1);
                    inPrim = 2;
                    break;
                // Vertex 0 is the centre of the whole fan, so it opens each further primitive.
                // With limit 4, six vertices go out as 0 1 2 3 and then 0 3 4 5.
                case Split::kTriangleFan:
                    add(prim, 0);
                    add(prim, i - 1);
                    inPrim = 2;
                    break;
                // Lists and points share no vertices between items, so nothing is repeated.
                default:
                    break;
                }
            }
        }
        add(prim, i);
        ++inPrim;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CBatchGx

template <class V>
void CBatchGx<V>::ClearBatch() {
    // A batch that forgot being created while still registered would be called by the scheduler
    // after its owner deleted it.
    if (created_) GetTaskManager()->Unregister(this);
    // Cleared only after the test above, which relies on it to know whether there is a
    // registration to undo.
    created_ = 0;
    type_ = 0;
    depth_ = 0.0f;
    vertices_.clear();
    blend_ = 0;
    trans_.Clear();
    visible_ = 0;
}

// Registers the batch with the scheduler but leaves it hidden: Draw does nothing until Show is
// called.
template <class V>
int CBatchGx<V>::Create() {
    created_ = 1;
    GetTaskManager()->Register(this, kBatchPriority);
    return 1;
}

// Only saves reallocations. The test matters because a negative n cast to size_t would become an
// enormous request.
template <class V>
void CBatchGx<V>::Reserve(int n) {
    if (n > 0) vertices_.reserve(static_cast<size_t>(n));
}

// The template's member functions are defined in this source file, so every vertex type in use
// must be instantiated here or its users fail to link.
template class CBatchGx<CBatchGxVertex>;
template class CBatchGx<CBatchGxTexturedVertex>;

// ---------------------------------------------------------------------------------------------
// CLineGx

CLineGx::CLineGx() { Clear(); }
// The base destructor is defaulted and does not unregister, so each derived class has to do it in
// its own.
CLineGx::~CLineGx() { Release(); }

void CLineGx::Release() {
    if (created_) Clear();
}

void CLineGx::AddVertex(const D3DXVECTOR3* position, const CColor* color) {
    vertices_.push_back(Vertex{*position, *color});
}

void CLineGx::Draw() {
    if (!visible_ || vertices_.empty()) return;
    // Two independent choices are packed into the type: 2 and 3 select world space, 1 and 3 select
    // a strip. Type 3 is therefore a world-space strip, and an unknown value fails both tests and
    // ends as a screen-space list.
    const bool world = type_ == 2 || type_ == 3;
    const int lineType = (type_ == 1 || type_ == 3) ? 1 : 0;
    CScene* scene = GetScene();
    auto make = [&]() -> IPrimitiveLine* {
        IPrimitiveLine* line = CreateRetainedPrimitive<IPrimitiveLine>(
            world, trans_, [&] { return scene->CreateLine3D(depth_); }, [&] { return scene->CreateLine2D(depth_); });
        if (!line) return nullptr;
        line->SetType(lineType);
        line->SetBlend(blend_);
        return line;
    };
    auto add = [&](IPrimitiveLine* line, int i) {
        const Vertex& v = vertices_[static_cast<size_t>(i)];
        line->AddVertex(&v.position, &v.color);
    };
    // The split must agree with the line type set in make, since it decides which vertices are
    // repeated.
    FeedBatch<IPrimitiveLine>(static_cast<int>(vertices_.size()), lineType ? Split::kLineStrip : Split::kLineList,
                              make, add);
}

// ---------------------------------------------------------------------------------------------
// CPointGx

CPointGx::CPointGx() { Clear(); }
CPointGx::~CPointGx() { Release(); }

void CPointGx::Release() {
    if (created_) Clear();
}

void CPointGx::AddPoint(const D3DXVECTOR3* position, const CColor* color) {
    vertices_.push_back(Vertex{*position, *color});
}

void CPointGx::Draw() {
    if (!visible_ || vertices_.empty()) return;
    const bool world = type_ == 1;
    CScene* scene = GetScene();
    auto make = [&]() -> IPrimitivePoint* {
        IPrimitivePoint* point = CreateRetainedPrimitive<IPrimitivePoint>(
            world, trans_, [&] { return scene->CreatePoint3D(depth_); }, [&] { return scene->CreatePoint2D(depth_); });
        if (!point) return nullptr;
        point->SetBlend(blend_);
        return point;
    };
    auto add = [&](IPrimitivePoint* point, int i) {
        const Vertex& v = vertices_[static_cast<size_t>(i)];
        point->AddPoint(&v.position, &v.color);
    };
    FeedBatch<IPrimitivePoint>(static_cast<int>(vertices_.size()), Split::kPoints, make, add);
}

// ---------------------------------------------------------------------------------------------
// CPolygonGx

CPolygonGx::CPolygonGx() { ClearBatch(); }

// A batch that was never created may still hold a texture given to it.
CPolygonGx::~CPolygonGx() { Clear(); }

void CPolygonGx::Release() {
    if (created_) Clear();
}

// Nulling the pointer keeps a later Clear, such as the destructor's after a Release, from giving
// the same reference back twice.
void CPolygonGx::Clear() {
    GetTextureManager()->Release(texture_);
    texture_ = nullptr;
    ClearBatch();
}

void CPolygonGx::AddVertex(const D3DXVECTOR3* position, const CColor* color, const CSize* texel) {
    vertices_.push_back(Vertex{*position, *color, *texel});
}

void CPolygonGx::SetTexture(ITexture* texture) {
    // Without this test, setting the current texture again would release it before adding the new
    // reference, and that could be the last one holding it.
    if (texture == texture_) return;
    CTextureManager* textures = GetTextureManager();
    textures->Release(texture_);
    texture_ = texture;
    if (texture_) textures->AddRef(texture_);
}

void CPolygonGx::LoadTexture(const std::string& name) {
    CTextureManager* textures = GetTextureManager();
    textures->Release(texture_);
    // No AddRef follows, unlike in SetTexture: the pointer from Load is kept as the batch's one
    // reference, which Clear later gives back.
    texture_ = name.empty() ? nullptr : textures->Load(name);
}

void CPolygonGx::Draw() {
    if (!visible_ || vertices_.empty()) return;
    // The range is checked before the arithmetic below; otherwise 7 would pass as a world-space
    // strip, since 7 >= 3 and 7 % 3 is 1.
    const int type = (type_ >= 0 && type_ <= 5) ? type_ : 0;
    const bool world = type >= 3;
    const int kind = type % 3; // 0 list, 1 strip, 2 fan
    CScene* scene = GetScene();
    auto make = [&]() -> IPrimitivePolygon* {
        IPrimitivePolygon* polygon = CreateRetainedPrimitive<IPrimitivePolygon>(
            world, trans_, [&] { return scene->CreatePolygon3D(depth_); },
            [&] { return scene->CreatePolygon2D(depth_); });
        if (!polygon) return nullptr;
        // Kind, texture and blend are set on each primitive made, because a long batch continues
        // in fresh ones.
        polygon->SetType(kind);
        polygon->SetTexture(texture_);
        polygon->SetBlend(blend_);
        return polygon;
    };
    auto add = [&](IPrimitivePolygon* polygon, int i) {
        const Vertex& v = vertices_[static_cast<size_t>(i)];
        polygon->AddVertex(&v.position, &v.color, &v.texel);
    };
    const Split split = kind == 1 ? Split::kTriangleStrip : (kind == 2 ? Split::kTriangleFan : Split::kTriangleList);
    FeedBatch<IPrimitivePolygon>(static_cast<int>(vertices_.size()), split, make, add);
}

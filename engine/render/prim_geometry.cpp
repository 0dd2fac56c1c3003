/*
 * Gathers coloured vertices for lines, polygons and points and sends each batch to the graphics
 * device in one call. Adding a vertex only copies it into the primitive's own array; Draw checks
 * the count, sets the device state, moves screen-space positions, turns texels into texture
 * coordinates and then submits. The transform and texel steps overwrite the stored vertices, so a
 * batch is meant for one Draw: a second would transform and convert them again. Type, blend mode,
 * transform and texture are read at Draw, so they may be set before or after the vertices.
 */
#include "engine/render/prim_geometry.h"

#include "engine/render/device.h"
#include "engine/render/pool.h"
#include "engine/render/texture.h"
#include "platform/gfx/gfx.h"

using plat::gfx::PrimitiveType;

TARVOST_POOLED_CLASS(CLine2D, 32)
TARVOST_POOLED_CLASS(CLine3D, 32)
TARVOST_POOLED_CLASS(CPolygon2D, 32)
TARVOST_POOLED_CLASS(CPolygon3D, 32)
TARVOST_POOLED_CLASS(CPoint2D, 32)
TARVOST_POOLED_CLASS(CPoint3D, 32)

namespace {

// Values for SetType. Any other value, including the initial 0, selects the list form in the
// functions below.
constexpr int kLineStrip = 1;
constexpr int kPolygonStrip = 1;
constexpr int kPolygonFan = 2;

// Fills only the part all four vertex layouts share. Append has already counted the slot, so the
// caller must set the remaining fields itself.
template <class V>
void SetPosition(V* v, const D3DXVECTOR3* position) {
    v->x = position->x;
    v->y = position->y;
    v->z = position->z;
}

// Primitive type and count of a line primitive of `count` vertices.
void LineDrawCall(int type, int count, PrimitiveType* primitive, int* primitives) {
    // Each strip vertex after the first adds a segment, while a list takes vertices in pairs: 5
    // vertices give 4 segments as a strip but 2 as a list, with the fifth left undrawn.
    if (type == kLineStrip) {
        *primitive = PrimitiveType::LineStrip;
        *primitives = count - 1;
    } else {
        *primitive = PrimitiveType::LineList;
        *primitives = count / 2;
    }
}

// With 7 vertices a strip or fan gives 5 triangles and a list gives 2, the seventh unused. The
// count must be at least 3: an empty strip would give -2, which DrawVertices would cast to a huge
// unsigned number.
void PolygonDrawCall(int type, int count, PrimitiveType* primitive, int* primitives) {
    if (type == kPolygonStrip) {
        *primitive = PrimitiveType::TriangleStrip;
        *primitives = count - 2;
    } else if (type == kPolygonFan) {
        *primitive = PrimitiveType::TriangleFan;
        *primitives = count - 2;
    } else {
        *primitive = PrimitiveType::TriangleList;
        *primitives = count / 3;
    }
}

// Applies the arithmetic of LineDrawCall to a full array, so the two must change together.
int LineCapacity(int type) { return type == kLineStrip ? kPrimitiveVertexMax - 1 : kPrimitiveVertexMax / 2; }

// A full list makes 256 / 3 = 85 triangles and leaves one slot over. The sprite classes halve this
// figure to get their rectangle count.
int PolygonCapacity(int type) {
    return type == kPolygonStrip || type == kPolygonFan ? kPrimitiveVertexMax - 2 : kPrimitiveVertexMax / 3;
}

// Image pixels to texture coordinates, in place, through the texture's own conversion.
template <class V>
void TexelsToCoordinates(ITexture* texture, V* vertices, int count) {
    for (int i = 0; i < count; ++i) {
        // Until here u and v hold a pixel column and row, afterwards coordinates. Truncation drops
        // a fraction, so 12.75 is looked up as column 12.
        vertices[i].u = texture->GetU(TruncateToInt(vertices[i].u));
        vertices[i].v = texture->GetV(TruncateToInt(vertices[i].v));
    }
}

// The steps every primitive takes before its draw call: vertex format, world transform (world
// space only), texture and blend mode. Null when there is no device to draw on.
plat::gfx::Device* PrepareDraw(uint32_t fvf, const D3DXMATRIX* world, ITexture* texture, int blend) {
    plat::gfx::Device* device = GetPrimitiveDevice();
    if (!device) return nullptr;
    device->SetVertexFormat(fvf);
    // Screen-space callers pass null because vertices with rhw are already in pixels and bypass
    // the device's world transform.
    if (world) device->SetTransform(plat::gfx::TransformType::World, static_cast<const float*>(*world));
    SetDeviceTexture(texture);
    SetBlendMode(blend);
    return device;
}

template <class V>
void ApplyScreenTransform(const CTransEx& trans, V* vertices, int count) {
    // An identity matrix skips Apply entirely, so pivot and k then have no effect and depths stay
    // as added. With any other matrix the default k of 0 flattens the shape to the pivot's z,
    // unless every vertex lies on the pivot.
    if (!trans.IsIdentity()) trans.Apply(vertices, static_cast<int>(sizeof(V)), count);
}

template <class V>
void DrawVertices(plat::gfx::Device* device, PrimitiveType type, int primitives, const V* vertices) {
    // The stride comes from V, so V must be the layout whose kFvf was given to PrepareDraw.
    device->DrawPrimitiveUP(type, static_cast<uint32_t>(primitives), vertices, sizeof(V));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Lines

CLine2D::~CLine2D() = default;

int CLine2D::GetCapacity() { return LineCapacity(type_); }

void CLine2D::AddVertex(const D3DXVECTOR3* position, const CColor* color) {
    CVertex2D* v = vertices_.Append();
    if (!v) return;
    SetPosition(v, position);
    v->rhw = 1.0f;
    v->color = color->color;
}

void CLine2D::Draw() {
    if (vertices_.count < 2) return;
    plat::gfx::Device* device = PrepareDraw(CVertex2D::kFvf, nullptr, nullptr, blend_);
    if (!device) return;
    ApplyScreenTransform(trans_, vertices_.vertices, vertices_.count);
    PrimitiveType type;
    int primitives;
    LineDrawCall(type_, vertices_.count, &type, &primitives);
    DrawVertices(device, type, primitives, vertices_.vertices);
}

CLine3D::~CLine3D() = default;

int CLine3D::GetCapacity() { return LineCapacity(type_); }

void CLine3D::AddVertex(const D3DXVECTOR3* position, const CColor* color) {
    CVertex3D* v = vertices_.Append();
    if (!v) return;
    SetPosition(v, position);
    v->color = color->color;
}

void CLine3D::Draw() {
    if (vertices_.count < 2) return;
    // The device applies world_, so the stored positions stay as they were added.
    plat::gfx::Device* device = PrepareDraw(CVertex3D::kFvf, &world_, nullptr, blend_);
    if (!device) return;
    PrimitiveType type;
    int primitives;
    LineDrawCall(type_, vertices_.count, &type, &primitives);
    DrawVertices(device, type, primitives, vertices_.vertices);
}

// ---------------------------------------------------------------------------------------------
// Polygons

CPolygon2D::~CPolygon2D() = default;

int CPolygon2D::GetCapacity() { return PolygonCapacity(type_); }

void CPolygon2D::AddVertex(const D3DXVECTOR3* position, const CColor* color, const CSize* texel) {
    CVertexUV2D* v = vertices_.Append();
    if (!v) return;
    SetPosition(v, position);
    v->rhw = 1.0f;
    v->color = color->color;
    v->u = static_cast<float>(texel->x);
    v->v = static_cast<float>(texel->y);
}

void CPolygon2D::Draw() {
    if (vertices_.count < 3) return;
    plat::gfx::Device* device = PrepareDraw(CVertexUV2D::kFvf, nullptr, texture_, blend_);
    if (!device) return;
    ApplyScreenTransform(trans_, vertices_.vertices, vertices_.count);
    // Without a texture u and v remain raw texels.
    if (texture_) TexelsToCoordinates(texture_, vertices_.vertices, vertices_.count);
    PrimitiveType type;
    int primitives;
    PolygonDrawCall(type_, vertices_.count, &type, &primitives);
    DrawVertices(device, type, primitives, vertices_.vertices);
}

CPolygon3D::~CPolygon3D() = default;

int CPolygon3D::GetCapacity() { return PolygonCapacity(type_); }

void CPolygon3D::AddVertex(const D3DXVECTOR3* position, const CColor* color, const CSize* texel) {
    CVertexUV3D* v = vertices_.Append();
    if (!v) return;
    SetPosition(v, position);
    v->color = color->color;
    v->u = static_cast<float>(texel->x);
    v->v = static_cast<float>(texel->y);
}

void CPolygon3D::Draw() {
    if (vertices_.count < 3) return;
    plat::gfx::Device* device = PrepareDraw(CVertexUV3D::kFvf, &world_, texture_, blend_);
    if (!device) return;
    if (texture_) TexelsToCoordinates(texture_, vertices_.vertices, vertices_.count);
    PrimitiveType type;
    int primitives;
    PolygonDrawCall(type_, vertices_.count, &type, &primitives);
    DrawVertices(device, type, primitives, vertices_.vertices);
}

// ---------------------------------------------------------------------------------------------
// Points

CPoint2D::~CPoint2D() = default;

void CPoint2D::AddPoint(const D3DXVECTOR3* position, const CColor* color) {
    CVertex2D* v = vertices_.Append();
    if (!v) return;
    SetPosition(v, position);
    v->rhw = 1.0f;
    v->color = color->color;
}

void CPoint2D::Draw() {
    if (vertices_.count < 1) return;
    plat::gfx::Device* device = PrepareDraw(CVertex2D::kFvf, nullptr, nullptr, blend_);
    if (!device) return;
    ApplyScreenTransform(trans_, vertices_.vertices, vertices_.count);
    // One vertex is one point, so the vertex count serves directly as the primitive count.
    DrawVertices(device, PrimitiveType::PointList, vertices_.count, vertices_.vertices);
}

CPoint3D::~CPoint3D() = default;

void CPoint3D::AddPoint(const D3DXVECTOR3* position, const CColor* color) {
    CVertex3D* v = vertices_.Append();
    if (!v) return;
    SetPosition(v, position);
    v->color = color->color;
}

void CPoint3D::Draw() {
    if (vertices_.count < 1) return;
    plat::gfx::Device* device = PrepareDraw(CVertex3D::kFvf, &world_, nullptr, blend_);
    if (!device) return;
    DrawVertices(device, PrimitiveType::PointList, vertices_.count, vertices_.vertices);
}

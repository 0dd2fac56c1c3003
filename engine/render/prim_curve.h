#pragma once
// Primitives described by parameters, whose vertices are made only when drawn: an ellipse (outline
// or filled disc) and a textured ribbon along a cubic Hermite curve through control points. Each
// takes a line or polygon primitive of the right space straight from that class's pool within its
// own Draw, fills it, draws it at once and deletes it, so it draws at its own place in the depth
// order. Also here: a path that derives a ribbon's tangents from its points alone, and an adaptive
// subdivision of one ribbon segment.
#include <cstddef>

#include "engine/render/primitive.h"

// Space flag of the parametric primitives: 1 world space, any other value screen space.
inline constexpr int kSpaceWorld = 1;

class CEllipsePm final : public IPrimitive {
public:
    // Rim points of one turn; the last of the 33 lies on the first.
    static constexpr int kSegments = 32;

    CEllipsePm() = default;
    ~CEllipsePm() override;

    void Draw() override;
    void SetBlend(int mode) override { blend_ = mode; }
    int GetCapacity() override { return 1; }

    void SetSpace(int space) { space_ = space; }
    void SetCentre(const D3DXVECTOR3* centre) { centre_ = *centre; }
    // x and y radius.
    void SetRadius(const D3DXVECTOR2* radius) {
        radiusX_ = radius->x;
        radiusY_ = radius->y;
    }
    void SetColours(const CColor* centre, const CColor* rim) {
        centreColor_ = *centre;
        rimColor_ = *rim;
    }
    void SetColour(const CColor* color) { centreColor_ = rimColor_ = *color; }
    // 1 filled disc shading from the centre colour to the rim colour, 0 outline in the rim colour.
    void SetFilled(int filled) { filled_ = filled; }
    void SetMatrix(const D3DXMATRIX* matrix) { trans_.SetMatrix(matrix); }
    void SetPivot(const D3DXVECTOR3* pivot) { trans_.SetPivot(pivot); }
    void SetK(float k) { trans_.SetK(k); }
    void SetTransEx(const CTransEx* trans) { trans_.Copy(trans); }

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p) noexcept;
    static int PoolFreeCount();

private:
    int space_ = 0;
    D3DXVECTOR3 centre_;
    float radiusX_ = 0.0f;
    float radiusY_ = 0.0f;
    CColor centreColor_{0xFFFFFFFFu};
    CColor rimColor_{0xFFFFFFFFu};
    int filled_ = 0;
    int blend_ = 0;
    CTransEx trans_;
};

// One control point of a ribbon.
struct CSplinePoint {
    D3DXVECTOR3 position;
    // The two border points, computed when the ribbon is drawn.
    D3DXVECTOR3 edgeA;
    D3DXVECTOR3 edgeB;
    D3DXVECTOR3 tangent;
    float halfWidth = 0.0f;
    CColor color;
    // Integer image pixels of the texture at edge A and edge B.
    CSize texelA;
    CSize texelB;
};

class CSplinePath;

class CSplinePm final : public IPrimitive {
public:
    static constexpr int kMaxPoints = 256;
    // Vertex pairs per segment: the start pair and seven between.
    static constexpr int kStepsPerSegment = 8;
    // Control points one strip of 256 vertices can take (16 per segment, plus the last pair).
    static constexpr int kPointsPerStrip = 16;

    CSplinePm() = default;
    ~CSplinePm() override;

    // Computes the edges of every point and draws the ribbon as triangle strips. A ribbon of more
    // than 16 points is drawn as several strips, each starting at the point the previous one ended
    // on. Fewer than 2 points draw nothing.
    void Draw() override;
    void SetBlend(int mode) override { blend_ = mode; }
    // Control points stored.
    int GetCapacity() override { return kMaxPoints; }

    void SetSpace(int space) { space_ = space; }
    // Appends a control point and returns the new count; past the 256th point the call is ignored.
    int AddPoint(const D3DXVECTOR3* position, const D3DXVECTOR3* tangent, float halfWidth, const CColor* color,
                 const CSize* texelA, const CSize* texelB);
    void SetTexture(ITexture* texture) { texture_ = texture; }
    void SetMatrix(const D3DXMATRIX* matrix) { trans_.SetMatrix(matrix); }
    void SetPivot(const D3DXVECTOR3* pivot) { trans_.SetPivot(pivot); }
    void SetK(float k) { trans_.SetK(k); }
    void SetTransEx(const CTransEx* trans) { trans_.Copy(trans); }

    int GetCount() const { return count_; }
    const CSplinePoint* GetPoints() const { return points_; }

    // Adds the strip vertices of the segments from point first to point last (8 pairs per segment
    // and the pair of the last point) to polygon.
    void Tessellate(IPrimitivePolygon* polygon, int first, int last) const;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p) noexcept;
    static int PoolFreeCount();

private:
    friend class CSplinePath;
    void ComputeEdges();

    int space_ = 0;
    CSplinePoint points_[kMaxPoints];
    int count_ = 0;
    ITexture* texture_ = nullptr;
    int blend_ = 0;
    CTransEx trans_;
};

struct CSplinePathPoint {
    D3DXVECTOR3 position;
    float halfWidth = 0.0f;
    CColor color;
    CSize texelA;
    CSize texelB;
};

// A path that computes a ribbon's tangents from its points: each tangent is the average of the
// differences to the neighbours, each weighted by the other's length; the ends use extrapolated
// neighbours.
class CSplinePath {
public:
    static constexpr int kMaxPoints = 256;

    CSplinePath() = default;
    virtual ~CSplinePath();

    // Appends a point and returns the new count; past the 256th point the call is ignored.
    int AddPoint(const D3DXVECTOR3* position, float halfWidth, const CColor* color, const CSize* texelA,
                 const CSize* texelB);
    // Hands every point with its tangent to the ribbon (replacing what an earlier draw gave it) and
    // draws the ribbon. Fewer than 3 points draw nothing.
    void Draw();

    int GetCount() const { return count_; }
    // The ribbon the path draws through: its space, texture, blend mode and transform.
    CSplinePm* GetRibbon() { return &ribbon_; }

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p) noexcept;
    static int PoolFreeCount();

private:
    CSplinePm ribbon_;
    CSplinePathPoint points_[kMaxPoints];
    int count_ = 0;
};

// Adaptive subdivision of the ribbon segment from start to end over the curve parameters a to b:
// an interval whose curve stays within 5 degrees of its chord adds one vertex pair at its start,
// any other is halved. Subdivision stops at a fixed depth, and a segment without direction (equal
// points, no tangents) adds its pair at once, so a degenerate segment ends.
void TessellateSplineSegment(IPrimitivePolygon* polygon, const CSplinePoint* start, const CSplinePoint* end,
                             float a, float b);

#include "engine/render/primitive.h"

#include <climits>
#include <cstring>

#include "engine/render/device.h"

IBlend::~IBlend() = default;
IPrimitive2D::~IPrimitive2D() = default;
IPrimitive3D::~IPrimitive3D() = default;
CTransEx::~CTransEx() = default;

void CTransEx::Clear() {
    D3DXMatrixIdentity(&matrix_);
    pivot_ = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    k_ = 0.0f;
}

void CTransEx::Copy(const CTransEx* other) {
    matrix_ = other->matrix_;
    pivot_ = other->pivot_;
    k_ = other->k_;
}

namespace {
// The first three floats of vertex i, read and written by copy (vertices are not D3DXVECTOR3s).
unsigned char* VertexAt(unsigned char* base, int stride, int i) {
    return base + static_cast<std::ptrdiff_t>(stride) * i;
}
D3DXVECTOR3 LoadPosition(const unsigned char* at) {
    D3DXVECTOR3 v;
    std::memcpy(&v.x, at, sizeof(float) * 3);
    return v;
}
void StorePosition(unsigned char* at, const D3DXVECTOR3& v) { std::memcpy(at, &v.x, sizeof(float) * 3); }
} // namespace

void CTransEx::Apply(void* first, int stride, int n) const {
    if (!first || n <= 0) return;
    auto* base = static_cast<unsigned char*>(first);

    // Positions relative to the pivot, and the largest distance from it.
    float longest = 0.0f;
    for (int i = 0; i < n; ++i) {
        unsigned char* at = VertexAt(base, stride, i);
        const D3DXVECTOR3 v = LoadPosition(at) - pivot_;
        StorePosition(at, v);
        const float length = D3DXVec3Length(&v);
        if (length > longest) longest = length;
    }

    // M' = M x T(p.x, p.y, 0) x S(1, 1, k / L) x T(0, 0, p.z). With every vertex on the pivot the
    // shape has no extent and the depth keeps scale 1.
    const float depthScale = longest > 0.0f ? k_ / longest : 1.0f;
    D3DXMATRIX toPivot, scale, toDepth, m;
    D3DXMatrixTranslation(&toPivot, pivot_.x, pivot_.y, 0.0f);
    D3DXMatrixScaling(&scale, 1.0f, 1.0f, depthScale);
    D3DXMatrixTranslation(&toDepth, 0.0f, 0.0f, pivot_.z);
    D3DXMatrixMultiply(&m, &matrix_, &toPivot);
    D3DXMatrixMultiply(&m, &m, &scale);
    D3DXMatrixMultiply(&m, &m, &toDepth);

    for (int i = 0; i < n; ++i) {
        unsigned char* at = VertexAt(base, stride, i);
        const D3DXVECTOR3 v = LoadPosition(at);
        D3DXVECTOR3 out;
        D3DXVec3TransformCoord(&out, &v, &m);
        StorePosition(at, out);
    }
}

int TruncateToInt(float value) {
    if (!(value == value)) return 0;
    if (value >= 2147483648.0f) return INT_MAX;
    if (value <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(value);
}

plat::gfx::Device* GetPrimitiveDevice() { return GetDevice()->GetD3DDevice(); }

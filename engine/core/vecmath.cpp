/*
 * Vector, matrix, quaternion and colour arithmetic in single precision, without state. Vectors are
 * rows multiplied from the left (v * M) and translation sits in the fourth row, so in a product a
 * * b the transform a acts first; the view and projection chain and yaw-pitch-roll rest on that
 * order. Matrix products, cross products and transforms are built in a local before being stored,
 * which lets the same object be input and output. Angles are in radians. The steering helpers at
 * the end combine normalising, the cross product and an axis rotation to turn a direction by a
 * limited angle and advance one step.
 */
#include "engine/core/vecmath.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159274f;  // pi rounded to single precision

} // namespace

// --- D3DXCOLOR ---

D3DXCOLOR::D3DXCOLOR(uint32_t argb)
    : r(static_cast<float>((argb >> 16) & 0xFF) / 255.0f),
      g(static_cast<float>((argb >> 8) & 0xFF) / 255.0f),
      b(static_cast<float>(argb & 0xFF) / 255.0f),
      a(static_cast<float>((argb >> 24) & 0xFF) / 255.0f) {}

uint32_t D3DXCOLOR::ToArgb() const {
    auto byte = [](float c) -> uint32_t {
        // NaN counts as 0; the comparison form keeps it out of the conversion.
        if (!(c > 0.0f)) return 0;
        // Saturating here keeps large values and infinity out of the integer conversion, and stops
        // a byte from spilling into its neighbour when the four are joined.
        if (c >= 1.0f) return 255;
        // Adding 0.5 before truncation rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. It also
        // brings a colour built from a 32-bit word back to the same word.
        return static_cast<uint32_t>(c * 255.0f + 0.5f);
    };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// --- D3DXMATRIX ---

D3DXMATRIX::D3DXMATRIX(const float* f) {
    // The sixteen floats are read row by row, so f[12] to f[14] are the translation.
    for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = f[i];
}

D3DXMATRIX::D3DXMATRIX(float f11, float f12, float f13, float f14,
                       float f21, float f22, float f23, float f24,
                       float f31, float f32, float f33, float f34,
                       float f41, float f42, float f43, float f44)
    : m{{f11, f12, f13, f14}, {f21, f22, f23, f24}, {f31, f32, f33, f34}, {f41, f42, f43, f44}} {}

D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& b) {
    // Output and left operand are the same object here; this relies on D3DXMatrixMultiply
    // finishing its sums in a local before it stores them.
    D3DXMatrixMultiply(this, this, &b);
    return *this;
}

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& b) const {
    D3DXMATRIX r;
    D3DXMatrixMultiply(&r, this, &b);
    return r;
}

// Exact comparison without tolerance: matrices that differ by a rounding error are unequal, and
// one holding a NaN is unequal even to itself.
bool D3DXMATRIX::operator==(const D3DXMATRIX& b) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m[r][c] != b.m[r][c]) return false;
    return true;
}

// --- Two-component vectors ---

float D3DXVec2LengthSq(const D3DXVECTOR2* v) { return v->x * v->x + v->y * v->y; }
float D3DXVec2Length(const D3DXVECTOR2* v) { return std::sqrt(D3DXVec2LengthSq(v)); }
float D3DXVec2Dot(const D3DXVECTOR2* a, const D3DXVECTOR2* b) { return a->x * b->x + a->y * b->y; }

D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v) {
    const float len = D3DXVec2Length(v);
    // Only an exact zero length is special; the zero vector stays zero instead of becoming NaN
    // through 0 / 0.
    if (len == 0.0f) {
        *out = D3DXVECTOR2(0.0f, 0.0f);
    } else {
        *out = D3DXVECTOR2(v->x / len, v->y / len);
    }
    return out;
}

// --- Three-component vectors ---

float D3DXVec3LengthSq(const D3DXVECTOR3* v) { return v->x * v->x + v->y * v->y + v->z * v->z; }
float D3DXVec3Length(const D3DXVECTOR3* v) { return std::sqrt(D3DXVec3LengthSq(v)); }
float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    // The order of the operands sets the sign: x cross y is +z, y cross x is -z. Vec3TurnToward
    // depends on this for the sense of its turn.
    const D3DXVECTOR3 r(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
    *out = r;
    return out;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
    const float len = D3DXVec3Length(v);
    if (len == 0.0f) {
        *out = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    } else {
        *out = D3DXVECTOR3(v->x / len, v->y / len, v->z / len);
    }
    return out;
}

D3DXVECTOR3* D3DXVec3Hermite(D3DXVECTOR3* out, const D3DXVECTOR3* p1, const D3DXVECTOR3* t1,
                             const D3DXVECTOR3* p2, const D3DXVECTOR3* t2, float s) {
    const float s2 = s * s;
    const float s3 = s2 * s;
    // The four weights belong to p1, t1, p2 and t2. At s = 0 only h1 is 1 and the result is p1; at
    // s = 1 only h3 is 1 and it is p2. At s = 0.5 they are 0.5, 0.125, 0.5 and -0.125. h1 + h3 is
    // 1 for any s, so moving both points moves the curve with them.
    const float h1 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h2 = s3 - 2.0f * s2 + s;
    const float h3 = -2.0f * s3 + 3.0f * s2;
    const float h4 = s3 - s2;
    *out = *p1 * h1 + *t1 * h2 + *p2 * h3 + *t2 * h4;
    return out;
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    // The vector counts as (x, y, z, 1), which is why the fourth row is added in full. The
    // resulting w is kept for the caller to divide by.
    const D3DXVECTOR4 r(v->x * m->_11 + v->y * m->_21 + v->z * m->_31 + m->_41,
                        v->x * m->_12 + v->y * m->_22 + v->z * m->_32 + m->_42,
                        v->x * m->_13 + v->y * m->_23 + v->z * m->_33 + m->_43,
                        v->x * m->_14 + v->y * m->_24 + v->z * m->_34 + m->_44);
    *out = r;
    return out;
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    D3DXVECTOR4 r;
    // Dividing by w brings a projected point back to ordinary coordinates, so w must not be zero.
    // For rotations, scalings and translations w is 1 and the division changes nothing.
    D3DXVec3Transform(&r, v, m);
    *out = D3DXVECTOR3(r.x / r.w, r.y / r.w, r.z / r.w);
    return out;
}

D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    // The fourth row is left out, so a translation has no effect: this suits directions, while
    // points need D3DXVec3TransformCoord. The result is not normalised, and a scaling matrix
    // changes its length.
    const D3DXVECTOR3 r(v->x * m->_11 + v->y * m->_21 + v->z * m->_31,
                        v->x * m->_12 + v->y * m->_22 + v->z * m->_32,
                        v->x * m->_13 + v->y * m->_23 + v->z * m->_33);
    *out = r;
    return out;
}

namespace {

// world * view * projection, a null matrix standing for the identity.
D3DXMATRIX CombineTransforms(const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world) {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    // The parameters arrive in the reverse of the order in which they act: world first, then view,
    // then projection. Swapping the products would, for example, project before the camera is
    // applied.
    if (world) m = *world;
    if (view) D3DXMatrixMultiply(&m, &m, view);
    if (projection) D3DXMatrixMultiply(&m, &m, projection);
    return m;
}

} // namespace

D3DXVECTOR3* D3DXVec3Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const CViewport* viewport,
                             const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world) {
    const D3DXMATRIX m = CombineTransforms(projection, view, world);
    D3DXVECTOR3 p;
    // After the division by w, x and y run from -1 to 1 across the viewport. The mapping below
    // flips y because screen rows grow downward: in a 640 x 480 viewport at (0, 0), (0, 0) lands
    // on (320, 240) and (-1, 1) on the top left corner.
    D3DXVec3TransformCoord(&p, v, &m);
    const float x = static_cast<float>(viewport->X);
    const float y = static_cast<float>(viewport->Y);
    const float w = static_cast<float>(viewport->Width);
    const float h = static_cast<float>(viewport->Height);
    *out = D3DXVECTOR3(x + (1.0f + p.x) * w * 0.5f,
                       y + (1.0f - p.y) * h * 0.5f,
                       viewport->MinZ + p.z * (viewport->MaxZ - viewport->MinZ));
    return out;
}

D3DXVECTOR3* D3DXVec3Unproject(D3DXVECTOR3* out, const D3DXVECTOR3* v, const CViewport* viewport,
                               const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world) {
    const float depth = viewport->MaxZ - viewport->MinZ;
    D3DXMATRIX inverse;
    const D3DXMATRIX m = CombineTransforms(projection, view, world);
    // These cases cannot be undone: an empty viewport or depth range would divide by zero, and a
    // singular matrix has no inverse. The caller can tell the failure from a real point at the
    // origin only by the null return.
    if (viewport->Width == 0 || viewport->Height == 0 || depth == 0.0f ||
        !D3DXMatrixInverse(&inverse, nullptr, &m)) {
        *out = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        return nullptr;
    }
    // The exact reverse of the viewport mapping in D3DXVec3Project: x = 320 in a viewport 640 wide
    // at 0 gives 320 * 2 / 640 - 1 = 0. It is complete before out is written, so out may be v.
    const D3DXVECTOR3 ndc(
        (v->x - static_cast<float>(viewport->X)) * 2.0f / static_cast<float>(viewport->Width) - 1.0f,
        1.0f - (v->y - static_cast<float>(viewport->Y)) * 2.0f / static_cast<float>(viewport->Height),
        (v->z - viewport->MinZ) / depth);
    D3DXVec3TransformCoord(out, &ndc, &inverse);
    return out;
}

// --- Matrices ---

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

// Exact test without tolerance: a matrix that differs from the identity only by rounding, such as
// the product of a rotation and its reverse may, returns 0.
int D3DXMatrixIsIdentity(const D3DXMATRIX* m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m->m[r][c] != (r == c ? 1.0f : 0.0f)) return 0;
    return 1;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    // The local is required, not a convenience: callers pass out equal to a or b, and writing in
    // place would overwrite elements that later sums still read.
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] +
                        a->m[i][2] * b->m[2][j] + a->m[i][3] * b->m[3][j];
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
    // Built aside so that out may be m; in place, the upper half would be overwritten before the
    // lower half had read it.
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m) {
    // Cofactor expansion in double precision through the 2x2 minors of the upper and lower
    // row pairs.
    double a[16];
    for (int i = 0; i < 16; ++i) a[i] = m->m[i / 4][i % 4];
    // s0 to s5 are the minors of rows one and two, c0 to c5 those of rows three and four; each
    // determinant term pairs an s with the c of the other two columns. For a scaling by 2, 4, 5:
    // s0 = 8, c5 = 5, the other products vanish and det = 40; the first element of the inverse is
    // then 4 * 5 / 40 = 0.5.
    const double s0 = a[0] * a[5] - a[4] * a[1];
    const double s1 = a[0] * a[6] - a[4] * a[2];
    const double s2 = a[0] * a[7] - a[4] * a[3];
    const double s3 = a[1] * a[6] - a[5] * a[2];
    const double s4 = a[1] * a[7] - a[5] * a[3];
    const double s5 = a[2] * a[7] - a[6] * a[3];
    const double c5 = a[10] * a[15] - a[14] * a[11];
    const double c4 = a[9] * a[15] - a[13] * a[11];
    const double c3 = a[9] * a[14] - a[13] * a[10];
    const double c2 = a[8] * a[15] - a[12] * a[11];
    const double c1 = a[8] * a[14] - a[12] * a[10];
    const double c0 = a[8] * a[13] - a[12] * a[9];
    const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // Stored before the singularity test, so the caller gets the determinant even when null is
    // returned.
    if (determinant) *determinant = static_cast<float>(det);
    // Only an exact zero or a non-finite determinant is refused, and out is then left untouched. A
    // nearly singular matrix is still inverted and can give very large elements.
    if (det == 0.0 || !std::isfinite(det)) return nullptr;
    const double k = 1.0 / det;
    const double r[16] = {
        (a[5] * c5 - a[6] * c4 + a[7] * c3) * k,
        (-a[1] * c5 + a[2] * c4 - a[3] * c3) * k,
        (a[13] * s5 - a[14] * s4 + a[15] * s3) * k,
        (-a[9] * s5 + a[10] * s4 - a[11] * s3) * k,
        (-a[4] * c5 + a[6] * c2 - a[7] * c1) * k,
        (a[0] * c5 - a[2] * c2 + a[3] * c1) * k,
        (-a[12] * s5 + a[14] * s2 - a[15] * s1) * k,
        (a[8] * s5 - a[10] * s2 + a[11] * s1) * k,
        (a[4] * c4 - a[5] * c2 + a[7] * c0) * k,
        (-a[0] * c4 + a[1] * c2 - a[3] * c0) * k,
        (a[12] * s4 - a[13] * s2 + a[15] * s0) * k,
        (-a[8] * s4 + a[9] * s2 - a[11] * s0) * k,
        (-a[4] * c3 + a[5] * c1 - a[6] * c0) * k,
        (a[0] * c3 - a[1] * c1 + a[2] * c0) * k,
        (-a[12] * s3 + a[13] * s1 - a[14] * s0) * k,
        (a[8] * s3 - a[9] * s1 + a[10] * s0) * k,
    };
    for (int i = 0; i < 16; ++i) out->m[i / 4][i % 4] = static_cast<float>(r[i]);
    return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
    *out = D3DXMATRIX(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
    return out;
}

// A positive angle turns +y toward +z: the row (0, 1, 0) becomes (0, c, s). With column vectors
// the signs of s would be the other way round.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    return out;
}

// A positive angle turns +z toward +x, hence the minus sign in the first row rather than the
// third.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle) {
    D3DXVECTOR3 n;
    // The formula below holds only for a unit axis, so normalising lets callers pass one of any
    // nonzero length, as Vec3TurnToward does with a raw cross product. For the axis (0, 0, 1) it
    // reduces to D3DXMatrixRotationZ.
    D3DXVec3Normalize(&n, axis);
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    *out = D3DXMATRIX(t * n.x * n.x + c, t * n.x * n.y + s * n.z, t * n.x * n.z - s * n.y, 0,
                      t * n.x * n.y - s * n.z, t * n.y * n.y + c, t * n.y * n.z + s * n.x, 0,
                      t * n.x * n.z + s * n.y, t * n.y * n.z - s * n.x, t * n.z * n.z + c, 0,
                      0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) {
    D3DXMATRIX rz, rx, ry;
    D3DXMatrixRotationZ(&rz, roll);
    D3DXMatrixRotationX(&rx, pitch);
    D3DXMatrixRotationY(&ry, yaw);
    // Roll acts first, then pitch, then yaw; rotations do not commute, so another order gives
    // another orientation. out holds the partial product between the two calls.
    D3DXMatrixMultiply(out, &rz, &rx);
    D3DXMatrixMultiply(out, out, &ry);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) {
    // The quaternion must have unit length, as nothing normalises it here. With z = w = 0.7071 the
    // first row becomes (0, 1, 0), the same quarter turn as D3DXMatrixRotationZ with pi / 2.
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    *out = D3DXMATRIX(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
                      2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
                      2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,
                      0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf) {
    const float ys = 1.0f / std::tan(fovy * 0.5f);
    const float xs = ys / aspect;
    // Right-handed: the camera looks along -z, and the -1 in the third row makes w = -z. Depth
    // runs from 0 at zn to 1 at zf: with zn = 1 and zf = 101, q = -1.01; z = -1 gives 1.01 - 1.01
    // = 0, and z = -101 gives (102.01 - 1.01) / 101 = 1. zn and zf must differ.
    const float q = zf / (zn - zf);
    *out = D3DXMATRIX(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, q, -1, 0, 0, zn * q, 0);
    return out;
}

// --- Quaternions ---

D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out) {
    *out = D3DXQUATERNION(0, 0, 0, 1);
    return out;
}

float D3DXQuaternionDot(const D3DXQUATERNION* a, const D3DXQUATERNION* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle) {
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, axis);
    // A quaternion carries half the angle: a turn by pi about z is (0, 0, 1, 0), with w = cos(pi /
    // 2) = 0 up to rounding.
    const float s = std::sin(angle * 0.5f);
    *out = D3DXQUATERNION(n.x * s, n.y * s, n.z * s, std::cos(angle * 0.5f));
    return out;
}

D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b,
                                    float s) {
    // For unit quaternions the dot product is the cosine of the angle between them, which is half
    // the angle of the rotation that separates them.
    float cosine = D3DXQuaternionDot(a, b);
    float sign = 1.0f;
    if (cosine < 0.0f) {  // q and -q are the same rotation: go the shorter way
        cosine = -cosine;
        sign = -1.0f;
    }
    float wa = 1.0f - s;
    float wb = s;
    // Nearly equal rotations: sin(theta) vanishes, linear weights are exact enough.
    if (cosine < 0.9999f) {
        const float theta = std::acos(cosine);
        const float sine = std::sin(theta);
        // Both weights need the original fraction, with wa still holding 1 - s. At a right angle
        // and s = 0.5 both become sin(pi / 4) = 0.7071, which keeps the result at unit length
        // where plain 0.5 weights would shorten it.
        wa = std::sin(wa * theta) / sine;
        wb = std::sin(wb * theta) / sine;
    }
    *out = *a * wa + *b * (wb * sign);
    return out;
}

// --- Vector and angle helpers ---

D3DXVECTOR3* Vec3HermiteTangent(D3DXVECTOR3* out, const D3DXVECTOR3* p1, const D3DXVECTOR3* t1,
                                const D3DXVECTOR3* p2, const D3DXVECTOR3* t2, float s) {
    // The weights are the derivatives with respect to s of those in D3DXVec3Hermite, so the result
    // is the curve's velocity, not a unit direction. At s = 0 it is t1 and at s = 1 it is t2; at s
    // = 0.5 the weights are -1.5, -0.25, 1.5 and -0.25.
    const float s2 = s * s;
    *out = *p1 * (6.0f * s2 - 6.0f * s) + *t1 * (3.0f * s2 - 4.0f * s + 1.0f) +
           *p2 * (6.0f * s - 6.0f * s2) + *t2 * (3.0f * s2 - 2.0f * s);
    return out;
}

namespace {

// One sector: low is included and high is not, so neighbouring rows share a bound without
// overlapping.
struct SnapRow {
    float low, high, result;
};

// Bounds are multiples of pi / 8 in single precision.
constexpr float kPi8 = kPi / 8.0f;

// Quarter-turn steps. The sector around pi is split over the first and last rows, because angles
// there lie near both -pi and pi; each half keeps its own sign.
constexpr SnapRow kSnap4[] = {
    {-8 * kPi8, -6 * kPi8, -8 * kPi8}, {-6 * kPi8, -2 * kPi8, -4 * kPi8}, {-2 * kPi8, 2 * kPi8, 0.0f},
    {2 * kPi8, 6 * kPi8, 4 * kPi8},    {6 * kPi8, 8 * kPi8, 8 * kPi8},
};

// Eighth-turn steps, the sector around pi split in the same way. An angle of 1.0 is about 2.55 *
// kPi8, so it snaps to 2 * kPi8 (pi / 4) here, but to 4 * kPi8 (pi / 2) in the table above.
constexpr SnapRow kSnap8[] = {
    {-8 * kPi8, -7 * kPi8, -8 * kPi8}, {-7 * kPi8, -5 * kPi8, -6 * kPi8}, {-5 * kPi8, -3 * kPi8, -4 * kPi8},
    {-3 * kPi8, -1 * kPi8, -2 * kPi8}, {-1 * kPi8, 1 * kPi8, 0.0f},       {1 * kPi8, 3 * kPi8, 2 * kPi8},
    {3 * kPi8, 5 * kPi8, 4 * kPi8},    {5 * kPi8, 7 * kPi8, 6 * kPi8},    {7 * kPi8, 8 * kPi8, 8 * kPi8},
};

template <size_t N>
float Snap(const SnapRow (&rows)[N], float angle) {
    for (const SnapRow& row : rows)
        if (row.low <= angle && angle < row.high) return row.result;
    // Reached by angles outside the table, which come back unchanged; nothing wraps them into
    // range. Exactly kPi also ends here, since the last bound is exclusive, and is already a
    // snapped value.
    return angle;
}

} // namespace

float SnapAngle4(float angle) { return Snap(kSnap4, angle); }
float SnapAngle8(float angle) { return Snap(kSnap8, angle); }

void Vec3ToSpherical(float x, float y, float z, float* length, float* polar, float* azimuth) {
    // Returning early avoids the division by a zero length; all three outputs are still set.
    if (x == 0.0f && y == 0.0f && z == 0.0f) {
        *length = 0.0f;
        *polar = 0.0f;
        *azimuth = 0.0f;
        return;
    }
    const float len = std::sqrt(x * x + y * y + z * z);
    // Rounding can push the cosines just past +-1; clamp so acos never gives NaN there.
    *length = len;
    *polar = std::acos(std::clamp(z / len, -1.0f, 1.0f));
    const float planar = std::sqrt(x * x + y * y);
    if (planar == 0.0f) {
        *azimuth = 0.0f;  // on the z axis the azimuth has no value of its own
        return;
    }
    // acos alone covers only 0 to pi, the half plane with y >= 0; the sign of y picks the other
    // half. (0, -1, 0) has length 1, polar angle pi / 2 measured from +z, and azimuth -pi / 2
    // measured from +x.
    float a = std::acos(std::clamp(x / planar, -1.0f, 1.0f));
    if (y < 0.0f) a = -a;
    *azimuth = a;
}

void Vec3ToSphericalArray(const D3DXVECTOR3* v, float* length, float* polar, float* azimuth) {
    Vec3ToSpherical(v->x, v->y, v->z, length, polar, azimuth);
}

void SphericalToVec3(float length, float polar, float azimuth, float* x, float* y, float* z) {
    // r is the distance from the z axis. This undoes Vec3ToSpherical up to rounding, so the two
    // must keep the same axes and angle origins.
    const float r = length * std::sin(polar);
    *x = r * std::cos(azimuth);
    *y = r * std::sin(azimuth);
    *z = length * std::cos(polar);
}

void SphericalToVec3Array(float length, float polar, float azimuth, float out[3]) {
    SphericalToVec3(length, polar, azimuth, &out[0], &out[1], &out[2]);
}

void Vec3TurnToward(const D3DXVECTOR3* position, const D3DXVECTOR3* target, const D3DXVECTOR3* direction,
                    float maxAngle, D3DXVECTOR3* outPosition, D3DXVECTOR3* outDirection) {
    // The inputs are copied first, so the outputs may be the same objects as position and
    // direction, updating a mover in place.
    const D3DXVECTOR3 pos = *position;
    const D3DXVECTOR3 dir = *direction;
    const D3DXVECTOR3 offset = *target - pos;

    D3DXVECTOR3 turned = dir;
    // With the target at the position there is nothing to turn toward: the direction is kept.
    if (offset != D3DXVECTOR3(0.0f, 0.0f, 0.0f)) {
        D3DXVECTOR3 d, e, axis;
        D3DXVec3Normalize(&d, &dir);
        D3DXVec3Normalize(&e, &offset);
        // Rounding can take the dot product of two unit vectors slightly past 1, where acos would
        // give NaN.
        const float c = std::clamp(D3DXVec3Dot(&d, &e), -1.0f, 1.0f);
        const float theta = std::acos(c);
        // The turn stops at the target's direction when that is within reach, so it does not
        // overshoot and swing back on the next call.
        const float phi = theta > maxAngle ? maxAngle : theta;
        // With the direction as first operand, a positive angle about this axis turns toward the
        // target; swapped operands would turn away from it.
        D3DXVec3Cross(&axis, &d, &e);
        // |axis| = sin(theta): (near) zero when the two are parallel or opposite.
        const bool degenerate = D3DXVec3Length(&axis) < 1e-6f;
        bool rotate = true;
        if (degenerate) {
            if (c < 0.0f) {
                // Straight behind: every axis is as good; turn within the screen plane.
                axis = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
            } else {
                // A zero direction also ends here, as its dot product is 0: it stays zero and the
                // position does not move.
                rotate = false;  // straight ahead: a turn by (almost) nothing
            }
        }
        if (rotate) {
            D3DXMATRIX m;
            D3DXMatrixRotationAxis(&m, &axis, phi);
            // The original vector is rotated, not the normalised one, so its length survives as
            // the distance moved per call. Direction (1, 0, 0), a target along +y and maxAngle 0.1
            // give (0.995, 0.0998, 0).
            D3DXVec3TransformCoord(&turned, &dir, &m);
        }
    }
    *outDirection = turned;
    *outPosition = pos + turned;
}

void Vec2TurnToward(const D3DXVECTOR2* position, const D3DXVECTOR2* target, const D3DXVECTOR2* direction,
                    float maxAngle, D3DXVECTOR2* outPosition, D3DXVECTOR2* outDirection) {
    const D3DXVECTOR3 p(position->x, position->y, 0.0f);
    const D3DXVECTOR3 t(target->x, target->y, 0.0f);
    const D3DXVECTOR3 d(direction->x, direction->y, 0.0f);
    D3DXVECTOR3 np, nd;
    // With every z at 0 the rotation axis lies along z, including in the straight-behind case, so
    // the results stay in the plane and dropping their z loses nothing.
    Vec3TurnToward(&p, &t, &d, maxAngle, &np, &nd);
    *outPosition = D3DXVECTOR2(np.x, np.y);
    *outDirection = D3DXVECTOR2(nd.x, nd.y);
}

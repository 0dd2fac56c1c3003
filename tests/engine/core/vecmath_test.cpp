/*
 * Checks the vector, matrix, quaternion, angle-snapping, spherical, turning and colour functions
 * against numbers worked out by hand or against a second route to the same result. Comparisons go
 * through two ExpectNear overloads where rounding is expected, and through exact equality where
 * the arithmetic must come out to the bit. Matrices use row vectors throughout: a point stands to
 * the left of the matrix, translation sits in the fourth row, and the leftmost factor of a product
 * acts first. Several cases pass one object as both input and output, a use the functions have to
 * support. The tests share only constants and small helpers, so they can run in any order.
 */
#include "engine/core/vecmath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The float nearest to pi, which lies slightly above pi itself. The snapping tests use it and its
// negative as boundary inputs, so its exact value matters there.
constexpr float kPi = 3.14159274f;
// An absolute tolerance, not a relative one. Checks that involve large translations or long chains
// of steps pass a wider one.
constexpr float kEps = 1e-5f;

// Uses EXPECT rather than ASSERT so that a failure in x still reports y and z. A failure is
// reported at a line inside this helper, which is why loops over cases add a SCOPED_TRACE.
void ExpectNear(const D3DXVECTOR3& expected, const D3DXVECTOR3& got, float eps = kEps) {
    EXPECT_NEAR(expected.x, got.x, eps);
    EXPECT_NEAR(expected.y, got.y, eps);
    EXPECT_NEAR(expected.z, got.z, eps);
}

// An eps of 0 demands equal elements. Some tests use that to show that two call forms run the same
// arithmetic.
void ExpectNear(const D3DXMATRIX& expected, const D3DXMATRIX& got, float eps = kEps) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(expected(r, c), got(r, c), eps) << "element " << r << "," << c;
}

D3DXMATRIX Identity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

// Treats v as a point with w = 1 and divides by the resulting w, so it serves for projections as
// well as for affine matrices.
D3DXVECTOR3 Transform(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

// --- Vectors ---

TEST(VecMathTest, NormaliseGivesUnitLengthAndZeroForZero) {
    // The length is sqrt(9 + 16) = 5, giving 0.6 and 0.8.
    D3DXVECTOR3 v(3, 0, 4);
    D3DXVec3Normalize(&v, &v);  // in place
    ExpectNear(D3DXVECTOR3(0.6f, 0, 0.8f), v);

    // The output starts at 9, 9, 9 so that a function that returned early on a zero length without
    // writing would fail. The result must be zero, not the NaN of 0 / 0.
    const D3DXVECTOR3 zero3;
    D3DXVECTOR3 out3(9, 9, 9);
    EXPECT_EQ(&out3, D3DXVec3Normalize(&out3, &zero3));
    EXPECT_EQ(D3DXVECTOR3(0, 0, 0), out3);

    D3DXVECTOR2 w(0, -5);
    D3DXVec2Normalize(&w, &w);
    EXPECT_EQ(D3DXVECTOR2(0, -1), w);
    const D3DXVECTOR2 zero2;
    D3DXVECTOR2 out2(9, 9);
    D3DXVec2Normalize(&out2, &zero2);
    EXPECT_EQ(D3DXVECTOR2(0, 0), out2);
}

TEST(VecMathTest, CrossDotLengthAndOperators) {
    const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0);
    D3DXVECTOR3 z;
    D3DXVec3Cross(&z, &x, &y);
    EXPECT_EQ(D3DXVECTOR3(0, 0, 1), z);
    D3DXVECTOR3 a(1, 2, 3);
    // If x were stored before the other components were worked out, z would be computed from -3
    // instead of 1 and come out as -3.
    D3DXVec3Cross(&a, &a, &y);  // output may be an input
    EXPECT_EQ(D3DXVECTOR3(-3, 0, 1), a);
    const D3DXVECTOR3 p(1, 2, 3), q(4, -5, 6);
    // 1*4 + 2*(-5) + 3*6 = 12.
    EXPECT_FLOAT_EQ(12.0f, D3DXVec3Dot(&p, &q));
    EXPECT_FLOAT_EQ(14.0f, D3DXVec3LengthSq(&p));
    const D3DXVECTOR2 r(3, 4);
    EXPECT_FLOAT_EQ(5.0f, D3DXVec2Length(&r));
    EXPECT_EQ(D3DXVECTOR3(5, -3, 9), p + q);
    EXPECT_EQ(D3DXVECTOR3(2, 4, 6), 2.0f * p);
    EXPECT_EQ(D3DXVECTOR3(-1, -2, -3), -p);
    EXPECT_EQ(D3DXVECTOR2(1.5f, 2), r / 2.0f);
}

TEST(VecMathTest, HermiteEndsAndTangentIsItsDerivative) {
    const D3DXVECTOR3 p1(0, 0, 0), t1(10, 5, 0), p2(20, -4, 2), t2(-3, 8, 1);
    D3DXVECTOR3 v;
    // At parameters 0 and 1 the cubic weights are exactly 0 or 1, so the curve must hit its end
    // points, and its derivative the end tangents, without any tolerance.
    D3DXVec3Hermite(&v, &p1, &t1, &p2, &t2, 0.0f);
    EXPECT_EQ(p1, v);
    D3DXVec3Hermite(&v, &p1, &t1, &p2, &t2, 1.0f);
    EXPECT_EQ(p2, v);
    D3DXVECTOR3 d;
    Vec3HermiteTangent(&d, &p1, &t1, &p2, &t2, 0.0f);
    EXPECT_EQ(t1, d);
    Vec3HermiteTangent(&d, &p1, &t1, &p2, &t2, 1.0f);
    EXPECT_EQ(t2, d);
    // In between the tangent agrees with a central difference of the curve.
    for (float s : {0.2f, 0.5f, 0.77f}) {
        // A smaller step would make this worse. Coordinates near 20 carry rounding errors of about
        // 2e-6, and dividing by 2h = 0.002 turns those into about 1e-3, hence the wide tolerance
        // below.
        const float h = 1e-3f;
        D3DXVECTOR3 lo, hi;
        D3DXVec3Hermite(&lo, &p1, &t1, &p2, &t2, s - h);
        D3DXVec3Hermite(&hi, &p1, &t1, &p2, &t2, s + h);
        Vec3HermiteTangent(&d, &p1, &t1, &p2, &t2, s);
        ExpectNear((hi - lo) / (2 * h), d, 2e-2f);
    }
}

// --- Matrices ---

TEST(VecMathTest, RowVectorsTranslationInTheFourthRow) {
    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, 5, 6, 7);
    EXPECT_EQ(5.0f, t._41);
    EXPECT_EQ(6.0f, t._42);
    EXPECT_EQ(7.0f, t._43);
    EXPECT_EQ(D3DXVECTOR3(6, 8, 10), Transform(D3DXVECTOR3(1, 2, 3), t));
    D3DXVECTOR3 n;
    const D3DXVECTOR3 dir(1, 2, 3);
    D3DXVec3TransformNormal(&n, &dir, &t);
    EXPECT_EQ(dir, n);  // a direction ignores the translation

    D3DXMATRIX s;
    D3DXMatrixScaling(&s, 2, 3, 4);
    EXPECT_EQ(D3DXVECTOR3(2, 6, 12), Transform(D3DXVECTOR3(1, 2, 3), s));
}

TEST(VecMathTest, MultiplyAppliesTheLeftMatrixFirst) {
    D3DXMATRIX t, r, tr, rt;
    D3DXMatrixTranslation(&t, 10, 0, 0);
    D3DXMatrixRotationZ(&r, kPi / 2);
    D3DXMatrixMultiply(&tr, &t, &r);  // translate, then rotate
    D3DXMatrixMultiply(&rt, &r, &t);  // rotate, then translate
    // With the translation first, (1, 0, 0) moves to (11, 0, 0) and then turns to (0, 11, 0). With
    // the rotation first it turns to (0, 1, 0) and then moves to (10, 1, 0).
    ExpectNear(D3DXVECTOR3(0, 11, 0), Transform(D3DXVECTOR3(1, 0, 0), tr));
    ExpectNear(D3DXVECTOR3(10, 1, 0), Transform(D3DXVECTOR3(1, 0, 0), rt));
    ExpectNear(tr, t * r, 0.0f);
    D3DXMATRIX m = t;
    // An element of the product needs a whole row of the left matrix, so writing straight into m
    // would spoil the rest of that row. Equality with tr shows that this does not happen.
    D3DXMatrixMultiply(&m, &m, &r);  // output may be an input
    ExpectNear(tr, m, 0.0f);
}

TEST(VecMathTest, TransformCoordDividesByW) {
    D3DXMATRIX m = Identity();
    m._44 = 2.0f;
    m._34 = 1.0f;  // w = z + 2
    // Here w = 2 + 2 = 4, so (4, 8, 2) becomes (1, 2, 0.5).
    ExpectNear(D3DXVECTOR3(1, 2, 0.5f), Transform(D3DXVECTOR3(4, 8, 2), m));
}

TEST(VecMathTest, RotationsTurnTheExpectedAxes) {
    struct Case {
        const char* name;
        D3DXMATRIX m;
        D3DXVECTOR3 in, out;
    };
    D3DXMATRIX rx, ry, rz;
    D3DXMatrixRotationX(&rx, kPi / 2);
    D3DXMatrixRotationY(&ry, kPi / 2);
    D3DXMatrixRotationZ(&rz, kPi / 2);
    // Positive quarter turns run through the cycle x to y to z to x. A transposed matrix, which
    // turns the other way, would give the negated axis in all three rows.
    const Case cases[] = {
        {"z turns x to y", rz, {1, 0, 0}, {0, 1, 0}},
        {"x turns y to z", rx, {0, 1, 0}, {0, 0, 1}},
        {"y turns z to x", ry, {0, 0, 1}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(c.out, Transform(c.in, c.m));
    }
}

TEST(VecMathTest, AxisRotationMatchesTheAxisFunctionsAndTheQuaternion) {
    // The second axis is five times the first and must give the same matrix, because only its
    // direction counts.
    const D3DXVECTOR3 axes[] = {{0, 0, 1}, {0, 0, 5}, {1, 0, 0}, {0, 1, 0}};
    D3DXMATRIX expected[4];
    D3DXMatrixRotationZ(&expected[0], 0.7f);
    D3DXMatrixRotationZ(&expected[1], 0.7f);  // the axis is normalised
    D3DXMatrixRotationX(&expected[2], 0.7f);
    D3DXMatrixRotationY(&expected[3], 0.7f);
    for (int i = 0; i < 4; ++i) {
        D3DXMATRIX m;
        D3DXMatrixRotationAxis(&m, &axes[i], 0.7f);
        ExpectNear(expected[i], m);
    }
    // A skew axis: fixed by its own rotation, and the quaternion of the same turn agrees.
    const D3DXVECTOR3 axis(1, 2, -2);
    D3DXMATRIX m, mq;
    // This axis has length 3, so both the matrix and the quaternion function have to normalise it.
    // A point on the axis must stay where it is.
    D3DXMatrixRotationAxis(&m, &axis, 1.3f);
    ExpectNear(axis, Transform(axis, m));
    D3DXQUATERNION q;
    // The quaternion is built from the sine and cosine of half the angle, which makes it an
    // independent route to the same matrix.
    D3DXQuaternionRotationAxis(&q, &axis, 1.3f);
    D3DXMatrixRotationQuaternion(&mq, &q);
    ExpectNear(m, mq);
    // Orthonormal: M * transpose(M) = I.
    D3DXMATRIX mt, prod;
    // The rows of a rotation are unit vectors at right angles to one another, so the transpose is
    // also the inverse.
    D3DXMatrixTranspose(&mt, &m);
    D3DXMatrixMultiply(&prod, &m, &mt);
    ExpectNear(Identity(), prod);
}

TEST(VecMathTest, YawPitchRollIsRollThenPitchThenYaw) {
    D3DXMATRIX m, rz, rx, ry, expected;
    // The arguments are yaw about y, pitch about x and roll about z. Three different angles make a
    // swapped argument or a changed order show up in the result.
    D3DXMatrixRotationYawPitchRoll(&m, 0.4f, -0.9f, 1.7f);
    D3DXMatrixRotationZ(&rz, 1.7f);
    D3DXMatrixRotationX(&rx, -0.9f);
    D3DXMatrixRotationY(&ry, 0.4f);
    expected = rz * rx * ry;
    ExpectNear(expected, m);
}

TEST(VecMathTest, IdentityIsExact) {
    D3DXMATRIX m = Identity();
    EXPECT_EQ(1, D3DXMatrixIsIdentity(&m));
    // Far below any sensible tolerance, yet the answer must be 0: the check is exact and accepts
    // no near-identity.
    m._23 = 1e-30f;
    EXPECT_EQ(0, D3DXMatrixIsIdentity(&m));
    m = Identity();
    // The next float above 1 is the smallest possible step away from the identity in that
    // direction.
    m._44 = std::nextafter(1.0f, 2.0f);
    EXPECT_EQ(0, D3DXMatrixIsIdentity(&m));
    const D3DXMATRIX zero;
    EXPECT_EQ(0, D3DXMatrixIsIdentity(&zero));
}

TEST(VecMathTest, TransposeSwapsRowsAndColumns) {
    // Sixteen different values, so an element that lands in the wrong place cannot go unnoticed.
    const D3DXMATRIX m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    D3DXMATRIX t;
    D3DXMatrixTranspose(&t, &m);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(m(r, c), t(c, r));
    // In place, an element must be saved before its mirror image overwrites it, or both halves end
    // up with the same values.
    D3DXMATRIX same = m;
    D3DXMatrixTranspose(&same, &same);
    EXPECT_EQ(t, same);
}

TEST(VecMathTest, InverseUndoesTheTransformAndRefusesSingularMatrices) {
    D3DXMATRIX s, r, t, m, inv, prod;
    D3DXMatrixScaling(&s, 2, 0.5f, 3);
    D3DXMatrixRotationYawPitchRoll(&r, 0.3f, 0.2f, -1.1f);
    D3DXMatrixTranslation(&t, 100, -20, 5);
    m = s * r * t;
    float det = 0;
    ASSERT_EQ(&inv, D3DXMatrixInverse(&inv, &det, &m));
    // The determinant is the product of the factors' determinants: 2 * 0.5 * 3 = 3 for the
    // scaling, and 1 each for the rotation and the translation.
    EXPECT_NEAR(3.0f, det, 1e-4f);
    D3DXMatrixMultiply(&prod, &m, &inv);
    // The translation of 100 enlarges rounding errors in the fourth row, hence a tolerance ten
    // times the default.
    ExpectNear(Identity(), prod, 1e-4f);
    const D3DXVECTOR3 p(7, 8, 9);
    ExpectNear(p, Transform(Transform(p, m), inv), 1e-4f);

    D3DXMATRIX singular;
    // A zero scale on y flattens space, so no inverse exists. The function must then return null,
    // still report the determinant as 0, and leave the output matrix alone. The output holds twice
    // the identity, so a stray write of zeros or of the identity would be seen.
    D3DXMatrixScaling(&singular, 1, 0, 1);
    D3DXMATRIX untouched(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2);
    const D3DXMATRIX before = untouched;
    EXPECT_EQ(nullptr, D3DXMatrixInverse(&untouched, &det, &singular));
    EXPECT_EQ(0.0f, det);
    EXPECT_EQ(before, untouched);

    D3DXMATRIX self = m;  // output may be the input
    // The determinant pointer is optional. Zero tolerance below means that the in-place call must
    // give the very same elements.
    D3DXMatrixInverse(&self, nullptr, &self);
    ExpectNear(inv, self, 0.0f);
}

TEST(VecMathTest, PerspectiveFovRhMapsNearAndFarToZeroAndOne) {
    D3DXMATRIX p;
    // The arguments are the vertical field of view, width over height, and the near and far
    // distances. After the division depth runs from 0 to 1, the Direct3D range, rather than from
    // -1 to 1.
    D3DXMatrixPerspectiveFovRH(&p, kPi / 2, 2.0f, 1.0f, 100.0f);
    // Right-handed: the camera looks down -z.
    ExpectNear(D3DXVECTOR3(0, 0, 0), Transform(D3DXVECTOR3(0, 0, -1), p));
    ExpectNear(D3DXVECTOR3(0, 0, 1), Transform(D3DXVECTOR3(0, 0, -100), p));
    // fov 90 degrees: y = -z lies at the top edge; aspect 2: x = -2z at the right edge.
    const D3DXVECTOR3 corner = Transform(D3DXVECTOR3(20, 10, -10), p);
    // At distance 10 the half height is 10 * tan(45 degrees) = 10 and the half width is twice
    // that, 20. The point (20, 10, -10) is therefore the top right corner, where both coordinates
    // are 1.
    EXPECT_NEAR(1.0f, corner.x, kEps);
    EXPECT_NEAR(1.0f, corner.y, kEps);
}

TEST(VecMathTest, ProjectAndUnprojectRoundTrip) {
    CViewport vp;
    vp.X = 10;
    vp.Y = 20;
    vp.Width = 640;
    vp.Height = 480;
    vp.MinZ = 0.0f;
    vp.MaxZ = 1.0f;
    // Identity matrices: normalised coordinates map straight onto the viewport, y downwards.
    D3DXVECTOR3 s;
    // Null matrices stand for the identity. The point (-1, 1) is the top left of normalised space
    // and lands on the viewport's own origin (10, 20), not on (0, 0).
    const D3DXVECTOR3 topLeft(-1, 1, 0.25f);
    D3DXVec3Project(&s, &topLeft, &vp, nullptr, nullptr, nullptr);
    ExpectNear(D3DXVECTOR3(10, 20, 0.25f), s);
    // The centre is the origin plus half the size: 10 + 320 = 330 and 20 + 240 = 260.
    const D3DXVECTOR3 centre(0, 0, 0.5f);
    D3DXVec3Project(&s, &centre, &vp, nullptr, nullptr, nullptr);
    ExpectNear(D3DXVECTOR3(330, 260, 0.5f), s);

    D3DXMATRIX proj, view, world;
    D3DXMatrixPerspectiveFovRH(&proj, 0.8f, 640.0f / 480.0f, 1.0f, 500.0f);
    // The view pushes the scene 50 units down -z, so the point at z = 5 ends up 45 units in front
    // of the camera, between the near and far planes.
    D3DXMatrixTranslation(&view, 0, 0, -50);
    D3DXMatrixRotationZ(&world, 0.3f);
    const D3DXVECTOR3 p(3, -4, 5);
    D3DXVECTOR3 screen, back;
    D3DXVec3Project(&screen, &p, &vp, &proj, &view, &world);
    ASSERT_EQ(&back, D3DXVec3Unproject(&back, &screen, &vp, &proj, &view, &world));
    // Perspective squeezes distant depths together. At distance 45 the screen depth is about 0.98,
    // where one float step of 6e-8 moves the unprojected point by about 1e-4.
    ExpectNear(p, back, 1e-3f);
}

TEST(VecMathTest, UnprojectRefusesDegenerateInput) {
    CViewport vp;
    vp.Width = 640;
    vp.Height = 480;
    D3DXMATRIX flat;
    // A zero z scale makes the combined matrix singular, so there is no way back from the screen.
    D3DXMatrixScaling(&flat, 1, 1, 0);
    const D3DXVECTOR3 in(100, 100, 0.5f);
    D3DXVECTOR3 out(7, 7, 7);
    EXPECT_EQ(nullptr, D3DXVec3Unproject(&out, &in, &vp, &flat, nullptr, nullptr));
    // Unlike the matrix inverse, which leaves its output as it was, a failed unprojection clears
    // the output vector.
    EXPECT_EQ(D3DXVECTOR3(0, 0, 0), out);

    // Going back from the screen divides by the viewport's width and by its depth range, so a zero
    // in either has no answer and must be refused.
    CViewport noDepth = vp;
    noDepth.MaxZ = noDepth.MinZ;
    CViewport noWidth = vp;
    noWidth.Width = 0;
    for (const CViewport& bad : {noDepth, noWidth}) {
        out = D3DXVECTOR3(7, 7, 7);
        EXPECT_EQ(nullptr, D3DXVec3Unproject(&out, &in, &bad, nullptr, nullptr, nullptr));
        EXPECT_EQ(D3DXVECTOR3(0, 0, 0), out);
    }
}

// --- Quaternions ---

TEST(VecMathTest, SlerpInterpolatesAlongTheShorterArc) {
    const D3DXVECTOR3 z(0, 0, 1);
    D3DXQUATERNION a, b, mid, expected;
    D3DXQuaternionIdentity(&a);
    D3DXQuaternionRotationAxis(&b, &z, 1.2f);
    D3DXQuaternionRotationAxis(&expected, &z, 0.3f);
    // A quarter of 1.2 rad is 0.3 rad. Blending the components in a straight line and normalising
    // would give about 0.293 rad, so this tells a true spherical interpolation from an
    // approximation.
    D3DXQuaternionSlerp(&mid, &a, &b, 0.25f);
    EXPECT_NEAR(expected.z, mid.z, kEps);
    EXPECT_NEAR(expected.w, mid.w, kEps);
    D3DXQuaternionSlerp(&mid, &a, &b, 0.0f);
    EXPECT_NEAR(1.0f, mid.w, kEps);
    D3DXQuaternionSlerp(&mid, &a, &b, 1.0f);
    EXPECT_NEAR(b.z, mid.z, kEps);
    EXPECT_NEAR(b.w, mid.w, kEps);

    // -b is the same rotation as b: halfway must still be the 0.6 rad turn, not the long way.
    const D3DXQUATERNION nb = -b;
    D3DXQuaternionSlerp(&mid, &a, &nb, 0.5f);
    D3DXMATRIX m, e;
    // The result is compared as a matrix because a quaternion and its negative are the same turn,
    // and either sign would be correct here.
    D3DXMatrixRotationQuaternion(&m, &mid);
    D3DXMatrixRotationZ(&e, 0.6f);
    ExpectNear(e, m);

    // Equal rotations give that rotation, without a division by sin(0).
    D3DXQuaternionSlerp(&mid, &b, &b, 0.5f);
    EXPECT_NEAR(b.z, mid.z, kEps);
    EXPECT_NEAR(b.w, mid.w, kEps);
    EXPECT_FALSE(std::isnan(mid.x));
}

// --- Angle snapping ---

TEST(VecMathTest, SnapAngleTables) {
    // A row holds an angle with its nearest multiples of 90 and of 45 degrees. The borders lie
    // half-way between neighbours, at odd multiples of 45 and of 22.5 degrees. For example 2.0 rad
    // is 114.6 degrees: its nearest quarter turn is 90, but it is past 112.5, so the finer table
    // gives 135.
    struct Case {
        float in;
        float snap4;
        float snap8;
    };
    const float p = kPi;
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f},
        {-1.2f, -p / 2, -p / 2},          // about -68.75 degrees
        {-1.175f, -p / 2, -p / 4},        // about -67.3 degrees
        {0.3927f, 0.0f, p / 4},           // just above 22.5 degrees
        {0.39269f, 0.0f, 0.0f},           // just below
        {p / 4, p / 2, p / 4},            // 45 degrees: a lower bound belongs to its row
        {-p, -p, -p},                     // the first row takes -180
        {3.0f, p, p},                     // the last row gives +180
        {-3.0f, -p, -p},
        {2.0f, p / 2, 3 * p / 4},
        {-0.5f, 0.0f, -p / 4},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(c.snap4, SnapAngle4(c.in)) << c.in;
        EXPECT_FLOAT_EQ(c.snap8, SnapAngle8(c.in)) << c.in;
    }
}

TEST(VecMathTest, SnapAngleReturnsAnglesOutsideTheTablesUnchanged) {
    // There is no wrapping: -4.0 comes back as -4.0, not as the equal angle 2.28. kPi is in this
    // list although -kPi is in the tables, because the range includes its lower end and excludes
    // its upper one.
    for (float a : {3.2f, -4.0f, kPi, 7.0f, -3.2f}) {
        EXPECT_EQ(a, SnapAngle4(a));
        EXPECT_EQ(a, SnapAngle8(a));
    }
    // NaN fails all ordered comparisons and so matches no row. It also differs from itself, which
    // rules out an equality check here.
    EXPECT_TRUE(std::isnan(SnapAngle8(NAN)));
    EXPECT_TRUE(std::isnan(SnapAngle4(NAN)));
}

// --- Spherical coordinates ---

TEST(VecMathTest, SphericalConversionAndBack) {
    // The polar angle is measured from +z and runs from 0 to pi. The azimuth lies in the xy plane,
    // starts at +x and takes the sign of y. For (1, 1, sqrt 2) the length is sqrt(1 + 1 + 2) = 2
    // and the polar angle is acos(sqrt 2 / 2) = pi / 4.
    struct Case {
        D3DXVECTOR3 v;
        float length, polar, azimuth;
    };
    const float p = kPi;
    const Case cases[] = {
        {{0, 0, 0}, 0, 0, 0},
        {{0, -2, 0}, 2, p / 2, -p / 2},
        {{3, 0, 0}, 3, p / 2, 0},
        {{-1, 0, 0}, 1, p / 2, p},
        {{0, 0, 5}, 5, 0, 0},   // on the z axis the azimuth is 0
        {{0, 0, -5}, 5, p, 0},
        {{1, 1, std::sqrt(2.0f)}, 2, p / 4, p / 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v.x << "," << c.v.y << "," << c.v.z);
        // No case expects -1, so an output left unwritten fails.
        float len = -1, polar = -1, azimuth = -1;
        Vec3ToSphericalArray(&c.v, &len, &polar, &azimuth);
        EXPECT_NEAR(c.length, len, kEps);
        EXPECT_NEAR(c.polar, polar, kEps);
        EXPECT_NEAR(c.azimuth, azimuth, kEps);
        float xyz[3];
        SphericalToVec3Array(len, polar, azimuth, xyz);
        ExpectNear(c.v, D3DXVECTOR3(xyz), 1e-5f);
    }
    float x, y, z;
    SphericalToVec3(2, kPi / 2, -kPi / 2, &x, &y, &z);
    ExpectNear(D3DXVECTOR3(0, -2, 0), D3DXVECTOR3(x, y, z));
}

TEST(VecMathTest, SphericalClampsCosinesThatRoundPastOne) {
    // Tiny components whose squares lose precision: x / sqrt(x^2 + y^2) and z / length come
    // out just beyond 1 in magnitude, where an unclamped acos gives NaN.
    struct Case {
        // A negative expected angle means that only the NaN check applies to that output.
        float x, y, z;
        float polar, azimuth;
    };
    // Hexadecimal literals fix the exact bits on which the rounding depends. In float arithmetic
    // the square of a number near 2^-65 falls below the smallest normal float, 2^-126, and keeps
    // only some of its digits. In the last row the squares of x and y vanish altogether, leaving a
    // vector that points straight down.
    const Case cases[] = {
        {0x1.510be4p-65f, 0.0f, -0x1.d80206p-65f, -1.0f, 0.0f},
        {-0x1.d32074p-71f, 0.0f, -0x1.52fb4ap-71f, -1.0f, kPi},
        {-0x1.11858p-80f, -0x1.a1d8p-83f, -0x1.1a6848p-74f, kPi, -1.0f},
    };
    for (const Case& c : cases) {
        float len, polar, azimuth;
        Vec3ToSpherical(c.x, c.y, c.z, &len, &polar, &azimuth);
        EXPECT_FALSE(std::isnan(polar)) << c.x;
        EXPECT_FALSE(std::isnan(azimuth)) << c.x;
        if (c.polar >= 0) {
            EXPECT_NEAR(c.polar, polar, kEps);
        }
        if (c.azimuth >= 0) {
            EXPECT_NEAR(c.azimuth, azimuth, kEps);
        }
    }
}

// --- Turning toward a target ---

TEST(VecMathTest, TurnTowardTurnsByAtMostTheAngleAndKeepsTheLength) {
    const D3DXVECTOR3 origin(0, 0, 0), target(0, 10, 0);
    const D3DXVECTOR3 dir(4, 0, 0);
    D3DXVECTOR3 pos, out;
    // The target lies 90 degrees to the left and the step allows 0.1 rad, so the direction turns
    // by exactly 0.1. The new position is the old one plus the new direction, which equals the
    // direction here because the start is the origin.
    Vec3TurnToward(&origin, &target, &dir, 0.1f, &pos, &out);
    ExpectNear(D3DXVECTOR3(4 * std::cos(0.1f), 4 * std::sin(0.1f), 0), out);
    EXPECT_NEAR(4.0f, D3DXVec3Length(&out), kEps);
    ExpectNear(out, pos);

    // A target within reach: the turn stops on the target's direction, never beyond.
    const D3DXVECTOR3 near(10, 1, 0);
    // The target is only atan(1 / 10), about 0.0997 rad, away, well under the 1 rad allowed.
    Vec3TurnToward(&origin, &near, &dir, 1.0f, &pos, &out);
    EXPECT_NEAR(std::atan2(1.0f, 10.0f), std::atan2(out.y, out.x), kEps);
    EXPECT_NEAR(4.0f, D3DXVec3Length(&out), kEps);

    // Clockwise targets turn the other way.
    const D3DXVECTOR3 below(0, -10, 0);
    Vec3TurnToward(&origin, &below, &dir, 0.1f, &pos, &out);
    ExpectNear(D3DXVECTOR3(4 * std::cos(0.1f), -4 * std::sin(0.1f), 0), out);
}

TEST(VecMathTest, TurnTowardStraightAheadAndInPlace) {
    const D3DXVECTOR3 start(100, 50, 0), ahead(200, 50, 0);
    D3DXVECTOR3 dir(3, 0, 0);
    D3DXVECTOR3 pos;
    Vec3TurnToward(&start, &ahead, &dir, 0.5f, &pos, &dir);  // direction and output the same object
    // Exact equality: a direction that already points at the target must not pick up rounding from
    // a rotation.
    EXPECT_EQ(D3DXVECTOR3(3, 0, 0), dir);
    EXPECT_EQ(D3DXVECTOR3(103, 50, 0), pos);

    // The output position may also be the position itself.
    D3DXVECTOR3 p = start;
    D3DXVECTOR3 d(0, 2, 0);
    // The allowance of 10 rad far exceeds the 90 degrees needed, so the turn ends at (2, 0, 0) and
    // the position moves from 100 to 102. Both outputs overwrite inputs, so the inputs must be
    // read before anything is stored.
    Vec3TurnToward(&p, &ahead, &d, 10.0f, &p, &d);
    ExpectNear(D3DXVECTOR3(2, 0, 0), d);
    ExpectNear(D3DXVECTOR3(102, 50, 0), p);
}

TEST(VecMathTest, TurnTowardKeepsTheSpeedInDegenerateCases) {
    const D3DXVECTOR3 pos(5, 5, 0);
    const D3DXVECTOR3 dir(4, 0, 0);
    D3DXVECTOR3 next, out;

    // Target at the position: nothing to turn toward, the direction is kept (not shrunk).
    Vec3TurnToward(&pos, &pos, &dir, 0.3f, &next, &out);
    EXPECT_EQ(dir, out);
    EXPECT_EQ(D3DXVECTOR3(9, 5, 0), next);

    // Target straight behind: the turn happens in the screen plane about +z, full length.
    const D3DXVECTOR3 behind(-20, 5, 0);
    Vec3TurnToward(&pos, &behind, &dir, 0.3f, &next, &out);
    // Opposite vectors have a zero cross product, which supplies no turning axis. A fixed axis
    // settles the side, and the positive y shows that it is counter-clockwise.
    ExpectNear(D3DXVECTOR3(4 * std::cos(0.3f), 4 * std::sin(0.3f), 0), out);
    EXPECT_NEAR(4.0f, D3DXVec3Length(&out), kEps);
    ExpectNear(pos + out, next);

    // A zero direction stays zero.
    const D3DXVECTOR3 still(0, 0, 0), target(50, 50, 0);
    // Normalising a zero direction must not bring in NaN, and a still object must not start to
    // move.
    Vec3TurnToward(&pos, &target, &still, 0.3f, &next, &out);
    EXPECT_EQ(still, out);
    EXPECT_EQ(pos, next);
}

TEST(VecMathTest, TurnTowardRepeatedlyReachesABehindTargetWithoutLosingSpeed) {
    // A homing step fed back into itself every frame, starting straight away from its target.
    D3DXVECTOR3 pos(0, 0, 0), dir(-2, 0, 0);
    const D3DXVECTOR3 target(1000, 0, 0);
    // Forty steps of 0.1 rad allow 4 rad in all, more than the half turn of 3.14 that is needed.
    // The path strays at most 80 units, little against a target 1000 away.
    for (int frame = 0; frame < 40; ++frame) Vec3TurnToward(&pos, &target, &dir, 0.1f, &pos, &dir);
    EXPECT_NEAR(2.0f, D3DXVec3Length(&dir), 1e-4f);
    // At speed 2 an x above 1.9 means a heading within about 18 degrees of +x.
    EXPECT_GT(dir.x, 1.9f);  // now heading for the target
}

TEST(VecMathTest, TurnToward2DMatches3D) {
    const D3DXVECTOR2 pos(1, 2), target(-5, 9), dir(3, 1);
    D3DXVECTOR2 next, out;
    Vec2TurnToward(&pos, &target, &dir, 0.25f, &next, &out);
    const D3DXVECTOR3 p3(1, 2, 0), t3(-5, 9, 0), d3(3, 1, 0);
    D3DXVECTOR3 n3, o3;
    Vec3TurnToward(&p3, &t3, &d3, 0.25f, &n3, &o3);
    // Exact equality ties the 2D version to the arithmetic of the 3D one with z = 0, so a change
    // to one must be made to the other.
    EXPECT_EQ(D3DXVECTOR2(n3.x, n3.y), next);
    EXPECT_EQ(D3DXVECTOR2(o3.x, o3.y), out);
    EXPECT_NEAR(std::sqrt(10.0f), std::hypot(out.x, out.y), kEps);
}

// --- Colours ---

TEST(VecMathTest, FloatColourFromAndToAWord) {
    // The word holds alpha, red, green and blue from the top byte down: 0x80 = 128, 0xFF = 255,
    // 0x40 = 64 and 0.
    const D3DXCOLOR c(0x80FF4000u);
    EXPECT_FLOAT_EQ(1.0f, c.r);
    EXPECT_FLOAT_EQ(64.0f / 255.0f, c.g);
    EXPECT_FLOAT_EQ(0.0f, c.b);
    EXPECT_FLOAT_EQ(128.0f / 255.0f, c.a);
    EXPECT_EQ(0x80FF4000u, c.ToArgb());
    // Components are clamped to 0..1 before packing, and NaN becomes 0. Red -1 gives 00, green 2
    // gives FF, blue NaN gives 00 and alpha 1.5 gives FF.
    EXPECT_EQ(0xFF00FF00u, D3DXCOLOR(-1.0f, 2.0f, NAN, 1.5f).ToArgb());
}

} // namespace

/*
 * Pins down how tracks of timed keys turn a time into a value and, for routes, a velocity, and how
 * a step between two values is eased. Line, spline and rotation tracks work alike: keys go in
 * through SetKeys, Get answers from the segment around the time, and outside the keys the end
 * value is held. The animation set joins position, rotation and scale into one matrix. Empty
 * tracks, equal times and repeated points get tests of their own, since they invite a division by
 * zero. The easing functions keep no keys and take start, end and step directly.
 */
#include "engine/core/interpolate.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr float kEps = 1e-4f;

void ExpectNear(const D3DXVECTOR3& expected, const D3DXVECTOR3& got, float eps = kEps) {
    EXPECT_NEAR(expected.x, got.x, eps);
    EXPECT_NEAR(expected.y, got.y, eps);
    EXPECT_NEAR(expected.z, got.z, eps);
}

bool IsFinite(const D3DXVECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// What a track should give at time t; the velocity is the change per unit of time, not per
// segment.
struct Sample {
    float t;
    D3DXVECTOR3 value;
    D3DXVECTOR3 velocity;
};

void ExpectSamples(IInterpolate& track, const std::vector<Sample>& samples) {
    for (const Sample& s : samples) {
        SCOPED_TRACE(testing::Message() << "t = " << s.t);
        // Starting from 99 makes an output that Get leaves unwritten fail the comparison.
        D3DXVECTOR3 value(99, 99, 99), velocity(99, 99, 99);
        track.Get(s.t, &value, &velocity);
        ExpectNear(s.value, value);
        ExpectNear(s.velocity, velocity);
    }
}

// --- Line tracks ---

TEST(IntLineTest, InsideAndOutsideTheKeys) {
    // RouteKey takes the time first and then x, y, z. 100 units in 10 frames give a velocity of
    // 10, and time 5 lies at 50.
    const RouteKey keys[] = {RouteKey(0, 0, 0, 0), RouteKey(10, 100, 0, 0)};
    CIntLine line;
    EXPECT_EQ(0, line.IsValid());
    EXPECT_EQ(1, line.SetKeys(keys, 2));
    EXPECT_EQ(1, line.IsValid());
    EXPECT_EQ(10.0f, line.GetEndTime());
    ExpectSamples(line, {
                            {5, {50, 0, 0}, {10, 0, 0}},
                            {-3, {0, 0, 0}, {10, 0, 0}},  // held value, slope of the first segment
                            {12, {100, 0, 0}, {10, 0, 0}},
                            {0, {0, 0, 0}, {10, 0, 0}},
                            {10, {100, 0, 0}, {10, 0, 0}},
                        });
}

TEST(IntLineTest, SeveralSegmentsUseTheirOwnSlopes) {
    // The second segment lasts 20 frames and moves by (0, -40, 2), hence (0, -2, 0.1) per frame
    // and (100, -20, 1) halfway. At time 10, where both segments meet, the earlier one supplies
    // the velocity.
    const RouteKey keys[] = {RouteKey(0, 0, 0, 0), RouteKey(10, 100, 0, 0), RouteKey(30, 100, -40, 2)};
    CIntLine line;
    line.SetKeys(keys, 3);
    ExpectSamples(line, {
                            {10, {100, 0, 0}, {10, 0, 0}},  // exactly a key: that key's value (s = 1)
                            {20, {100, -20, 1}, {0, -2, 0.1f}},
                            {31, {100, -40, 2}, {0, -2, 0.1f}},  // after the end: the last slope
                        });
}

TEST(IntLineTest, SetKeysReplacesAndClearEmpties) {
    const RouteKey first[] = {RouteKey(0, 1, 1, 1), RouteKey(5, 2, 2, 2)};
    const RouteKey second[] = {RouteKey(0, 7, 7, 7)};
    CIntLine line;
    line.SetKeys(first, 2);
    line.SetKeys(second, 1);
    EXPECT_EQ(0.0f, line.GetEndTime());
    ExpectSamples(line, {{3, {7, 7, 7}, {0, 0, 0}}});
    line.Clear();
    EXPECT_EQ(0, line.IsValid());
}

// --- Spline tracks ---

TEST(IntSplineTest, CollinearKeysMoveAtConstantSpeed) {
    // Each phantom point is the third point from that end plus three times the end step: 20 + 3 *
    // (0 - 10) = -10 in front. A tangent of 10 over a segment of 10 frames gives the velocity 1.
    const RouteKey keys[] = {RouteKey(0, 0, 0, 0), RouteKey(10, 10, 0, 0), RouteKey(20, 20, 0, 0)};
    CIntSpline spline;
    EXPECT_EQ(1, spline.SetKeys(keys, 3));
    EXPECT_EQ(20.0f, spline.GetEndTime());
    // Phantom points (-10, 0, 0) and (30, 0, 0) make every tangent (10, 0, 0): velocity 1 per frame.
    ExpectSamples(spline, {
                              {5, {5, 0, 0}, {1, 0, 0}},
                              {15, {15, 0, 0}, {1, 0, 0}},
                              {-4, {0, 0, 0}, {1, 0, 0}},
                              {0, {0, 0, 0}, {1, 0, 0}},
                              {10, {10, 0, 0}, {1, 0, 0}},
                              {20, {20, 0, 0}, {1, 0, 0}},
                              {26, {20, 0, 0}, {1, 0, 0}},
                          });
}

TEST(IntSplineTest, TangentsWeightEachChordByTheOtherChordsLength) {
    // Unit segment times, so a velocity at a key time is that key's tangent.
    const RouteKey keys[] = {RouteKey(0, 0, 0, 0), RouteKey(1, 10, 0, 0), RouteKey(2, 10, 10, 0),
                             RouteKey(3, 30, 10, 0)};
    // Weighting by the other chord's length makes both directions count equally: at key 2 the
    // chords are 10 and 20 long, and the tangent still points at 45 degrees, 200 / 30 = 6.67 each
    // way.
    CIntSpline spline;
    spline.SetKeys(keys, 4);
    // Key 1: chords (10, 0) and (0, 10) of equal length: (5, 5).
    // Key 2: chords (0, 10) and (20, 0): ((0, 10) * 20 + (20, 0) * 10) / 30.
    // Key 0: phantom point (10, 10) + 3 * ((0, 0) - (10, 0)) = (-20, 10); chords (20, -10) and (10, 0).
    const float l = std::sqrt(500.0f);
    const D3DXVECTOR3 t0 = (D3DXVECTOR3(20, -10, 0) * 10 + D3DXVECTOR3(10, 0, 0) * l) / (10 + l);
    // Key 3: phantom point (10, 0) + 3 * ((30, 10) - (10, 10)) = (70, 0); chords (20, 0) and (40, -10).
    const float l3 = std::sqrt(1700.0f);
    const D3DXVECTOR3 t3 = (D3DXVECTOR3(20, 0, 0) * l3 + D3DXVECTOR3(40, -10, 0) * 20) / (20 + l3);
    ExpectSamples(spline, {
                              {0, {0, 0, 0}, t0},
                              {1, {10, 0, 0}, {5, 5, 0}},
                              {2, {10, 10, 0}, {20.0f / 3, 20.0f / 3, 0}},
                              {3, {30, 10, 0}, t3},
                          });
    // Mid-segment the value is the Hermite curve of the two keys.
    D3DXVECTOR3 value, velocity, expected;
    const D3DXVECTOR3 p1(10, 0, 0), p2(10, 10, 0), tan1(5, 5, 0), tan2(20.0f / 3, 20.0f / 3, 0);
    spline.Get(1.5f, &value, &velocity);
    // Time 1.5 is halfway between the keys at 1 and 2, hence the parameter 0.5. The tangents go in
    // unscaled because they belong to the whole segment, not to a frame.
    D3DXVec3Hermite(&expected, &p1, &tan1, &p2, &tan2, 0.5f);
    ExpectNear(expected, value);
}

TEST(IntSplineTest, VelocityIsPerFrameAcrossUnevenSegmentTimes) {
    // The segments last 4 and 16 frames, so the middle key's one tangent gives different
    // velocities on its two sides. The sample times below stay clear of the keys, where a central
    // difference would mix the two.
    const RouteKey keys[] = {RouteKey(0, 0, 0, 0), RouteKey(4, 40, 0, 0), RouteKey(20, 80, 0, 0)};
    CIntSpline spline;
    spline.SetKeys(keys, 3);
    // A central difference of the value agrees with the reported velocity inside each segment.
    for (float t : {1.0f, 3.0f, 6.0f, 15.0f}) {
        SCOPED_TRACE(t);
        D3DXVECTOR3 lo, hi, v, unused;
        spline.Get(t - 0.01f, &lo, &unused);
        spline.Get(t + 0.01f, &hi, &unused);
        spline.Get(t, &unused, &v);
        ExpectNear((hi - lo) / 0.02f, v, 2e-2f);
    }
}

TEST(IntSplineTest, ClosedCurveSharesTheEndTangent) {
    std::vector<RouteKey> keys = {RouteKey(0, 0, 0, 0), RouteKey(1, 10, 0, 0), RouteKey(2, 10, 10, 0),
                                  RouteKey(3, 0, 10, 0), RouteKey(4, 0, 0, 0)};
    CIntSpline spline;
    spline.SetKeys(keys.data(), 5);
    // Both ends from the neighbours (0, 10) and (10, 0): chords (0, -10) and (10, 0): (5, -5).
    ExpectSamples(spline, {
                              {0, {0, 0, 0}, {5, -5, 0}},
                              {4, {0, 0, 0}, {5, -5, 0}},
                              {9, {0, 0, 0}, {5, -5, 0}},
                          });
    // Any move of the last point opens the curve: the first tangent now comes from a phantom point.
    keys[4].x = 0.001f;
    // Closing takes an exact match: 0.001 is enough to open the curve and move the first velocity
    // from (5, -5) to about (13.1, -3.1), the value of the open curve above that begins with the
    // same three keys.
    spline.SetKeys(keys.data(), 5);
    D3DXVECTOR3 value, velocity;
    spline.Get(0, &value, &velocity);
    const float l = std::sqrt(500.0f);
    ExpectNear((D3DXVECTOR3(20, -10, 0) * 10 + D3DXVECTOR3(10, 0, 0) * l) / (10 + l), velocity);
}

TEST(IntSplineTest, TwoKeysUseTheChordAsBothTangents) {
    // The chord is -240 over 30 frames, so -8 per frame and 740 - 120 = 620 at frame 15. Two keys
    // have no third point from which to build a phantom one.
    const RouteKey keys[] = {RouteKey(0, 740, 240, 0), RouteKey(30, 500, 240, 0)};
    CIntSpline spline;
    spline.SetKeys(keys, 2);
    // A straight Hermite segment with both tangents equal to the chord moves at constant speed.
    ExpectSamples(spline, {
                              {0, {740, 240, 0}, {-8, 0, 0}},
                              {15, {620, 240, 0}, {-8, 0, 0}},
                              {30, {500, 240, 0}, {-8, 0, 0}},
                              {45, {500, 240, 0}, {-8, 0, 0}},
                          });
}

// --- Cases shared by both kinds of track ---

template <typename Track>
class TrackTest : public testing::Test {};
using TrackTypes = testing::Types<CIntLine, CIntSpline>;
TYPED_TEST_SUITE(TrackTest, TrackTypes);

TYPED_TEST(TrackTest, SingleKeyHoldsEverywhereWithoutVelocity) {
    // One key makes no segment, so there is no slope to report. The end time is the key's own 5,
    // not 0.
    const RouteKey key(5, 1, 2, 3);
    TypeParam track;
    track.SetKeys(&key, 1);
    EXPECT_EQ(5.0f, track.GetEndTime());
    ExpectSamples(track, {{-100, {1, 2, 3}, {0, 0, 0}}, {5, {1, 2, 3}, {0, 0, 0}}, {1e6f, {1, 2, 3}, {0, 0, 0}}});
}

TYPED_TEST(TrackTest, NoKeysIsNotValidAndGivesZeros) {
    const RouteKey key(5, 1, 2, 3);
    TypeParam fresh;
    TypeParam emptied;
    emptied.SetKeys(&key, 1);
    // Setting zero keys counts as success and empties the track, so the return value does not say
    // whether the track is valid.
    EXPECT_EQ(1, emptied.SetKeys(&key, 0));
    TypeParam nullKeys;
    nullKeys.SetKeys(nullptr, 3);
    TypeParam negative;
    negative.SetKeys(&key, -1);
    for (TypeParam* track : {&fresh, &emptied, &nullKeys, &negative}) {
        EXPECT_EQ(0, track->IsValid());
        EXPECT_EQ(0.0f, track->GetEndTime());
        ExpectSamples(*track, {{0, {0, 0, 0}, {0, 0, 0}}, {10, {0, 0, 0}, {0, 0, 0}}});
    }
}

TYPED_TEST(TrackTest, EqualKeyTimesNeverGiveInfiniteOrNaN) {
    // The first and last segments last no time at all, so a slope or fraction computed without a
    // check would divide by zero. At times 0 and 10 the test asks just for finite numbers and
    // leaves open which of the two keys wins.
    const RouteKey keys[] = {RouteKey(0, 0, 0, 0), RouteKey(0, 10, 0, 0), RouteKey(10, 20, 0, 0),
                             RouteKey(10, 30, 5, 0)};
    TypeParam track;
    track.SetKeys(keys, 4);
    for (float t : {-5.0f, 0.0f, 0.5f, 5.0f, 10.0f, 15.0f}) {
        D3DXVECTOR3 value, velocity;
        track.Get(t, &value, &velocity);
        EXPECT_TRUE(IsFinite(value)) << t;
        EXPECT_TRUE(IsFinite(velocity)) << t;
    }
    // Outside, the zero-length end segments give no velocity; the held values stay the end keys.
    ExpectSamples(track, {{-5, {0, 0, 0}, {0, 0, 0}}, {15, {30, 5, 0}, {0, 0, 0}}});
}

TYPED_TEST(TrackTest, RepeatedPointsNeverGiveNaN) {
    // Four equal points in a row give chords of length 0 on both sides of keys 1 and 2, so the
    // weights in the spline's tangent add up to 0 and a plain division would give NaN.
    const RouteKey keys[] = {RouteKey(0, 5, 5, 0), RouteKey(1, 5, 5, 0), RouteKey(2, 5, 5, 0),
                             RouteKey(3, 5, 5, 0), RouteKey(4, 50, 5, 0)};
    TypeParam track;
    track.SetKeys(keys, 5);
    for (float t = -1.0f; t <= 5.0f; t += 0.25f) {
        D3DXVECTOR3 value, velocity;
        track.Get(t, &value, &velocity);
        ASSERT_TRUE(IsFinite(value)) << t;
        ASSERT_TRUE(IsFinite(velocity)) << t;
    }
    ExpectSamples(track, {{1.5f, {5, 5, 0}, {0, 0, 0}}});
    D3DXVECTOR3 value, velocity;
    track.Get(4, &value, &velocity);
    ExpectNear(D3DXVECTOR3(50, 5, 0), value);
}

TYPED_TEST(TrackTest, UsableThroughTheInterface) {
    const RouteKey keys[] = {RouteKey(0, 0, 0, 0), RouteKey(10, 100, 0, 0)};
    // The track is deleted through this pointer, so IInterpolate needs a virtual destructor.
    std::unique_ptr<IInterpolate> track;
    {
        auto* concrete = new TypeParam;
        concrete->SetKeys(keys, 2);
        track.reset(concrete);
    }
    EXPECT_EQ(1, track->IsValid());
    EXPECT_EQ(10.0f, track->GetEndTime());
    D3DXVECTOR3 value, velocity;
    track->Get(10, &value, &velocity);
    ExpectNear(D3DXVECTOR3(100, 0, 0), value);
}

// --- Rotation tracks and the animation set ---

QuaternionKey RotationKey(float t, float angleAboutZ) {
    QuaternionKey k;
    k.t = t;
    const D3DXVECTOR3 z(0, 0, 1);
    // A turn by an angle about z is (0, 0, sin(angle / 2), cos(angle / 2)), so the tests below
    // compare z and w with half the angle.
    D3DXQuaternionRotationAxis(&k.rotation, &z, angleAboutZ);
    return k;
}

TEST(IntQuaternionTest, SlerpsBetweenKeysAndHoldsOutside) {
    const QuaternionKey keys[] = {RotationKey(0, 0.0f), RotationKey(10, 1.0f)};
    CIntQuaternion track;
    D3DXQUATERNION q;
    track.Get(3, &q);  // no keys yet: identity
    EXPECT_EQ(D3DXQUATERNION(0, 0, 0, 1), q);
    EXPECT_EQ(1, track.SetKeys(keys, 2));
    EXPECT_EQ(1, track.IsValid());
    const struct {
        float t, angle;
    } cases[] = {{-2, 0.0f}, {0, 0.0f}, {4, 0.4f}, {10, 1.0f}, {30, 1.0f}};
    for (const auto& c : cases) {
        track.Get(c.t, &q);
        EXPECT_NEAR(std::sin(c.angle / 2), q.z, 1e-5f) << c.t;
        EXPECT_NEAR(std::cos(c.angle / 2), q.w, 1e-5f) << c.t;
    }
    track.Clear();
    EXPECT_EQ(0, track.IsValid());
}

TEST(IntQuaternionTest, EachSegmentUsesItsOwnKeysAndFraction) {
    // Segments of 10 and 20 frames turning by different amounts: a fraction taken from the wrong
    // keys, or over the whole track, lands on another angle.
    const QuaternionKey keys[] = {RotationKey(10, 0.2f), RotationKey(20, 0.6f), RotationKey(40, 1.8f)};
    CIntQuaternion track;
    track.SetKeys(keys, 3);
    // At 25 the fraction is 5 / 20 of the last segment: 0.6 + 0.25 * 1.2 = 0.9. At 45, past the
    // end, 1.8 is held.
    const struct {
        float t, angle;
    } cases[] = {{15, 0.4f}, {20, 0.6f}, {25, 0.9f}, {30, 1.2f}, {40, 1.8f}, {45, 1.8f}};
    for (const auto& c : cases) {
        D3DXQUATERNION q;
        track.Get(c.t, &q);
        EXPECT_NEAR(std::sin(c.angle / 2), q.z, 1e-5f) << c.t;
        EXPECT_NEAR(std::cos(c.angle / 2), q.w, 1e-5f) << c.t;
    }
}

TEST(IntAnimationTest, EmptyTracksGiveTheNeutralTransform) {
    CIntAnimation anim;
    EXPECT_EQ(1, anim.Init());
    D3DXVECTOR3 position(9, 9, 9), scale(9, 9, 9);
    D3DXQUATERNION rotation(9, 9, 9, 9);
    anim.Get(5, &position, &rotation, &scale);
    EXPECT_EQ(D3DXVECTOR3(0, 0, 0), position);
    EXPECT_EQ(D3DXQUATERNION(0, 0, 0, 1), rotation);
    // Empty route tracks give zeros, but a scale of 0 would collapse everything to a point, so the
    // animation has to answer 1 here.
    EXPECT_EQ(D3DXVECTOR3(1, 1, 1), scale);
    D3DXMATRIX m;
    anim.GetMatrix(5, &m);
    EXPECT_EQ(1, D3DXMatrixIsIdentity(&m));
}

TEST(IntAnimationTest, MatrixScalesThenRotatesThenTranslates) {
    CIntAnimation anim;
    anim.Init();
    const RouteKey pos[] = {RouteKey(0, 100, 0, 0), RouteKey(10, 100, 0, 0)};
    const RouteKey scl[] = {RouteKey(0, 2, 2, 2)};
    const QuaternionKey rot[] = {RotationKey(0, 3.14159274f / 2)};
    anim.SetPositionKeys(pos, 2);
    anim.SetScaleKeys(scl, 1);
    anim.SetRotationKeys(rot, 1);
    D3DXMATRIX m;
    EXPECT_EQ(&m, anim.GetMatrix(5, &m));
    D3DXVECTOR3 out;
    const D3DXVECTOR3 in(1, 0, 0);
    D3DXVec3TransformCoord(&out, &in, &m);
    // Moving first would scale and turn the offset too, ending at (0, 202, 0).
    ExpectNear(D3DXVECTOR3(100, 2, 0), out);  // (2, 0) turned a quarter to (0, 2), then moved
    // Term drops the keys: the scale reads 1 again and not 2, and GetScale can still be called.
    anim.Term();
    EXPECT_EQ(0, anim.IsInitialised());
    D3DXVECTOR3 scale;
    anim.GetScale(5, &scale);
    EXPECT_EQ(D3DXVECTOR3(1, 1, 1), scale);
}

// --- Step easing ---

TEST(StepEasingTest, IntegerForms) {
    struct Case {
        int (*fn)(const int&, const int&, int, int);
        const char* name;
        int start, end, step, steps, expected;
    };
    // A step of 0 or less gives start even when steps is 0, while step 1 of 0 gives end. The
    // linear form cuts the change toward zero and then adds start: 10 * 3 / 4 = 7.5 becomes 7.
    // Ease-out cuts the sum: 255 - 255 * sin(45 degrees) = 74.7 becomes 74, where cutting the
    // change first would give 75. From INT_MIN to INT_MAX the change is 4294967295, too large for
    // an int; half of it, cut to 2147483647, gives -1.
    const Case cases[] = {
        {StepLerpInt, "lerp", 0, 10, 3, 4, 7},
        {StepLerpInt, "lerp", 0, -10, 3, 4, -7},  // truncated toward zero
        {StepLerpInt, "lerp", 5, 6, 1, 2, 5},
        {StepLerpInt, "lerp", 0, 10, 0, 4, 0},
        {StepLerpInt, "lerp", 0, 10, -2, 4, 0},
        {StepLerpInt, "lerp", 0, 10, 4, 4, 10},
        {StepLerpInt, "lerp", 0, 10, 9, 4, 10},
        {StepLerpInt, "lerp", 3, 10, 1, 0, 10},  // steps 0: end, no division
        {StepLerpInt, "lerp", 3, 10, 0, 0, 3},
        {StepLerpInt, "lerp", INT_MIN, INT_MAX, 1, 2, -1},  // no intermediate overflow
        {StepLerpInt, "lerp", 0, INT_MAX, 1000, 1001, 2145338308},
        {StepEaseOutInt, "out", 0, 255, 1, 2, 180},
        {StepEaseOutInt, "out", 255, 0, 1, 2, 74},
        {StepEaseOutInt, "out", 0, 255, 0, 2, 0},
        {StepEaseOutInt, "out", 0, 255, 2, 2, 255},
        {StepEaseOutInt, "out", 7, 9, 1, 0, 9},
        {StepEaseInInt, "in", 0, 100, 1, 2, 29},
        {StepEaseInInt, "in", 0, -100, 1, 2, -29},
        {StepEaseInInt, "in", 0, 100, -1, 2, 0},
        {StepEaseInInt, "in", 0, 100, 3, 2, 100},
        {StepEaseInInt, "in", 7, 9, 1, 0, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.fn(c.start, c.end, c.step, c.steps))
            << c.name << "(" << c.start << ", " << c.end << ", " << c.step << ", " << c.steps << ")";
}

TEST(StepEasingTest, FloatAndVectorForms) {
    const float start = 2.0f, end = 10.0f;
    EXPECT_FLOAT_EQ(4.0f, StepLerpFloat(start, end, 1, 4));
    // Step 1 of 3 is an angle of 30 degrees: ease-out gives 2 + 8 * 0.5 = 6 and ease-in about
    // 3.07.
    EXPECT_FLOAT_EQ(2.0f + 8.0f * std::sin(1.5707964f / 3), StepEaseOutFloat(start, end, 1, 3));
    EXPECT_FLOAT_EQ(2.0f + 8.0f * (1 - std::cos(1.5707964f / 3)), StepEaseInFloat(start, end, 1, 3));
    for (auto fn : {StepLerpFloat, StepEaseOutFloat, StepEaseInFloat}) {
        // The ends must come back as exactly start and end, not as results rounded through sine or
        // cosine.
        EXPECT_EQ(start, fn(start, end, 0, 3));
        EXPECT_EQ(end, fn(start, end, 3, 3));
        EXPECT_EQ(end, fn(start, end, 1, 0));
        EXPECT_EQ(start, fn(start, end, -5, 0));
    }
    // Ease-out moves fast first, ease-in slow first.
    EXPECT_GT(StepEaseOutFloat(0.0f, 1.0f, 1, 10), StepLerpFloat(0.0f, 1.0f, 1, 10));
    EXPECT_LT(StepEaseInFloat(0.0f, 1.0f, 1, 10), StepLerpFloat(0.0f, 1.0f, 1, 10));

    const D3DXVECTOR2 c(-100, 300), d(200, 300);
    D3DXVECTOR2 out;
    EXPECT_EQ(&out, StepEaseOutVec2(&out, c, d, 15, 30));
    EXPECT_NEAR(-100 + 300 * std::sin(1.5707964f / 2), out.x, 1e-3f);
    EXPECT_EQ(300.0f, out.y);
    // Both overloads must agree exactly; the first writes through its pointer and returns it, this
    // one returns the vector.
    EXPECT_EQ(out, StepEaseOutVec2(c, d, 15, 30));
    EXPECT_EQ(c, StepEaseOutVec2(c, d, 0, 30));
    EXPECT_EQ(d, StepEaseOutVec2(c, d, 30, 30));
    EXPECT_EQ(d, StepEaseOutVec2(c, d, 1, 0));
}

} // namespace

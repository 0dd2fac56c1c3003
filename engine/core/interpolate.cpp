/*
 * Samples keyframed positions, rotations and scales at a given time, and computes stepped
 * transitions between two values. SetKeys copies the caller's keys into a track, and Get finds the
 * segment around t with FindKey and interpolates inside it, holding the end key's value outside
 * the range. The search compares times in storage order, so keys must be supplied with ascending
 * times. CIntAnimation combines a spline for position, a quaternion track for rotation and a line
 * for scale, and can turn the three samples into one matrix. The step functions at the end are
 * stateless and share QuarterTurn for their sine and cosine curves.
 */
#include "engine/core/interpolate.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr float kHalfPi = 1.5707964f;
const D3DXVECTOR3 kZero(0.0f, 0.0f, 0.0f);

// v / dt, or zero when the segment has no duration (two keys at the same time), so that a
// velocity is never infinite or NaN.
D3DXVECTOR3 PerTime(const D3DXVECTOR3& v, float dt) { return dt == 0.0f ? kZero : v / dt; }

// The key search of every track: the first index with t <= key time, or count when t is after
// the last key (a NaN time compares false everywhere and lands there too).
template <typename Key, typename TimeOf>
size_t FindKey(const std::vector<Key>& keys, float t, TimeOf timeOf) {
    // A linear scan from the front. A time equal to a key's time yields that key, so an index i
    // strictly inside the range means keys[i-1] time < t <= keys[i] time. Two keys sharing a time
    // therefore never form the chosen segment, and callers can divide by its duration.
    size_t i = 0;
    while (i < keys.size() && !(t <= timeOf(keys[i]))) ++i;
    return i;
}

} // namespace

// --- CIntLine ---

CIntLine::~CIntLine() { Term(); }

int CIntLine::SetKeys(const RouteKey* keys, int count) {
    keys_.clear();
    valid = 0;
    if (!keys || count <= 0) return 1;
    keys_.resize(static_cast<size_t>(count));
    // Keys are copied, so the caller's array need not outlive the call.
    for (int i = 0; i < count; ++i) keys_[i] = Key{keys[i].t, D3DXVECTOR3(keys[i].x, keys[i].y, keys[i].z)};
    valid = 1;
    return 1;
}

void CIntLine::Get(float t, D3DXVECTOR3* value, D3DXVECTOR3* velocity) {
    const size_t n = keys_.size();
    if (n == 0) {
        *value = kZero;
        *velocity = kZero;
        return;
    }
    const size_t i = FindKey(keys_, t, [](const Key& k) { return k.time; });
    // A single key has no segment to take a slope from, and the segment choice below needs at
    // least two keys.
    if (n == 1) {
        *value = keys_[0].value;
        *velocity = kZero;
        return;
    }
    // Outside the keys the value is held at the end key; the velocity is the nearest slope.
    const size_t seg = i == 0 ? 1 : (i == n ? n - 1 : i);
    // With three keys, i = 0 picks segment 0-1 and i = 3 picks segment 1-2, so both indexes stay
    // in range even when t lies outside the keys.
    const Key& a = keys_[seg - 1];
    const Key& b = keys_[seg];
    const D3DXVECTOR3 delta = b.value - a.value;
    const float dt = b.time - a.time;
    // Unlike the interpolation below, this also runs for t outside the keys, where the end segment
    // may have zero duration, hence PerTime rather than a plain division.
    const D3DXVECTOR3 slope = PerTime(delta, dt);
    if (i == 0) {
        *value = keys_[0].value;
    } else if (i == n) {
        *value = keys_[n - 1].value;
    } else {
        const float s = (t - a.time) / dt;  // inside a segment dt > 0
        *value = a.value + delta * s;
    }
    *velocity = slope;
}

// --- CIntSpline ---

CIntSpline::~CIntSpline() { Term(); }

namespace {

// The tangent at p with incoming chord a = p - prev and outgoing chord b = next - p: each chord
// weighted by the other's length. Where both chords vanish (a point repeated three times) the
// curve stands still: zero tangent instead of 0 / 0.
D3DXVECTOR3 ChordTangent(const D3DXVECTOR3& prev, const D3DXVECTOR3& p, const D3DXVECTOR3& next) {
    // For collinear chords of length 1 and 3 the result has length (1 * 3 + 3 * 1) / 4 = 1.5, so
    // the shorter chord has the greater say in direction. If just one chord vanishes, both
    // products are zero and the tangent is zero too.
    const D3DXVECTOR3 a = p - prev;
    const D3DXVECTOR3 b = next - p;
    const float la = D3DXVec3Length(&a);
    const float lb = D3DXVec3Length(&b);
    const float sum = la + lb;
    if (sum == 0.0f) return kZero;
    return (a * lb + b * la) / sum;
}

} // namespace

int CIntSpline::SetKeys(const RouteKey* keys, int count) {
    keys_.clear();
    valid = 0;
    if (!keys || count <= 0) return 1;
    const size_t n = static_cast<size_t>(count);
    keys_.resize(n);
    for (size_t i = 0; i < n; ++i)
        keys_[i] = Key{keys[i].t, D3DXVECTOR3(keys[i].x, keys[i].y, keys[i].z), kZero};
    valid = 1;

    // A lone key keeps its zero tangent; the code below would index neighbours that do not exist.
    if (n == 1) return 1;
    if (n == 2) {
        // With both tangents equal to the chord, the Hermite cubic reduces to a straight line at
        // constant speed.
        keys_[0].tangent = keys_[1].tangent = keys_[1].position - keys_[0].position;
        return 1;
    }
    auto P = [this](size_t k) -> const D3DXVECTOR3& { return keys_[k].position; };
    // Exact comparison: a curve counts as closed when its last position repeats the first bit for
    // bit in value, not merely nearly.
    const bool closed = P(0) == P(n - 1);
    // Neighbours beyond the ends: the other end's inner neighbour on a closed curve, else a
    // phantom point by quadratic extrapolation.
    const D3DXVECTOR3 before = closed ? P(n - 2) : P(2) + (P(0) - P(1)) * 3.0f;
    // Positions 0, 1, 4 on one axis follow k * k: before becomes 4 + (0 - 1) * 3 = 1 and after
    // becomes 0 + (4 - 1) * 3 = 9, the squares of -1 and 3.
    const D3DXVECTOR3 after = closed ? P(1) : P(n - 3) + (P(n - 1) - P(n - 2)) * 3.0f;
    keys_[0].tangent = ChordTangent(before, P(0), P(1));
    // Key times play no part here. The tangents are in units of the segment parameter, which runs
    // from 0 to 1, and Get converts them to velocities by dividing by the segment's duration.
    for (size_t k = 1; k + 1 < n; ++k) keys_[k].tangent = ChordTangent(P(k - 1), P(k), P(k + 1));
    keys_[n - 1].tangent = ChordTangent(P(n - 2), P(n - 1), after);
    return 1;
}

void CIntSpline::Get(float t, D3DXVECTOR3* value, D3DXVECTOR3* velocity) {
    const size_t n = keys_.size();
    if (n == 0) {
        *value = kZero;
        *velocity = kZero;
        return;
    }
    const size_t i = FindKey(keys_, t, [](const Key& k) { return k.time; });
    if (n == 1) {
        *value = keys_[0].position;
        *velocity = kZero;
        return;
    }
    // The end velocities use the duration of the adjoining segment. PerTime guards them because
    // the first two or last two keys may share a time.
    if (i == 0) {
        *value = keys_[0].position;
        *velocity = PerTime(keys_[0].tangent, keys_[1].time - keys_[0].time);
        return;
    }
    if (i == n) {
        *value = keys_[n - 1].position;
        *velocity = PerTime(keys_[n - 1].tangent, keys_[n - 1].time - keys_[n - 2].time);
        return;
    }
    const Key& a = keys_[i - 1];
    const Key& b = keys_[i];
    const float dt = b.time - a.time;  // inside a segment dt > 0
    const float s = (t - a.time) / dt;
    D3DXVECTOR3 v, d;
    D3DXVec3Hermite(&v, &a.position, &a.tangent, &b.position, &b.tangent, s);
    // d is the derivative by s; since s covers 0 to 1 in dt units of time, d / dt is the velocity
    // by time.
    Vec3HermiteTangent(&d, &a.position, &a.tangent, &b.position, &b.tangent, s);
    *value = v;
    *velocity = d / dt;
}

// --- CIntQuaternion ---

CIntQuaternion::~CIntQuaternion() { Term(); }

int CIntQuaternion::SetKeys(const QuaternionKey* keys, int count) {
    keys_.clear();
    valid = 0;
    if (!keys || count <= 0) return 1;
    keys_.assign(keys, keys + count);
    valid = 1;
    return 1;
}

void CIntQuaternion::Clear() {
    valid = 0;
    keys_.clear();
}

void CIntQuaternion::Term() {
    // SetKeys and Clear keep valid at zero exactly when there are no keys, so skipping Clear
    // leaves nothing behind.
    if (valid) Clear();
}

void CIntQuaternion::Get(float t, D3DXQUATERNION* rotation) {
    const size_t n = keys_.size();
    if (n == 0) {
        D3DXQuaternionIdentity(rotation);
        return;
    }
    const size_t i = FindKey(keys_, t, [](const QuaternionKey& k) { return k.t; });
    // A single key needs no case of its own: i is then 0 or 1, and both end branches return that
    // key.
    if (i == 0) {
        *rotation = keys_[0].rotation;
    } else if (i == n) {
        *rotation = keys_[n - 1].rotation;
    } else {
        const QuaternionKey& a = keys_[i - 1];
        const QuaternionKey& b = keys_[i];
        // FindKey guarantees a.t < t <= b.t here, so the divisor is positive and the fraction lies
        // above 0 and up to 1.
        D3DXQuaternionSlerp(rotation, &a.rotation, &b.rotation, (t - a.t) / (b.t - a.t));
    }
}

// --- CIntAnimation ---

CIntAnimation::~CIntAnimation() { Term(); }

int CIntAnimation::Init() {
    // The flag decides whether Term does its work. Setting keys and sampling do not consult it.
    initialised = 1;
    return 1;
}

void CIntAnimation::Term() {
    if (!initialised) return;
    position_.Term();
    rotation_.Term();
    scale_.Term();
    // Also resets the flag, so a second Term, such as the one from the destructor, returns at
    // once.
    Clear();
}

void CIntAnimation::Clear() {
    initialised = 0;
    position_.Clear();
    rotation_.Clear();
    scale_.Clear();
}

int CIntAnimation::SetPositionKeys(const RouteKey* keys, int count) { return position_.SetKeys(keys, count); }
int CIntAnimation::SetRotationKeys(const QuaternionKey* keys, int count) { return rotation_.SetKeys(keys, count); }
int CIntAnimation::SetScaleKeys(const RouteKey* keys, int count) { return scale_.SetKeys(keys, count); }

void CIntAnimation::GetPosition(float t, D3DXVECTOR3* position) {
    // The velocity that the track's Get insists on writing goes to a local and is dropped.
    if (!position_.IsValid()) {
        *position = kZero;
        return;
    }
    D3DXVECTOR3 velocity;
    position_.Get(t, position, &velocity);
}

void CIntAnimation::GetRotation(float t, D3DXQUATERNION* rotation) {
    if (!rotation_.IsValid()) {
        D3DXQuaternionIdentity(rotation);
        return;
    }
    rotation_.Get(t, rotation);
}

void CIntAnimation::GetScale(float t, D3DXVECTOR3* scale) {
    // This check matters: an empty line track reports zeros, and a zero scale would collapse the
    // matrix, so the neutral value is 1.
    if (!scale_.IsValid()) {
        *scale = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
        return;
    }
    D3DXVECTOR3 velocity;
    scale_.Get(t, scale, &velocity);
}

void CIntAnimation::Get(float t, D3DXVECTOR3* position, D3DXQUATERNION* rotation, D3DXVECTOR3* scale) {
    GetPosition(t, position);
    GetRotation(t, rotation);
    GetScale(t, scale);
}

D3DXMATRIX* CIntAnimation::GetMatrix(float t, D3DXMATRIX* out) {
    D3DXVECTOR3 position, scale;
    D3DXQUATERNION rotation;
    Get(t, &position, &rotation, &scale);
    D3DXMATRIX s, r, tr;
    D3DXMatrixScaling(&s, scale.x, scale.y, scale.z);
    D3DXMatrixRotationQuaternion(&r, &rotation);
    D3DXMatrixTranslation(&tr, position.x, position.y, position.z);
    // D3DX transforms row vectors, so the leftmost factor applies first: scale, then rotate, then
    // translate. Another order would scale or rotate the translation as well.
    D3DXMatrixMultiply(out, &s, &r);
    // out is both the destination and the left factor, which relies on D3DXMatrixMultiply
    // accepting its output as an input.
    D3DXMatrixMultiply(out, out, &tr);
    return out;
}

// --- Step easing ---

namespace {

// The angle step * (pi / 2) / steps for 0 < step < steps.
float QuarterTurn(int step, int steps) {
    return static_cast<float>(step) * kHalfPi / static_cast<float>(steps);
}

// Truncation toward zero, kept inside the int range.
int TruncateToInt(float v) {
    // As a float, 2147483647 rounds to 2^31, the first value an int cannot hold, so >= is the
    // right test. Converting an out-of-range float is undefined, hence the clamps. NaN fails both
    // comparisons and reaches the third test.
    if (v >= 2147483647.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    if (v != v) return 0;
    return static_cast<int>(v);
}

} // namespace

int StepLerpInt(const int& start, const int& end, int step, int steps) {
    // These two tests also protect the division: with steps at 0 or below, a positive step already
    // satisfies step >= steps and returns end.
    if (step <= 0) return start;
    if (step >= steps) return end;
    // Product first, then the quotient truncated toward zero; 64-bit so that no intermediate
    // overflows. For 0 < step < steps the result lies between start and end.
    const int64_t delta = static_cast<int64_t>(end) - static_cast<int64_t>(start);
    // From 10 to 0 at step 1 of 3: -10 * 1 / 3 = -3, giving 7. Dividing step by steps first would
    // give 0 all the way to the end.
    return static_cast<int>(static_cast<int64_t>(start) + delta * step / steps);
}

float StepLerpFloat(const float& start, const float& end, int step, int steps) {
    if (step <= 0) return start;
    if (step >= steps) return end;
    return start + (end - start) * static_cast<float>(step) / static_cast<float>(steps);
}

int StepEaseOutInt(const int& start, const int& end, int step, int steps) {
    if (step <= 0) return start;
    if (step >= steps) return end;
    // The subtraction is done in 64 bits because end - start can exceed the int range.
    const float delta = static_cast<float>(static_cast<int64_t>(end) - static_cast<int64_t>(start));
    // The sum is truncated, not the offset: from 10 to 0 at step 1 of 2, 10 - 7.07 = 2.93 becomes
    // 2.
    return TruncateToInt(static_cast<float>(start) + std::sin(QuarterTurn(step, steps)) * delta);
}

float StepEaseOutFloat(const float& start, const float& end, int step, int steps) {
    if (step <= 0) return start;
    if (step >= steps) return end;
    // Fast at first, then slowing: step 1 of 3 is a sine of 30 degrees, already half the distance.
    return start + std::sin(QuarterTurn(step, steps)) * (end - start);
}

D3DXVECTOR2* StepEaseOutVec2(D3DXVECTOR2* out, const D3DXVECTOR2& start, const D3DXVECTOR2& end, int step,
                             int steps) {
    if (step <= 0) {
        *out = start;
    } else if (step >= steps) {
        *out = end;
    } else {
        *out = start + (end - start) * std::sin(QuarterTurn(step, steps));
    }
    return out;
}

D3DXVECTOR2 StepEaseOutVec2(const D3DXVECTOR2& start, const D3DXVECTOR2& end, int step, int steps) {
    D3DXVECTOR2 out;
    StepEaseOutVec2(&out, start, end, step, steps);
    return out;
}

int StepEaseInInt(const int& start, const int& end, int step, int steps) {
    if (step <= 0) return start;
    if (step >= steps) return end;
    const float delta = static_cast<float>(static_cast<int64_t>(end) - static_cast<int64_t>(start));
    // Slow at first, then faster: from 0 to 100 at step 1 of 2, 1 - 0.707 gives 29.
    return TruncateToInt(static_cast<float>(start) + (1.0f - std::cos(QuarterTurn(step, steps))) * delta);
}

float StepEaseInFloat(const float& start, const float& end, int step, int steps) {
    if (step <= 0) return start;
    if (step >= steps) return end;
    return start + (1.0f - std::cos(QuarterTurn(step, steps))) * (end - start);
}

#pragma once
// Keyframe tracks (a position and a velocity at any time from a list of timed points) and step
// easing (the value of a transition at step k of n). Times are floats in the caller's unit;
// the game counts frames.
#include <vector>

#include "engine/core/vecmath.h"

// One timed point of a route: frame time t and a position. This is also the key layout that
// the line and spline tracks take.
struct RouteKey {
    float t = 0.0f;
    float x = 0.0f, y = 0.0f, z = 0.0f;

    RouteKey() = default;
    RouteKey(float t_, const D3DXVECTOR3& p) : t(t_), x(p.x), y(p.y), z(p.z) {}
    RouteKey(float t_, float x_, float y_, float z_) : t(t_), x(x_), y(y_), z(z_) {}
};
static_assert(sizeof(RouteKey) == 16, "RouteKey is four floats");

// A timed rotation, the key of a rotation track.
struct QuaternionKey {
    float t = 0.0f;
    D3DXQUATERNION rotation;
};

// A track of positions over time.
class IInterpolate {
public:
    virtual ~IInterpolate() = default;
    // Value and velocity (per unit of time) at time t. A track without keys gives zeros.
    virtual void Get(float t, D3DXVECTOR3* value, D3DXVECTOR3* velocity) = 0;
    // Non-zero once keys have been set.
    virtual int IsValid() = 0;
    // The time of the last key (0 without keys).
    virtual float GetEndTime() = 0;
};

// What the keyed tracks share: the keys, the valid flag and their life cycle.
template <typename KeyT>
class CKeyTrack : public IInterpolate {
public:
    using Key = KeyT;

    CKeyTrack() = default;
    CKeyTrack(const CKeyTrack&) = delete;
    CKeyTrack& operator=(const CKeyTrack&) = delete;

    void Clear() {
        valid = 0;
        keys_.clear();
    }
    void Term() {
        if (valid) Clear();
    }

    int IsValid() override { return valid; }
    float GetEndTime() override { return keys_.empty() ? 0.0f : keys_.back().time; }

protected:
    int valid = 0;
    std::vector<Key> keys_;
};

struct CIntLineKey {
    float time;
    D3DXVECTOR3 value;
};

// Linear track: straight segments from key to key.
class CIntLine : public CKeyTrack<CIntLineKey> {
public:
    ~CIntLine() override;

    // Replaces every key. Returns 1. Without keys (count <= 0 or null) the track is left empty
    // and not valid.
    int SetKeys(const RouteKey* keys, int count);

    void Get(float t, D3DXVECTOR3* value, D3DXVECTOR3* velocity) override;
};

struct CIntSplineKey {
    float time;
    D3DXVECTOR3 position;
    D3DXVECTOR3 tangent;
};

// Cubic Hermite track whose tangents are computed once from the neighbouring chords.
class CIntSpline : public CKeyTrack<CIntSplineKey> {
public:
    ~CIntSpline() override;

    // Replaces every key and computes the tangents. Returns 1. Without keys (count <= 0 or null)
    // the track is left empty and not valid.
    int SetKeys(const RouteKey* keys, int count);

    void Get(float t, D3DXVECTOR3* value, D3DXVECTOR3* velocity) override;
};

// Rotation track: spherical interpolation between timed rotations.
class CIntQuaternion {
public:
    CIntQuaternion() = default;
    virtual ~CIntQuaternion();
    CIntQuaternion(const CIntQuaternion&) = delete;
    CIntQuaternion& operator=(const CIntQuaternion&) = delete;

    // The rotation at time t; the identity rotation without keys.
    virtual void Get(float t, D3DXQUATERNION* rotation);
    virtual int IsValid() { return valid; }

    // Replaces every key. Returns 1. Without keys the track is left empty and not valid.
    int SetKeys(const QuaternionKey* keys, int count);
    void Clear();
    void Term();

private:
    int valid = 0;
    std::vector<QuaternionKey> keys_;
};

// A position, rotation and scale track together.
class CIntAnimation {
public:
    CIntAnimation() = default;
    ~CIntAnimation();
    CIntAnimation(const CIntAnimation&) = delete;
    CIntAnimation& operator=(const CIntAnimation&) = delete;

    int Init();
    void Term();
    void Clear();

    int SetPositionKeys(const RouteKey* keys, int count);
    int SetRotationKeys(const QuaternionKey* keys, int count);
    int SetScaleKeys(const RouteKey* keys, int count);

    // A track without keys gives (0, 0, 0), the identity rotation and (1, 1, 1).
    void GetPosition(float t, D3DXVECTOR3* position);
    void GetRotation(float t, D3DXQUATERNION* rotation);
    void GetScale(float t, D3DXVECTOR3* scale);
    void Get(float t, D3DXVECTOR3* position, D3DXQUATERNION* rotation, D3DXVECTOR3* scale);
    // scaling * rotation * translation.
    D3DXMATRIX* GetMatrix(float t, D3DXMATRIX* out);

    int IsInitialised() const { return initialised; }

private:
    int initialised = 0;
    CIntSpline position_;
    CIntQuaternion rotation_;
    CIntLine scale_;
};

// Step easing: the value at step `step` of `steps`. step <= 0 gives start; otherwise
// step >= steps gives end; in between linear, sine ease-out or one-minus-cosine ease-in.
int StepLerpInt(const int& start, const int& end, int step, int steps);
float StepLerpFloat(const float& start, const float& end, int step, int steps);
int StepEaseOutInt(const int& start, const int& end, int step, int steps);
float StepEaseOutFloat(const float& start, const float& end, int step, int steps);
D3DXVECTOR2* StepEaseOutVec2(D3DXVECTOR2* out, const D3DXVECTOR2& start, const D3DXVECTOR2& end, int step, int steps);
D3DXVECTOR2 StepEaseOutVec2(const D3DXVECTOR2& start, const D3DXVECTOR2& end, int step, int steps);
int StepEaseInInt(const int& start, const int& end, int step, int steps);
float StepEaseInFloat(const float& start, const float& end, int step, int steps);

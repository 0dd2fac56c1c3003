#pragma once
// Rings and the laser beam:
// - CRing00: an untextured filled disc that widens from its centre (quickly, then slowly) while it
//   fades, its rim always half as opaque as its centre;
// - CRing01: "effect\ring00.bmp" growing and fading while it spins and tilts in 3D;
// - CRing02: a growing, fading ring drawn from "effect\ring01.bmp" in the first half of its life
//   and from "effect\ring02.bmp" in the second;
// - CRing03: "effect\ring03.bmp" growing to twice its size while it fades; the rings of a frame
//   share one batch (depth 0.44), renewed by ResetSprites and whenever it is full;
// - CLaser: "effect\laser00.bmp" along a spline path: the head runs along the path one frame per
//   update, then the tail catches up with the head in half that time.
// Every ring draws the frame after its update (n = t + 1), additively; all run at task priority 50.
#include "engine/core/interpolate.h"
#include "engine/core/types.h"
#include "engine/core/vecmath.h"
#include "game/actors/effect_task.h"

class CRing00 final : public CEffectTask, public CPooled<CRing00, 32> {
public:
    // size: the final radius on each axis. The hero passes (100, 100), white, life 30.
    CRing00(const D3DXVECTOR2& centre, const D3DXVECTOR2& velocity, const D3DXVECTOR2& size, const CColor& colour,
            int life);
    ~CRing00() override = default;

    void Update() override;
    void Draw() override;

    static void LoadTextures() {}
    static void ReleaseTextures() {}
    static void ResetSprites() {}

private:
    int t_ = 0;
    D3DXVECTOR2 centre_;
    D3DXVECTOR2 velocity_;
    D3DXVECTOR2 size_;
    CColor colour_;
    int life_;
};

// What the two bomb rings share: they grow from 50 pixels across towards twice their size plus
// 50 while they fade, and do not move; deleted when their life is over or their centre is not in
// the near area.
class CGrowingRing : public CEffectTask {
public:
    ~CGrowingRing() override = default;
    void Update() override;

protected:
    CGrowingRing(const D3DXVECTOR2& centre, const D3DXVECTOR2& size, const CColor& colour, int life);

    int t_ = 0;
    D3DXVECTOR2 centre_;
    D3DXVECTOR2 size_;
    CColor colour_;
    int life_;
};

class CRing01 final : public CGrowingRing, public CPooled<CRing01, 32> {
public:
    // Spins and tilts in 3D about its centre while it grows (depth 0.5).
    CRing01(const D3DXVECTOR2& centre, const D3DXVECTOR2& size, const CColor& colour, int life);
    ~CRing01() override = default;

    void Draw() override;

    static void LoadTextures();
    static void ReleaseTextures();
    static void ResetSprites() {}
};

class CRing02 final : public CGrowingRing, public CPooled<CRing02, 32> {
public:
    // Flat, depth 0.3, its image switching at half its life.
    CRing02(const D3DXVECTOR2& centre, const D3DXVECTOR2& size, const CColor& colour, int life);
    ~CRing02() override = default;

    void Draw() override;

    static void LoadTextures();
    static void ReleaseTextures();
    static void ResetSprites() {}
};

class CRing03 final : public CEffectTask, public CPooled<CRing03, 64> {
public:
    // The knocked enemy passes its position, (0, 0), (200, 200) and 20.
    CRing03(const D3DXVECTOR2& centre, const D3DXVECTOR2& velocity, const D3DXVECTOR2& size, int life);
    ~CRing03() override = default;

    void Update() override;
    void Draw() override;

    static void LoadTextures();
    static void ReleaseTextures();
    static void ResetSprites();

private:
    int t_ = 0;
    D3DXVECTOR2 centre_;
    D3DXVECTOR2 velocity_;
    D3DXVECTOR2 size_;
    int life_;
};

class CLaser final : public CEffectTask, public CPooled<CLaser, 16> {
public:
    // The ribbon's half width: the beam is 48 pixels wide, the texture's 32 rows across it.
    static constexpr float kHalfWidth = 24.0f;

    // keys: times in frames, positions in stage coordinates with z the depth the ribbon is drawn
    // at. A path ending before frame 2 (also an empty one) cannot close in whole frames: such a
    // laser draws nothing and ends in its first update.
    CLaser(const RouteKey* keys, int count);
    ~CLaser() override = default;

    void Update() override;
    // One control point per path frame from the tail to the head; a beam longer than the ribbon
    // holds keeps its first 256 points.
    void Draw() override;

    static void LoadTextures();
    static void ReleaseTextures();
    static void ResetSprites() {}

private:
    int phase_ = 0; // 0 running, 1 closing
    int t_ = 0;
    CIntSpline path_;
    int head_ = 0;
    int end_ = 0;
    int half_ = 0;
};

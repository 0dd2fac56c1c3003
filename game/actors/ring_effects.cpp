/*
 * Grows, fades and draws short-lived rings and a beam that runs along a spline. Each effect
 * deletes itself from Update when its time is over, the rings also when they are no longer in the
 * near area, and nothing reads a member after that. Draw works out size and opacity afresh from
 * the counter t_. The images sit in tables shared by a class's instances, so LoadTextures has to
 * run before they draw. CRing03 adds its quad to a shared batch, where the others ask for a
 * primitive of their own.
 */
#include "game/actors/ring_effects.h"

#include <cmath>
#include <numbers>

#include "engine/render/device.h"
#include "engine/render/prim_curve.h"
#include "engine/render/prim_sprite.h"
#include "engine/render/scene.h"
#include "game/actors/sprite_batch.h"
#include "game/stage/stage.h"

namespace {

// The header keeps the phase as an int starting at 0, so kRunning has to stay 0; otherwise a new
// laser would go straight into the closing branch.
enum class LaserPhase : int {
    kRunning = 0,
    kClosing = 1,
};

constexpr int kEffectPriority = 50;
constexpr float kDiscDepth = 0.42f;
constexpr float kTiltedRingDepth = 0.5f;
constexpr float kTwoImageRingDepth = 0.3f;
constexpr float kKnockRingDepth = 0.44f;
constexpr float kLaserDepth = 0.45f;
constexpr float kRadiansPerDegree = std::numbers::pi_v<float> / 180.0f;
// The laser image's last column and its rows.
constexpr int kLaserLastColumn = 255;
constexpr int kLaserRows = 32;

constexpr const char* kRing01Names[1] = {"effect\\ring00.bmp"};
constexpr const char* kRing02Names[2] = {"effect\\ring01.bmp", "effect\\ring02.bmp"};
constexpr const char* kRing03Names[1] = {"effect\\ring03.bmp"};
constexpr const char* kLaserNames[1] = {"effect\\laser00.bmp"};

CTextureTable<1> g_ring01Textures;
CTextureTable<2> g_ring02Textures;
CTextureTable<1> g_laserTextures;
CBatchedTextures<1> g_ring03Images(kKnockRingDepth, kBlendAdd);

// The ring images: 128 x 128 with the ring centred on (64, 64).
const SpriteCell kRingCell{0, CSize(0, 0), CSize(128, 128), CSize(64, 64)};
const CRect kRingSource = kRingCell.Source();

// A ring quad of the given size centred on centre, in screen pixels.
CRect RingQuad(const D3DXVECTOR2& centre, int width, int height) {
    // The anchor is scaled with the quad, so a width of 150 puts it 75 from the left edge, and the
    // conversion to the screen comes last.
    return StageRectToScreen(AnchoredRect(kRingCell, centre, width, height));
}

// Steps 1 and 2 shared by the two growing rings: from 50 pixels across towards twice size plus
// 50, fading in; null when the scene had no primitive.
CSprite2D* DrawGrowingRing(float depth, const D3DXVECTOR2& centre, const D3DXVECTOR2& size, const CColor& colour,
                           int n, int life, ITexture* texture) {
    // Growth is linear: with a at 0.5 and a size of 100, the quad is 2 * 100 * 0.5 + 50 = 150
    // pixels across.
    const float a = StepLerpFloat(0.0f, 1.0f, n, life);
    const CRect drawn = RingQuad(centre, TruncateToInt(2.0f * size.x * a + 50.0f), TruncateToInt(2.0f * size.y * a + 50.0f));
    const float f = StepEaseInFloat(1.0f, 0.0f, n, life);
    const CColor color = ColorWithAlpha(colour, TruncateToInt(static_cast<float>(ColorAlpha(colour)) * f));
    return DrawOwnQuad(depth, drawn, color, kRingSource, texture, kBlendAdd);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CRing00

CRing00::CRing00(const D3DXVECTOR2& centre, const D3DXVECTOR2& velocity, const D3DXVECTOR2& size,
                 const CColor& colour, int life)
    : CEffectTask(kEffectPriority), centre_(centre), velocity_(velocity), size_(size), colour_(colour), life_(life) {}

void CRing00::Update() {
    if (!LifeGoesOn(t_, life_) || !MoveNear(centre_, velocity_)) delete this;
}

void CRing00::Draw() {
    // One eased factor drives both radius and fade. At k = 0.75 a size of 100 and an alpha of 255
    // give radius 75, centre alpha 63 and rim alpha 31.
    const float k = StepEaseOutFloat(0.0f, 1.0f, t_ + 1, life_);
    const D3DXVECTOR3 c = StageToScreen(centre_.x, centre_.y, kDiscDepth);
    CEllipsePm* disc = GetScene()->CreateEllipsePm(kDiscDepth);
    if (!disc) return;
    disc->SetCentre(&c);
    const D3DXVECTOR2 radius(k * size_.x, k * size_.y);
    disc->SetRadius(&radius);
    const float m = 1.0f - k;
    const float alpha = static_cast<float>(ColorAlpha(colour_));
    const CColor centre = ColorWithAlpha(colour_, TruncateToInt(alpha * m));
    const CColor rim = ColorWithAlpha(colour_, TruncateToInt(alpha * m * 0.5f));
    disc->SetColours(&centre, &rim);
    disc->SetBlend(kBlendAdd);
    disc->SetFilled(1);
}

// ---------------------------------------------------------------------------------------------
// CRing01 and CRing02

CGrowingRing::CGrowingRing(const D3DXVECTOR2& centre, const D3DXVECTOR2& size, const CColor& colour, int life)
    : CEffectTask(kEffectPriority), centre_(centre), size_(size), colour_(colour), life_(life) {}

void CGrowingRing::Update() {
    if (!LifeGoesOn(t_, life_) || !GetStageProxy()->IsNear(&centre_)) delete this;
}

CRing01::CRing01(const D3DXVECTOR2& centre, const D3DXVECTOR2& size, const CColor& colour, int life)
    : CGrowingRing(centre, size, colour, life) {}

void CRing01::Draw() {
    CSprite2D* sprite = DrawGrowingRing(kTiltedRingDepth, centre_, size_, colour_, t_ + 1, life_, g_ring01Textures.Get(0));
    if (!sprite) return;
    // Spins and tilts with t itself, not the drawn frame.
    const float spin = static_cast<float>(t_) * 10.0f * kRadiansPerDegree;
    // The tilt swings between 15 and 45 degrees. At t_ = 9 the spin is 90 degrees and the tilt 45,
    // at t_ = 27 they are 270 and 15, and the motion repeats every 36 steps.
    const float pitch = (std::sin(spin) * 15.0f + 30.0f) * kRadiansPerDegree;
    D3DXMATRIX m;
    D3DXMatrixRotationYawPitchRoll(&m, spin, pitch, 0.0f);
    const D3DXVECTOR3 pivot = StageToScreen(centre_.x, centre_.y, kTiltedRingDepth);
    sprite->SetMatrix(&m);
    sprite->SetPivot(&pivot);
    sprite->SetK(0.05f);
}

void CRing01::LoadTextures() { g_ring01Textures.Load(kRing01Names); }
void CRing01::ReleaseTextures() { g_ring01Textures.Release(); }

CRing02::CRing02(const D3DXVECTOR2& centre, const D3DXVECTOR2& size, const CColor& colour, int life)
    : CGrowingRing(centre, size, colour, life) {}

void CRing02::Draw() {
    // The integer half decides the switch: a life of 30 uses the first image while t_ is 0 to 14,
    // and a life of 1 halves to 0 and uses only the second.
    ITexture* texture = g_ring02Textures.Get(t_ < life_ / 2 ? 0 : 1);
    DrawGrowingRing(kTwoImageRingDepth, centre_, size_, colour_, t_ + 1, life_, texture);
}

void CRing02::LoadTextures() { g_ring02Textures.Load(kRing02Names); }
void CRing02::ReleaseTextures() { g_ring02Textures.Release(); }

// ---------------------------------------------------------------------------------------------
// CRing03

CRing03::CRing03(const D3DXVECTOR2& centre, const D3DXVECTOR2& velocity, const D3DXVECTOR2& size, int life)
    : CEffectTask(kEffectPriority), centre_(centre), velocity_(velocity), size_(size), life_(life) {}

void CRing03::Update() {
    if (!LifeGoesOn(t_, life_) || !MoveNear(centre_, velocity_)) delete this;
}

// Rings beyond one primitive's 42 quads spill into further batches.
void CRing03::Draw() {
    // This ring starts from nothing, without the extra 50 pixels. With a at 0.5 a size of 200
    // gives a quad 200 across and an alpha of 127.
    const float a = StepLerpFloat(0.0f, 1.0f, t_ + 1, life_);
    const CRect drawn = RingQuad(centre_, TruncateToInt(2.0f * size_.x * a), TruncateToInt(2.0f * size_.y * a));
    const CColor color(255, 255, 255, static_cast<unsigned>(TruncateToInt((1.0f - a) * 255.0f)));
    g_ring03Images.Add(0, drawn, color, kRingSource);
}

void CRing03::LoadTextures() { g_ring03Images.Load(kRing03Names); }
void CRing03::ReleaseTextures() { g_ring03Images.Release(); }
void CRing03::ResetSprites() { g_ring03Images.Reset(); }

// ---------------------------------------------------------------------------------------------
// CLaser

CLaser::CLaser(const RouteKey* keys, int count) : CEffectTask(kEffectPriority) {
    path_.SetKeys(keys, count);
    end_ = TruncateToInt(path_.GetEndTime());
    half_ = end_ / 2;
}

void CLaser::Update() {
    // A path too short to close has no half to divide the closing by.
    if (half_ < 1) {
        delete this;
        return;
    }
    // t_ counts updates within the current phase. With end_ 60 the head advances for 60 updates,
    // the tail closes over the next 30, and the laser is deleted in update 90.
    ++t_;
    if (phase_ == static_cast<int>(LaserPhase::kRunning)) {
        ++head_;
        if (t_ >= end_) {
            phase_ = static_cast<int>(LaserPhase::kClosing);
            // Without this restart t_ would already be past half_, and the next update would
            // delete the laser before its tail had moved.
            t_ = 0;
        }
    } else if (t_ >= half_) {
        delete this;
    }
}

void CLaser::Draw() {
    if (half_ < 1) return;
    CSplinePm* ribbon = GetScene()->CreateSplinePm(kLaserDepth);
    if (!ribbon) return;
    ribbon->SetTexture(g_laserTextures.Get(0));
    ribbon->SetBlend(kBlendAdd);
    // The tail moves from the start of the path to the head over the closing phase.
    const int first = phase_ == static_cast<int>(LaserPhase::kRunning) ? 0 : head_ * t_ / half_;
    // With head_ 60, half_ 30 and t_ 10 the tail is at 20 and span is 40, so i = 40 takes column
    // 255 - 127 = 128. Before the first update head_ is 0 and so is span, hence the test that
    // keeps u from dividing by zero.
    const int span = head_ - first;
    const CColor white(255, 255, 255, 255);
    for (int i = first; i <= head_; ++i) {
        D3DXVECTOR3 p, v;
        path_.Get(static_cast<float>(i), &p, &v);
        const D3DXVECTOR3 screen = StageToScreen(p.x, p.y, p.z);
        // Column 255 of the image at the tail, column 0 at the head.
        const int u = span > 0 ? kLaserLastColumn - (i - first) * kLaserLastColumn / span : kLaserLastColumn;
        const CSize edgeA(u, 0);
        const CSize edgeB(u, kLaserRows);
        // Columns are spread over the whole span, so a beam cut off here ends before column 0:
        // with a span of 300, the 256th point has column 39.
        if (ribbon->AddPoint(&screen, &v, kHalfWidth, &white, &edgeA, &edgeB) >= CSplinePm::kMaxPoints) return;
    }
}

void CLaser::LoadTextures() { g_laserTextures.Load(kLaserNames); }
void CLaser::ReleaseTextures() { g_laserTextures.Release(); }

/*
 * Scatters pieces from one moving centre: turned streaks, square chips, untextured rays and a ring
 * of sprites. Four of the classes keep a record per piece and draw its random values in the
 * constructor, so Update and Draw use no further randomness; CStardust keeps no records and works
 * out its sprites in Draw from their index. Update steps the frame counter and the centre before
 * it moves pieces, and may end in delete this. Draw only reads the state that Update left. The
 * textures are file-wide, so they are loaded and released per class, not per effect.
 */
#include "game/actors/burst_effects.h"

#include <cmath>
#include <numbers>

#include "engine/core/interpolate.h"
#include "engine/core/rand.h"
#include "engine/render/device.h"
#include "engine/render/prim_geometry.h"
#include "engine/render/scene.h"
#include "game/actors/sprite_batch.h"

namespace {

enum class Phase : int {
    kFlying = 0,
    kHolding = 1,
};

// Used by CStardust alone; the CBurst effects take the same 50 from CBurst::kPriority, so the two
// have to change together to stay equal.
constexpr int kEffectPriority = 50;
constexpr float kStreakDepth = 0.43f;
constexpr float kStretchDepth = 0.44f;
constexpr float kChipDepth = 0.45f;
constexpr float kSparkDepth = 0.4f;
constexpr float kDustDepth = 0.35f;
constexpr float kRadiansPerDegree = std::numbers::pi_v<float> / 180.0f;

constexpr const char* kParticle00Names[1] = {"effect\\particle00.bmp"};
constexpr const char* kParticle01Names[1] = {"effect\\particle01.bmp"};
constexpr const char* kParticle02Names[1] = {"effect\\particle02.bmp"};
constexpr const char* kStardustNames[1] = {"effect\\stardust00.bmp"};

CTextureTable<1> g_particle00Textures;
CTextureTable<1> g_particle01Textures;
CTextureTable<1> g_particle02Textures;
CTextureTable<1> g_stardustTextures;

// Clamped before the casts to size_t, where a negative count would wrap to a huge reservation.
int Count(int count) { return count > 0 ? count : 0; }

// Headings fall on whole degrees, so two pieces of one effect can share a heading; a draw of 90
// gives about 1.571 radians.
float RandomHeading() { return static_cast<float>(GetRand()->Int(360)) * kRadiansPerDegree; }
float RandomReal(float x) { return static_cast<float>(GetRand()->Real(x)); }

// The streaks' pieces: all at the centre, each on a random heading.
void MakeStreaks(std::pmr::vector<BurstParticle>& pieces, const D3DXVECTOR2& centre, int count) {
    pieces.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) pieces.push_back(BurstParticle{centre.x, centre.y, RandomHeading()});
}

// Each streak at fraction k of the spread along its heading.
void PlaceStreaks(std::pmr::vector<BurstParticle>& pieces, const D3DXVECTOR2& centre, const D3DXVECTOR2& spread,
                  float k) {
    // Positions are worked out afresh from the centre rather than accumulated, so a moving centre
    // carries its streaks along. With heading 0, spread.x 128 and k 0.5 a streak stands 64 pixels
    // right of the centre. Unequal spreads place the streaks on an ellipse, while the drawn turn
    // still follows p.angle.
    for (BurstParticle& p : pieces) {
        p.x = std::cos(p.angle) * spread.x * k + centre.x;
        p.y = std::sin(p.angle) * spread.y * k + centre.y;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CParticle00

CParticle00::CParticle00(const D3DXVECTOR2& centre, const D3DXVECTOR2& velocity, const D3DXVECTOR2& spread,
                         int life, int count)
    : CBurst(centre, velocity), spread_(spread), life_(life) {
    MakeStreaks(pieces_, centre, Count(count));
}

void CParticle00::Update() {
    // The life is tested first, so the centre is not moved in the update that ends it. After
    // delete this no member may be touched, hence the return before the pieces are placed.
    if (!LifeGoesOn(t_, life_) || !MoveNear(centre_, velocity_)) {
        delete this;
        return;
    }
    PlaceStreaks(pieces_, centre_, spread_, StepEaseOutFloat(0.0f, 1.0f, t_, life_));
}

void CParticle00::Draw() {
    const CRect source(0, 0, 128, 64);
    // s scales the height only, about the streak's own line: at s 0.5 the quad is 32 pixels high
    // and its top lies 16 above p.y, so it thins evenly from both sides.
    const float s = StepLerpFloat(1.0f, 0.0f, t_, life_);
    const CColor color(255, 255, 255, static_cast<unsigned>(StepEaseInInt(255, 0, t_, life_)));
    for (const BurstParticle& p : pieces_) {
        CRect drawn(0, 0, 128, TruncateToInt(64.0f * s));
        // The streak's point lies 44 pixels from the left edge of the 128, not in the middle, so
        // once turned the quad reaches 84 pixels ahead along the heading and 44 behind.
        drawn.Offset(TruncateToInt(p.x - 44.0f), TruncateToInt(p.y - 32.0f * s));
        // A primitive of its own per streak, turned by the streak's heading about the streak.
        DrawTurnedQuad(kStreakDepth, StageRectToScreen(drawn), color, source, g_particle00Textures.Get(0), kBlendAdd,
                       p.x, p.y, p.angle);
    }
}

void CParticle00::LoadTextures() { g_particle00Textures.Load(kParticle00Names); }
void CParticle00::ReleaseTextures() { g_particle00Textures.Release(); }

// ---------------------------------------------------------------------------------------------
// CParticle01

CParticle01::CParticle01(const D3DXVECTOR2& centre, const D3DXVECTOR2& velocity, const D3DXVECTOR2& spread,
                         int flightTime, int holdTime, int count)
    : CBurst(centre, velocity), spread_(spread), flightTime_(flightTime), holdTime_(holdTime) {
    MakeStreaks(pieces_, centre, Count(count));
}

// Counts t_ itself because the counter restarts between the phases. With flight 15 and hold 30,
// update 15 switches to holding with t_ at 0 and update 45 deletes the effect.
void CParticle01::Update() {
    ++t_;
    // The branches exclude each other, so the update that starts the hold cannot also end it; even
    // a holdTime_ of 0 leaves one frame of holding.
    if (phase_ == static_cast<int>(Phase::kHolding)) {
        if (t_ >= holdTime_) {
            delete this;
            return;
        }
    } else if (t_ >= flightTime_) {
        phase_ = static_cast<int>(Phase::kHolding);
        // Draw measures the hold by t_ against holdTime_, so the hold has to start from 0.
        t_ = 0;
    }
    // The centre goes on moving during the hold although the pieces no longer follow it, so
    // leaving the near area can still end the effect early.
    if (!MoveNear(centre_, velocity_)) {
        delete this;
        return;
    }
    // Holding pieces stay where the last flying update put them.
    if (phase_ == static_cast<int>(Phase::kFlying)) {
        // The last flying update has t_ at flightTime_ - 1, so the pieces stop just short of the
        // full spread, at step 14 of 15. With a flightTime_ of 1 this is never reached and they
        // stay at the centre.
        PlaceStreaks(pieces_, centre_, spread_, StepEaseOutFloat(0.0f, 1.0f, t_, flightTime_));
    }
}

void CParticle01::Draw() {
    const CRect source(0, 0, 128, 128);
    int width = 0;
    int height = 0;
    int alpha = 255;
    if (phase_ == static_cast<int>(Phase::kFlying)) {
        // The streak shortens from 75 to 5 pixels along its heading.
        const float k = StepEaseInFloat(1.0f, 0.0f, t_, flightTime_);
        width = TruncateToInt(70.0f * k + 5.0f);
        height = 12;
    } else {
        // It narrows along its heading and stretches across it towards 412 pixels.
        const float k = StepEaseInFloat(1.0f, 0.0f, t_, holdTime_);
        alpha = StepEaseInInt(255, 0, t_, holdTime_);
        width = TruncateToInt(5.0f * k);
        // At k 1 this gives 5 by 12, the size the flying branch shrinks towards, so the shape
        // joins up at the switch. At k 0.5 it is 2 by 212, the width cut down from 2.5.
        height = TruncateToInt((1.0f - k) * 400.0f + 12.0f);
    }
    const CColor color(255, 255, 255, static_cast<unsigned>(alpha));
    for (const BurstParticle& p : pieces_) {
        CRect drawn(0, 0, width, height);
        // Unlike CParticle00, the quad is centred on its point. The halves are whole pixels: a
        // width of 75 is shifted left by 37.
        drawn.Offset(TruncateToInt(p.x - static_cast<float>(width / 2)), TruncateToInt(p.y - static_cast<float>(height / 2)));
        DrawTurnedQuad(kStretchDepth, StageRectToScreen(drawn), color, source, g_particle01Textures.Get(0), kBlendAdd,
                       p.x, p.y, p.angle);
    }
}

void CParticle01::LoadTextures() { g_particle01Textures.Load(kParticle01Names); }
void CParticle01::ReleaseTextures() { g_particle01Textures.Release(); }

// ---------------------------------------------------------------------------------------------
// CParticle02

CParticle02::CParticle02(const D3DXVECTOR2& centre, const D3DXVECTOR2& velocity, const D3DXVECTOR2& spread,
                         int life, int count)
    : CBurst(centre, velocity), spread_(spread), life_(life) {
    const int n = Count(count);
    pieces_.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // One factor sets both reach and size, so larger chips also fly farther. A draw of 0.25
        // gives f 0.75: with a spread of 64 the chip reaches 48 pixels and has size 7.5, drawn as
        // 7.
        const float f = RandomReal(0.5f) + 0.5f;
        BurstChip chip{centre.x, centre.y, f * spread.x, f * spread.y, 10.0f * f, 0.0f};
        // Drawn in a statement of its own after f, which keeps the order of the generator calls
        // fixed for each chip.
        chip.angle = RandomHeading();
        pieces_.push_back(chip);
    }
}

void CParticle02::Update() {
    if (!LifeGoesOn(t_, life_) || !MoveNear(centre_, velocity_)) {
        delete this;
        return;
    }
    const float k = StepEaseOutFloat(0.0f, 1.0f, t_, life_);
    for (BurstChip& c : pieces_) {
        c.x = std::cos(c.angle) * c.reachX * k + centre_.x;
        c.y = std::sin(c.angle) * c.reachY * k + centre_.y;
    }
}

void CParticle02::Draw() {
    const CRect source(0, 0, 128, 128);
    const CColor color(255, 255, 255, static_cast<unsigned>(StepEaseInInt(255, 0, t_, life_)));
    // The chips are never turned, their angle serving only the motion, so they can share a batch
    // where the streaks need a quad each.
    CSpriteBatch batch(kChipDepth, kBlendAdd);
    batch.Reset(g_particle02Textures.Get(0));
    for (const BurstChip& c : pieces_) {
        const int b = TruncateToInt(c.size);
        CRect quad(0, 0, b, b);
        quad.Offset(TruncateToInt(c.x - static_cast<float>(b / 2)), TruncateToInt(c.y - static_cast<float>(b / 2)));
        batch.Add(StageRectToScreen(quad), color, source);
    }
}

void CParticle02::LoadTextures() { g_particle02Textures.Load(kParticle02Names); }
void CParticle02::ReleaseTextures() { g_particle02Textures.Release(); }

// ---------------------------------------------------------------------------------------------
// CSpark00

CSpark00::CSpark00(const D3DXVECTOR2& centre, const D3DXVECTOR2& velocity, const D3DXVECTOR2& size,
                   const CColor& colour, int life, int count)
    : CBurst(centre, velocity), size_(size), colour_(colour), life_(life) {
    const int n = Count(count);
    pieces_.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        SparkRay ray{};
        // The draws run in a fixed order per ray: reach, half width, heading, spin. Reordering
        // them would change the star that a given generator state produces.
        const float f = RandomReal(0.5f) + 0.5f;
        ray.reachX = f * size.x;
        ray.reachY = f * size.y;
        // Half the wedge, as Draw opens it to both sides of the angle: a draw of 1.5 gives 5.5
        // degrees, a ray 11 degrees wide.
        ray.halfWidth = (RandomReal(3.0f) + 4.0f) * kRadiansPerDegree;
        ray.angle = RandomHeading();
        ray.spin = (RandomReal(2.0f) + 3.0f) * kRadiansPerDegree;
        pieces_.push_back(ray);
    }
}

void CSpark00::Update() {
    if (!LifeGoesOn(t_, life_) || !MoveNear(centre_, velocity_)) {
        delete this;
        return;
    }
    // Only the angles change here; Draw derives the corners from them. The angle is not wrapped,
    // since sine and cosine repeat each full turn.
    for (SparkRay& ray : pieces_) ray.angle += ray.spin;
}

void CSpark00::Draw() {
    const D3DXVECTOR3 c = StageToScreen(centre_.x, centre_.y, kSparkDepth);
    // The fade starts from the colour's own alpha, so a half-transparent colour begins half
    // transparent.
    const int alpha = StepLerpInt(ColorAlpha(colour_), 0, t_, life_);
    const CColor inner = ColorWithAlpha(colour_, alpha);
    // With alpha 0 at the two outer corners and the full value at the centre, each ray fades out
    // along its length as well as over its life.
    const CColor outer = ColorWithAlpha(colour_, 0);
    const CSize texel(0, 0);
    CPolygon2D* polygon = nullptr;
    int triangles = 0;
    for (const SparkRay& ray : pieces_) {
        // One triangle per ray; a star of more rays than one list holds goes on in another.
        if (!polygon || triangles >= polygon->GetCapacity()) {
            polygon = GetScene()->CreatePolygon2D(kSparkDepth);
            triangles = 0;
            // Without a new primitive the rest of the rays are left out of this frame; those
            // already added stay in theirs.
            if (!polygon) return;
            polygon->SetBlend(kBlendAdd);
        }
        const float a0 = ray.angle - ray.halfWidth;
        const float a1 = ray.angle + ray.halfWidth;
        const D3DXVECTOR3 rim0 = StageToScreen(std::cos(a0) * ray.reachX + centre_.x,
                                               std::sin(a0) * ray.reachY + centre_.y, kSparkDepth);
        const D3DXVECTOR3 rim1 = StageToScreen(std::cos(a1) * ray.reachX + centre_.x,
                                               std::sin(a1) * ray.reachY + centre_.y, kSparkDepth);
        polygon->AddVertex(&c, &inner, &texel);
        polygon->AddVertex(&rim0, &outer, &texel);
        polygon->AddVertex(&rim1, &outer, &texel);
        ++triangles;
    }
}

// ---------------------------------------------------------------------------------------------
// CStardust

CStardust::CStardust(const D3DXVECTOR2& centre, const D3DXVECTOR2& velocity, const D3DXVECTOR2& size, int life,
                     int count)
    : CEffectTask(kEffectPriority), centre_(centre), velocity_(velocity), size_(size), life_(life), count_(Count(count)) {}

void CStardust::Update() {
    // Deleting is the last thing done here, so no return is needed; a statement added below would
    // need one.
    if (!LifeGoesOn(t_, life_) || !MoveNear(centre_, velocity_)) delete this;
}

void CStardust::Draw() {
    // The whole ring turns by t / life of a quarter turn about its centre.
    const float turn = life_ > 0 ? static_cast<float>(t_) * (std::numbers::pi_v<float> / 2.0f) / static_cast<float>(life_) : 0.0f;
    const D3DXVECTOR3 axis(0.0f, 0.0f, 1.0f);
    // The pivot is in screen coordinates because the quads it turns have already gone through
    // StageRectToScreen.
    const D3DXVECTOR3 pivot = StageToScreen(centre_.x, centre_.y, kDustDepth);
    CTransEx trans;
    D3DXMATRIX m;
    D3DXMatrixRotationAxis(&m, &axis, turn);
    trans.SetMatrix(&m);
    trans.SetPivot(&pivot);

    const CRect source(0, 0, 32, 32);
    // One step ahead of the fade and the turn, so the ring is already open at t_ 0 and has its
    // full size at t_ = life - 1, where t_ alone would leave it one step short.
    const float a = StepLerpFloat(0.0f, 1.0f, t_ + 1, life_);
    const CColor color(255, 255, 255, static_cast<unsigned>(StepLerpInt(255, 0, t_, life_)));
    CSpriteBatch batch(kDustDepth, kBlendAdd);
    // The batch is declared after trans, so trans outlives it.
    batch.SetTransEx(&trans);
    batch.Reset(g_stardustTextures.Get(0));
    for (int i = 0; i < count_; ++i) {
        // The divisor cannot be 0, as a count of 0 never enters the loop. With 8 sprites, i = 2 is
        // a quarter of the way round, straight below the centre before the turn.
        const float around = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(count_);
        const float x = std::cos(around) * a * size_.x + centre_.x;
        const float y = std::sin(around) * a * size_.y + centre_.y;
        CRect quad = source;
        quad.Offset(TruncateToInt(x - 16.0f), TruncateToInt(y - 16.0f));
        batch.Add(StageRectToScreen(quad), color, source);
    }
}

void CStardust::LoadTextures() { g_stardustTextures.Load(kStardustNames); }
void CStardust::ReleaseTextures() { g_stardustTextures.Release(); }

/*
 * Takes a fixed set of particle records through birth, flight and decay, and draws their trails.
 * Update ages the live records first and emits second, so a new particle stays where Fill put it
 * until the next update. Fill samples the ranges the setters stored and claims a record whose
 * alive flag is 0; Age gives the record back once its whole trail has drained. Draw builds the
 * primitive and vertex steps for the current mode and passes them to Feed, which spreads the live
 * trail points over primitives. Capacity and settings have to be in place before Emit, since a
 * prewarm uses them at once.
 */
#include "game/actors/emitter.h"

#include <cmath>

#include "engine/core/interpolate.h"
#include "engine/core/rand.h"
#include "engine/render/batch_gx.h"
#include "engine/render/prim_geometry.h"
#include "engine/render/prim_sprite.h"
#include "engine/render/scene.h"
#include "engine/render/texture.h"

namespace {

constexpr int kEmitterPriority = 0;
constexpr int kLineList = 0;

int Alpha(const CColor& c) { return static_cast<int>(c.color >> 24); }

// Replaces the top byte and keeps the other three; an alpha outside 0 to 255 wraps, so 256 is
// stored as 0.
void SetAlpha(CColor& c, int alpha) {
    c.color = (c.color & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha & 0xFF) << 24);
}

} // namespace

CParticle::CParticle() { Clear(); }

CParticle::~CParticle() {
    Release();
    // An emitter that was never created may still hold a texture given to it.
    GetTextureManager()->Release(texture_);
    texture_ = nullptr;
}

void CParticle::Clear() {
    created_ = 0;
    drawMode_ = kScreenLines;
    depth_ = 0.0f;
    duration_ = 0;
    rate_ = 0.0f;
    position_ = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    acceleration_ = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    speed_ = polar_ = azimuth_ = size_ = life_ = advance_ = trail_ = fade_ = CParticleRange{};
    colour_ = CColor(255, 255, 255, 255);
    blend_ = 0;
    texture_ = nullptr;
    source_ = CRect();
    trans_.Clear();
    particles_.clear();
    emitting_ = 0;
    elapsed_ = 0;
    accumulator_ = 0.0f;
}

int CParticle::Create() {
    created_ = 1;
    GetTaskManager()->Register(this, kEmitterPriority);
    return 1;
}

// A second call does nothing, because Clear sets created_ back to 0. Clear also drops the records,
// so an emitter used again after this needs SetCapacity and its settings anew before it can emit.
void CParticle::Release() {
    if (!created_) return;
    GetTaskManager()->Unregister(this);
    GetTextureManager()->Release(texture_);
    texture_ = nullptr;
    Clear();
}

void CParticle::SetCapacity(int n) {
    particles_.resize(n > 0 ? static_cast<size_t>(n) : 0u);
    for (CParticleItem& item : particles_) item.alive = 0;
    // Reserving is done per record, so it has to follow the resize. The two trail setters reserve
    // as well, which lets capacity and trail length be set in either order.
    ReserveTrails();
}

void CParticle::ReserveTrails() {
    // Pick gives base + spread * [-1, 1); a trail has 1 + that many points. Settings beyond any
    // the game uses are left to grow on demand rather than reserved.
    constexpr float kMostReserved = 64.0f;
    // The absolute value covers a negative spread, which spans the same interval. Base 5 and
    // spread 2 give 8, so 9 points are reserved.
    const float longest = 1.0f + trail_.base + std::fabs(trail_.spread);
    // Negated so that a NaN returns here too, along with lengths below 1.
    if (!(longest >= 1.0f)) return;
    const size_t points = static_cast<size_t>(longest < kMostReserved ? longest : kMostReserved) + 1;
    for (CParticleItem& item : particles_) item.trail.reserve(points);
}

void CParticle::SetTexture(ITexture* texture) {
    CTextureManager* textures = GetTextureManager();
    // The new reference first: the texture held may be this very one, with no other holder.
    if (texture) textures->AddRef(texture);
    textures->Release(texture_);
    texture_ = texture;
    if (texture_) source_ = CRect(0, 0, texture_->GetWidth(), texture_->GetHeight());
}

// source_ keeps its former rectangle when the name is empty or the load fails.
void CParticle::LoadTexture(const std::string& name) {
    CTextureManager* textures = GetTextureManager();
    textures->Release(texture_);
    texture_ = nullptr;
    if (name.empty()) return;
    texture_ = textures->Load(name);
    if (texture_) source_ = CRect(0, 0, texture_->GetWidth(), texture_->GetHeight());
}

void CParticle::Emit(int prewarm) {
    emitting_ = 1;
    elapsed_ = 0;
    accumulator_ = 0.0f;
    for (int i = 0; i < prewarm; ++i) {
        Update();
        // Setting the clock back keeps the prewarm from using up the duration. With a duration of
        // 1 or less the first update already ends the emission, and the remaining rounds only age
        // particles.
        elapsed_ = 0;
    }
}

// Without kill, live particles fly on to their end, because Update ages the records before it
// looks at emitting_.
void CParticle::Stop(int kill) {
    emitting_ = 0;
    if (!kill) return;
    for (CParticleItem& item : particles_) item.alive = 0;
}

// Says nothing about the emission itself: from an empty start at rate 0.4, the first two updates
// leave this at 0 although particles are still to come. To know that everything is over,
// IsEmitting has to be 0 as well.
int CParticle::IsAlive() const {
    for (const CParticleItem& item : particles_) {
        if (item.alive) return 1;
    }
    return 0;
}

// The ranges, the colour and the position are read when a particle is born, so changing them
// leaves live particles alone. Acceleration, draw mode, depth and blend are read every frame and
// affect live ones too.
CParticle& CParticle::SetDrawMode(int mode) { drawMode_ = mode; return *this; }
CParticle& CParticle::SetDepth(float depth) { depth_ = depth; return *this; }
CParticle& CParticle::SetDuration(int frames) { duration_ = frames; return *this; }
CParticle& CParticle::SetRate(float perFrame) { rate_ = perFrame; return *this; }
CParticle& CParticle::SetPosition(float x, float y, float z) { position_ = D3DXVECTOR3(x, y, z); return *this; }
CParticle& CParticle::SetAcceleration(const D3DXVECTOR3& a) { acceleration_ = a; return *this; }
CParticle& CParticle::SetSpeed(float v) { speed_.base = v; return *this; }
CParticle& CParticle::SetSpeedSpread(float v) { speed_.spread = v; return *this; }
CParticle& CParticle::SetPolar(float radians) { polar_.base = radians; return *this; }
CParticle& CParticle::SetPolarSpread(float radians) { polar_.spread = radians; return *this; }
CParticle& CParticle::SetAzimuth(float radians) { azimuth_.base = radians; return *this; }
CParticle& CParticle::SetAzimuthSpread(float radians) { azimuth_.spread = radians; return *this; }
CParticle& CParticle::SetSize(float v) { size_.base = v; return *this; }
CParticle& CParticle::SetSizeSpread(float v) { size_.spread = v; return *this; }
CParticle& CParticle::SetLife(float frames) { life_.base = frames; return *this; }
CParticle& CParticle::SetLifeSpread(float frames) { life_.spread = frames; return *this; }
CParticle& CParticle::SetAdvance(float frames) { advance_.base = frames; return *this; }
CParticle& CParticle::SetAdvanceSpread(float frames) { advance_.spread = frames; return *this; }
CParticle& CParticle::SetTrail(float points) {
    trail_.base = points;
    ReserveTrails();
    return *this;
}
CParticle& CParticle::SetTrailSpread(float points) {
    trail_.spread = points;
    ReserveTrails();
    return *this;
}
CParticle& CParticle::SetFade(float frames) { fade_.base = frames; return *this; }
CParticle& CParticle::SetFadeSpread(float frames) { fade_.spread = frames; return *this; }
CParticle& CParticle::SetColour(const CColor& colour) { colour_ = colour; return *this; }
CParticle& CParticle::SetBlend(int mode) { blend_ = mode; return *this; }

// A number is drawn even when the spread is 0, so a spread setting does not shift the draws that
// follow. With base 10 and spread 4, a draw of 0.5 gives 8.
float CParticle::Pick(const CParticleRange& range) const {
    const float r = static_cast<float>(GetRand()->Real(2.0f));
    return (r - 1.0f) * range.spread + range.base;
}

void CParticle::Age(CParticleItem& item) {
    --item.life;
    item.velocity += acceleration_;
    std::vector<CParticleTrailPoint>& trail = item.trail;
    const int points = static_cast<int>(trail.size());
    // Fill makes at least one point; this keeps trail[0] below valid for an empty trail.
    if (points == 0) {
        item.alive = 0;
        return;
    }
    // The trail shifts by one, fading linearly from the head's alpha before this update to 0.
    const int headAlpha = Alpha(trail[0].color);
    // Runs from the tail forward so that each point takes its neighbour's old value before that is
    // overwritten; the alive flags travel along. With a head alpha of 200 and 4 points, the alphas
    // behind the head become 150, 100 and 50.
    for (int r = points - 1; r >= 1; --r) {
        trail[static_cast<size_t>(r)] = trail[static_cast<size_t>(r - 1)];
        SetAlpha(trail[static_cast<size_t>(r)].color, StepLerpInt(headAlpha, 0, r, points));
    }
    CParticleTrailPoint& head = trail[0];
    if (item.life > 0) {
        head.position += item.velocity;
        // The step grows as life runs down: with fade 10 and life 4 it is step 6 of 10. Starting
        // from item.color instead of the head's own alpha keeps the fade from compounding.
        SetAlpha(head.color, StepLerpInt(Alpha(item.color), 0, item.fade - item.life, item.fade));
        return;
    }
    // A dead head drains out of the trail one point per update.
    head.alive = 0;
    // A full trail of 4 points still has three live ones when life reaches 0 and needs three more
    // updates to empty; a trail of one point ends at once.
    for (const CParticleTrailPoint& p : trail) {
        if (p.alive) return;
    }
    item.alive = 0;
}

void CParticle::Fill(CParticleItem& item) {
    item.alive = 1;
    // The order of the draws is part of the result: moving one hands different random numbers to
    // the values after it.
    const float speed = Pick(speed_);
    const float polar = Pick(polar_);
    const float azimuth = Pick(azimuth_);
    float v[3];
    SphericalToVec3Array(speed, polar, azimuth, v);
    item.velocity = D3DXVECTOR3(v[0], v[1], v[2]);
    item.size = Pick(size_);
    item.color = colour_;
    item.life = TruncateToInt(Pick(life_));
    item.fade = TruncateToInt(Pick(fade_));
    const float advance = Pick(advance_);
    float trail = Pick(trail_);
    // The head accounts for the 1, so with negative picks raised to 0 there is at least one point
    // and trail[0] exists. A pick of 2.7 gives 3 points.
    if (trail < 0.0f) trail = 0.0f;
    const int points = TruncateToInt(1.0f + trail);
    item.trail.resize(static_cast<size_t>(points));
    // A reused record may still carry live flags from its previous particle.
    for (CParticleTrailPoint& p : item.trail) p.alive = 0;
    CParticleTrailPoint& head = item.trail[0];
    head.alive = 1;
    // The start offset is measured in frames of flight: at 2 units per frame, an advance of 3
    // starts the particle 6 units from position_.
    head.position = position_ + item.velocity * advance;
    head.color = item.color;
}

void CParticle::Update() {
    for (CParticleItem& item : particles_) {
        if (item.alive) Age(item);
    }
    if (emitting_) {
        ++elapsed_;
        // Tested before emitting, so the update that reaches the duration emits nothing: a
        // duration of 3 emits in two updates.
        if (elapsed_ >= duration_) emitting_ = 0;
    }
    if (!emitting_) return;
    // The fraction is carried over: from 0, a rate of 0.4 emits nothing twice, then one particle,
    // and keeps about 0.2.
    accumulator_ += rate_;
    const float whole = std::floor(accumulator_);
    accumulator_ -= whole;
    const int n = TruncateToInt(whole);
    // Emissions that find no free record in this update are lost.
    size_t search = 0;
    // The search goes on from where it stopped, since Fill marks the record it takes and no
    // earlier one is free.
    for (int i = 0; i < n; ++i) {
        while (search < particles_.size() && particles_[search].alive) ++search;
        if (search >= particles_.size()) return;
        Fill(particles_[search]);
    }
}

// Every live trail point becomes one item: a primitive is filled to its capacity before the next
// is taken. A scene with no primitive left ends the drawing of this frame.
template <class Prim, class Make, class Put>
void CParticle::Feed(Make make, Put put) {
    // The primitive and its remaining room carry over from one particle to the next. With no live
    // point, make is not called and no primitive is taken.
    Prim* prim = nullptr;
    int free = 0;
    for (const CParticleItem& item : particles_) {
        if (!item.alive) continue;
        for (const CParticleTrailPoint& point : item.trail) {
            if (!point.alive) continue;
            if (free <= 0) {
                prim = make();
                if (!prim) return;
                free = prim->GetCapacity();
            }
            put(prim, item, point);
            --free;
        }
    }
}

void CParticle::Draw() {
    CScene* scene = GetScene();
    if (drawMode_ == kScreenLines || drawMode_ == kWorldLines) {
        const bool world = drawMode_ == kWorldLines;
        auto make = [&]() -> IPrimitiveLine* {
            IPrimitiveLine* line = CreateRetainedPrimitive<IPrimitiveLine>(
                world, trans_, [&] { return scene->CreateLine3D(depth_); }, [&] { return scene->CreateLine2D(depth_); });
            if (!line) return nullptr;
            line->SetType(kLineList);
            line->SetBlend(blend_);
            return line;
        };
        auto put = [](IPrimitiveLine* line, const CParticleItem& item, const CParticleTrailPoint& point) {
            D3DXVECTOR3 d;
            // Each point of a trail uses the particle's current velocity, so older segments turn
            // with it. A size of 8 reaches 4 units to either side of the point.
            D3DXVec3Normalize(&d, &item.velocity);
            d *= item.size;
            const D3DXVECTOR3 a = point.position - d / 2.0f;
            const D3DXVECTOR3 b = point.position + d / 2.0f;
            line->AddVertex(&a, &point.color);
            line->AddVertex(&b, &point.color);
        };
        Feed<IPrimitiveLine>(make, put);
        return;
    }
    const bool world = drawMode_ == kWorldSquares;
    auto make = [&]() -> IPrimitiveSprite* {
        IPrimitiveSprite* sprite = CreateRetainedPrimitive<IPrimitiveSprite>(
            world, trans_, [&] { return scene->CreateSprite3D(depth_); }, [&] { return scene->CreateSprite2D(depth_); });
        if (!sprite) return nullptr;
        sprite->SetTexture(texture_);
        sprite->SetBlend(blend_);
        return sprite;
    };
    auto put = [this](IPrimitiveSprite* sprite, const CParticleItem& item, const CParticleTrailPoint& point) {
        const float half = item.size / 2.0f;
        // The corners are truncated separately, so the width can differ from the size: x 10.25
        // with size 5.5 spans 7 to 13.
        const CRect r(TruncateToInt(point.position.x - half), TruncateToInt(point.position.y - half),
                      TruncateToInt(point.position.x + half), TruncateToInt(point.position.y + half));
        sprite->AddRectInt(&r, point.position.z, &point.color, &source_);
    };
    Feed<IPrimitiveSprite>(make, put);
}

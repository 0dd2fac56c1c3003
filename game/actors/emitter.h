#pragma once
// CParticle, the particle emitter: from one point it emits particles at a set rate for a set
// number of frames, each with a random direction, speed, size, life, start offset, trail length
// and fade length drawn around configured bases (base - spread up to base + spread, from the
// shared generator in a fixed order). Particles move under a constant acceleration and keep a
// short trail of past positions, newest first, that fades from the head's alpha to 0. Every trail
// point is drawn as a short segment along the particle's velocity or as a square, in screen or
// world space, packed into as few primitives as their capacity allows.
//
// The emitter is a task of its own (priority 0) that its owner embeds as a member, configures once
// and fires with Emit. It is no effect: it never deletes itself, and its coordinates go to the
// primitives as they are (no stage camera). Life cycle: constructed idle; Create registers the
// task; Release (also the destructor) unregisters it and returns to idle.
//
// Memory: the particle records are allocated by SetCapacity and reused; a record's trail array
// grows only when a particle needs a longer trail than that record ever had.
#include <string>
#include <vector>

#include "engine/core/task.h"
#include "engine/core/types.h"
#include "engine/core/vecmath.h"
#include "engine/render/primitive.h"

class ITexture;

struct CParticleTrailPoint {
    int alive = 0;
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    CColor color;
};

struct CParticleItem {
    int alive = 0;
    std::vector<CParticleTrailPoint> trail; // newest point first
    D3DXVECTOR3 velocity{0.0f, 0.0f, 0.0f}; // units per frame
    float size = 0.0f;
    CColor color;
    int life = 0; // frames left
    int fade = 0; // frames
};

// A base and a spread: drawn values are uniform in [base - spread, base + spread).
struct CParticleRange {
    float base = 0.0f;
    float spread = 0.0f;
};

class CParticle : public IBlend, public ITask {
public:
    // Draw modes: segments in screen space, segments in world space, squares in world space; any
    // other value (the game uses 2) draws squares in screen space.
    enum DrawMode : int {
        kScreenLines = 0,
        kWorldLines = 1,
        kScreenSquares = 2,
        kWorldSquares = 3,
    };

    CParticle();
    ~CParticle() override;
    CParticle(const CParticle&) = delete;
    CParticle& operator=(const CParticle&) = delete;

    // Every member to its default: draw mode 0, depth 0, duration 0, rate 0, position and
    // acceleration 0, every range 0, white, blend 0, no texture, identity transform, no records,
    // not emitting. A texture held is forgotten, not given back.
    void Clear();
    // Registers the task at priority 0; 1.
    int Create();
    // When created: unregisters, gives the texture back, Clear.
    void Release();
    // Exactly n records (a negative n as 0), every one dead.
    void SetCapacity(int n);
    // Takes a reference on the new texture before giving back the one held (which may be the same
    // texture); the source rectangle becomes the new texture's whole image. Null leaves none.
    void SetTexture(ITexture* texture);
    // Gives back the texture held; a non-empty name is then loaded (none when it cannot be).
    void LoadTexture(const std::string& name);
    // Starts an emission (particles alive stay alive), then runs prewarm updates at once; the
    // emission clock is set back to 0 after each of them.
    void Emit(int prewarm);
    // Ends the emission; with kill non-zero every particle dies at once.
    void Stop(int kill);
    // 1 while any particle is alive.
    int IsAlive() const;

    CParticle& SetDrawMode(int mode);
    CParticle& SetDepth(float depth);
    CParticle& SetDuration(int frames);
    CParticle& SetRate(float perFrame);
    CParticle& SetPosition(float x, float y, float z);
    CParticle& SetAcceleration(const D3DXVECTOR3& acceleration);
    CParticle& SetSpeed(float v);
    CParticle& SetSpeedSpread(float v);
    CParticle& SetPolar(float radians);
    CParticle& SetPolarSpread(float radians);
    CParticle& SetAzimuth(float radians);
    CParticle& SetAzimuthSpread(float radians);
    CParticle& SetSize(float v);
    CParticle& SetSizeSpread(float v);
    CParticle& SetLife(float frames);
    CParticle& SetLifeSpread(float frames);
    CParticle& SetAdvance(float frames);
    CParticle& SetAdvanceSpread(float frames);
    CParticle& SetTrail(float points);
    CParticle& SetTrailSpread(float points);
    CParticle& SetFade(float frames);
    CParticle& SetFadeSpread(float frames);
    CParticle& SetColour(const CColor& colour);
    CParticle& SetBlend(int mode);

    // One frame: live particles age and move, the emission clock runs, new particles are emitted.
    void Update() override;
    void Draw() override;

    int IsCreated() const { return created_; }
    int IsEmitting() const { return emitting_; }
    ITexture* GetTexture() const { return texture_; }
    const CRect& GetSource() const { return source_; }
    const std::vector<CParticleItem>& GetItems() const { return particles_; }

private:
    float Pick(const CParticleRange& range) const;
    void Fill(CParticleItem& item);
    // Gives every record room for the longest trail the settings can pick, so particles born in
    // the frames to come never grow a trail on the heap.
    void ReserveTrails();
    void Age(CParticleItem& item);
    template <class Prim, class Make, class Put>
    void Feed(Make make, Put put);

    int created_ = 0;
    int drawMode_ = 0;
    float depth_ = 0.0f;
    int duration_ = 0;
    float rate_ = 0.0f;
    D3DXVECTOR3 position_{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 acceleration_{0.0f, 0.0f, 0.0f};
    CParticleRange speed_, polar_, azimuth_, size_, life_, advance_, trail_, fade_;
    CColor colour_;
    int blend_ = 0;
    ITexture* texture_ = nullptr;
    CRect source_;
    CTransEx trans_;
    std::vector<CParticleItem> particles_;
    int emitting_ = 0;
    int elapsed_ = 0;
    float accumulator_ = 0.0f;
};

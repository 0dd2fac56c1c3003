#pragma once
// Effects that scatter a fixed number of pieces from one centre, each piece on its own random
// heading drawn from the shared generator (piece by piece, in order), over a fixed life:
// - CParticle00: streaks of "effect\particle00.bmp" that fly out along their heading, thinning and
//   fading; one primitive per piece, turned by the piece's heading.
// - CParticle01: streaks of "effect\particle01.bmp" that fly out and shorten, then stand and
//   stretch across their heading while fading; one turned primitive per piece.
// - CParticle02: square chips of "effect\particle02.bmp" of random size and reach.
// - CSpark00: an untextured star of thin wedge-shaped rays that spin and fade.
// - CStardust: a ring of "effect\stardust00.bmp" sprites that widens to its size while the whole
//   ring turns a quarter turn.
// Chips, rays and dust share one primitive per effect; a count beyond what one primitive holds
// continues in further primitives of the same depth. Each effect moves its centre by its velocity
// every update and is deleted when its life is over or its centre leaves the near area. All are
// additive, at task priority 50; a negative count is taken as 0.
#include <memory_resource>
#include <vector>

#include "engine/core/types.h"
#include "engine/core/vecmath.h"
#include "game/actors/effect_task.h"

struct BurstParticle {
    float x, y;  // current position
    float angle; // heading, radians
};

struct BurstChip {
    float x, y;
    float reachX, reachY; // the offset reached at the end of the life along each axis
    float size;           // side of the square, pixels
    float angle;
};

struct SparkRay {
    float reachX, reachY; // the ray's length along each axis
    float halfWidth;      // radians
    float angle;          // radians
    float spin;           // radians added per update
};

// What the bursts with piece records share: the frame counter, the centre and its velocity, and
// the pieces, made in the constructor from node memory kept across frames.
template <class Piece>
class CBurst : public CEffectTask {
public:
    ~CBurst() override = default;
    const std::pmr::vector<Piece>& GetPieces() const { return pieces_; }

protected:
    static constexpr int kPriority = 50;
    struct PieceMemory;
    CBurst(const D3DXVECTOR2& centre, const D3DXVECTOR2& velocity)
        : CEffectTask(kPriority), centre_(centre), velocity_(velocity), pieces_(SharedEffectMemory<PieceMemory>()) {}

    int t_ = 0;
    D3DXVECTOR2 centre_;
    D3DXVECTOR2 velocity_;
    std::pmr::vector<Piece> pieces_;
};

class CParticle00 final : public CBurst<BurstParticle>, public CPooled<CParticle00, 64> {
public:
    // The creators pass velocity (0, 0), spread (128, 128), life 15 and count 6.
    CParticle00(const D3DXVECTOR2& centre, const D3DXVECTOR2& velocity, const D3DXVECTOR2& spread, int life,
                int count);
    ~CParticle00() override = default;

    void Update() override;
    void Draw() override;

    static void LoadTextures();
    static void ReleaseTextures();
    static void ResetSprites() {}

private:
    D3DXVECTOR2 spread_;
    int life_;
};

class CParticle01 final : public CBurst<BurstParticle>, public CPooled<CParticle01, 64> {
public:
    // The creator passes (0, 0), (128, 128), flight 15, hold 30 and count 6.
    CParticle01(const D3DXVECTOR2& centre, const D3DXVECTOR2& velocity, const D3DXVECTOR2& spread, int flightTime,
                int holdTime, int count);
    ~CParticle01() override = default;

    // Flying for flightTime - 1 updates, then holding for holdTime updates (counted from 0).
    void Update() override;
    void Draw() override;

    static void LoadTextures();
    static void ReleaseTextures();
    static void ResetSprites() {}

private:
    int phase_ = 0; // 0 flying, 1 holding
    D3DXVECTOR2 spread_;
    int flightTime_;
    int holdTime_;
};

class CParticle02 final : public CBurst<BurstChip>, public CPooled<CParticle02, 64> {
public:
    // The creator passes (0, 0), (64, 64), life 30 and count 6.
    CParticle02(const D3DXVECTOR2& centre, const D3DXVECTOR2& velocity, const D3DXVECTOR2& spread, int life,
                int count);
    ~CParticle02() override = default;

    void Update() override;
    void Draw() override;

    static void LoadTextures();
    static void ReleaseTextures();
    static void ResetSprites() {}

private:
    D3DXVECTOR2 spread_;
    int life_;
};

class CSpark00 final : public CBurst<SparkRay>, public CPooled<CSpark00, 16> {
public:
    // size: the full ray length on each axis; colour: the rays' colour and starting alpha.
    CSpark00(const D3DXVECTOR2& centre, const D3DXVECTOR2& velocity, const D3DXVECTOR2& size, const CColor& colour,
             int life, int count);
    ~CSpark00() override = default;

    void Update() override;
    void Draw() override;

    const std::pmr::vector<SparkRay>& GetRays() const { return pieces_; }

    static void LoadTextures() {}
    static void ReleaseTextures() {}
    static void ResetSprites() {}

private:
    D3DXVECTOR2 size_;
    CColor colour_;
    int life_;
};

class CStardust final : public CEffectTask, public CPooled<CStardust, 16> {
public:
    // size: the ring's final radius on each axis; count sprites evenly round it.
    CStardust(const D3DXVECTOR2& centre, const D3DXVECTOR2& velocity, const D3DXVECTOR2& size, int life, int count);
    ~CStardust() override = default;

    void Update() override;
    void Draw() override;

    static void LoadTextures();
    static void ReleaseTextures();
    static void ResetSprites() {}

private:
    int t_ = 0;
    D3DXVECTOR2 centre_;
    D3DXVECTOR2 velocity_;
    D3DXVECTOR2 size_;
    int life_;
    int count_;
};

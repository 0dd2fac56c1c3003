// The swordsman's gun shot and sword wave, and the turned quad both turned shots draw.
#include "game/actors/player_shot.h"

#include <algorithm>
#include <cmath>

#include "game/actors/sprite_batch.h"
#include "game/stage/stage.h"

namespace {

constexpr float kDepth = 0.55f;
// One past the last gun cell, so the animation, which wraps within 0 to 3, never reaches it. A gun
// shot with this frame has no attack, draws nothing and is deleted by its next Update.
constexpr int kSpentFrame = 4;
constexpr int kGunFrames = 4;
constexpr int kGunFrameTicks = 4; // the frame advances once the tick passes 3
constexpr float kGunRadius = 10.0f;
constexpr float kWaveRadius = 20.0f;
constexpr int kBlendAdd = 1;
const CColor kWhite(255, 255, 255, 255);

const char* const kGunImages[1] = {"playershot\\playershot00.bmp"};
const char* const kWaveImages[1] = {"playershot\\playershot01.bmp"};

// The gun shots draw into one shared batch per frame; the waves each take a primitive of their
// own, being turned by their own matrix.
CBatchedTextures<1>& GunImages() {
    static CBatchedTextures<1> images(kDepth);
    return images;
}

CTextureTable<1>& WaveImages() {
    static CTextureTable<1> images;
    return images;
}

// The anchor sits three quarters along the cell, so most of the picture lies left of the shot's
// position. frame must be 0 to 3; Draw leaves before this for a spent shot.
const SpriteCell& GunCell(int frame) {
    static const SpriteCell cells[kGunFrames] = {
        {0, CSize(0, 0), CSize(64, 32), CSize(48, 16)},
        {0, CSize(64, 0), CSize(64, 32), CSize(48, 16)},
        {0, CSize(128, 0), CSize(64, 32), CSize(48, 16)},
        {0, CSize(192, 0), CSize(64, 32), CSize(48, 16)},
    };
    return cells[frame];
}

const SpriteCell& WaveCell(int kind) {
    static const SpriteCell cells[4] = {
        {0, CSize(0, 0), CSize(128, 64), CSize(96, 32)},
        {0, CSize(128, 0), CSize(128, 64), CSize(96, 32)},
        {0, CSize(0, 64), CSize(128, 64), CSize(96, 32)},
        {0, CSize(128, 64), CSize(128, 64), CSize(96, 32)},
    };
    return cells[kind];
}

// Writes only the attack fields, so callers clear info first; a shot that cannot hit returns it
// just cleared.
void FillAttack(HitInfo& info, const D3DXVECTOR2& centre, float radius, int damage, IPlayer* owner) {
    info.attack.kind = HitShapeCircle;
    info.attack.centre = centre;
    info.attack.radius = radius;
    info.damage = damage;
    info.owner = owner;
}

} // namespace

void DrawTurnedPlayerShot(const SpriteCell& cell, ITexture* texture, const D3DXVECTOR2& at,
                          const D3DXVECTOR2& velocity, int blend) {
    // The quad turns about the shot's own position. Velocity (5, 0) gives angle 0 and shows the
    // cell as stored; (0, 5), straight down the screen, gives a quarter turn. A zero velocity also
    // gives 0.
    DrawTurnedQuad(kDepth, CellScreenRect(cell, at), kWhite, cell.Source(), texture, blend, at.x, at.y,
                   std::atan2(velocity.y, velocity.x));
}

// ---------------------------------------------------------------------------------------------
// CPlayerShot00

CPlayerShot00::CPlayerShot00(IPlayer* owner, const D3DXVECTOR2& position, const D3DXVECTOR2& velocity)
    : owner_(owner), position_(position), velocity_(velocity) {
    // The destructor undoes this registration, so a shot can be deleted from its own Update. That
    // also means shots must be made with new.
    GetTaskManager()->Register(this, 50);
}

CPlayerShot00::~CPlayerShot00() { GetTaskManager()->Unregister(this); }

void CPlayerShot00::GetHitInfo(HitInfo& info) {
    info.Clear();
    if (frame_ != kSpentFrame) FillAttack(info, position_, kGunRadius, kDamage, owner_);
}

void CPlayerShot00::Update() {
    ++tick_;
    // Comes before the movement, so a spent shot goes no further; the return keeps the code below
    // from touching deleted members.
    if (frame_ == kSpentFrame) {
        delete this;
        return;
    }
    // After a reset tick_ counts 1, 2, 3, 4, so each cell stays for four updates and the cycle
    // takes 16.
    if (tick_ >= kGunFrameTicks) {
        frame_ = (frame_ + 1) % kGunFrames;
        tick_ = 0;
    }
    position_ += velocity_;
    if (!GetStageProxy()->IsInView(&position_)) delete this;
}

void CPlayerShot00::Draw() {
    if (frame_ == kSpentFrame) return;
    const SpriteCell& cell = GunCell(frame_);
    // A batch the scene could not give is asked for again by the next quad.
    GunImages().Add(cell.texture, CellScreenRect(cell, position_), kWhite, cell.Source());
}

void CPlayerShot00::LoadTextures() { GunImages().Load(kGunImages); }
void CPlayerShot00::ReleaseTextures() { GunImages().Release(); }
void CPlayerShot00::ResetSprites() { GunImages().Reset(); }

// ---------------------------------------------------------------------------------------------
// CPlayerShot01

CPlayerShot01::CPlayerShot01(IPlayer* owner, int kind, const D3DXVECTOR2& position, const D3DXVECTOR2& velocity)
    : owner_(owner), kind_(kind), position_(position), velocity_(velocity) {
    GetTaskManager()->Register(this, 50);
}

CPlayerShot01::~CPlayerShot01() { GetTaskManager()->Unregister(this); }

void CPlayerShot01::GetHitInfo(HitInfo& info) {
    info.Clear();
    // While rest_ is above 0 the wave flies and is drawn but cannot hit. Update takes off one per
    // frame, so a rest_ of 3 allows hits again after three updates.
    if (rest_ <= 0) FillAttack(info, position_, kWaveRadius, kDamage, owner_);
}

void CPlayerShot01::Update() {
    ++counter_;
    position_ += velocity_;
    // Tested after the move, so the wave goes in the same frame it leaves the view. Returning here
    // matters because rest_ is still written below.
    if (!GetStageProxy()->IsInView(&position_)) {
        delete this;
        return;
    }
    rest_ = std::max(0, rest_ - 1);
}

void CPlayerShot01::Draw() {
    // Kinds outside the four looks have no cell and draw nothing.
    if (kind_ < 0 || kind_ > 3) return;
    const SpriteCell& cell = WaveCell(kind_);
    DrawTurnedPlayerShot(cell, WaveImages().Get(cell.texture), position_, velocity_, kBlendAdd);
}

// Loads the one table that all waves draw from, not a copy for each shot.
void CPlayerShot01::LoadTextures() { WaveImages().Load(kWaveImages); }
void CPlayerShot01::ReleaseTextures() { WaveImages().Release(); }

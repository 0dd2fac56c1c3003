// The knocked-away light enemy flying on as a projectile of the player who knocked it.
#include <array>

#include "game/actors/burst_effects.h"
#include "game/actors/player_shot.h"
#include "game/actors/sound_effect.h"
#include "game/stage/stage.h"

namespace {

enum class Phase { kFlying = 0, kExploding = 1 };

constexpr int kImages = 8;          // a flight and an explosion image per kind
constexpr int kFlightFrames = 11;
constexpr int kExplosionFrames = 6;
constexpr int kFrameTicks = 3;
// Counts 0 to 17 at 3 a cell show the six explosion cells once, 17 / 3 = 5 being the last; a
// higher limit would let the % in Draw start them over.
constexpr int kLastExplosionCount = 17; // deleted once the counter passes it
constexpr int kFirstContactSound = 2;

// The order matters: Draw finds an image by its position, a flight image followed by the explosion
// of the same kind, so kind 3 uses the last two names.
const char* const kImageNames[kImages] = {
    "playershot\\shiromarushot00.bmp", "playershot\\shiromarushot01.bmp", "playershot\\shiromarushot02.bmp",
    "playershot\\shiromarushot03.bmp", "playershot\\shiromarushot04.bmp", "playershot\\shiromarushot05.bmp",
    "playershot\\shiromarushot06.bmp", "playershot\\shiromarushot07.bmp",
};

// Built at the first call and shared by all these shots, so a load or release acts for every one
// of them.
CTextureTable<kImages>& Images() {
    static CTextureTable<kImages> images;
    return images;
}

// Frames 0-10 fly on slot 0, frames 11-16 explode on slot 1, four cells a row.
const SpriteCell& Cell(int frame) {
    static const std::array<SpriteCell, kFlightFrames + kExplosionFrames> cells = [] {
        std::array<SpriteCell, kFlightFrames + kExplosionFrames> c{};
        for (int i = 0; i < kFlightFrames + kExplosionFrames; ++i) {
            const int slot = i < kFlightFrames ? 0 : 1;
            const int k = i < kFlightFrames ? i : i - kFlightFrames;
            // Counting restarts for the explosion image: frame 10 is the cell at (256, 256) of
            // slot 0, frame 16 has k = 5 and is the cell at (128, 128) of slot 1. The anchor (64,
            // 64) is the middle of the cell.
            c[static_cast<size_t>(i)] = SpriteCell{slot, CSize(128 * (k % 4), 128 * (k / 4)), CSize(128, 128), CSize(64, 64)};
        }
        return c;
    }();
    return cells[static_cast<size_t>(frame)];
}

} // namespace

float CShiromaruShot::FlightRadius(int kind) {
    switch (kind) {
    case 1: return 18.0f;
    case 2: return 10.0f;
    case 3: return 16.0f;
    default: return 20.0f;
    }
}

// A chain passed in is joined, so kills go on counting in it; null starts a new one. The
// initialiser sets chain_ before the body uses it, and this class does not delete the chain
// itself.
CShiromaruShot::CShiromaruShot(IPlayer* owner, int kind, const D3DXVECTOR2& position, const D3DXVECTOR2& velocity,
                               CChainManager* chain)
    : owner_(owner), chain_(chain ? chain : new CChainManager), kind_(kind), position_(position), velocity_(velocity),
      radius_(FlightRadius(kind)) {
    if (chain_) chain_->Add(this);
    GetTaskManager()->Register(this, 50);
}

CShiromaruShot::~CShiromaruShot() { GetTaskManager()->Unregister(this); }

// The flight circle sets neither damage nor flags, as its contact only serves to start the
// explosion through OnHitOther. Outside the flight and the one striking count the record goes back
// cleared, without owner or chain.
void CShiromaruShot::GetHitInfo(HitInfo& info) {
    info.Clear();
    const Phase phase = static_cast<Phase>(phase_);
    if (phase == Phase::kFlying) {
        info.attack.kind = HitShapeCircle;
        info.attack.centre = position_;
        info.attack.radius = radius_;
    } else if (counter_ == 1) {
        info.attack.kind = HitShapeCircle;
        info.attack.centre = position_;
        info.attack.radius = kExplosionRadius;
        info.flags = HitFlagKnock | HitFlagRadial;
        info.damage = kExplosionDamage;
    } else {
        return;
    }
    info.owner = owner_;
    info.chain = chain_;
}

void CShiromaruShot::OnHitOther(const HitInfo&, const HitInfo&) {
    if (static_cast<Phase>(phase_) == Phase::kFlying) {
        phase_ = static_cast<int>(Phase::kExploding);
        // Without the reset a shot that had flown 40 updates would already be past the last
        // explosion count, and the next Update would delete it before it could strike.
        counter_ = 0;
        new CSoundEffect(kFirstContactSound);
        return;
    }
    // Once for every enemy the explosion hits.
    new CParticle00(position_, D3DXVECTOR2(0, 0), D3DXVECTOR2(128, 128), 15, 6);
    new CParticle01(position_, D3DXVECTOR2(0, 0), D3DXVECTOR2(128, 128), 15, 30, 6);
    new CParticle02(position_, D3DXVECTOR2(0, 0), D3DXVECTOR2(64, 64), 30, 6);
}

void CShiromaruShot::Update() {
    ++counter_;
    if (static_cast<Phase>(phase_) == Phase::kExploding) {
        if (counter_ > kLastExplosionCount) {
            delete this;
            // The members used below are gone after the delete, so the update has to end here.
            return;
        }
        // The explosion stays where the contact happened. From here on Draw passes a zero vector,
        // not the flight direction, to the turned draw.
        velocity_ = D3DXVECTOR2(0.0f, 0.0f);
    } else {
        position_ += velocity_;
    }
    // Checked in both phases, so an explosion outside the view is dropped as well.
    if (!GetStageProxy()->IsInView(&position_)) delete this;
}

void CShiromaruShot::Draw() {
    // The flight loops over 11 cells in 33 updates: counter 35 gives 35 / 3 = 11, which wraps to
    // cell 0. In the explosion counter 7 gives 11 + 2 = frame 13.
    const int frame = static_cast<Phase>(phase_) == Phase::kFlying
                          ? (counter_ / kFrameTicks) % kFlightFrames
                          : kFlightFrames + (counter_ / kFrameTicks) % kExplosionFrames;
    const SpriteCell& cell = Cell(frame);
    // Kind k flies on image 2k and explodes on image 2k + 1; a kind without images draws untextured.
    const int slot = kind_ >= 0 && kind_ < kImages / 2 ? cell.texture + 2 * kind_ : -1;
    DrawTurnedPlayerShot(cell, Images().Get(slot), position_, velocity_, -1);
}

void CShiromaruShot::LoadTextures() { Images().Load(kImageNames); }
void CShiromaruShot::ReleaseTextures() { Images().Release(); }

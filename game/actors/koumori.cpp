#include "game/actors/koumori.h"

#include <algorithm>

#include "engine/core/task.h"
#include "engine/core/types.h"
#include "game/actors/chain.h"
#include "game/actors/player.h"
#include "game/actors/sheet_effects.h"
#include "game/actors/sound_effect.h"
#include "game/actors/sprite_batch.h"
#include "game/stage/camera.h"
#include "game/stage/player_manager.h"
#include "game/stage/stage.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kSoundHit = 8;

// Timers set by a hit.
constexpr int kHitPause = 120;  // hits further apart than this clear the damage sum
constexpr int kFlashFrames = 5;
constexpr int kInvulnerableFrames = 60;

// The bonus falls by 500 per whole second of the fight.
constexpr int kBonusBase = 100000;
constexpr int kBonusPerSecond = 500;
constexpr int kPlayFrameRate = 50;

// Blend modes of the body: alpha blend, or the flat colour of a hit flash.
constexpr int kBlendAlpha = 0;
constexpr int kBlendFlash = 4;
constexpr int kBlendAdditive = 1;
// The emitter draws its particles as screen-space line segments.
constexpr int kEmitLines = 0;

constexpr float kBodyDepth = 0.58f;
constexpr float kBoardDepth = 0.59f;
constexpr int kTransitionFrames = 30;
constexpr int kTransitionStrips = 16;
constexpr int kTrailLength = 4;
constexpr float kTrailRate = 0.5f;

// Updates each board cell is shown.
constexpr int kBoardTicks = 4;

const D3DXVECTOR2 kStill(0.0f, 0.0f);
// From the boss's position, facing left.
const D3DXVECTOR2 kMuzzle(-90.0f, -8.0f);

CTextureTable<3> textures;
constexpr const char* kTextureNames[3] = {"enemy\\koumori00.bmp", "enemy\\board00.bmp", "enemy\\koumori01.bmp"};

// Where the animation goes when a state has run its length.
struct AnimStep {
    int length; // 0: held until another state is set
    int next;
};

constexpr AnimStep kAnimSteps[CKoumori::kAnimDestroyed] = {
    {8, 1}, {8, 2}, {8, 3}, {8, 4}, {8, 5}, {8, 0}, // idle
    {4, 7}, {4, 8}, {4, 0},                         // burst
    {4, 10}, {4, 11}, {0, 11},                      // charge
};

} // namespace

CKoumori::CKoumori() {
    body_.Create();
    board_.Create();
    CSpriteGx* sprites[2] = {&body_, &board_};
    const float depths[2] = {kBodyDepth, kBoardDepth};
    for (int i = 0; i < 2; ++i) {
        sprites[i]->SetDepth(depths[i]);
        sprites[i]->SetZ(depths[i]);
        sprites[i]->SetTexture(textures.Get(i));
        sprites[i]->SetTransitionLength(kTransitionFrames);
        sprites[i]->SetStripCount(kTransitionStrips);
        sprites[i]->SetTrailLength(kTrailLength);
        sprites[i]->SetTrailRate(kTrailRate);
    }
    SetUpEmitter();
    StartPattern(static_cast<int>(KoumoriPattern::kEntry));
    GetTaskManager()->Register(this, 50);
}

void CKoumori::SetUpEmitter() {
    // A short green burst of line sparks, falling and drifting left.
    emitter_.Create();
    emitter_.SetDrawMode(kEmitLines);
    emitter_.SetDuration(10);
    emitter_.SetCapacity(60);
    emitter_.SetRate(6.0f);
    emitter_.SetAcceleration(D3DXVECTOR3(-0.25f, 0.5f, 0.0f));
    emitter_.SetSpeed(10.0f);
    emitter_.SetSpeedSpread(4.0f);
    emitter_.SetPolar(kPi / 2.0f);
    emitter_.SetPolarSpread(0.0f);
    emitter_.SetAzimuth(0.0f);
    emitter_.SetAzimuthSpread(2.0f * kPi);
    emitter_.SetSize(5.0f);
    emitter_.SetSizeSpread(2.0f);
    emitter_.SetLife(30.0f);
    emitter_.SetLifeSpread(10.0f);
    emitter_.SetAdvance(2.0f);
    emitter_.SetAdvanceSpread(2.0f);
    emitter_.SetTrail(3.0f);
    emitter_.SetTrailSpread(0.0f);
    emitter_.SetFade(10.0f);
    emitter_.SetFadeSpread(0.0f);
    emitter_.SetColour(CColor(0, 128, 0, 255));
    emitter_.LoadTexture("");
    emitter_.SetBlend(kBlendAdditive);
}

CKoumori::~CKoumori() {
    GetTaskManager()->Unregister(this);
    emitter_.Release();
    body_.Release();
    board_.Release();
}

int CKoumori::IsDestroyed() const { return animState_ == kAnimDestroyed; }

void CKoumori::GetHitInfo(HitInfo& info) {
    info.Clear();
    // Before its first update the boss stands nowhere yet.
    if (IsDestroyed() || framesAlive_ == 0) return;
    const D3DXVECTOR2 position(GetX(), GetY());
    if (attackOn_) {
        info.attack.kind = HitShapeCircle;
        info.attack.centre = position;
        info.attack.radius = kRadius;
        info.damage = kDamage;
    }
    if (bodyOn_ && invulnerableTimer_ == 0) {
        info.body.kind = HitShapeCircle;
        info.body.centre = position;
        info.body.radius = kRadius;
    }
}

void CKoumori::OnHitBy(const HitInfo&, const HitInfo& attacker) {
    if (IsDestroyed()) return;
    const D3DXVECTOR2 position(GetX(), GetY());
    hp_ = std::max(0, hp_ - attacker.damage);
    if (hp_ > 0) {
        new CImpact(position, kStill, D3DXVECTOR2(32.0f, 32.0f));
    } else {
        Die(attacker);
    }
    if (attacker.flags & HitFlagBomb) invulnerableTimer_ = kInvulnerableFrames;
    if (attacker.flags & HitFlagKnock) emitter_.Emit(0);
    damageSinceCharge_ += attacker.damage;
    hitTimer_ = kHitPause;
    flashTimer_ = kFlashFrames;
    if (attacker.damage > 0) new CSoundEffect(kSoundHit);
}

void CKoumori::Die(const HitInfo& attacker) {
    animState_ = kAnimDestroyed;
    // The figure is no longer drawn.
    body_.Hide();
    board_.Hide();
    new CExplosion(D3DXVECTOR2(GetX(), GetY()), kStill, D3DXVECTOR2(64.0f, 64.0f));
    if (IPlayer* owner = attacker.owner) {
        // The kill scores even though the boss's arrival locked every score.
        const int locked = owner->IsScoreLocked();
        owner->SetScoreLock(0);
        owner->AddScore(GetChainScore(kKillScore, 1));
        owner->SetScoreLock(locked);
    }
    // Paid and cleared here, not in the next update: the play loop may end before that update.
    // The players are visited by index, as this runs inside the hit worker's sweep.
    const int bonus = TimeBonus(framesAlive_, GetTaskManager()->GetFrameRate());
    CPlayerManager* players = GetPlayerManager();
    for (int i = 0; i < players->GetCount(); ++i) players->GetAt(i)->AddBonus(bonus);
    GetStageProxy()->SetCleared(1);
}

int CKoumori::TimeBonus(int framesAlive, int frameRate) {
    const int rate = frameRate > 0 ? frameRate : kPlayFrameRate;
    return std::max(0, kBonusBase - kBonusPerSecond * (framesAlive / rate));
}

void CKoumori::Tick() {
    if (IsDestroyed()) {
        delete this;
        return;
    }
    SelectPattern();
    StepPattern();
    Animate();
    CMove::Update();
    // The muzzle is on the side the boss faces.
    D3DXVECTOR3 muzzle(GetX() + (facing_ ? -kMuzzle.x : kMuzzle.x), GetY() + kMuzzle.y, 0.0f);
    Fire(&muzzle, GetVelocity(), -1);
    ++framesAlive_;
    CountDownTimers();
    emitter_.SetPosition(GetX(), GetY(), kBodyDepth);
}

void CKoumori::Animate() {
    if (animState_ < 0 || animState_ >= kAnimDestroyed) return;
    ++animCounter_;
    const AnimStep& step = kAnimSteps[animState_];
    if (step.length > 0 && animCounter_ >= step.length) {
        animState_ = step.next;
        animCounter_ = 0;
    }
}

void CKoumori::CountDownTimers() {
    if (hitTimer_ > 0 && --hitTimer_ == 0) damageSinceCharge_ = 0;
    if (flashTimer_ > 0) --flashTimer_;
    ++boardCounter_;
    if (invulnerableTimer_ > 0) --invulnerableTimer_;
}

void CKoumori::PlayBurstAnim() {
    animState_ = kAnimBurst;
    animCounter_ = 0;
}

void CKoumori::PlayChargeAnim() {
    animState_ = kAnimCharge;
    animCounter_ = 0;
}

int CKoumori::IsBurstAnim() const { return animState_ >= kAnimBurst && animState_ < kAnimCharge; }

void CKoumori::SetIntangible(int flag) {
    attackOn_ = 1 - flag;
    bodyOn_ = 1 - flag;
}

void CKoumori::Draw() {
    if (IsDestroyed()) return;
    const CStageCamera* camera = GetStageCamera();
    const CSize world(static_cast<int>(GetX()), static_cast<int>(GetY()));
    CSize p;
    camera->ToScreenPoint(&world, &p);

    const SpriteCell& cell = BodyCell(animState_);
    CSize size;
    camera->ScaleToScreen(&cell.size, &size);
    const CRect source = cell.Source();
    body_.SetPosition(&p);
    body_.SetSize(&size);
    body_.SetFlipX(facing_ == 1);
    body_.SetTexture(textures.Get(cell.texture));
    body_.SetSourceRect(&source);
    body_.SetCenter(&cell.anchor);
    body_.SetBlend(flashTimer_ > 0 ? kBlendFlash : kBlendAlpha);
    // An invulnerable boss blinks every other frame.
    const CColor colour(255, 255, 255, invulnerableTimer_ % 2 == 1 ? 0 : 255);
    body_.SetColour(&colour);

    const SpriteCell& boardCell = BoardCell((boardCounter_ / kBoardTicks) % kBoardCells);
    CSize boardSize;
    camera->ScaleToScreen(&boardCell.size, &boardSize);
    const CRect boardSource = boardCell.Source();
    board_.SetPosition(&p);
    board_.SetSize(&boardSize);
    board_.SetFlipX(facing_ == 1);
    board_.SetSourceRect(&boardSource);
    board_.SetCenter(&boardCell.anchor);
}

void CKoumori::LoadTextures() { textures.Load(kTextureNames); }

void CKoumori::ReleaseTextures() { textures.Release(); }

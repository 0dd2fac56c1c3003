/*
 * Runs the hero from construction to teardown: loads its images, prepares two particle emitters,
 * and carries it through frames and hits. Update refreshes the input history first, then lets the
 * current row's behaviour read it through the control state and change row and position; an active
 * mover has its turn after that, and the view clamp comes last. Hits work through the same row and
 * timer fields: GetHitInfo derives the shapes on offer from them, and OnHitOther and OnHitBy write
 * them back. Death and leaving cut off the pad by swapping the control state, so the row
 * behaviours need no special case.
 */
#include "game/actors/tarvost.h"

#include <array>
#include <climits>
#include <cstdio>
#include <numbers>
#include <string>

#include "engine/render/device.h"
#include "engine/render/texture.h"
#include "game/actors/ring_effects.h"
#include "game/actors/sound_effect.h"
#include "game/stage/stage.h"

namespace {

constexpr float kLeaveSpeed = 5.0f;     // px per frame of the glide to the centre
constexpr float kSlashReach = 40.0f;    // the slash circle's centre ahead of the hero
constexpr float kSlashRadius = 40.0f;
constexpr int kSlashDamage = 1000;
constexpr float kBodyRadius = 8.0f;
constexpr int kHitInvulnerability = 150;
constexpr int kDeathInvulnerability = 1000;
constexpr int kHitRow = 69;
constexpr float kBurstZ = 0.5f;

// Sound numbers of the hero's events.
constexpr int kSlashConnectsSound = 3;
constexpr int kHurtSound = 5;

// The 69 image files of the texture slots, built once for the program.
const std::array<std::string, CTarvost::kLoadedSlots>& TextureNames() {
    // The order of the calls below fixes the slot numbers, because slot runs on while the image
    // number restarts with each stem: neutral takes 0-9 and forward 10-15, so slot 12 is
    // forward02.bmp. The board image must land on kBoardSlot (66), and the counts must add up to
    // kLoadedSlots.
    static const std::array<std::string, CTarvost::kLoadedSlots> names = [] {
        std::array<std::string, CTarvost::kLoadedSlots> n;
        int slot = 0;
        auto series = [&](const char* stem, int count) {
            for (int i = 0; i < count; ++i) {
                char buffer[64];
                std::snprintf(buffer, sizeof buffer, "tarvost\\%s%02d.bmp", stem, i);
                n[static_cast<size_t>(slot++)] = buffer;
            }
        };
        series("neutral", 10);
        series("forward", 6);
        series("backward", 6);
        series("slash", 13);
        series("bomb", 10);
        series("appear", 20);
        series("hit", 1);
        series("board", 1);
        n[static_cast<size_t>(slot++)] = "effect\\particle02.bmp";
        n[static_cast<size_t>(slot++)] = "effect\\particle03.bmp";
        return n;
    }();
    return names;
}

// These follow the board image in TextureNames and move if a series there changes length.
constexpr int kHitBurstSlot = 67;
constexpr int kBombBurstSlot = 68;

} // namespace

int CTarvostManual::GetDirection() { return owner_->GetInput().GetDirection(); }
int CTarvostManual::IsBomb(int n) { return owner_->GetInput().IsPressed1(n); }
int CTarvostManual::IsSlash(int n) { return owner_->GetInput().IsPressed0(n); }

CTarvost::CTarvost(int playerIndex)
    : CCharacterBody(kMaxLife, kMaxPower, kMaxBombs), playerIndex_(playerIndex) {
    const auto& names = TextureNames();
    input_.Open(playerIndex_);
    status_.Open(playerIndex_, 1);
    mover_.Start();
    for (int slot = 0; slot < kLoadedSlots; ++slot) textures_[slot] = GetTextureManager()->Load(names[slot]);
    // Needs the textures loaded above, because it hands the pointers in slots 67 and 68 to the
    // emitters.
    SetUpEmitters();
    SetState(kStateManual);
    StartAppear();
    GetTaskManager()->Register(this, 50);
}

CTarvost::~CTarvost() {
    // Leaves the task list before anything is torn down; the emitters then go before the textures
    // they were given.
    GetTaskManager()->Unregister(this);
    bombBurst_.Release();
    hitBurst_.Release();
    for (ITexture*& texture : textures_) {
        GetTextureManager()->Release(texture);
        texture = nullptr;
    }
    mover_.Stop();
    delete state_;
    state_ = nullptr;
    status_.Close();
    input_.Close();
}

void CTarvost::SetUpEmitters() {
    const float pi = std::numbers::pi_v<float>;
    const CColor white(255, 255, 255, 255);
    // Small sparks thrown out in every direction, drifting down and left. Its depth stays the
    // emitter's default, so it is drawn with the other depth-0 primitives in creation order.
    hitBurst_.Create();
    hitBurst_.SetDrawMode(CParticle::kScreenSquares);
    hitBurst_.SetDuration(10);
    // Equals duration times rate, 10 x 6 = 60; the bomb's emitter keeps the same relation with 5 x
    // 8 = 40.
    hitBurst_.SetCapacity(60);
    hitBurst_.SetRate(6);
    hitBurst_.SetAcceleration(D3DXVECTOR3(-0.25f, 0.5f, 0.0f));
    hitBurst_.SetSpeed(5).SetSpeedSpread(2);
    hitBurst_.SetPolar(pi / 2).SetPolarSpread(0);
    hitBurst_.SetAzimuth(0).SetAzimuthSpread(2 * pi);
    hitBurst_.SetSize(4).SetSizeSpread(3);
    hitBurst_.SetLife(15).SetLifeSpread(5);
    hitBurst_.SetAdvance(5).SetAdvanceSpread(2);
    hitBurst_.SetTrail(0).SetTrailSpread(0);
    hitBurst_.SetFade(10).SetFadeSpread(0);
    hitBurst_.SetColour(white);
    hitBurst_.SetTexture(textures_[kHitBurstSlot]);
    hitBurst_.SetBlend(0);

    // Large particles that start 300 px out and are drawn in to the bomb's centre.
    bombBurst_.Create();
    bombBurst_.SetDrawMode(CParticle::kScreenSquares);
    bombBurst_.SetDepth(0.5f);
    bombBurst_.SetDuration(5);
    bombBurst_.SetCapacity(40);
    bombBurst_.SetRate(8);
    bombBurst_.SetAcceleration(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    bombBurst_.SetSpeed(-15).SetSpeedSpread(2);
    bombBurst_.SetPolar(pi / 2).SetPolarSpread(0);
    bombBurst_.SetAzimuth(0).SetAzimuthSpread(2 * pi);
    bombBurst_.SetSize(30).SetSizeSpread(15);
    bombBurst_.SetLife(12).SetLifeSpread(2);
    // An advance of -20 at speed -15 puts a particle 20 x 15 = 300 px out before the spreads; the
    // negative speed then brings it inwards.
    bombBurst_.SetAdvance(-20).SetAdvanceSpread(5);
    bombBurst_.SetTrail(0).SetTrailSpread(0);
    bombBurst_.SetFade(5).SetFadeSpread(0);
    bombBurst_.SetColour(white);
    bombBurst_.SetTexture(textures_[kBombBurstSlot]);
    bombBurst_.SetBlend(1);
}

// The old state object is deleted here, so a pointer taken earlier from GetState is no longer
// valid.
void CTarvost::SetState(int kind) {
    delete state_;
    state_ = nullptr;
    // Both branches leave an object in state_, which lets Update and the row behaviours call it
    // without a null test.
    if (kind == kStateManual) state_ = new CTarvostManual(this);
    else state_ = new CTarvostNull; // none, also for a kind nobody defined
}

void CTarvost::Update() {
    input_.Update();
    ShowOn(status_);
    ++frame_;
    CountDownHitTimers();
    state_->Update();
    (this->*GetMotion(row_).update)();
    if (mover_.IsMoving()) {
        // The mover starts from where the row behaviour just left the hero, so that movement is
        // kept and the glide continues from there.
        mover_.SetPosition(position_.x, position_.y, 0.0f);
        mover_.Update();
        position_ = D3DXVECTOR2(mover_.GetX(), mover_.GetY());
    }
    // During the entry the hero comes in from outside the view.
    if (appeared_) GetStageProxy()->ClampToView(&position_, &position_);
}

void CTarvost::Draw() { (this->*GetMotion(row_).draw)(); }

// Points that arrive while the score is locked are dropped, not saved for later.
void CTarvost::AddScore(int points) {
    if (!scoreLock_) score_ += points;
}

void CTarvost::Leave() {
    // Takes the body circle out of GetHitInfo, so the hero cannot be hit during the glide.
    outOfPlay_ = 1;
    SetState(kStateNone);
    const D3DXVECTOR3 centre(static_cast<float>(GetDevice()->GetWidth() / 2),
                             static_cast<float>(GetDevice()->GetHeight() / 2), 0.0f);
    mover_.Add(new CMoveAiming(kLeaveSpeed, centre, -1, 1));
}

void CTarvost::GetHitInfo(HitInfo& info) {
    info.Clear();
    // With the hero at (240, 240) the circle is centred on (280, 240) and spans x 240 to 320.
    // Attack and body are tested separately, so a striking hero can still be hit.
    if (attackLock_ < 1 && (row_ == 30 || row_ == 31)) {
        info.attack.kind = HitShapeCircle;
        info.attack.centre = D3DXVECTOR2(position_.x + kSlashReach, position_.y);
        info.attack.radius = kSlashRadius;
        info.flags = HitFlagKnock;
        info.damage = kSlashDamage;
        info.owner = this;
    }
    const bool bombing = row_ >= 39 && row_ <= 48;
    if (!outOfPlay_ && invulnerability_ < 1 && !bombing) {
        info.body.kind = HitShapeCircle;
        info.body.centre = position_;
        info.body.radius = kBodyRadius;
    }
}

// The lock holds until ToSlash or the bomb code sets it back to 0.
void CTarvost::OnHitOther(const HitInfo&, const HitInfo&) {
    // One swing damages one enemy: every record from now on has no attack.
    attackLock_ = INT_MAX;
    new CSoundEffect(kSlashConnectsSound);
}

void CTarvost::OnHitBy(const HitInfo&, const HitInfo& attacker) {
    // Leaving the slash rows also ends a strike in progress, as GetHitInfo offers the attack in
    // rows 30 and 31 alone. A deadly hit enters this row too.
    SetRow(kHitRow);
    velocity_ = D3DXVECTOR2(-4.0f, 0.0f);
    life_ -= attacker.damage;
    // With 300 life left, 1000 damage gives -700, which is stored as 0.
    if (life_ <= 0) {
        life_ = 0;
        invulnerability_ = kDeathInvulnerability;
        SetState(kStateNone);
        outOfPlay_ = 1;
    } else {
        invulnerability_ = kHitInvulnerability;
    }
    // A hit ends the entry for good; from here on the hero belongs in the view.
    appeared_ = 1;
    new CRing00(position_, D3DXVECTOR2(0.0f, 0.0f), D3DXVECTOR2(100.0f, 100.0f), CColor(255, 255, 255, 255), 30);
    hitBurst_.Stop(1);
    hitBurst_.SetPosition(position_.x, position_.y, kBurstZ);
    hitBurst_.Emit(0);
    new CSoundEffect(kHurtSound);
}

void CTarvost::ToSlash() {
    SetRow(26);
    // Without this a swing after one that connected would still be locked and have no attack
    // circle.
    attackLock_ = 0;
}

#include "game/actors/swordman.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <string>

#include "engine/render/texture.h"
#include "game/actors/player_shot.h"
#include "game/actors/ring_effects.h"
#include "game/actors/sheet_effects.h"
#include "game/stage/stage.h"

namespace {

enum class StateKind { kManual = CSwordman::kStateManual };

// The two swings: how far ahead of the swordsman the circle stands, its radius, its blow.
struct Swing {
    float reach, radius;
    int flags, damage;
};
constexpr Swing kSlash{40.0f, 40.0f, 0, 500};
constexpr Swing kHardSlash{50.0f, 50.0f, HitFlagKnock, 1000};

constexpr float kBodyRadius = 10.0f;
constexpr int kHitInvulnerability = 150;
const D3DXVECTOR2 kKnockBack(-4.0f, 0.0f);

// The gun: the muzzle flash's offset, where the shot starts and how it flies.
const D3DXVECTOR2 kMuzzle(40.0f, 0.0f);
const D3DXVECTOR2 kShotStart(30.0f, 0.0f);
const D3DXVECTOR2 kShotVelocity(12.0f, 0.0f);

// The 48 image files of the texture slots, built once for the program.
const std::array<std::string, CSwordman::kLoadedSlots>& TextureNames() {
    static const std::array<std::string, CSwordman::kLoadedSlots> names = [] {
        std::array<std::string, CSwordman::kLoadedSlots> n;
        size_t slot = 0;
        auto series = [&](const char* stem, int count) {
            for (int i = 0; i < count; ++i) {
                char buffer[64];
                std::snprintf(buffer, sizeof buffer, "swordman\\%s%02d.bmp", stem, i);
                n[slot++] = buffer;
            }
        };
        series("neutral", 4);
        series("forward", 6);
        series("backward", 6);
        series("slash", 14);
        series("hardslash", 17);
        series("hit", 1);
        return n;
    }();
    return names;
}

void SetAttack(HitInfo& info, const D3DXVECTOR2& position, const Swing& swing, IPlayer* owner) {
    info.attack.kind = HitShapeCircle;
    info.attack.centre = D3DXVECTOR2(position.x + swing.reach, position.y);
    info.attack.radius = swing.radius;
    info.flags = swing.flags;
    info.damage = swing.damage;
    info.owner = owner;
}

} // namespace

DirectionCode CSwordmanManual::GetDirection() { return static_cast<DirectionCode>(owner_->GetInput().GetDirection()); }
int CSwordmanManual::IsShoot() { return owner_->GetInput().IsButton0(); }
int CSwordmanManual::IsSlash() { return owner_->GetInput().IsPressed2(1); }
int CSwordmanManual::IsHardSlash() { return owner_->GetInput().IsPressed3(1); }

CSwordman::CSwordman(int playerIndex)
    : CCharacterBody(kMaxLife, kMaxPower, kMaxBombs), playerIndex_(playerIndex) {
    const auto& names = TextureNames();
    input_.Open(playerIndex_);
    status_.Open(playerIndex_, 0);
    for (int slot = 0; slot < kLoadedSlots; ++slot) textures_[slot] = GetTextureManager()->Load(names[slot]);
    SetState(kStateManual);
    ToNeutral();
    GetTaskManager()->Register(this, 50);
}

CSwordman::~CSwordman() {
    GetTaskManager()->Unregister(this);
    for (ITexture*& texture : textures_) {
        GetTextureManager()->Release(texture);
        texture = nullptr;
    }
    delete state_;
    state_ = nullptr;
    status_.Close();
    input_.Close();
}

void CSwordman::SetState(int kind) {
    // Without a control state the behaviours would have nothing to ask, so a kind nobody
    // defined keeps the present one.
    if (kind != static_cast<int>(StateKind::kManual)) return;
    delete state_;
    state_ = new CSwordmanManual(this);
}

void CSwordman::Update() {
    input_.Update();
    ShowOn(status_);
    shotCooldown_ = std::max(0, shotCooldown_ - 1);
    CountDownHitTimers();
    state_->Update();
    (this->*GetMotion(row_).update)();
    GetStageProxy()->ClampToView(&position_, &position_);
}

void CSwordman::Draw() { (this->*GetMotion(row_).draw)(); }

void CSwordman::GetHitInfo(HitInfo& info) {
    info.Clear();
    if (attackLock_ < 1) {
        if (row_ == kRowSlashStrike) SetAttack(info, position_, kSlash, this);
        else if (row_ == kRowHardSlashStrike) SetAttack(info, position_, kHardSlash, this);
    }
    if (invulnerability_ < 1) {
        info.body.kind = HitShapeCircle;
        info.body.centre = position_;
        info.body.radius = kBodyRadius;
    }
}

void CSwordman::OnHitOther(const HitInfo&, const HitInfo&) {
    // One swing hits once: every record from now on has no attack, until the next swing.
    attackLock_ = INT_MAX;
}

void CSwordman::OnHitBy(const HitInfo&, const HitInfo& attacker) {
    SetRow(kRowHit);
    velocity_ = kKnockBack;
    invulnerability_ = kHitInvulnerability;
    // Life stops at 0 and the swordsman plays on: it never leaves the play.
    life_ = std::max(0, life_ - attacker.damage);
    new CRing00(position_, D3DXVECTOR2(0.0f, 0.0f), D3DXVECTOR2(100.0f, 100.0f), CColor(255, 255, 255, 255), 30);
}

void CSwordman::ToSlash() {
    SetRow(kRowSlash);
    attackLock_ = 0;
}

void CSwordman::ToHardSlash() {
    SetRow(kRowHardSlash);
    attackLock_ = 0;
}

void CSwordman::Shoot() {
    new CLaunch00(this, kMuzzle);
    new CPlayerShot00(this, position_ + kShotStart, kShotVelocity);
    shotCooldown_ = kShotInterval;
}

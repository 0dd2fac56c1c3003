/*
 * Carries a small enemy through flight, damage and death, with its look, radius and score read
 * from the row of its kind. An update moves it, checks the area and then fires. A hit lowers its
 * points, and one that leaves none ends in an explosion or, for one of the two classes, possibly
 * in a projectile. The kill itself only sets a flag: the hit record, the drawing and further hits
 * respect that flag until the next update deletes the object.
 */
#include "game/actors/zako.h"

#include <cmath>

#include "engine/core/types.h"
#include "game/actors/player.h"
#include "game/actors/player_shot.h"
#include "game/actors/ring_effects.h"
#include "game/actors/sheet_effects.h"
#include "game/actors/sound_effect.h"

namespace {

constexpr float kDepth = 0.6f;
constexpr int kKinds = 4;

// Sound effect numbers of a kill.
constexpr int kSoundKill = 4;
constexpr int kSoundBombKill = 9;

// The ring of a knocked-away enemy.
constexpr float kRingSize = 200.0f;
constexpr int kRingLife = 20;

const D3DXVECTOR2 kStill(0.0f, 0.0f);
const D3DXVECTOR2 kImpactSize(32.0f, 32.0f);
const D3DXVECTOR2 kExplosionSize(64.0f, 64.0f);
const D3DXVECTOR2 kNumberSize(16.0f, 16.0f);

int NormalisedKind(int kind) { return kind >= 0 && kind < kKinds ? kind : 0; }

// Each class has its own batch because both number their textures 0 to 3; in a shared one their
// slots would collide.
CBatchedTextures<kKinds> zakoSprites(kDepth);
CBatchedTextures<kKinds> shiromaruSprites(kDepth);

// The order of the names fixes the slots: kind i loads into slot i, the number that the cells of
// the kind tables carry.
void LoadKinds(CBatchedTextures<kKinds>& sprites, const SmallEnemyKind* kinds) {
    const char* const names[kKinds] = {kinds[0].texture, kinds[1].texture, kinds[2].texture, kinds[3].texture};
    sprites.Load(names);
}

// The pop-up of a chain index where a member died.
void ShowChainNumber(CChainManager* chain, const IChain* member, const D3DXVECTOR2& position) {
    new CChainNumber(chain->IndexOf(member), position, kStill, kNumberSize);
}

} // namespace

CSmallEnemy::CSmallEnemy(int kind, const SmallEnemyKind* kinds) : kinds_(kinds), kind_(NormalisedKind(kind)) {
    GetTaskManager()->Register(this, 50);
}

CSmallEnemy::~CSmallEnemy() { GetTaskManager()->Unregister(this); }

void CSmallEnemy::GetHitInfo(HitInfo& info) {
    info.Clear();
    if (dead_) return;
    const D3DXVECTOR2 position = Position();
    const float radius = kinds_[kind_].radius;
    info.attack.kind = HitShapeCircle;
    info.attack.centre = position;
    info.attack.radius = radius;
    info.body.kind = HitShapeCircle;
    info.body.centre = position;
    info.body.radius = radius;
    info.damage = kDamage;
}

// With 4 ticks, 2 frames and a fast offset of 2, counter 13 gives 13 / 4 = 3, and 3 % 2 = cell 1;
// at a speed of 1 or more this becomes cell 3. The cell array must therefore reach frameCount +
// fastOffset entries.
int CSmallEnemy::GetCellIndex() {
    const SmallEnemyKind& k = kinds_[kind_];
    int cell = (counter_ / k.frameTicks) % k.frameCount;
    const D3DXVECTOR3* velocity = GetVelocity();
    const D3DXVECTOR2 planar(velocity->x, velocity->y);
    if (D3DXVec2Length(&planar) >= 1.0f) cell += k.fastOffset;
    return cell;
}

void CSmallEnemy::Tick() {
    ++counter_;
    // Tested before moving and firing, so a killed enemy does neither. No member may be touched
    // after the delete, hence the immediate return.
    if (dead_) {
        delete this;
        return;
    }
    CMove::Update();
    if (!IsInEnemyArea()) {
        delete this;
        return;
    }
    Fire(GetPosition(), GetVelocity(), -1);
}

int CSmallEnemy::TakeDamage(const HitInfo& attacker) {
    hp_ -= attacker.damage;
    if (hp_ < 0) hp_ = 0;
    if (hp_ > 0) {
        new CImpact(Position(), kStill, kImpactSize);
        return 0;
    }
    dead_ = 1;
    return 1;
}

void CSmallEnemy::Explode(const HitInfo& attacker) {
    const D3DXVECTOR2 position = Position();
    new CExplosion(position, kStill, kExplosionSize);
    if (attacker.chain) {
        // The enemy has to join before the pop-up and the score, since both look up its place in
        // the chain.
        attacker.chain->Add(this);
        ShowChainNumber(attacker.chain, this, position);
    }
    PayScore(attacker, this);
    new CSoundEffect((attacker.flags & HitFlagBomb) ? kSoundBombKill : kSoundKill);
}

void CSmallEnemy::PayScore(const HitInfo& attacker, const IChain* member) const {
    // A hit without an owner pays nobody.
    if (!attacker.owner) return;
    const int n = attacker.chain ? attacker.chain->IndexOf(member) : 1;
    attacker.owner->AddScore(GetChainScore(GetScore(), n));
}

void CSmallEnemy::DrawInto(CBatchedTextures<4>& sprites) {
    if (dead_) return;
    const SpriteCell& cell = kinds_[kind_].cells[GetCellIndex()];
    CRect dest(0, 0, cell.size.x, cell.size.y);
    dest.Offset(-cell.anchor.x, -cell.anchor.y);
    // Facing right: mirrored about the enemy's vertical line.
    if (GetVelocity()->x > 0.0f) {
        // Negating both edges mirrors about x = 0, so it must happen while the anchor is still at
        // the origin, before the move to the enemy's position. Edges -32 and 32 become 32 and -32,
        // and the swapped order flips the image.
        dest.left = -dest.left;
        dest.right = -dest.right;
    }
    dest.Offset(static_cast<int>(GetX()), static_cast<int>(GetY()));
    sprites.Add(cell.texture, StageRectToScreen(dest), CColor(255, 255, 255, 255), cell.Source());
}

CZako::CZako(int kind) : CSmallEnemy(kind, kZakoKinds) {}

void CZako::OnHitBy(const HitInfo&, const HitInfo& attacker) {
    // A dead enemy exists until its next update and can be hit again; without this test it would
    // be scored twice.
    if (IsDead()) return;
    if (TakeDamage(attacker)) Explode(attacker);
}

void CZako::Draw() { DrawInto(zakoSprites); }

void CZako::LoadTextures() { LoadKinds(zakoSprites, kZakoKinds); }
void CZako::ReleaseTextures() { zakoSprites.Release(); }
void CZako::ResetSprites() { zakoSprites.Reset(); }

CShiromaru::CShiromaru(int kind) : CSmallEnemy(kind, kShiromaruKinds) {}

void CShiromaru::OnHitBy(const HitInfo&, const HitInfo& attacker) {
    if (IsDead()) return;
    if (!TakeDamage(attacker)) return;
    if (attacker.flags & HitFlagKnock) {
        KnockAway(attacker);
    } else {
        Explode(attacker);
    }
}

// A radial hit needs a circle for its centre; with another shape the projectile gets no speed. An
// offset of (50, 10) from the centre has an angle of about 0.2, which snaps to 0 and gives (12,
// 0). An offset of zero also goes right, as atan2(0, 0) is 0.
D3DXVECTOR2 CShiromaru::KnockVelocity(const D3DXVECTOR2& position, const HitInfo& attacker) {
    if (!(attacker.flags & HitFlagRadial)) return D3DXVECTOR2(kKnockSpeed, 0.0f);
    if (attacker.attack.kind != HitShapeCircle) return kStill;
    const D3DXVECTOR2 away = position - attacker.attack.centre;
    const float angle = SnapAngle8(std::atan2(away.y, away.x));
    return D3DXVECTOR2(kKnockSpeed * std::cos(angle), kKnockSpeed * std::sin(angle));
}

// The projectile is made first because the number and the score both use its place in the chain,
// not the enemy's.
void CShiromaru::KnockAway(const HitInfo& attacker) {
    const D3DXVECTOR2 position = Position();
    // The enemy does not join the chain: its projectile does, in its constructor.
    auto* shot = new CShiromaruShot(attacker.owner, GetKind(), position, KnockVelocity(position, attacker),
                                    attacker.chain);
    if (shot && attacker.chain) ShowChainNumber(attacker.chain, shot, position);
    PayScore(attacker, shot);
    new CRing03(position, kStill, D3DXVECTOR2(kRingSize, kRingSize), kRingLife);
}

void CShiromaru::Draw() { DrawInto(shiromaruSprites); }

void CShiromaru::LoadTextures() { LoadKinds(shiromaruSprites, kShiromaruKinds); }
void CShiromaru::ReleaseTextures() { shiromaruSprites.Release(); }
void CShiromaru::ResetSprites() { shiromaruSprites.Reset(); }

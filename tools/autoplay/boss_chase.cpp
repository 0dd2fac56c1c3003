#include "tools/autoplay/boss_chase.h"

#include <cmath>

#include "game/actors/koumori.h"
#include "game/actors/registries.h"
#include "game/actors/tarvost.h"
#include "game/stage/player_manager.h"
#include "game/stage/stage.h"

namespace {

// Where the hero keeps itself from the boss, and the tolerance of that place.
constexpr float kBehind = 30.0f;
constexpr float kBelow = 30.0f;
constexpr float kSlack = 4.0f;
// The slash circle: its centre ahead of the hero, and the distance to the boss's centre that
// still touches it (slash radius and boss radius, less a margin).
constexpr float kSlashAhead = 40.0f;
constexpr float kReach = 60.0f;
constexpr float kDodge = 20.0f;   // a bullet nearer than this is stepped away from
constexpr float kBombAt = 20.0f;  // and this near is bombed too, once life is low
constexpr int kLowLife = 400;
constexpr int kTapPeriod = 2;
constexpr unsigned kDirections = PadUp | PadDown | PadLeft | PadRight;

CKoumori* FindBoss() {
    for (const auto& entry : GetEnemyManager()->GetEntries()) {
        if (entry.removed) continue;
        if (auto* boss = dynamic_cast<CKoumori*>(entry.object)) return boss;
    }
    return nullptr;
}

// The offset from the hero to the nearest live enemy bullet, and its length (huge for none).
float NearestBullet(const CTarvost* hero, D3DXVECTOR2* offset) {
    float best = 1e9f;
    for (const auto& entry : GetEnemyShotManager()->GetEntries()) {
        if (entry.removed) continue;
        HitInfo info{};
        entry.object->GetHitInfo(info);
        if (info.attack.kind != HitShapeCircle) continue;
        const D3DXVECTOR2 d(info.attack.centre.x - hero->GetPosition().x, info.attack.centre.y - hero->GetPosition().y);
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        if (length < best) {
            best = length;
            *offset = d;
        }
    }
    return best;
}

unsigned Toward(float dx, float dy) {
    unsigned word = 0;
    if (dx > kSlack) word |= PadRight;
    else if (dx < -kSlack) word |= PadLeft;
    if (dy > kSlack) word |= PadDown;
    else if (dy < -kSlack) word |= PadUp;
    return word;
}

unsigned Fight(int frame, CTarvost* hero, CKoumori* boss) {
    const D3DXVECTOR2 at = hero->GetPosition();
    unsigned word = Toward(boss->GetX() - kBehind - at.x, boss->GetY() + kBelow - at.y);
    const float ax = boss->GetX() - (at.x + kSlashAhead), ay = boss->GetY() - at.y;
    if (std::sqrt(ax * ax + ay * ay) < kReach && frame % kTapPeriod == 0) word |= PadButton0;
    D3DXVECTOR2 bullet(0.0f, 0.0f);
    const float near = NearestBullet(hero, &bullet);
    if (near < kDodge) {
        word &= ~kDirections;
        word |= (bullet.x > 0.0f ? PadLeft : PadRight) | (bullet.y > 0.0f ? PadUp : PadDown);
        if (near < kBombAt && hero->GetLife() <= kLowLife && hero->GetBombs() > 0) word |= PadButton1;
    }
    return word;
}

} // namespace

unsigned CBossChase::NextWord(int frame) {
    auto* hero = dynamic_cast<CTarvost*>(GetPlayerManager()->Find(0));
    CKoumori* boss = FindBoss();
    unsigned word = 0;
    if (hero && boss && !boss->IsDestroyed()) word = Fight(frame, hero, boss);
    else if ((!hero || GetStageProxy()->IsCleared()) && frame % kTapPeriod == 0) word = PadButton0;
    words_.push_back(word);
    return word;
}

std::string CBossChase::GetScript() const { return CPlayScript::Format(words_, {0}); }

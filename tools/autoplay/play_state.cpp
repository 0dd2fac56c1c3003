/*
 * Reduces one frame of play to a fixed sequence of words mixed into a hash, so that two runs can
 * be compared by a single number. FoldPlayState goes through the frame number, the stage, the
 * players and then the four registries, and the Fold helpers break objects down into integers and
 * floats. The order and width of the folds are part of the result, so adding, dropping or moving
 * one gives the same play another hash. The hash belongs to the caller and is not reset here,
 * while the PlayState is built anew on each call.
 */
#include "tools/autoplay/play_state.h"

#include <bit>

#include "game/actors/koumori.h"
#include "game/actors/registries.h"
#include "game/actors/tarvost.h"
#include "game/stage/frontier.h"
#include "game/stage/player_manager.h"
#include "game/stage/stage.h"

namespace {

constexpr uint64_t kFnvPrime = 0x100000001b3ull;

void FoldShape(const HitShape& shape, CStateHash* hash) {
    // The kind goes in first, so a circle and a rectangle with equal numbers still fold
    // differently.
    hash->Int(shape.kind);
    switch (shape.kind) {
    case HitShapeSegment:
        hash->Float(shape.start.x), hash->Float(shape.start.y);
        hash->Float(shape.end.x), hash->Float(shape.end.y);
        break;
    case HitShapeRect:
        hash->Float(shape.min.x), hash->Float(shape.min.y);
        hash->Float(shape.max.x), hash->Float(shape.max.y);
        break;
    case HitShapeCircle:
        hash->Float(shape.centre.x), hash->Float(shape.centre.y), hash->Float(shape.radius);
        break;
    default: break; // a shape of kind none keeps stale geometry: only its kind counts
    }
}

void FoldHit(IHit* object, CStateHash* hash) {
    // Initialised so that a field the object leaves unset folds as a fixed value and not as
    // leftover stack content.
    HitInfo info{};
    object->GetHitInfo(info);
    FoldShape(info.attack, hash);
    FoldShape(info.body, hash);
    hash->Int(info.flags);
    hash->Int(info.damage);
}

// The registry's live entries: their count, then each object's hit record. A removed entry's
// object is gone and is not touched.
template <class Registry, class Each>
void FoldRegistry(Registry* registry, CStateHash* hash, Each each) {
    // Three entries with one removed fold a 2 and then two records.
    int live = 0;
    for (const auto& entry : registry->GetEntries()) live += entry.removed ? 0 : 1;
    hash->Int(live);
    for (const auto& entry : registry->GetEntries()) {
        if (!entry.removed) each(entry.object);
    }
}

void FoldPlayer(IPlayer* player, CStateHash* hash) {
    hash->Int(player->GetPlayerIndex());
    hash->Float(player->GetX());
    hash->Float(player->GetY());
    hash->Int(player->GetScore());
    hash->Int(player->GetBonus());
    hash->Int(player->IsScoreLocked());
    hash->Int(player->IsDead());
    if (auto* hero = dynamic_cast<CTarvost*>(player)) {
        hash->Int(hero->GetLife());
        hash->Int(hero->GetPower());
        hash->Int(hero->GetBombs());
        hash->Int(hero->GetRow());
        hash->Int(hero->GetTick());
        hash->Int(hero->GetInvulnerability());
    }
}

} // namespace

void CStateHash::Word(uint32_t word) {
    for (int i = 0; i < 4; ++i) {
        // Low byte first by shifting, so the host's byte order has no effect: 0x01020304 mixes in
        // 04, 03, 02, 01.
        value_ ^= (word >> (8 * i)) & 0xFFu;
        value_ *= kFnvPrime;
    }
}

void CStateHash::Int(int64_t value) {
    // Sign-extended and split low half first: -1 gives two words of 0xFFFFFFFF, 1 gives 1 and then
    // 0.
    const auto bits = static_cast<uint64_t>(value);
    Word(static_cast<uint32_t>(bits));
    Word(static_cast<uint32_t>(bits >> 32));
}

// The exact bits count, with no tolerance: 0.0 and -0.0 fold differently.
void CStateHash::Float(float value) { Word(std::bit_cast<uint32_t>(value)); }

PlayState FoldPlayState(int frame, CStateHash* hash) {
    PlayState state;
    hash->Int(frame);

    IStage* stage = GetStageProxy()->GetStage();
    state.stageHeld = stage ? 1 : 0;
    hash->Int(state.stageHeld);
    if (stage) {
        state.cleared = stage->IsCleared();
        hash->Int(stage->IsRunning());
        hash->Int(state.cleared);
        if (auto* frontier = dynamic_cast<CFrontier*>(stage)) {
            const CFrontierGenerator& script = frontier->GetGenerator();
            hash->Int(frontier->GetStageFrame());
            hash->Int(script.GetMainIndex());
            hash->Int(script.GetLoopClock());
            hash->Int(script.GetLoopIndex());
            hash->Int(script.IsBossBrought());
        }
    }

    CPlayerManager* players = GetPlayerManager();
    hash->Int(players->GetCount());
    for (int i = 0; i < players->GetCount(); ++i) {
        IPlayer* player = players->GetAt(i);
        FoldPlayer(player, hash);
        if (player->GetPlayerIndex() == 0) {
            state.heroHeld = 1;
            // Widened before the addition, so the sum is formed in 64 bits. Without a player 0 it
            // stays 0.
            state.total = static_cast<int64_t>(player->GetScore()) + player->GetBonus();
        }
    }

    const auto hit = [hash](IHit* object) { FoldHit(object, hash); };
    FoldRegistry(GetPlayerShotManager(), hash, hit);
    FoldRegistry(GetEnemyManager(), hash, [&](IEnemy* enemy) {
        FoldHit(enemy, hash);
        if (auto* boss = dynamic_cast<CKoumori*>(enemy)) {
            hash->Int(boss->GetHP());
            hash->Int(boss->GetPattern());
            hash->Int(boss->GetFramesAlive());
            // Seen only while the boss's entry is live, since removed entries are skipped; the
            // flag itself is not folded.
            if (boss->IsDestroyed()) state.bossDestroyed = 1;
        }
    });
    FoldRegistry(GetEnemyShotManager(), hash, hit);
    // Effects add nothing but their live count.
    FoldRegistry(GetEffectManager(), hash, [](IEffect*) {});
    return state;
}

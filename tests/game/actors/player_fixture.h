#pragma once
// The fixture of the hero and player-shot tests: a play in real frames through the play harness,
// with the hero made by the player manager as player 0 (or no player at all), pad 0 scripted word
// by word, and ways to see what a frame made: the effects and player shots that are new in it.
//
// Frame counting: StartPlay steps one frame, so after SetUp the hero has been made but has not
// updated yet; each Step then runs one hero update, and the hit worker sweeps after it in the same
// frame. Images are not found (no archive), so everything draws untextured and the vertices keep
// the image pixels as given.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <typeinfo>
#include <utility>
#include <vector>

#include "game/actors/hit_fixture.h"
#include "game/actors/player_shot.h"
#include "game/actors/registries.h"
#include "game/actors/sound_effect.h"
#include "game/actors/tarvost.h"
#include "game/stage/player_manager.h"
#include "support/play_harness.h"

namespace playertest {

// The updates of the hero's entry: from then on it stands under control.
constexpr int kEntryUpdates = 106;

// The pointers of a registry's live entries.
template <class Registry>
auto LiveObjects(Registry* registry) {
    using Object = decltype(registry->GetEntries().front().object);
    std::set<Object> live;
    for (const auto& e : registry->GetEntries()) {
        if (!e.removed) live.insert(e.object);
    }
    return live;
}

// What one frame made: the effects and player shots alive after it that were not alive before,
// with their classes and sound numbers taken when the frame ended (the objects themselves may be
// gone by the time a test looks: First only while they live).
struct Made {
    std::vector<IEffect*> effects;
    std::vector<IPlayerShot*> shots;
    std::vector<const std::type_info*> kinds;
    std::vector<int> sounds; // the numbers of the sound effects made, in the order made

    template <class T>
    int Count() const {
        int n = 0;
        for (const std::type_info* k : kinds) n += *k == typeid(T);
        return n;
    }
    int Total() const { return static_cast<int>(kinds.size()); }
    std::vector<int> Sounds() const { return sounds; }
    template <class T>
    T* First() const {
        for (IPlayerShot* s : shots) {
            if (auto* t = dynamic_cast<T*>(s)) return t;
        }
        for (IEffect* e : effects) {
            if (auto* t = dynamic_cast<T*>(e)) return t;
        }
        return nullptr;
    }
};

// An enemy of the test: a body (and, if the test sets one, an attack) that stays where it is put;
// the enemy registry deletes it when the play stops.
using TestEnemy = hittest::Enemy;

inline TestEnemy* AddEnemy(float x, float y, float bodyRadius, float attackRadius = 0.0f, int damage = 0) {
    auto* enemy = new TestEnemy(nullptr, "enemy");
    enemy->record.body = bodyRadius > 0.0f ? hittest::Circle(x, y, bodyRadius) : hittest::None();
    enemy->record.attack = attackRadius > 0.0f ? hittest::Circle(x, y, attackRadius) : hittest::None();
    enemy->record.damage = damage;
    return enemy;
}

class PlayTest : public ::testing::Test {
protected:
    explicit PlayTest(bool hero = true)
        : play_(hero ? testsupport::PlayOptions().Hero() : testsupport::PlayOptions()), withHero_(hero) {}

    void SetUp() override {
        ASSERT_EQ(play_.Start(), 1);
        ASSERT_EQ(play_.StartPlay(), 1);
        hero_ = dynamic_cast<CTarvost*>(GetPlayerManager()->Find(0));
        if (withHero_) {
            ASSERT_NE(hero_, nullptr);
        }
    }
    void TearDown() override { play_.Stop(); }

    // Through the hero's entry: standing in row 0 at (240, 240) under control.
    void SkipEntry() {
        Steps(kEntryUpdates);
        ASSERT_EQ(hero_->GetRow(), 0);
        ASSERT_EQ(hero_->GetPosition(), D3DXVECTOR2(240.0f, 240.0f));
    }

    // One frame: what it made.
    Made Step() {
        const auto effects = LiveObjects(GetEffectManager());
        const auto shots = LiveObjects(GetPlayerShotManager());
        Made made;
        EXPECT_EQ(play_.Step(1), 1);
        for (IEffect* e : LiveObjects(GetEffectManager())) {
            if (effects.count(e)) continue;
            made.effects.push_back(e);
            made.kinds.push_back(&typeid(*e));
            if (auto* sound = dynamic_cast<CSoundEffect*>(e)) made.sounds.push_back(sound->GetNumber());
        }
        for (IPlayerShot* s : LiveObjects(GetPlayerShotManager())) {
            if (shots.count(s)) continue;
            made.shots.push_back(s);
            made.kinds.push_back(&typeid(*s));
        }
        return made;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) Step();
    }
    // One frame per word on pad 0; the hero's row after each.
    std::vector<int> Rows(const std::vector<unsigned>& words) {
        std::vector<int> rows;
        play_.ScriptPad(0, words);
        for (size_t i = 0; i < words.size(); ++i) {
            Step();
            rows.push_back(hero_->GetRow());
        }
        return rows;
    }
    // n frames with the word held.
    std::vector<int> Hold(unsigned word, int n) { return Rows(std::vector<unsigned>(static_cast<size_t>(n), word)); }

    static bool Alive(const IPlayerShot* shot) {
        auto it = GetPlayerShotManager()->Find(shot);
        return it != GetPlayerShotManager()->End() && !it->removed;
    }
    static bool Alive(const IEffect* effect) {
        auto it = GetEffectManager()->Find(effect);
        return it != GetEffectManager()->End() && !it->removed;
    }

    testsupport::PlayHarness play_;
    CTarvost* hero_ = nullptr;

private:
    bool withHero_;
};

// Rows as runs: {row, frames} for each stretch of equal rows.
inline std::vector<std::pair<int, int>> Runs(const std::vector<int>& rows) {
    std::vector<std::pair<int, int>> runs;
    for (int r : rows) {
        if (!runs.empty() && runs.back().first == r) ++runs.back().second;
        else runs.emplace_back(r, 1);
    }
    return runs;
}

using RunList = std::vector<std::pair<int, int>>;

} // namespace playertest

#pragma once
// The fixture of the enemy tests: a play on the harness (plain stage, recording backend) with the
// textures of every class an enemy draws or makes loaded, and a task that renews their shared
// batches first in every draw pass, as the game's stage does. Test players come from the harness;
// an attacker whose record the test sets is a player shot from hit_fixture.h. Readers give what the
// enemies made (effects, player shots) and the quads a frame drew.
//
// What a test makes between steps first updates in the step after the next one ends the frame it
// was made in (EndCreationFrame, then Step); the registries have taken it in before the hit sweep
// of that same frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/task.h"
#include "engine/render/primitive.h"
#include "game/actors/burst_effects.h"
#include "game/actors/chain.h"
#include "game/actors/enemy_shot.h"
#include "game/actors/koumori.h"
#include "game/actors/player_shot.h"
#include "game/actors/registries.h"
#include "game/actors/ring_effects.h"
#include "game/actors/sheet_effects.h"
#include "game/actors/sound_effect.h"
#include "game/actors/zako.h"
#include "hit_fixture.h"
#include "support/bmp.h"
#include "support/play_harness.h"
#include "support/render_fixture.h"
#include "support/support.h"

namespace enemytest {

namespace gfx = plat::gfx;

// The classes whose objects the enemies make or are, with their three hooks.
struct Hooks {
    void (*load)();
    void (*release)();
    void (*reset)();
};

inline const std::vector<Hooks>& ClassHooks() {
    static const std::vector<Hooks> hooks = {
        {CShiromaruShot::LoadTextures, CShiromaruShot::ReleaseTextures, CShiromaruShot::ResetSprites},
        {CZako::LoadTextures, CZako::ReleaseTextures, CZako::ResetSprites},
        {CShiromaru::LoadTextures, CShiromaru::ReleaseTextures, CShiromaru::ResetSprites},
        {CKoumori::LoadTextures, CKoumori::ReleaseTextures, CKoumori::ResetSprites},
        {CEnemyShot::LoadTextures, CEnemyShot::ReleaseTextures, CEnemyShot::ResetSprites},
        {CChainNumber::LoadTextures, CChainNumber::ReleaseTextures, CChainNumber::ResetSprites},
        {CExplosion::LoadTextures, CExplosion::ReleaseTextures, CExplosion::ResetSprites},
        {CParticle00::LoadTextures, CParticle00::ReleaseTextures, CParticle00::ResetSprites},
        {CParticle01::LoadTextures, CParticle01::ReleaseTextures, CParticle01::ResetSprites},
        {CParticle02::LoadTextures, CParticle02::ReleaseTextures, CParticle02::ResetSprites},
        {CRing03::LoadTextures, CRing03::ReleaseTextures, CRing03::ResetSprites},
        {CImpact::LoadTextures, CImpact::ReleaseTextures, CImpact::ResetSprites},
        {CSoundEffect::LoadSounds, CSoundEffect::ReleaseSounds, CSoundEffect::ResetSprites},
    };
    return hooks;
}

// First in every draw pass: the classes' fresh batches, as the stage's draw gives them.
class BatchRenewal final : public ITask {
public:
    BatchRenewal() { GetTaskManager()->Register(this, 100); }
    ~BatchRenewal() override { GetTaskManager()->Unregister(this); }
    void Draw() override {
        for (const Hooks& h : ClassHooks()) h.reset();
    }
};

// One rectangle of a screen-space sprite draw, read back from its six vertices.
struct Quad {
    float left, top, right, bottom;
    float z;
    uint32_t color;
    float u0, v0, u1, v1; // the texels of the top-left and bottom-right corners
};

inline std::vector<Quad> Quads(const gfx::RecordedCall& draw) {
    const auto v = testsupport::DrawnVertices<CVertexUV2D>(draw);
    std::vector<Quad> quads;
    for (size_t i = 0; i + 6 <= v.size(); i += 6) {
        quads.push_back(Quad{v[i].x, v[i].y, v[i + 5].x, v[i + 5].y, v[i].z, v[i].color, v[i].u, v[i].v, v[i + 5].u,
                             v[i + 5].v});
    }
    return quads;
}

// The quads of the draws of a frame whose vertices lie at depth z, draw by draw.
inline std::vector<std::vector<Quad>> QuadsAt(const std::vector<gfx::RecordedCall>& draws, float z) {
    std::vector<std::vector<Quad>> out;
    for (const auto& d : draws) {
        auto q = Quads(d);
        if (!q.empty() && q.front().z == z) out.push_back(q);
    }
    return out;
}

// The only quad a frame drew at depth z, through out; a failure when there is not exactly one.
inline void OnlyQuadAt(const std::vector<gfx::RecordedCall>& draws, float z, Quad* out) {
    const auto batches = QuadsAt(draws, z);
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].size(), 1u);
    *out = batches[0][0];
}

// The quad's screen rectangle (its first and last vertex) and its white opaque colour.
inline void ExpectWhiteQuad(const Quad& q, const CRect& screen) {
    EXPECT_EQ(q.left, screen.left);
    EXPECT_EQ(q.top, screen.top);
    EXPECT_EQ(q.right, screen.right);
    EXPECT_EQ(q.bottom, screen.bottom);
    EXPECT_EQ(q.color, 0xFFFFFFFFu);
}

// A player shot that attacks with the record the test sets and counts its contacts.
using Attacker = hittest::PlayerShot;

inline HitInfo AttackRecord(float x, float y, float radius, int damage, int flags, IPlayer* owner,
                            CChainManager* chain) {
    HitInfo info = hittest::Record(hittest::Circle(x, y, radius), hittest::None(), damage);
    info.flags = flags;
    info.owner = owner;
    info.chain = chain;
    return info;
}

class EnemyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(play_.Start(), 1);
        cwd_ = std::make_unique<testsupport::ScopedCwd>(images_.Path());
        ASSERT_EQ(play_.StartPlay(), 1);
        LoadAll();
        renewal_ = std::make_unique<BatchRenewal>();
        // The renewal's task goes live in the next frame.
        ASSERT_EQ(play_.Step(), 1);
    }

    void TearDown() override {
        play_.StopPlay();
        renewal_.reset();
        ReleaseAll();
        cwd_.reset();
        play_.Stop();
    }

    static void LoadAll() {
        for (const Hooks& h : ClassHooks()) h.load();
    }
    static void ReleaseAll() {
        for (const Hooks& h : ClassHooks()) h.release();
    }

    // Writes a plain image under the working folder ("enemy\x.bmp" is enemy/x.bmp on disk) and
    // loads the textures again.
    void WriteImage(const std::string& path, int width, int height) {
        images_.Write(path, testsupport::PlainBmp24(width, height, 0x808080));
        ReleaseAll();
        LoadAll();
    }

    // One frame; the draws that reached the device.
    std::vector<gfx::RecordedCall> Step() {
        EXPECT_EQ(play_.Step(), 1);
        return play_.LastDraws();
    }
    void Step(int n) { EXPECT_EQ(play_.Step(n), 1); }
    void EndCreationFrame() { Step(1); }

    // The live objects of a type in a registry, in registration order (new ones included).
    template <class T, class Registry>
    static std::vector<T*> LiveIn(Registry* registry) {
        std::vector<T*> out;
        for (const auto& entry : registry->GetEntries()) {
            if (entry.removed) continue;
            if (T* object = dynamic_cast<T*>(entry.object)) out.push_back(object);
        }
        return out;
    }
    template <class T>
    static std::vector<T*> Effects() {
        return LiveIn<T>(GetEffectManager());
    }
    template <class T>
    static std::vector<T*> PlayerShots() {
        return LiveIn<T>(GetPlayerShotManager());
    }
    template <class T>
    static std::vector<T*> Enemies() {
        return LiveIn<T>(GetEnemyManager());
    }
    template <class T>
    static std::vector<T*> EnemyShots() {
        return LiveIn<T>(GetEnemyShotManager());
    }
    static bool IsLiveEnemy(const IEnemy* enemy) {
        auto it = GetEnemyManager()->Find(enemy);
        return it != GetEnemyManager()->End() && !it->removed;
    }
    static bool IsLiveShot(const IEnemyShot* shot) {
        auto it = GetEnemyShotManager()->Find(shot);
        return it != GetEnemyShotManager()->End() && !it->removed;
    }

    // A draw whose class renewal and own renewal find no primitive is skipped, and the object's
    // next draw takes a batch again: exactly one quad at depth z reaches the device.
    void ExpectDrawRetriedAfterNoPrimitive(ITask* object, void (*resetSprites)(), float z) {
        {
            testsupport::ScopedSceneExhaustion exhausted(&CScene::CreateSprite2D);
            resetSprites();
            object->Draw();
        }
        object->Draw();
        const auto batches = QuadsAt(Step(), z);
        ASSERT_EQ(batches.size(), 1u);
        EXPECT_EQ(batches[0].size(), 1u);
    }

    // The numbers of the sound effects made since the play started and still alive.
    static std::vector<int> Sounds() {
        std::vector<int> out;
        for (CSoundEffect* s : Effects<CSoundEffect>()) out.push_back(s->GetNumber());
        return out;
    }

    testsupport::PlayHarness play_;
    testsupport::TempDir images_;
    std::unique_ptr<testsupport::ScopedCwd> cwd_;
    std::unique_ptr<BatchRenewal> renewal_;
};

inline D3DXVECTOR2 V(float x, float y) { return D3DXVECTOR2(x, y); }

} // namespace enemytest

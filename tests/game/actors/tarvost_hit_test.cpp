// The hero hit and drawn, in real frames: knock-back, invulnerability and blinking, six hits to
// death, leaving for the screen centre, a hit during the entry, the draws of hero and board, the
// emitters' depths against a covering fade, and frames in which the scene has no sprite left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/fade.h"
#include "engine/render/primitive.h"
#include "engine/render/scene.h"
#include "game/actors/player_fixture.h"
#include "game/actors/ring_effects.h"

namespace {

using playertest::kEntryUpdates;
using playertest::TestEnemy;

// One quad of a recorded draw call: destination and, untextured, the source pixels.
struct Quad {
    CRect dest;
    CRect src;
};

std::vector<Quad> QuadsOf(const plat::gfx::RecordedCall& call) {
    const auto v = testsupport::DrawnVertices<CVertexUV2D>(call);
    std::vector<Quad> quads;
    for (size_t i = 0; i + 5 < v.size(); i += 6) {
        quads.push_back({CRect(int(v[i].x), int(v[i].y), int(v[i + 5].x), int(v[i + 5].y)),
                         CRect(int(v[i].u), int(v[i].v), int(v[i + 5].u), int(v[i + 5].v))});
    }
    return quads;
}

float CallZ(const plat::gfx::RecordedCall& call) {
    const auto v = testsupport::DrawnVertices<CVertexUV2D>(call);
    return v.empty() ? -1.0f : v[0].z;
}

// The emitters place their squares at z 0.5 through their transform, which may round it.
bool NearHalf(float z) { return std::fabs(z - 0.5f) < 1e-3f; }

class TarvostHitTest : public playertest::PlayTest {
protected:
    // The quads drawn at a vertex z in the last frame.
    std::vector<Quad> DrawnAt(float z) const {
        std::vector<Quad> quads;
        for (const auto& call : play_.LastDraws()) {
            if (CallZ(call) == z) {
                for (const Quad& q : QuadsOf(call)) quads.push_back(q);
            }
        }
        return quads;
    }
    // An enemy whose attack touches the hero's body where it stands now, hitting once.
    playertest::Made HitOnce(int damage = 200) {
        TestEnemy* enemy = playertest::AddEnemy(hero_->GetX(), hero_->GetY(), 0.0f, 20.0f, damage);
        const playertest::Made made = Step();
        enemy->record.attack = hittest::None();
        return made;
    }
};

// ---------------------------------------------------------------------------------------------
// Hits

TEST_F(TarvostHitTest, AHitKnocksTheHeroThirtyPixelsBackAndTakesItsControlForFortyFiveFrames) {
    SkipEntry();
    const playertest::Made made = HitOnce();
    EXPECT_EQ(hero_->GetRow(), 69);
    EXPECT_EQ(hero_->GetLife(), 1000);
    EXPECT_EQ(hero_->GetInvulnerability(), 150);
    EXPECT_EQ(hero_->GetVelocity(), D3DXVECTOR2(-4.0f, 0.0f));
    // The ring, the hurt sound and the burst where the hero stands.
    EXPECT_EQ(made.Count<CRing00>(), 1);
    EXPECT_EQ(made.Sounds(), (std::vector<int>{5}));
    EXPECT_EQ(hero_->GetHitBurst().IsEmitting(), 1);

    std::vector<float> xs, vxs;
    std::vector<int> rows;
    play_.HoldPad(0, PadRight | PadButton0);
    for (int update = 1; update <= 46; ++update) {
        Step();
        xs.push_back(hero_->GetX());
        vxs.push_back(hero_->GetVelocity().x);
        rows.push_back(hero_->GetRow());
    }
    EXPECT_FLOAT_EQ(xs[0], 240.0f - 3.75f);
    EXPECT_FLOAT_EQ(xs[14], 210.0f);
    EXPECT_FLOAT_EQ(vxs[14], -0.25f);
    EXPECT_EQ(vxs[15], 0.0f); // at rest in the 16th update
    for (int i = 15; i < 44; ++i) EXPECT_FLOAT_EQ(xs[i], 210.0f) << i;
    // Forty-five frames in the hit row whatever is held, then standing and moving again.
    for (int i = 0; i < 44; ++i) EXPECT_EQ(rows[i], 69) << i;
    EXPECT_EQ(rows[44], 0);
    EXPECT_EQ(rows[45], 14);
}

TEST_F(TarvostHitTest, WhileInvulnerableTheHeroHasNoBodyAndBlinksOnOddCounts) {
    SkipEntry();
    HitOnce();
    std::vector<int> bodies, heroDrawn, boardDrawn;
    for (int update = 1; update <= 151; ++update) {
        Step();
        HitInfo info;
        hero_->GetHitInfo(info);
        bodies.push_back(info.body.kind == HitShapeCircle);
        heroDrawn.push_back(static_cast<int>(DrawnAt(0.5f).size()));
        boardDrawn.push_back(static_cast<int>(DrawnAt(0.51f).size()));
    }
    // Count 149 after the first update: hidden; 148: shown; ... ; 0 from update 150 on, with a body.
    for (int i = 0; i < 149; ++i) {
        EXPECT_EQ(bodies[i], 0) << i;
        EXPECT_EQ(heroDrawn[i], i % 2 == 0 ? 0 : 1) << i;
        EXPECT_EQ(boardDrawn[i], 1) << i;
    }
    EXPECT_EQ(bodies[149], 1);
    EXPECT_EQ(heroDrawn[149], 1);
}

TEST_F(TarvostHitTest, SixHitsOf200EndTheHero) {
    SkipEntry();
    // An attack wide enough to reach the hero however far the hits knock it back.
    playertest::AddEnemy(240.0f, 240.0f, 0.0f, 200.0f, 200);
    std::vector<int> hitFrames, lives;
    for (int frame = 0; frame < 1000 && hitFrames.size() < 6; ++frame) {
        const playertest::Made made = Step();
        const std::vector<int> sounds = made.Sounds();
        if (std::count(sounds.begin(), sounds.end(), 5) == 1) {
            hitFrames.push_back(frame);
            lives.push_back(hero_->GetLife());
            EXPECT_EQ(hero_->IsDead(), hitFrames.size() == 6 ? 1 : 0);
        }
    }
    ASSERT_EQ(hitFrames.size(), 6u);
    EXPECT_EQ(lives, (std::vector<int>{1000, 800, 600, 400, 200, 0}));
    for (size_t i = 1; i < hitFrames.size(); ++i) EXPECT_EQ(hitFrames[i] - hitFrames[i - 1], 150) << i;
    EXPECT_EQ(hero_->GetInvulnerability(), 1000);
    EXPECT_EQ(hero_->IsOutOfPlay(), 1);
    EXPECT_NE(dynamic_cast<CTarvostNull*>(hero_->GetState()), nullptr);
    // Dead: no body however long the play goes on, and the hero stands without control.
    play_.HoldPad(0, PadRight);
    for (int frame = 0; frame < 1100; ++frame) {
        Step();
        HitInfo info;
        hero_->GetHitInfo(info);
        ASSERT_EQ(info.body.kind, HitShapeNone) << frame;
    }
    EXPECT_EQ(hero_->GetLife(), 0);
    EXPECT_LE(hero_->GetRow(), 9);
}

TEST_F(TarvostHitTest, LeavingGlidesAtFivePixelsAFrameToTheScreenCentreAndStays) {
    SkipEntry();
    play_.HoldPad(0, PadLeft);
    Steps(28);
    play_.HoldPad(0, PadUp);
    Steps(28);
    play_.HoldPad(0, 0);
    Steps(20); // standing
    ASSERT_EQ(hero_->GetPosition(), D3DXVECTOR2(100.0f, 100.0f));

    hero_->Leave();
    EXPECT_EQ(hero_->IsOutOfPlay(), 1);
    play_.HoldPad(0, PadLeft | PadButton0 | PadButton1); // ignored from now on
    const D3DXVECTOR2 centre(320.0f, 240.0f);
    float distance = std::hypot(centre.x - 100.0f, centre.y - 100.0f);
    int frames = 0;
    while (hero_->GetPosition() != centre && frames < 100) {
        Step();
        ++frames;
        const float now = std::hypot(centre.x - hero_->GetX(), centre.y - hero_->GetY());
        if (hero_->GetPosition() != centre) {
            EXPECT_NEAR(distance - now, 5.0f, 1e-3f) << frames;
        }
        distance = now;
    }
    EXPECT_EQ(frames, 53); // 260.8 px: 52 whole steps, then the last fraction
    Steps(20);
    EXPECT_EQ(hero_->GetPosition(), centre);
    EXPECT_LE(hero_->GetRow(), 9);
    EXPECT_EQ(hero_->GetBombs(), 3);
    HitInfo info;
    hero_->GetHitInfo(info);
    EXPECT_EQ(info.body.kind, HitShapeNone);
}

TEST_F(TarvostHitTest, AHitDuringTheEntryEndsItAndTheHeroIsKeptInsideTheViewAfterwards) {
    Step(); // the first entry update: the hero high above the screen
    ASSERT_EQ(hero_->GetRow(), 49);
    ASSERT_LT(hero_->GetY(), -100.0f);
    HitOnce();
    ASSERT_EQ(hero_->GetRow(), 69);
    EXPECT_EQ(hero_->IsAppeared(), 1);
    Steps(45);
    EXPECT_EQ(hero_->GetRow(), 0); // standing, not back in the entry
    EXPECT_GE(hero_->GetY(), 32.0f);
    play_.HoldPad(0, PadUp | PadLeft);
    Steps(100);
    EXPECT_EQ(hero_->GetPosition(), D3DXVECTOR2(32.0f, 32.0f));
}

TEST_F(TarvostHitTest, DuringTheBombRowsTheHeroHasNoBody) {
    SkipEntry();
    playertest::AddEnemy(240.0f, 240.0f, 0.0f, 30.0f, 200);
    play_.ScriptPad(0, {PadButton1});
    // The bomb's first update comes before the sweep of its frame: no hit up to update 80, which
    // puts the hero into row 33.
    for (int update = 0; update <= 80; ++update) {
        Step();
        ASSERT_EQ(hero_->GetLife(), 1200) << update;
    }
    EXPECT_EQ(hero_->GetRow(), 33);
    // Then 60 frames of invulnerability, and the next contact hits.
    Steps(59);
    EXPECT_EQ(hero_->GetLife(), 1200);
    Step();
    EXPECT_EQ(hero_->GetLife(), 1000);
}

// ---------------------------------------------------------------------------------------------
// Draws

TEST_F(TarvostHitTest, HeroAndBoardDrawTheirCellsWithTheirAnchorsOnThePosition) {
    SkipEntry();
    for (int update = 0; update < 40; ++update) {
        SCOPED_TRACE(update);
        Step();
        const std::vector<Quad> hero = DrawnAt(0.5f);
        const std::vector<Quad> board = DrawnAt(0.51f);
        ASSERT_EQ(hero.size(), 1u);
        ASSERT_EQ(board.size(), 1u);
        EXPECT_EQ(hero[0].dest, CRect(184, 158, 312, 286));
        EXPECT_EQ(hero[0].src, CRect(0, 0, 128, 128));
        const SpriteCell& cell = CTarvost::GetBoardCell((hero_->GetFrame() / 4) % 8);
        EXPECT_EQ(board[0].dest, CRect(174, 198, 312, 326));
        EXPECT_EQ(board[0].src, cell.Source());
    }
}

TEST_F(TarvostHitTest, DuringTheEntryHeroAndBoardAreDrawnWhereEachOfThemIs) {
    Step();
    // Hero near A = (200, -128), the board at C = (-128, 240).
    const D3DXVECTOR2 at = hero_->GetPosition();
    ASSERT_EQ(DrawnAt(0.5f).size(), 1u);
    EXPECT_EQ(DrawnAt(0.5f)[0].dest, CRect(int(at.x - 56), int(at.y - 82), int(at.x - 56) + 128, int(at.y - 82) + 128));
    ASSERT_EQ(DrawnAt(0.51f).size(), 1u);
    EXPECT_EQ(DrawnAt(0.51f)[0].dest, CRect(-194, 198, -56, 326));
}

TEST_F(TarvostHitTest, AHitBurstIsDrawnOverACoveringFadeAndABombBurstUnderIt) {
    SkipEntry();
    GetFadeManager()->GetDefaultFade()->Cover();
    HitOnce();
    Steps(2); // the sparks are out, the hero shown again (count 148)
    // The calls in drawing order: which of them hold the cover, the hero and the sparks.
    int cover = -1, heroCall = -1, sparks = -1;
    const auto& draws = play_.LastDraws();
    for (size_t i = 0; i < draws.size(); ++i) {
        for (const Quad& q : QuadsOf(draws[i])) {
            if (q.dest == CRect(0, 0, 640, 480)) cover = int(i);
            if (CallZ(draws[i]) == 0.5f && q.dest.right - q.dest.left == 128) heroCall = int(i);
            if (NearHalf(CallZ(draws[i])) && q.dest.right - q.dest.left < 20 && sparks < 0) sparks = int(i);
        }
    }
    ASSERT_GE(cover, 0);
    ASSERT_GE(sparks, 0);
    ASSERT_GE(heroCall, 0);
    EXPECT_LT(cover, sparks);  // same depth 0, the fade made first
    EXPECT_LT(heroCall, cover); // depth 0.5, under the cover

    Steps(200);
    play_.ScriptPad(0, {PadButton1});
    Step();
    Step();
    int burst = -1;
    cover = -1;
    for (size_t i = 0; i < play_.LastDraws().size(); ++i) {
        for (const Quad& q : QuadsOf(play_.LastDraws()[i])) {
            if (q.dest == CRect(0, 0, 640, 480)) cover = int(i);
            const int w = q.dest.right - q.dest.left;
            if (NearHalf(CallZ(play_.LastDraws()[i])) && w >= 15 && w <= 45 && burst < 0) burst = int(i);
        }
    }
    ASSERT_GE(burst, 0);
    EXPECT_LT(burst, cover);
}

TEST_F(TarvostHitTest, EveryDrawSkipsWhenTheSceneHasNoSpriteLeft) {
    struct Phase {
        const char* name;
        int updates;        // before this draw
        unsigned pad;       // pressed in the first of them
        int row;            // the row drawn
    } phases[] = {
        {"entry", 1, 0, 49},
        {"standing", kEntryUpdates - 1, 0, 0},
        {"bomb", 1, PadButton1, 39},
        {"hit", 150, 0, 69}, // past the bomb and its invulnerability
    };
    for (const Phase& p : phases) {
        SCOPED_TRACE(p.name);
        if (p.row == 69) {
            Steps(p.updates);
            HitOnce();
        } else {
            play_.ScriptPad(0, {p.pad});
            Steps(p.updates);
        }
        ASSERT_EQ(hero_->GetRow(), p.row);
        const int queued = [&] {
            testsupport::ScopedSceneExhaustion none(&CScene::CreateSprite2D);
            const int before = GetScene()->GetQueueCount();
            hero_->Draw();
            return GetScene()->GetQueueCount() - before;
        }();
        EXPECT_EQ(queued, 0);
        // With sprites again the same draw queues hero and board.
        const int before = GetScene()->GetQueueCount();
        hero_->Draw();
        EXPECT_EQ(GetScene()->GetQueueCount() - before, 2);
    }
}

} // namespace

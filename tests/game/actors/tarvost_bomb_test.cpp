// The hero's two scripted sequences in real frames: the bomb (its rows, the objects and sounds it
// makes and when, the hero standing still, the follow-through without a cancel, the panel's bomb
// icons) and the entry (its path, the board's slide, its sounds, and control from update 107).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/render/primitive.h"
#include "game/actors/player_fixture.h"
#include "game/actors/ring_effects.h"

namespace {

using playertest::kEntryUpdates;
using playertest::Made;
using playertest::Runs;
using playertest::RunList;

class TarvostBombTest : public playertest::PlayTest {
protected:
    // The quads of the panel's textured sprite in the last frame (panel, bomb icons, label, score).
    int PanelQuads() const {
        const auto& draws = play_.LastDraws();
        for (const auto& call : draws) {
            const auto v = testsupport::DrawnVertices<CVertexUV2D>(call);
            if (!v.empty() && std::fabs(v[0].z - 0.1f) < 1e-3f && v[0].x == 0.0f && v[0].y == 0.0f && v[5].x == 256.0f) {
                return static_cast<int>(v.size() / 6);
            }
        }
        return -1;
    }
};

TEST_F(TarvostBombTest, TheBombRunsEightyUpdatesMakesItsObjectsOnTimeAndEndsInTheFollowThrough) {
    SkipEntry();
    std::vector<unsigned> words(105, PadRight); // a direction held from update 1 moves nothing
    words[0] = PadButton1;
    words[82] = PadRight | PadButton0;          // row 33 after a bomb: no cancel
    play_.ScriptPad(0, words);
    std::vector<Made> made;
    std::vector<int> rows;
    HitInfo info;
    info.Clear();
    for (int update = 0; update <= 80; ++update) {
        made.push_back(Step());
        rows.push_back(hero_->GetRow());
        if (auto* blast = made.back().First<CPlayerBomb00>()) blast->GetHitInfo(info);
        if (update < 80) {
            ASSERT_EQ(hero_->GetPosition(), D3DXVECTOR2(240.0f, 240.0f)) << update;
            ASSERT_EQ(hero_->GetVelocity(), D3DXVECTOR2(0.0f, 0.0f)) << update;
        }
    }
    RunList expected = {{39, 2}, {40, 2}, {41, 2}, {42, 2}, {43, 2}, {44, 2}};
    for (int i = 0; i < 30; ++i) expected.push_back({i % 2 == 0 ? 45 : 46, 2});
    expected.insert(expected.end(), {{47, 4}, {48, 4}, {33, 1}});
    EXPECT_EQ(Runs(rows), expected);

    // The press: three lasers, the bomb sound, one bomb fewer, the burst drawn in.
    EXPECT_EQ(made[0].Count<CLaser>(), 3);
    EXPECT_EQ(made[0].Sounds(), (std::vector<int>{6}));
    EXPECT_EQ(hero_->GetBombs(), 2);
    // Update 12: the blast 40 px ahead with its two rings and sound.
    EXPECT_EQ(made[12].Count<CPlayerBomb00>(), 1);
    EXPECT_EQ(made[12].Count<CRing01>(), 1);
    EXPECT_EQ(made[12].Count<CRing02>(), 1);
    EXPECT_EQ(made[12].Sounds(), (std::vector<int>{7}));
    int others = 0;
    for (int update = 1; update <= 80; ++update) {
        if (update != 12) others += made[update].Total();
    }
    EXPECT_EQ(others, 0);
    EXPECT_EQ(made[12].Total(), 4);
    EXPECT_EQ(info.attack.kind, HitShapeCircle);
    EXPECT_EQ(info.attack.centre, D3DXVECTOR2(280.0f, 240.0f));
    EXPECT_EQ(info.owner, static_cast<IPlayer*>(hero_));

    // Update 80: row 33, unhittable for 60 frames, and the slash press of update 82 is ignored.
    EXPECT_EQ(hero_->GetInvulnerability(), 60);
    EXPECT_EQ(hero_->GetAttackLock(), 0);
    for (int update = 81; update <= 91; ++update) {
        Step();
        ASSERT_NE(hero_->GetRow(), 26) << update;
    }
    EXPECT_EQ(hero_->GetRow(), 35);
}

TEST_F(TarvostBombTest, ThePanelShowsOneIconPerBombLeft) {
    SkipEntry();
    EXPECT_EQ(PanelQuads(), 3 + 3); // panel, three icons, label, score 0
    for (int left = 2; left >= 0; --left) {
        play_.ScriptPad(0, {PadButton1});
        Steps(130);
        EXPECT_EQ(hero_->GetBombs(), left);
        EXPECT_EQ(PanelQuads(), 3 + left);
    }
}

TEST_F(TarvostBombTest, TheEntryFallsFromAToBWhileTheBoardSlidesFromCToD) {
    const D3DXVECTOR2 a(200.0f, -128.0f), b(240.0f, 240.0f), c(-128.0f, 240.0f), d(240.0f, 240.0f);
    play_.HoldPad(0, PadRight | PadButton0 | PadButton1); // ignored until the entry ends
    std::vector<std::vector<int>> sounds;
    std::vector<D3DXVECTOR2> hero, board;
    std::vector<int> rows;
    for (int update = 1; update <= kEntryUpdates; ++update) {
        sounds.push_back(Step().Sounds());
        hero.push_back(hero_->GetPosition());
        board.push_back(hero_->GetBoardPosition());
        rows.push_back(hero_->GetRow());
        if (update < kEntryUpdates) {
            ASSERT_EQ(hero_->IsAppeared(), 0) << update;
        }
    }
    // Update 1: the hero a 1764th of the way from A (not clamped into the view), the board at C.
    EXPECT_NEAR(hero[0].x, a.x + (b.x - a.x) / 1764.0f, 1e-3f);
    EXPECT_NEAR(hero[0].y, a.y + (b.y - a.y) / 1764.0f, 1e-3f);
    EXPECT_EQ(board[0], c);
    // Falling faster and faster, landing on B in update 42.
    for (int i = 1; i < 41; ++i) EXPECT_GT(hero[i].y - hero[i - 1].y, hero[i - 1].y - (i > 1 ? hero[i - 2].y : a.y)) << i;
    EXPECT_LT(hero[40].y, b.y);
    EXPECT_EQ(hero[41], b);
    EXPECT_EQ(hero.back(), b);
    // The board slows down over the first 30 updates and stands on D from update 31.
    EXPECT_LT(board[29].x, d.x);
    EXPECT_GT(board[29].x - board[28].x, 0.0f);
    EXPECT_LT(board[29].x - board[28].x, board[1].x - board[0].x);
    EXPECT_EQ(board[30], d);
    // Rows: 30 updates of the first image, then 19 of 4.
    RunList expected = {{49, 29}};
    for (int row = 50; row <= 68; ++row) expected.push_back({row, 4});
    expected.push_back({0, 1});
    EXPECT_EQ(Runs(rows), expected);
    // Sounds: the drop and the board at once, the landing, the call.
    for (int i = 0; i < kEntryUpdates; ++i) {
        const int update = i + 1;
        const std::vector<int> want = update == 1    ? std::vector<int>{10, 12}
                                      : update == 42 ? std::vector<int>{1}
                                      : update == 66 ? std::vector<int>{11}
                                                     : std::vector<int>{};
        EXPECT_EQ(sounds[i], want) << update;
    }
    EXPECT_EQ(hero_->IsAppeared(), 1);
    EXPECT_EQ(hero_->GetBombs(), 3);
    // Update 107 obeys the pad.
    Step();
    EXPECT_EQ(hero_->GetRow(), 14);
    EXPECT_EQ(hero_->GetX(), 245.0f);
}

TEST_F(TarvostBombTest, AppearRestartsTheEntry) {
    SkipEntry();
    hero_->Appear();
    EXPECT_EQ(hero_->GetRow(), 49);
    EXPECT_EQ(hero_->IsAppeared(), 0);
    EXPECT_EQ(hero_->GetPosition(), D3DXVECTOR2(-128.0f, -128.0f));
    Steps(kEntryUpdates);
    EXPECT_EQ(hero_->GetRow(), 0);
    EXPECT_EQ(hero_->GetPosition(), D3DXVECTOR2(240.0f, 240.0f));
}

} // namespace

// The hero in real frames: its motion table, the row sequences of flight and slash from pad
// scripts, the cancel window of a connected swing, bomb against slash, movement speeds, the view
// clamp, the control states and the score operations.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/actors/player_fixture.h"

namespace {

using playertest::kEntryUpdates;
using playertest::Runs;
using playertest::RunList;

// ---------------------------------------------------------------------------------------------
// The motion table

TEST(TarvostMotion, RowsShowTheirImagesForTheirTicksThroughTheirBehaviours) {
    using T = CTarvost;
    // In the sampled rows the texture slot equals the row up to 15. Rows 16 and 17 lean out by
    // showing slots 15 and 14 again, so from row 18 the slot lags by 2; rows 24 and 25 reuse 21
    // and 20, so from row 26 it lags by 4 (26 shows 22, 69 shows 65).
    struct Row {
        int row, slot, ticks;
        void (T::*update)();
        void (T::*draw)();
    } rows[] = {
        {0, 0, 6, &T::UpdateNeutral, &T::DrawNormal},     {9, 9, 6, &T::UpdateNeutral, &T::DrawNormal},
        {10, 10, 4, &T::UpdateForward, &T::DrawNormal},   {13, 13, 4, &T::UpdateForward, &T::DrawNormal},
        {14, 14, 4, &T::UpdateForward, &T::DrawNormal},   {15, 15, 4, &T::UpdateForward, &T::DrawNormal},
        {16, 15, 4, &T::UpdateForward, &T::DrawNormal},   {17, 14, 4, &T::UpdateForward, &T::DrawNormal},
        {18, 16, 4, &T::UpdateBackward, &T::DrawNormal},  {21, 19, 4, &T::UpdateBackward, &T::DrawNormal},
        {22, 20, 4, &T::UpdateBackward, &T::DrawNormal},  {23, 21, 4, &T::UpdateBackward, &T::DrawNormal},
        {24, 21, 4, &T::UpdateBackward, &T::DrawNormal},  {25, 20, 4, &T::UpdateBackward, &T::DrawNormal},
        {26, 22, 4, &T::UpdateSlash, &T::DrawNormal},     {27, 23, 4, &T::UpdateSlash, &T::DrawNormal},
        {28, 24, 2, &T::UpdateSlash, &T::DrawNormal},     {32, 28, 2, &T::UpdateSlash, &T::DrawNormal},
        {33, 29, 4, &T::UpdateSlash, &T::DrawNormal},     {38, 34, 4, &T::UpdateSlash, &T::DrawNormal},
        {39, 35, 2, &T::UpdateBomb, &T::DrawBomb},        {46, 42, 2, &T::UpdateBomb, &T::DrawBomb},
        {47, 43, 4, &T::UpdateBomb, &T::DrawBomb},        {48, 44, 4, &T::UpdateBomb, &T::DrawBomb},
        {49, 45, 30, &T::UpdateAppear, &T::DrawAppear},   {50, 46, 4, &T::UpdateAppear, &T::DrawAppear},
        {68, 64, 4, &T::UpdateAppear, &T::DrawAppear},    {69, 65, 45, &T::UpdateHit, &T::DrawHit},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        const MotionEntry<T>& e = T::GetMotion(r.row);
        EXPECT_EQ(e.texture, r.slot);
        EXPECT_EQ(e.ticks, r.ticks);
        EXPECT_TRUE(e.update == r.update);
        EXPECT_TRUE(e.draw == r.draw);
    }
    // Tick sums that other tests rely on as durations. The slash is 2 rows of 4, 5 of 2 and 6 of
    // 4: 8 + 10 + 24 = 42. The entry is one row of 30 and 19 of 4, which is 106 updates.
    int slash = 0, entry = 0;
    for (int row = 0; row < T::kRows; ++row) {
        const MotionEntry<T>& e = T::GetMotion(row);
        EXPECT_EQ(e.index, row);
        EXPECT_EQ(e.cell, CSize(0, 0)) << row;
        EXPECT_EQ(e.size, CSize(128, 128)) << row;
        // The anchor is the pixel of the cell that lands on the hero's position: at (240, 240) the
        // image's top left corner is drawn at (184, 158).
        EXPECT_EQ(e.anchor, CSize(56, 82)) << row;
        if (row >= 26 && row <= 38) slash += e.ticks;
        if (row >= 49 && row <= 68) entry += e.ticks;
    }
    EXPECT_EQ(slash, 42);
    EXPECT_EQ(entry, kEntryUpdates);
}

TEST(TarvostMotion, BoardCellsRepeatTheThirdImageInTheSixthFrame) {
    // Cells are 138 by 128, laid out three to a line. Index 5 goes back to (276, 0), the cell of
    // index 2, instead of (276, 128). The array has eight entries, so kBoardFrames must not exceed
    // 8 without extending it.
    const CSize positions[8] = {{0, 0}, {138, 0}, {276, 0}, {0, 128}, {138, 128}, {276, 0}, {0, 256}, {138, 256}};
    for (int k = 0; k < CTarvost::kBoardFrames; ++k) {
        const SpriteCell& c = CTarvost::GetBoardCell(k);
        EXPECT_EQ(c.texture, 66) << k;
        EXPECT_EQ(c.position, positions[k]) << k;
        EXPECT_EQ(c.size, CSize(138, 128)) << k;
        EXPECT_EQ(c.anchor, CSize(66, 42)) << k;
    }
}

// ---------------------------------------------------------------------------------------------
// Standing and flying

class TarvostTest : public playertest::PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // SkipEntry would go on with a fixture that is not ready.
        if (HasFatalFailure()) return;
        SkipEntry();
        ASSERT_EQ(hero_->IsAppeared(), 1);
    }

    // A slash pressed in the first of n frames, with `extra` pressed on the frame at `at`.
    std::vector<int> SlashScript(int n, int at = -1, unsigned extra = 0) {
        // The result holds the row after each update, so index 0 is already the slash's first row,
        // 26. The extra button is down for a single frame. `at` must be below n, and 0 would
        // overwrite the slash press itself.
        std::vector<unsigned> words(static_cast<size_t>(n), 0u);
        words[0] = PadButton0;
        if (at >= 0) words[static_cast<size_t>(at)] = extra;
        return Rows(words);
    }
};

TEST_F(TarvostTest, HoldingRightLeansInThenLoopsReleasingLeansOutToStanding) {
    // The update that reads the press already switches the row, so row 14 is seen from the first
    // frame. Two lean-in rows take 8 frames, one pass through rows 10 to 13 takes 16, and the last
    // 8 show the loop starting over at 10.
    EXPECT_EQ(Runs(Hold(PadRight, 32)), (RunList{{14, 4}, {15, 4}, {10, 4}, {11, 4}, {12, 4}, {13, 4}, {10, 4}, {11, 4}}));
    EXPECT_EQ(Runs(Hold(0, 10)), (RunList{{16, 4}, {17, 4}, {0, 2}}));
}

TEST_F(TarvostTest, HoldingLeftRunsTheBackwardRowsTheSameWay) {
    EXPECT_EQ(Runs(Hold(PadLeft, 24)), (RunList{{22, 4}, {23, 4}, {18, 4}, {19, 4}, {20, 4}, {21, 4}}));
    EXPECT_EQ(Runs(Hold(0, 9)), (RunList{{24, 4}, {25, 4}, {0, 1}}));
}

TEST_F(TarvostTest, PressingAgainWhileLeaningOutGoesBackIntoFlight) {
    struct Row {
        const char* name;
        int released; // frames released after reaching the loop
        int expected; // the row the new press goes to
    } rows[] = {
        {"in the first lean-out row", 2, 10},
        {"in the second lean-out row", 6, 15},
    };
    // The lean-out mirrors the lean-in, so a new press continues from the image being shown. Two
    // frames after release the hero is in row 16 (image 15) and goes on to the loop at 10; after
    // six it is in row 17 (image 14) and goes on to row 15.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Hold(PadRight, 9); // into row 10
        ASSERT_EQ(hero_->GetRow(), 10);
        Hold(0, r.released);
        EXPECT_EQ(Hold(PadRight, 1).back(), r.expected);
        Hold(0, 30); // back to standing
        ASSERT_LE(hero_->GetRow(), 9);
    }
    // Released in the first lean-in row: straight back to standing.
    EXPECT_EQ(Rows({PadRight, PadRight, 0}), (std::vector<int>{14, 14, 0}));
}

TEST_F(TarvostTest, ADirectionChangeLeansOutToStandingBeforeTurning) {
    Hold(PadRight, 9);
    // The held left is not obeyed in rows 16 and 17. Standing gets one frame, and the next update
    // finds left still held and enters 22, so no new press is needed to turn.
    EXPECT_EQ(Runs(Hold(PadLeft, 12)), (RunList{{16, 4}, {17, 4}, {0, 1}, {22, 3}}));
}

TEST_F(TarvostTest, StandingLoopsItsTenRowsOfSixFrames) {
    // Row 0 has already used one of its six frames when the recording starts. Row n therefore
    // begins at index 6n - 1: row 1 at 5, row 9 at 53, and the loop is back in row 0 at 59.
    std::vector<int> rows = Hold(0, 61);
    EXPECT_EQ(rows[4], 0);
    EXPECT_EQ(rows[5], 1);
    EXPECT_EQ(rows[58], 9);
    EXPECT_EQ(rows[59], 0); // after 60 frames the loop starts again
    EXPECT_EQ(rows[60], 0);
}

TEST_F(TarvostTest, EveryDirectionMovesFivePixelsAFrameDiagonalsIncluded) {
    // A diagonal splits the speed over both axes, about 3.54 px on each, so that its length is
    // still 5. In the last entry, left and right held together count as left.
    const float d = 5.0f / std::sqrt(2.0f);
    struct Row {
        unsigned word;
        D3DXVECTOR2 step;
    } rows[] = {
        {PadUp, {0, -5}},         {PadUp | PadRight, {d, -d}},  {PadRight, {5, 0}},        {PadDown | PadRight, {d, d}},
        {PadDown, {0, 5}},        {PadDown | PadLeft, {-d, d}}, {PadLeft, {-5, 0}},        {PadUp | PadLeft, {-d, -d}},
        {PadLeft | PadRight, {-5, 0}},
    };
    // The first eight directions go round a circle and bring the hero back to where it began, so
    // no leg of 50 px reaches the view clamp. A new order or longer legs must keep that true, or
    // the measured distance falls short.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.word);
        const D3DXVECTOR2 start = hero_->GetPosition();
        Hold(r.word, 10);
        const D3DXVECTOR2 moved = hero_->GetPosition() - start;
        EXPECT_NEAR(moved.x, 10 * r.step.x, 1e-3f);
        EXPECT_NEAR(moved.y, 10 * r.step.y, 1e-3f);
        EXPECT_NEAR(std::hypot(hero_->GetVelocity().x, hero_->GetVelocity().y), 5.0f, 1e-4f);
        // Lets the hero lean out and stand again; a direction change straight out of flight would
        // spend its first frames in the lean-out rows.
        Hold(0, 20);
    }
}

TEST_F(TarvostTest, TheHeroStaysInsideTheViewNarrowedBy32Pixels) {
    // The frame counts must outlast the way to the corner. At 3.54 px a frame on each axis, 208 px
    // take about 59 frames, and the 576 px across the narrowed view about 163, which leaves room
    // in the 200 for the turn.
    Hold(PadLeft | PadUp, 100);
    EXPECT_EQ(hero_->GetPosition(), D3DXVECTOR2(32.0f, 32.0f));
    Hold(PadRight | PadDown, 200);
    EXPECT_EQ(hero_->GetPosition(), D3DXVECTOR2(608.0f, 448.0f));
}

// ---------------------------------------------------------------------------------------------
// The slash

TEST_F(TarvostTest, ASwingRunsFortyTwoFramesStrikesInRows30And31AndPlaysItsSoundOnce) {
    play_.ScriptPad(0, {PadButton0});
    std::vector<int> rows;
    std::vector<int> attacking;
    std::vector<int> soundAt;
    // Rows are read after each update, which gives the timeline the expectations use: row 29 is
    // entered at update 10, where the sound plays, row 30 at 12 and row 31 at 14, so the attack
    // exists in updates 12 to 15.
    for (int update = 0; update <= 42; ++update) {
        const playertest::Made made = Step();
        rows.push_back(hero_->GetRow());
        HitInfo info;
        hero_->GetHitInfo(info);
        if (info.attack.kind == HitShapeCircle) attacking.push_back(update);
        for (int n : made.Sounds()) {
            if (n == 0) soundAt.push_back(update);
        }
        if (info.attack.kind == HitShapeCircle) {
            // The centre is 40 px ahead of the hero at x 240. With a radius of 40 the circle
            // reaches from the hero's own position to 80 px in front of it.
            EXPECT_EQ(info.attack.centre, D3DXVECTOR2(280.0f, 240.0f));
            EXPECT_EQ(info.attack.radius, 40.0f);
            EXPECT_EQ(info.flags, HitFlagKnock);
            EXPECT_EQ(info.damage, 1000);
            EXPECT_EQ(info.owner, static_cast<IPlayer*>(hero_));
        }
    }
    EXPECT_EQ(Runs(rows), (RunList{{26, 4}, {27, 4}, {28, 2}, {29, 2}, {30, 2}, {31, 2}, {32, 2}, {33, 4},
                                   {34, 4}, {35, 4}, {36, 4}, {37, 4}, {38, 4}, {0, 1}}));
    EXPECT_EQ(attacking, (std::vector<int>{12, 13, 14, 15}));
    EXPECT_EQ(soundAt, (std::vector<int>{10}));
}

TEST_F(TarvostTest, TheSlashMovesAtThreeQuartersSpeedUntilTheFreeRows) {
    std::vector<unsigned> words(40, PadRight);
    words[0] = PadRight | PadButton0;
    play_.ScriptPad(0, words);
    std::vector<float> steps;
    for (int update = 0; update < 32; ++update) {
        const float x = hero_->GetPosition().x;
        Step();
        steps.push_back(hero_->GetPosition().x - x);
    }
    // The press itself is read after the standing row has moved the hero at full speed.
    EXPECT_FLOAT_EQ(steps[0], 5.0f);
    // Update 30 ends in row 36 but still moved under row 35, so it belongs to the slow part: 5 *
    // 0.75 = 3.75.
    for (int update = 1; update <= 30; ++update) EXPECT_FLOAT_EQ(steps[update], 3.75f) << update;
    // Update 31 runs in row 36: full speed, and the held direction turns the hero into flight.
    EXPECT_FLOAT_EQ(steps[31], 5.0f);
    EXPECT_EQ(hero_->GetRow(), 14);
}

TEST_F(TarvostTest, OnlyAConnectedSwingCanBeCancelledAndAPressSixFramesOldStillCounts) {
    struct Row {
        const char* name;
        bool enemy;      // an enemy stands in the slash circle
        int pressAt;     // the update of the second press
        unsigned button;
        int takenAt;     // the update whose row is the new action's (-1: never)
        int takenRow;
    } rows[] = {
        {"connected, slash in row 33", true, 20, PadButton0, 20, 26},
        {"connected, bomb in row 33", true, 20, PadButton1, 20, 39},
        {"connected, press in row 29 counts in row 32", true, 11, PadButton0, 17, 26},
        {"connected, a press seven frames old does not", true, 10, PadButton0, -1, 0},
        {"not connected, slash in row 33 is ignored", false, 20, PadButton0, -1, 0},
        {"not connected, slash in row 36 is taken", false, 31, PadButton0, 31, 26},
        {"not connected, bomb in row 37 is taken", false, 35, PadButton1, 35, 39},
    };
    // Updates index the rows seen after them: row 32 is entered at 16 and first runs at 17. A
    // press at 11 is then six frames old and is taken; one at 10 is seven old and is lost. Without
    // a connection nothing is taken before row 36 first runs at 31, when the press of update 20
    // has long expired.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        playertest::TestEnemy* enemy = r.enemy ? playertest::AddEnemy(280.0f, 240.0f, 8.0f) : nullptr;
        const std::vector<int> seen = SlashScript(43, r.pressAt, r.button);
        if (r.takenAt >= 0) {
            EXPECT_EQ(seen[static_cast<size_t>(r.takenAt)], r.takenRow);
            // Checking the update before as well pins the exact moment. Only that one is compared,
            // because row 26 also appears at the start of the first swing.
            EXPECT_NE(seen[static_cast<size_t>(r.takenAt) - 1], r.takenRow);
        } else {
            // The swing runs its course to standing.
            EXPECT_EQ(seen[41], 38);
            EXPECT_EQ(seen[42], 0);
        }
        if (enemy) {
            // At least one hit, not exactly one: a slash taken at update 17 or 20 strikes again 12
            // updates later, still within the 43 frames.
            EXPECT_GE(enemy->hitsTaken, 1);
        }
        // The enemy must be gone before the next entry, or the swings meant to miss would connect.
        // For those entries the pointer is null and the delete does nothing.
        delete enemy;
        // Long enough for the longest action, a bomb of 80 updates with 24 of follow-through.
        // Bombs are not refilled between entries: two of the three are spent here, so at most one
        // more bomb entry fits.
        Hold(0, 150); // every action back to standing
        ASSERT_LE(hero_->GetRow(), 9);
    }
}

// Both bodies lie inside the slash circle, the second about 14 px from its centre, so only the
// lock set by the first contact keeps the second enemy unhurt. Twenty updates cover the whole
// strike, which ends at update 15.
TEST_F(TarvostTest, OneSwingDamagesOnlyTheFirstEnemyItTouches) {
    playertest::TestEnemy* first = playertest::AddEnemy(280.0f, 240.0f, 8.0f);
    playertest::TestEnemy* second = playertest::AddEnemy(290.0f, 250.0f, 8.0f);
    std::vector<int> sounds;
    play_.ScriptPad(0, {PadButton0});
    for (int update = 0; update < 20; ++update) {
        for (int n : Step().Sounds()) sounds.push_back(n);
    }
    EXPECT_EQ(first->hitsTaken, 1);
    EXPECT_EQ(second->hitsTaken, 0);
    EXPECT_EQ(first->hitsGiven, 0);
    EXPECT_GT(hero_->GetAttackLock(), 1000000);
    // The swing's sound and the one of its connection.
    EXPECT_EQ(sounds, (std::vector<int>{0, 3}));
}

TEST_F(TarvostTest, ACancelledSwingPlaysItsSoundAgain) {
    // The enemy is what makes the cancel possible; without a connection the press at update 20
    // would be ignored. The new swing starts at 20 and sounds ten updates in, as the first one
    // did, hence 10 and 30.
    playertest::AddEnemy(280.0f, 240.0f, 8.0f);
    std::vector<unsigned> words(60, 0u);
    words[0] = PadButton0;
    words[20] = PadButton0;
    play_.ScriptPad(0, words);
    std::vector<int> slashSounds;
    for (int update = 0; update < 60; ++update) {
        for (int n : Step().Sounds()) {
            if (n == 0) slashSounds.push_back(update);
        }
    }
    EXPECT_EQ(slashSounds, (std::vector<int>{10, 30}));
}

// ---------------------------------------------------------------------------------------------
// Bomb against slash

TEST_F(TarvostTest, ABombBeatsASlashPressedTogetherUntilNoBombIsLeft) {
    for (int bomb = 1; bomb <= 3; ++bomb) {
        SCOPED_TRACE(bomb);
        EXPECT_EQ(Rows({PadButton0 | PadButton1}).back(), 39);
        EXPECT_EQ(hero_->GetBombs(), 3 - bomb);
        // The bomb and its follow-through last 104 updates, so 130 bring the hero back to one of
        // the standing rows, 0 to 9, before the next press.
        Hold(0, 130);
        ASSERT_LE(hero_->GetRow(), 9);
    }
    EXPECT_EQ(hero_->HasBomb(), 0);
    // No bomb left: the bomb button alone does nothing and with the slash the slash is taken.
    EXPECT_LE(Rows({PadButton1}).back(), 9);
    // The leading empty frame releases the bomb button held by the line before, so that both
    // buttons go down together in the next frame.
    EXPECT_EQ(Rows({0, PadButton0 | PadButton1}).back(), 26);
    EXPECT_EQ(hero_->GetBombs(), 0);
}

// ---------------------------------------------------------------------------------------------
// Control states and the player interface

TEST_F(TarvostTest, TheControlStateIsThePadOrNothingAlsoForAnUnknownKind) {
    EXPECT_NE(dynamic_cast<CTarvostManual*>(hero_->GetState()), nullptr);
    // Kinds without a state of their own fall back to the null state, which must ignore a fresh
    // press as well as a held direction: no row change, no movement and no bomb spent.
    for (int kind : {CTarvost::kStateNone, 2, -1, 99}) {
        SCOPED_TRACE(kind);
        hero_->SetState(kind);
        ASSERT_NE(dynamic_cast<CTarvostNull*>(hero_->GetState()), nullptr);
        const D3DXVECTOR2 before = hero_->GetPosition();
        EXPECT_LE(Rows({PadRight | PadButton0 | PadButton1, PadRight}).back(), 9);
        EXPECT_EQ(hero_->GetPosition(), before);
        EXPECT_EQ(hero_->GetBombs(), 3);
    }
    // Control comes back at once: the first update with right held enters the lean-in row.
    hero_->SetState(CTarvost::kStateManual);
    EXPECT_EQ(Rows({PadRight}).back(), 14);
}

TEST_F(TarvostTest, ScoreLockBonusAndThePanelFollowTheHero) {
    hero_->AddScore(500);
    hero_->SetScoreLock(1);
    EXPECT_EQ(hero_->IsScoreLocked(), 1);
    // Points added under the lock are dropped, not saved up for later: 500 + 250 gives 750 after
    // the unlock. The bonus is a separate sum and leaves the score alone.
    hero_->AddScore(500);
    EXPECT_EQ(hero_->GetScore(), 500);
    hero_->SetScoreLock(0);
    hero_->AddScore(250);
    EXPECT_EQ(hero_->GetScore(), 750);
    EXPECT_EQ(hero_->GetBonus(), 0);
    hero_->AddBonus(3000);
    EXPECT_EQ(hero_->GetBonus(), 3000);
    EXPECT_EQ(hero_->GetScore(), 750);
    EXPECT_EQ(hero_->GetPlayerIndex(), 0);
    EXPECT_EQ(hero_->IsDead(), 0);
    EXPECT_EQ(hero_->GetInput().IsOpen(), 1);
    EXPECT_EQ(hero_->GetStatus().IsOpen(), 1);
    // Hero and panel are separate entries, each listed exactly once, at priorities 50 and 10; a
    // second registration would show up as an extra element.
    EXPECT_EQ(testsupport::LivePriorities(hero_), (std::vector<int>{50}));
    EXPECT_EQ(testsupport::LivePriorities(&hero_->GetStatus()), (std::vector<int>{10}));
}

} // namespace

// The swordsman as a character: its motion table, construction by the player manager with its
// images, panel and task, its first clamp into the view, the standing and walking rows, its moves,
// the interface defaults it keeps, and its draw on the recording device (blinking, and with no
// primitive left).
#include "game/actors/swordman.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/scene.h"
#include "engine/render/texture.h"
#include "support/bmp.h"
#include "support/render_fixture.h"
#include "support/support.h"
#include "swordman_fixture.h"

namespace {

using swordtest::QuadsAt;
using swordtest::Blow;
using swordtest::SwordmanPlay;
using Behaviour = void (CSwordman::*)();

// -------------------------------------------------------------------------------------------
// The motion table

TEST(SwordmanMotionTest, RowsAtTheEdgesOfEachGroup) {
    // The cases take the first and last row of each run of rows that shares an update method and a
    // duration. A slot is the index of the image a row shows, so rows 10 and 11 with slots 9 and 8
    // replay the lean-in images of rows 8 and 9 in reverse.
    struct Case {
        int row, slot, ticks;
        Behaviour update, draw;
    };
    const Behaviour sprite = &CSwordman::DrawSprite;
    const Case cases[] = {
        {0, 0, 8, &CSwordman::UpdateNeutral, sprite},    {3, 3, 8, &CSwordman::UpdateNeutral, sprite},
        {4, 4, 8, &CSwordman::UpdateForward, sprite},    {7, 7, 8, &CSwordman::UpdateForward, sprite},
        {8, 8, 4, &CSwordman::UpdateForward, sprite},    {9, 9, 4, &CSwordman::UpdateForward, sprite},
        {10, 9, 4, &CSwordman::UpdateForward, sprite},   {11, 8, 4, &CSwordman::UpdateForward, sprite},
        {12, 10, 8, &CSwordman::UpdateBackward, sprite}, {15, 13, 8, &CSwordman::UpdateBackward, sprite},
        {16, 14, 4, &CSwordman::UpdateBackward, sprite}, {17, 15, 4, &CSwordman::UpdateBackward, sprite},
        {18, 15, 4, &CSwordman::UpdateBackward, sprite}, {19, 14, 4, &CSwordman::UpdateBackward, sprite},
        {20, 16, 2, &CSwordman::UpdateSlash, sprite},    {33, 29, 2, &CSwordman::UpdateSlash, sprite},
        {34, 30, 3, &CSwordman::UpdateHardSlash, sprite}, {36, 32, 3, &CSwordman::UpdateHardSlash, sprite},
        {37, 33, 4, &CSwordman::UpdateHardSlash, sprite}, {39, 35, 4, &CSwordman::UpdateHardSlash, sprite},
        {40, 36, 5, &CSwordman::UpdateHardSlash, sprite}, {42, 38, 5, &CSwordman::UpdateHardSlash, sprite},
        {43, 39, 3, &CSwordman::UpdateHardSlash, sprite}, {48, 44, 3, &CSwordman::UpdateHardSlash, sprite},
        {49, 45, 4, &CSwordman::UpdateHardSlash, sprite}, {50, 46, 5, &CSwordman::UpdateHardSlash, sprite},
        {51, 47, 45, &CSwordman::UpdateHit, &CSwordman::DrawHit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row));
        const MotionEntry<CSwordman>& e = CSwordman::GetMotion(c.row);
        EXPECT_EQ(e.texture, c.slot);
        EXPECT_EQ(e.ticks, c.ticks);
        EXPECT_TRUE(e.update == c.update);
        EXPECT_TRUE(e.draw == c.draw);
    }
}

TEST(SwordmanMotionTest, EveryRowIsAWholeImageAnchoredAtTheSamePixel) {
    // Slots run in order inside each group: the lean-out rows alone show earlier images.
    int previousSlot = -1;
    for (int row = 0; row < CSwordman::kRows; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        const MotionEntry<CSwordman>& e = CSwordman::GetMotion(row);
        EXPECT_EQ(e.index, row);
        EXPECT_EQ(e.cell, CSize(0, 0));
        EXPECT_EQ(e.size, CSize(128, 128));
        EXPECT_EQ(e.anchor, CSize(50, 63));
        // The lean-out rows are left out of the running count because they reuse images. After row
        // 9 with slot 9, rows 10 and 11 are passed over and row 12 must show slot 10.
        const bool leanOut = row == 10 || row == 11 || row == 18 || row == 19;
        if (!leanOut) {
            EXPECT_EQ(e.texture, previousSlot + 1);
            previousSlot = e.texture;
        }
    }
    // Row 51 shows slot 47, the last of the 48 loaded images, so each image is shown by some row
    // and none is skipped.
    EXPECT_EQ(previousSlot, CSwordman::kLoadedSlots - 1);
    // The durations of the groups.
    auto frames = [](int first, int last) {
        // Adds up the ticks of the rows from first to last, both included. A row stays up for its
        // ticks, so the sum is the length of the group in frames.
        int n = 0;
        for (int row = first; row <= last; ++row) n += CSwordman::GetMotion(row).ticks;
        return n;
    };
    EXPECT_EQ(frames(0, 3), 32);
    EXPECT_EQ(frames(20, 33), 28);
    // Three rows each of 3, 4 and 5 ticks give 36, the six rows 43 to 48 add 18, and rows 49 and
    // 50 add 4 and 5, which makes 63.
    EXPECT_EQ(frames(34, 50), 63);
    EXPECT_EQ(frames(20, 29), 20); // the slash strikes after 20 frames
    EXPECT_EQ(frames(34, 44), 42); // the hard slash after 42
}

// -------------------------------------------------------------------------------------------
// Construction and destruction

TEST_F(SwordmanPlay, MadeByThePlayerManagerWithFullValuesAndItsOwnTask) {
    EXPECT_EQ(sw_->GetPlayerIndex(), 0);
    EXPECT_EQ(sw_->GetLife(), 1000);
    EXPECT_EQ(sw_->GetPower(), 1000);
    EXPECT_EQ(sw_->GetBombs(), 3);
    EXPECT_EQ(sw_->GetScore(), 0);
    EXPECT_EQ(sw_->GetRow(), 0);
    EXPECT_NE(dynamic_cast<CSwordmanManual*>(sw_->GetState()), nullptr);
    // The swordsman and its status panel are two separate tasks, at priorities 50 and 10. Both
    // have to be gone once the swordsman is removed, which the next test checks.
    EXPECT_EQ(testsupport::LivePriorities(sw_), std::vector<int>{50});
    EXPECT_EQ(sw_->GetInput().IsOpen(), 1);
    EXPECT_EQ(sw_->GetStatus().IsOpen(), 1);
    EXPECT_EQ(testsupport::LivePriorities(&sw_->GetStatus()), std::vector<int>{10});
    // One player per index, whatever the type.
    EXPECT_EQ(GetPlayerManager()->Create(CPlayerManager::kTypeSwordman, 0), nullptr);
    // Index 1 is left free on purpose: players may take indices with gaps, and the count is of
    // players made, not of the highest index.
    IPlayer* second = GetPlayerManager()->Create(CPlayerManager::kTypeSwordman, 2);
    ASSERT_NE(dynamic_cast<CSwordman*>(second), nullptr);
    EXPECT_EQ(second->GetPlayerIndex(), 2);
    EXPECT_EQ(GetPlayerManager()->GetCount(), 2);

    // It starts at (0, 0); its first update clamps it to the corner of the view, and the panel
    // shows its values from then on.
    EXPECT_EQ(sw_->GetPosition(), D3DXVECTOR2(0.0f, 0.0f));
    // The step in SetUp only brought the task into the frame loop, so the position was still
    // untouched above and this is the update that moves it.
    FirstUpdate();
    EXPECT_EQ(sw_->GetPosition(), D3DXVECTOR2(32.0f, 32.0f));
}

TEST_F(SwordmanPlay, DeletingGivesBackTaskPanelAndEveryImage) {
    // 48 images of distinct widths, found on disk by their names: slot k is k + 1 pixels wide.
    testsupport::TempDir dir;
    // The order of the series is the order of the slots, and the counts add up to 48. Walking
    // needs only 6 images for its 8 rows in each direction, since leaning out borrows two.
    // Swapping two series here would break the width check of each slot below.
    const char* series[][2] = {{"neutral", "4"},  {"forward", "6"},    {"backward", "6"},
                               {"slash", "14"}, {"hardslash", "17"}, {"hit", "1"}};
    int slot = 0;
    for (const auto& s : series) {
        for (int i = 0; i < std::stoi(s[1]); ++i, ++slot) {
            char name[64];
            std::snprintf(name, sizeof name, "swordman/%s%02d.bmp", s[0], i);
            // The width identifies the image: slot 0 is 1 pixel wide and slot 47 is 48, so an
            // image loaded into the wrong slot shows up as a wrong width.
            dir.Write(name, testsupport::PlainBmp24(slot + 1, 2, 0x808080));
        }
    }
    ASSERT_EQ(slot, CSwordman::kLoadedSlots);
    // The image names are relative paths, so the working directory has to be the temporary one
    // before the swordsman is created.
    testsupport::ScopedCwd cwd(dir.Path());

    // The baseline is taken with the fixture's own swordsman already in play, so the test compares
    // differences and doesn't expect a count of zero.
    const int held = GetTextureManager()->GetTextureCount();
    auto* sw = dynamic_cast<CSwordman*>(GetPlayerManager()->Create(CPlayerManager::kTypeSwordman, 1));
    ASSERT_NE(sw, nullptr);
    for (int k = 0; k < CSwordman::kTextureSlots; ++k) {
        SCOPED_TRACE("slot " + std::to_string(k));
        if (k < CSwordman::kLoadedSlots) {
            ASSERT_NE(sw->GetTexture(k), nullptr);
            EXPECT_EQ(sw->GetTexture(k)->GetWidth(), k + 1);
        } else {
            EXPECT_EQ(sw->GetTexture(k), nullptr);
        }
    }
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), held + CSwordman::kLoadedSlots);
    // The panel is part of the swordsman, so its address is taken while the swordsman still
    // exists. After the removal both pointers serve only to look up tasks.
    const CPlayerStatus* panel = &sw->GetStatus();

    GetPlayerManager()->Remove(sw);
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), held);
    EXPECT_TRUE(testsupport::LivePriorities(sw).empty());
    EXPECT_TRUE(testsupport::LivePriorities(panel).empty());
    ASSERT_EQ(play_.Step(2), 1); // the frame loop no longer reaches it
}

// -------------------------------------------------------------------------------------------
// Standing, walking and moving

// The rows after each update while the pad follows the script.
std::vector<int> RowsFor(CSwordman* sw, testsupport::PlayHarness& play,
                         const std::vector<std::pair<unsigned, int>>& script) {
    std::vector<int> rows;
    for (const auto& [word, frames] : script) {
        for (int i = 0; i < frames; ++i) {
            play.HoldPad(0, word);
            // A fatal assertion can't be used in a function that returns a value. A failed step
            // therefore ends the script early, and the shorter list no longer matches the expected
            // rows.
            if (play.Step(1) != 1) return rows;
            rows.push_back(sw->GetRow());
        }
    }
    return rows;
}

// Rows as runs: {row, updates}.
std::vector<int> Runs(const std::vector<std::pair<int, int>>& runs) {
    // Writes the runs out update by update: {8, 4}, {9, 4} becomes four 8s followed by four 9s,
    // the form RowsFor records.
    std::vector<int> rows;
    for (const auto& [row, n] : runs) rows.insert(rows.end(), static_cast<size_t>(n), row);
    return rows;
}

TEST_F(SwordmanPlay, StandingAndWalkingRows) {
    PlaceAt(320.0f, 240.0f); // row 0 after one tick
    struct Case {
        const char* name;
        std::vector<std::pair<unsigned, int>> script;
        std::vector<std::pair<int, int>> rows;
    };
    // Standing starts from a fresh row 0, where the first update already counts a tick, so only 7
    // updates still show it. A row entered by a change of the pad starts its count in that update
    // and shows for its full ticks: row 8 for 4, then row 9 for 4. Taking up the direction again
    // goes from row 10 back into the loop at row 4, but from row 11 to the last lean-in row, 9.
    const Case cases[] = {
        {"standing loops every 32 frames", {{0, 39}}, {{0, 7}, {1, 8}, {2, 8}, {3, 8}, {0, 8}}},
        {"forward: lean in, then the loop",
         {{PadRight, 44}},
         {{8, 4}, {9, 4}, {4, 8}, {5, 8}, {6, 8}, {7, 8}, {4, 4}}},
        {"released in the loop: lean out to standing",
         {{PadRight, 12}, {0, 9}},
         {{8, 4}, {9, 4}, {4, 4}, {10, 4}, {11, 4}, {0, 1}}},
        {"released while leaning in: straight back", {{PadRight, 2}, {0, 1}}, {{8, 2}, {0, 1}}},
        {"held again while leaning out", {{PadRight, 9}, {0, 1}, {PadRight, 1}}, {{8, 4}, {9, 4}, {4, 1}, {10, 1}, {4, 1}}},
        {"held again in the last lean-out row",
         {{PadRight, 9}, {0, 5}, {PadRight, 1}},
         {{8, 4}, {9, 4}, {4, 1}, {10, 4}, {11, 1}, {9, 1}}},
        {"backward is the same on its rows",
         {{PadLeft | PadDown, 12}, {0, 9}},
         {{16, 4}, {17, 4}, {12, 4}, {18, 4}, {19, 4}, {0, 1}}},
        {"a direction with a right component walks forward", {{PadUp | PadRight, 1}}, {{8, 1}}},
        {"up and down alone do not walk", {{PadUp, 2}, {PadDown, 2}}, {{0, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the middle for each case, so that walks don't add up. The longest, 44 updates of
        // 5 px, ends at x = 540, short of the limit at 608.
        PlaceAt(320.0f, 240.0f);
        // The update inside PlaceAt may have begun a lean-out left over from the case before. This
        // puts the swordsman at the start of row 0, the state the expected runs count from.
        sw_->ToNeutral();
        EXPECT_EQ(RowsFor(sw_, play_, c.script), Runs(c.rows));
    }
}

TEST_F(SwordmanPlay, MovesFivePixelsAFrameInEveryDirection) {
    // Diagonals keep the speed of 5 px: each component is 5 / sqrt(2), about 3.54.
    const float s = 5.0f, d = 5.0f / std::sqrt(2.0f);
    struct Case {
        unsigned word;
        float dx, dy;
    };
    // With opposite directions held together, left wins over right and up over down; they don't
    // cancel out.
    const Case cases[] = {
        {PadUp, 0, -s},           {PadUp | PadRight, d, -d},  {PadRight, s, 0},  {PadDown | PadRight, d, d},
        {PadDown, 0, s},          {PadDown | PadLeft, -d, d}, {PadLeft, -s, 0},  {PadUp | PadLeft, -d, -d},
        {PadLeft | PadRight, -s, 0}, {PadUp | PadDown, 0, -s}, {0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("word " + std::to_string(c.word));
        PlaceAt(320.0f, 240.0f);
        StepWith(c.word);
        EXPECT_NEAR(sw_->GetVelocity().x, c.dx, 1e-5f);
        EXPECT_NEAR(sw_->GetVelocity().y, c.dy, 1e-5f);
        // The tolerance is wider than for the velocity because neighbouring floats near 320 lie
        // about 3e-5 apart, more than the 1e-5 allowed above.
        EXPECT_NEAR(sw_->GetX(), 320.0f + c.dx, 1e-4f);
        EXPECT_NEAR(sw_->GetY(), 240.0f + c.dy, 1e-4f);
    }
    // Every update keeps it 32 px inside the view.
    PlaceAt(620.0f, 470.0f);
    // The limits are 640 - 32 and 480 - 32.
    EXPECT_EQ(sw_->GetPosition(), D3DXVECTOR2(608.0f, 448.0f));
    // Walking into the corner would add about 3.54 px on each axis, and the clamp in the same
    // update takes it back.
    StepWith(PadDown | PadRight);
    EXPECT_EQ(sw_->GetPosition(), D3DXVECTOR2(608.0f, 448.0f));
}

// -------------------------------------------------------------------------------------------
// What it keeps of the player interface

TEST_F(SwordmanPlay, ScoreAddsEvenLockedAndTheOtherOperationsKeepTheirDefaults) {
    FirstUpdate();
    // The lock is not kept: the flag still reads 0 and both scores below are added in full.
    sw_->SetScoreLock(1);
    EXPECT_EQ(sw_->IsScoreLocked(), 0);
    sw_->AddScore(500);
    sw_->AddScore(205);
    EXPECT_EQ(sw_->GetScore(), 705);
    sw_->AddBonus(1000);
    EXPECT_EQ(sw_->GetBonus(), 0);
    // Leave and Appear change nothing: the pad still walks it.
    sw_->Leave();
    sw_->Appear();
    StepWith(PadRight);
    EXPECT_EQ(sw_->GetRow(), CSwordman::kRowForward);
    EXPECT_EQ(sw_->IsDead(), 0);
    // The panel shows the score of the frame.
    ASSERT_EQ(play_.Step(1), 1);
    EXPECT_EQ(sw_->GetScore(), 705);

    // A control-state kind nobody defined keeps the pad.
    ISwordmanState* state = sw_->GetState();
    // An unknown kind must leave the very same state object in place, hence the comparison of
    // pointers. For the manual kind below only the type is checked, so a new object would do as
    // well.
    sw_->SetState(5);
    EXPECT_EQ(sw_->GetState(), state);
    sw_->SetState(CSwordman::kStateManual);
    EXPECT_NE(dynamic_cast<CSwordmanManual*>(sw_->GetState()), nullptr);
    // The swordsman is still leaning in to the right, in row 8. One update with nothing held takes
    // it straight back to standing, so the next one enters the backward rows from there.
    StepWith(0);
    StepWith(PadLeft);
    EXPECT_EQ(sw_->GetRow(), CSwordman::kRowBackward);
}

// -------------------------------------------------------------------------------------------
// Drawing

TEST_F(SwordmanPlay, DrawsItsCellByTheAnchorAndBlinksWhileInvulnerable) {
    // The fractions are chosen so that rounding would give another rectangle: 150.5 and 37.75 must
    // become 150 and 37, with the far corner 128 px on at 278 and 165.
    PlaceAt(200.5f, 100.75f);
    auto quads = QuadsAt(play_, 0.5f);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].Dest(), CRect(150, 37, 278, 165)); // truncation of 200.5 - 50 and 100.75 - 63
    EXPECT_EQ(quads[0].Src(), CRect(0, 0, 128, 128));
    EXPECT_EQ(quads[0].topLeft.color, 0xFFFFFFFFu);

    // In the hit row it is drawn only while the invulnerability count is even.
    sw_->OnHitBy(HitInfo{}, Blow(10));
    std::vector<int> drawn;
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(play_.Step(1), 1);
        drawn.push_back(static_cast<int>(QuadsAt(play_, 0.5f).size()));
    }
    EXPECT_EQ(drawn, (std::vector<int>{0, 1, 0, 1, 0, 1})); // 149, 148, ...
    // Out of the hit row, still blinking.
    ASSERT_EQ(play_.Step(40), 1);
    ASSERT_EQ(sw_->GetRow(), CSwordman::kRowNeutral);
    ASSERT_EQ(sw_->GetInvulnerability() % 2, 0);
    EXPECT_EQ(QuadsAt(play_, 0.5f).size(), 1u);
    ASSERT_EQ(play_.Step(1), 1);
    EXPECT_TRUE(QuadsAt(play_, 0.5f).empty());
}

TEST_F(SwordmanPlay, AFrameWithoutPrimitivesSkipsTheDraw) {
    PlaceAt(200.0f, 200.0f);
    // Calls Draw by hand while no 2D sprite can be had from the scene, and returns how many
    // entries it added to the queue.
    auto drawWithNone = [this] {
        testsupport::ScopedSceneExhaustion none(&CScene::CreateSprite2D);
        // Counted only after the sprites are used up, so that anything queued in doing so isn't
        // put down to Draw. The difference is worked out before the guard goes out of scope and
        // ends the shortage.
        const int exhausted = GetScene()->GetQueueCount();
        sw_->Draw();
        return GetScene()->GetQueueCount() - exhausted;
    };
    EXPECT_EQ(drawWithNone(), 0); // a standing row
    sw_->OnHitBy(HitInfo{}, Blow(10));
    // Two updates bring the count to 148. At an odd count the blink alone would skip the draw, and
    // the check would prove nothing about the missing primitive.
    ASSERT_EQ(play_.Step(2), 1);
    ASSERT_EQ(sw_->GetInvulnerability() % 2, 0); // the hit row, shown in this frame
    EXPECT_EQ(drawWithNone(), 0);
    // The next frames draw again.
    ASSERT_EQ(play_.Step(2), 1);
    // The count is now 146, even again, so a missing quad here would mean that the shortage had
    // outlasted its scope.
    EXPECT_EQ(QuadsAt(play_, 0.5f).size(), 1u);
}

} // namespace

/*
 * Slides a header and nine table rows in and out on one shared frame counter. Each element carries
 * its own delay and end frame, so Move only hands counter_ to all of them, and the staggering
 * follows from their data. A moving state lasts until Move reports that no element is still
 * sliding or in a transition. ForEachElement is the one walk used to start transitions, move and
 * release, so an element left out of it would get none of these.
 */
#include "game/flow/ranking.h"

#include "engine/core/interpolate.h"
#include "engine/io/sound.h"
#include "engine/render/device.h"
#include "game/flow/context.h"
#include "game/flow/screen_input.h"
#include "game/flow/screen_sprite.h"

namespace {

constexpr int kPriority = 0;
const CSize kStart(-100, -100);
const CSize kEnd(740, 580);
constexpr int kHeaderY = 60;
constexpr int kFirstRowY = 120;
constexpr int kRowHeight = 32;
constexpr int kRankX = 90;
constexpr int kFirstLetterX = 186;
constexpr int kFirstDigitX = 346;
constexpr int kColumn = 32;
constexpr int kTrailingGap = 48; // from the units digit
const CRect kHeaderCell(0, 0, 224, 32);
const CRect kTrailingCell(224, 0, 288, 32);
constexpr int kRankCellWidth = 96;
constexpr int kRankCellTop = 96;
constexpr int kRankCellBottom = 128;
constexpr float kHeaderDepth = 0.5f;
constexpr float kRankDepth = 0.5f;
constexpr float kLetterDepth = 0.6f;
constexpr float kDigitDepth = 0.7f;
constexpr float kTrailingDepth = 0.8f;
// Keeps neighbouring sprites of a row at different depths: letters run from 0.60 to 0.63 and
// digits from 0.70 to 0.76, short of the trailing mark's 0.8.
constexpr float kDepthStep = 0.01f;

// Creates the element on a cell of the score sheet, centred, at its goal.
void SetUpElement(CSlideSprite* element, const CRect& cell, float depth, CSize goal, int delay, int endFrame) {
    CreateScreenSprite(&element->sprite, CRanking::kSheet, depth);
    SetCell(&element->sprite, cell, 1);
    element->sprite.SetTransitionLength(CRanking::kTransitionLength);
    element->goal = goal;
    element->start = kStart;
    element->end = kEnd;
    element->delay = delay;
    element->endFrame = endFrame;
    element->sprite.SetPosition(&goal);
}

} // namespace

// The visitor is passed on by value to each row, so one that gathers a result must capture by
// reference, as the one in Move does.
template <class Visit>
void CRanking::ForEachElement(Visit visit) {
    visit(header_);
    for (CRankingRow& row : rows_) row.ForEachElement(visit);
}

// Row 2 has delay 10 and end frame 55: counter 10 gives step 0 of 45, counter 55 gives step 45.
// With one counter for all rows, t is negative for a row still waiting and above steps for one
// that has arrived.
void CSlideSprite::SlideIn(int counter) {
    const int t = counter - delay;
    const int steps = endFrame - delay;
    const CSize at(StepEaseOutInt(start.x, goal.x, t, steps), StepEaseOutInt(start.y, goal.y, t, steps));
    sprite.SetPosition(&at);
}

// Uses the same delay and end frame as coming in, so the rows also leave from the first to the
// last.
void CSlideSprite::SlideOut(int counter) {
    const int t = counter - delay;
    const int steps = endFrame - delay;
    const CSize at(StepEaseInInt(goal.x, end.x, t, steps), StepEaseInInt(goal.y, end.y, t, steps));
    sprite.SetPosition(&at);
}

CRanking::CRanking() {
    SetUpElement(&header_, kHeaderCell, kHeaderDepth, CSize(GetDevice()->GetWidth() / 2, kHeaderY), 0,
                 kHeaderEndFrame);
    for (int r = 0; r < kRows; ++r) BuildRow(&rows_[r], r);

    CSoundManager* sounds = GetSoundManager();
    decide_ = sounds->Load(kDecideSound);
    music_ = sounds->Load(kMusic);
    PlaySound(music_, 1);
    GetTaskManager()->Register(this, kPriority);
}

void CRanking::BuildRow(CRankingRow* row, int index) {
    row->index = index;
    GetContext()->GetEntry(index, &row->name, &row->score);
    const int y = kFirstRowY + kRowHeight * index;
    const int delay = CRankingRow::kDelayStep * index;
    const int endFrame = delay + CRankingRow::kSlideFrames;

    // The rank pictures lie side by side in the sheet: index 2 takes x 192 to 288.
    const CRect rankCell(kRankCellWidth * index, kRankCellTop, kRankCellWidth * index + kRankCellWidth,
                         kRankCellBottom);
    SetUpElement(&row->rank, rankCell, kRankDepth, CSize(kRankX, y), delay, endFrame);

    for (int i = 0; i < CRankingRow::kLetters; ++i) {
        CRect cell;
        // A name shorter than four letters is filled up with blanks. The unsigned cast keeps
        // characters above 127 from becoming negative codes.
        const int code = i < static_cast<int>(row->name.size()) ? static_cast<unsigned char>(row->name[i]) : ' ';
        CContext::GetGlyphRect(code, &cell);
        SetUpElement(&row->letters[i], cell, kLetterDepth + kDepthStep * static_cast<float>(i),
                     CSize(kFirstLetterX + kColumn * i, y), delay, endFrame);
    }

    // One digit per decimal digit of the score from the units up; a score of more than seven
    // digits shows its last seven.
    int value = row->score;
    int j = CRankingRow::kDigits - 1;
    // A score of 1230 puts 0, 3, 2, 1 at places 6, 5, 4, 3 and leaves 0 to 2 uncreated, which the
    // row's walk then skips. Testing at the end gives a score of 0 its single digit.
    do {
        CRect cell;
        CContext::GetDigitRect(value % 10, &cell);
        SetUpElement(&row->digits[j], cell, kDigitDepth + kDepthStep * static_cast<float>(j),
                     CSize(kFirstDigitX + kColumn * j, y), delay, endFrame);
        value /= 10;
        --j;
    } while (value != 0 && j >= 0);

    // Measured from the units column, which every score fills, so the marks line up in all rows.
    const int unitsX = kFirstDigitX + kColumn * (CRankingRow::kDigits - 1);
    SetUpElement(&row->trailing, kTrailingCell, kTrailingDepth, CSize(unitsX + kTrailingGap, y), delay, endFrame);
}

CRanking::~CRanking() {
    GetTaskManager()->Unregister(this);
    CSoundManager* sounds = GetSoundManager();
    sounds->Release(decide_);
    sounds->Release(music_);
    ForEachElement([](CSlideSprite& element) { element.sprite.Release(); });
}

void CRanking::Init() {
    alive_ = 1;
    state_ = State::kEntering;
    counter_ = 0;
}

// Moves every element even after one is found moving. The last row has delay 40 and end frame 85,
// so neither sliding state can end before counter 85.
int CRanking::Move(int entering) {
    int moving = 0;
    ForEachElement([&](CSlideSprite& element) {
        if (entering) element.SlideIn(counter_);
        else element.SlideOut(counter_);
        if (element.IsMoving(counter_)) moving = 1;
    });
    return moving;
}

void CRanking::Update() {
    if (!alive_) return;
    switch (state_) {
    case State::kEntering:
        if (counter_ == 0) {
            ForEachElement([](CSlideSprite& e) { StartTransition(&e.sprite, Transition::kGradientAppear); });
        }
        // Raised before Move, so the first frame already shows step 1, and after the test above,
        // so the transitions start only once.
        ++counter_;
        if (!Move(1)) {
            state_ = State::kWaiting;
            counter_ = 0;
        }
        break;
    case State::kWaiting:
        if (IsScreenPressed(ScreenButton::kDecide)) {
            state_ = State::kLeaving;
            // Leaving replays the delays from 0; without the reset every element would start
            // partway along its slide.
            counter_ = 0;
            PlaySound(decide_, 0);
        }
        break;
    case State::kLeaving:
        // Counter 45 is where the first row ends its slide. The last row moves until 85, so this
        // frame is always reached, and its 30-frame fade fits into the time left.
        if (counter_ == kFadeOutAt) {
            ForEachElement([](CSlideSprite& e) { StartTransition(&e.sprite, Transition::kGradientDisappear); });
        }
        ++counter_;
        if (!Move(0)) alive_ = 0;
        break;
    }
}

/*
 * Steps through eight states in the order of the State enumerators, because Next simply adds one;
 * inserting or moving an enumerator changes the order of the screen. Three label-and-count pairs
 * come first, then name entry, then a pause whose last frame stores the result. The count-up keeps
 * its progress in each row's shown value, while counter_ serves the label wipes and the final
 * pause. qualifies_, fixed at construction, decides both whether a name is asked for and whether
 * anything is stored.
 */
#include "game/flow/record.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "game/flow/context.h"
#include "game/flow/screen_input.h"
#include "game/flow/screen_sprite.h"

const char NameAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ.+-=@*?!abcdefgh";
static_assert(sizeof(NameAlphabet) == kNameAlphabetSize + 1, "52 characters and the terminator");

namespace {

constexpr int kPriority = 10;
constexpr int kColumn = 32;
constexpr int kFirstDigitX = 224;
constexpr int kFirstLetterX = 320;
constexpr int kLetterY = 360;
constexpr int kCursorGap = 32;   // from the letters' top to the cursor bar
constexpr int kCursorHeight = 2;
constexpr int kStripWidth = 12;  // a label's wipe has one strip per 12 pixels of its width
constexpr int kWipeLength = 30;

// Where each row's label and digits are, and the label's cell of the sheet.
struct RowLayout {
    int headerX, headerY;
    CRect headerCell;
    int digitsY;
};
// Indexed by CRecord::Row, so the order must match that enum. The digits start 32 pixels below the
// top of their label.
const RowLayout kRowLayout[CRecord::kRows] = {
    {288, 60, CRect(0, 128, 160, 160), 92},
    {160, 160, CRect(160, 128, 448, 160), 192},
    {288, 260, CRect(448, 128, 608, 160), 292},
};

int Saturate(int64_t value) {
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

} // namespace

int CountDigits(int value) {
    // Widened before the sign change, since the negative of INT_MIN does not fit in an int.
    int64_t v = value < 0 ? -static_cast<int64_t>(value) : value;
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

CRecord::CRecord(int score, int bonus)
    : score_(score), bonus_(bonus), total_(Saturate(static_cast<int64_t>(score) + bonus)) {
    qualifies_ = GetContext()->Qualifies(total_);

    for (int r = 0; r < kRows; ++r) {
        const RowLayout& layout = kRowLayout[r];
        CSpriteGx* header = &rows_[r].header;
        CreateScreenSprite(header, kSheet, kDepth);
        header->SetPosition(static_cast<float>(layout.headerX), static_cast<float>(layout.headerY));
        SetCell(header, layout.headerCell, 0);
        header->SetTransitionLength(kWipeLength);
        SetTransitionDirection(header, TransitionDirection::kRight);
        // Labels 160 pixels wide get 13 strips, the one of 288 gets 24.
        header->SetStripCount(layout.headerCell.Width() / kStripWidth);
        for (int i = 0; i < CRecordCounter::kDigits; ++i) {
            CSpriteGx* digit = &rows_[r].digits[i];
            CreateScreenSprite(digit, kSheet, kDepth);
            digit->SetPosition(static_cast<float>(kFirstDigitX + kColumn * i), static_cast<float>(layout.digitsY));
        }
        // Picks the cells for 0 but leaves the digits hidden until the row's count begins.
        SetDigits(static_cast<Row>(r), 0, 0);
    }
    for (int i = 0; i < kLetters; ++i) {
        CreateScreenSprite(&letters_[i], kSheet, kDepth);
        letters_[i].SetPosition(static_cast<float>(kFirstLetterX + kColumn * i), static_cast<float>(kLetterY));
    }
    SetName("AAAA", 0);

    // The cursor is a plain bar under the current letter.
    cursor_.Create();
    cursor_.SetDepth(kDepth);
    cursor_.SetZ(kDepth);
    // Taken from the first letter, so the letters have to be placed and given their cells before
    // this.
    cursor_.SetPosition(letters_[0].GetX(), letters_[0].GetY() + kCursorGap);
    cursor_.SetSize(letters_[0].GetWidth(), static_cast<float>(kCursorHeight));
    current_ = 0;
    GetTaskManager()->Register(this, kPriority);
}

CRecord::~CRecord() {
    GetTaskManager()->Unregister(this);
    cursor_.Release();
    for (CSpriteGx& letter : letters_) letter.Release();
    for (CRecordCounter& row : rows_) {
        for (CSpriteGx& digit : row.digits) digit.Release();
        row.header.Release();
    }
}

void CRecord::Init() {
    alive_ = 1;
    state_ = State::kScoreHeader;
    counter_ = 0;
}

void CRecord::SetDigits(Row row, int value, int show) {
    CRecordCounter& counter = rows_[row];
    // Holds the full value even when only its last seven digits fit, so counting goes on correctly
    // past 9999999.
    counter.shown = value;
    for (int i = CRecordCounter::kDigits - 1; i >= 0; --i) {
        const int d = value % 10;
        CRect cell;
        CContext::GetDigitRect(d, &cell);
        SetCell(&counter.digits[i], cell, 0);
        // Divided before the visibility test, so a nonzero value means that higher digits follow.
        // For 105 the middle 0 still sees 1 and is shown; the place left of the 1 sees 0 and is
        // hidden.
        value /= 10;
        if (!show) continue;
        // Leading zeros are hidden; a zero inside the number, and a value of 0, are shown.
        if (i == CRecordCounter::kDigits - 1 || d != 0 || value != 0) counter.digits[i].Show();
        else counter.digits[i].Hide();
    }
}

// The step grows with the number of digits, so a large value takes only about a dozen more frames
// per digit: from 10, thirteen steps of 7 lead to 101, where steps of 77 begin.
void CRecord::StepCount(Row row) {
    CRecordCounter& counter = rows_[row];
    const int n = CountDigits(counter.shown);
    const int64_t power = static_cast<int64_t>(std::pow(10.0, n - 1));
    int64_t step = 7 * (power - 1) / 9;
    if (step < 1) step = 1;
    counter.shown = Saturate(counter.shown + step);
}

// Reads exactly four characters, so name needs at least that many; the terminator in name_ stays
// in place. With show 0 the letters' visibility is left as it was.
void CRecord::SetName(const char* name, int show) {
    std::memcpy(name_, name, kLetters);
    for (int i = 0; i < kLetters; ++i) {
        CRect cell;
        CContext::GetGlyphRect(static_cast<unsigned char>(name_[i]), &cell);
        SetCell(&letters_[i], cell, 0);
        if (show) letters_[i].Show();
    }
}

void CRecord::CycleChar(int backward) {
    const char* found = std::strchr(NameAlphabet, name_[current_]);
    // strchr also matches the terminator, so a zero character would give index 52; the *found test
    // sends it to 0 instead. From there backward leads to 'h', the last character, and forward to
    // '1'.
    int p = found && *found ? static_cast<int>(found - NameAlphabet) : 0;
    if (backward) p = p == 0 ? kNameAlphabetSize - 1 : p - 1;
    else p = p == kNameAlphabetSize - 1 ? 0 : p + 1;
    name_[current_] = NameAlphabet[p];
}

void CRecord::Next() {
    state_ = static_cast<State>(static_cast<int>(state_) + 1);
    counter_ = 0;
}

void CRecord::ShowHeader(Row row) {
    CSpriteGx* header = &rows_[row].header;
    // Started before the check below, which would otherwise pass straight on to the next state.
    if (counter_ == 0) StartTransition(header, Transition::kSoftWipeAppear);
    if (header->IsInTransition()) ++counter_;
    else Next();
}

// A step can overshoot, so the target is shown once it is reached: with target 12, 10 steps to 17
// and the row shows 12. A target of 0 is reached in the first frame.
void CRecord::Count(Row row, int target) {
    StepCount(row);
    const int reached = rows_[row].shown >= target;
    SetDigits(row, reached ? target : rows_[row].shown, 1);
    if (reached) Next();
}

void CRecord::EnterName() {
    if (IsScreenPressed(ScreenButton::kDecide)) {
        // Confirming the fourth letter returns early: current_ is back in range and the blinking
        // below cannot bring the cursor back.
        if (++current_ == kLetters) {
            current_ = 0;
            cursor_.Hide();
            Next();
            return;
        }
    } else if (IsScreenPressed(ScreenButton::kBack)) {
        if (current_ > 0) --current_;
    } else if (IsScreenStep(ScreenButton::kDown)) {
        CycleChar(0);
    } else if (IsScreenStep(ScreenButton::kUp)) {
        CycleChar(1);
    }
    // Redrawn each frame, which also makes the letters, hidden until now, visible in the first
    // frame of name entry.
    SetName(name_, 1);
    cursor_.SetPosition(letters_[current_].GetX(), cursor_.GetY());
    // The cursor blinks: shown every other frame.
    if (cursor_.IsVisible()) cursor_.Hide();
    else cursor_.Show();
}

void CRecord::Update() {
    if (!alive_) return;
    switch (state_) {
    case State::kScoreHeader: ShowHeader(kScoreRow); break;
    case State::kScoreCount: Count(kScoreRow, score_); break;
    case State::kBonusHeader: ShowHeader(kBonusRow); break;
    case State::kBonusCount: Count(kBonusRow, bonus_); break;
    case State::kTotalHeader: ShowHeader(kTotalRow); break;
    case State::kTotalCount: Count(kTotalRow, total_); break;
    case State::kNameEntry:
        if (qualifies_) EnterName();
        else Next();
        break;
    case State::kEnding:
        // Reached on the 30th frame of the pause. Clearing alive_ stops later updates, so the
        // entry is inserted and saved once, in that order so that the file includes it.
        if (++counter_ == kEndFrames) {
            alive_ = 0;
            if (qualifies_) {
                GetContext()->Insert(std::string(name_, kLetters), total_);
                GetContext()->Save();
            }
        }
        break;
    }
}

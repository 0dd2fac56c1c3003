#pragma once
// The result screen after a stage clear, over the still-running play: the score, the clear-time
// bonus and their total count up one after the other, each after its label has wiped in; when
// the total enters the high-score table the player then enters a four-character name; after a
// short pause the screen ends, and a qualifying total is put into the table and "record.dat"
// rewritten. Nothing changes in the table or the file before that last frame.
//
// Every sprite draws from the score font sheet (the cursor excepted, a plain white bar) at the
// position of its top-left corner.
#include <cstdint>

#include "engine/core/task.h"
#include "engine/render/sprite_gx.h"

// The 52 characters a name letter cycles through, in order.
extern const char NameAlphabet[];
constexpr int kNameAlphabetSize = 52;

// The number of decimal digits of the value; 1 for 0.
int CountDigits(int value);

// One counting line: its label and seven digits (index 6 the units) showing a value.
struct CRecordCounter {
    static constexpr int kDigits = 7;
    CSpriteGx header;
    CSpriteGx digits[kDigits];
    int shown = 0;
};

class CRecord : public ITask {
public:
    enum Row : int { kScoreRow, kBonusRow, kTotalRow, kRows };
    static constexpr int kLetters = 4;
    static constexpr int kEndFrames = 30; // the pause before the screen ends
    static constexpr const char* kSheet = "system\\record00.bmp";
    static constexpr float kDepth = 0.05f;

    // Stores the results (the total saturates at the int range), asks the table once whether the
    // total qualifies, builds every sprite hidden and registers the screen at priority 10.
    CRecord(int score, int bonus);
    ~CRecord() override;
    CRecord(const CRecord&) = delete;
    CRecord& operator=(const CRecord&) = delete;

    void Init();
    int IsAlive() const { return alive_; }
    void Update() override;

    // The row shows the value, leading zeros hidden when show is set; a value of more than seven
    // digits shows its last seven.
    void SetDigits(Row row, int value, int show);
    // The row's shown value advances by one step of the count-up: 1 while it has one digit, 7
    // with two, 77 with three and so on (computed in 64 bits; it never passes the int range).
    void StepCount(Row row);
    // Takes the four characters and shows them on the letters when show is set.
    void SetName(const char* name, int show);
    // The current letter moves one place along NameAlphabet, wrapping at both ends; a character
    // not in it counts as its first.
    void CycleChar(int backward);

    // Read-only views for tests.
    int GetState() const { return static_cast<int>(state_); }
    int GetCounter() const { return counter_; }
    int GetTotal() const { return total_; }
    int DoesQualify() const { return qualifies_; }
    int GetShown(Row row) const { return rows_[row].shown; }
    const CRecordCounter& GetRow(Row row) const { return rows_[row]; }
    const char* GetName() const { return name_; }
    int GetCurrentLetter() const { return current_; }
    const CSpriteGx& GetLetter(int i) const { return letters_[i]; }
    const CSpriteGx& GetCursor() const { return cursor_; }

private:
    enum class State : int {
        kScoreHeader, kScoreCount, kBonusHeader, kBonusCount, kTotalHeader, kTotalCount, kNameEntry, kEnding,
    };

    void Next();
    // Starts the row's label wipe on the first frame and waits for its end.
    void ShowHeader(Row row);
    // One step of the row's count towards target; the next state once it is reached.
    void Count(Row row, int target);
    void EnterName();

    int alive_ = 0;
    State state_ = State::kScoreHeader;
    int counter_ = 0;
    int score_ = 0;
    int bonus_ = 0;
    int total_ = 0;
    int qualifies_ = 0;
    CRecordCounter rows_[kRows];
    CSpriteGx letters_[kLetters];
    CSpriteGx cursor_;
    char name_[kLetters + 1] = {'A', 'A', 'A', 'A', '\0'};
    int current_ = 0;
};

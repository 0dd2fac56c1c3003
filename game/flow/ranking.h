#pragma once
// The ranking screen, reached from the title: the nine best entries of the high-score table
// slide in from the top left, row after row, wait for the decision button and slide out to the
// bottom right, over the screen's own looping music. The game-over screen is in game_over.h.
#include <string>

#include "engine/core/task.h"
#include "engine/core/types.h"
#include "engine/render/sprite_gx.h"

class ISound;

// A sprite that slides from its start to its goal when the screen comes in and from its goal to
// its end when it leaves, over the screen's frames from its delay to its end frame.
class CSlideSprite {
public:
    // Eased out towards the goal (coming in) at the screen's frame counter.
    void SlideIn(int counter);
    // Eased in towards the end (leaving).
    void SlideOut(int counter);
    // Still moving at the counter: before its end frame, or in a transition.
    int IsMoving(int counter) const { return counter < endFrame || sprite.IsInTransition(); }

    CSpriteGx sprite;
    CSize goal;
    CSize start;
    CSize end;
    int delay = 0;
    int endFrame = 0;
};

// One shown entry of the table: its rank, its four letters, the digits its score needs and the
// trailing mark, all on one line.
class CRankingRow {
public:
    static constexpr int kLetters = 4;
    static constexpr int kDigits = 7; // index 6 the units
    static constexpr int kDelayStep = 5;
    static constexpr int kSlideFrames = 45;

    // The elements of every row, in the order they are walked.
    template <class Visit>
    void ForEachElement(Visit visit) {
        visit(rank);
        for (CSlideSprite& letter : letters) visit(letter);
        for (CSlideSprite& digit : digits) {
            if (digit.sprite.IsCreated()) visit(digit);
        }
        visit(trailing);
    }

    int index = 0;
    std::string name;
    int score = 0;
    CSlideSprite rank;
    CSlideSprite letters[kLetters];
    // Only the digits the score needs are created, from the units up; the others stay unused.
    CSlideSprite digits[kDigits];
    CSlideSprite trailing;
};

class CRanking : public ITask {
public:
    static constexpr int kRows = 9;
    static constexpr int kHeaderEndFrame = 60;
    static constexpr int kFadeOutAt = 45; // leaving: the sprites start to fade at this counter
    static constexpr int kTransitionLength = 30;
    static constexpr const char* kSheet = "system\\record00.bmp";
    static constexpr const char* kDecideSound = "title\\decide2.wav";
    static constexpr const char* kMusic = "bgm\\ranking.ogg";

    // Builds the header and the rows from the table, loads the sounds, starts the music looping
    // and registers the screen at priority 0.
    CRanking();
    ~CRanking() override;
    CRanking(const CRanking&) = delete;
    CRanking& operator=(const CRanking&) = delete;

    void Init();
    int IsAlive() const { return alive_; }
    void Update() override;

    // Read-only views for tests.
    int GetState() const { return static_cast<int>(state_); }
    int GetCounter() const { return counter_; }
    const CSlideSprite& GetHeader() const { return header_; }
    const CRankingRow& GetRow(int r) const { return rows_[r]; }

private:
    enum class State : int { kEntering, kWaiting, kLeaving };

    template <class Visit>
    void ForEachElement(Visit visit);
    void BuildRow(CRankingRow* row, int index);
    // Starts the transition on every sprite, moves each and tells whether any still moves.
    int Move(int entering);

    int alive_ = 0;
    State state_ = State::kEntering;
    int counter_ = 0;
    CSlideSprite header_;
    CRankingRow rows_[kRows];
    ISound* decide_ = nullptr;
    ISound* music_ = nullptr;
};

#pragma once
// The frontier stage's timed spawn script: the record format, the two tables and the generator
// that plays them. The main script runs against the stage frame; from the boss's frame on the
// loop script runs on a clock of its own, over and over, until the loop is frozen.
#include <cstdint>

#include "engine/core/task.h"

// One record, 64 bytes. The generator reads frame and kind; the spawn factory the rest.
struct CSpawnRecord {
    int32_t frame;       // stage frame (main script) or loop-clock value (loop script)
    int32_t kind;        // 0 nothing, 1-4 small enemy variants, 5-8 light enemy variants, 9 the boss
    int32_t pattern;     // movement pattern 1-22, 0 none
    float x, y;          // start position
    float speed;         // pixels per frame
    int32_t shotType;    // 0 none, 1 fixed volley, 2 volley aimed at a player
    int32_t bulletKind;
    float bulletSpeed;
    float angle;         // radians, shot type 1
    float spread;        // fan width, radians
    int32_t ways;
    int32_t interval;
    int32_t period;      // frames per volley cycle, and the wait before the first volley
    int32_t life;        // volley calls; -1 forever
    int32_t reserved;    // not set, never read

    CSpawnRecord() = default;
    constexpr CSpawnRecord(int32_t frame_, int32_t kind_, int32_t pattern_, float x_, float y_, float speed_,
                           int32_t shotType_, int32_t bulletKind_, float bulletSpeed_, float angle_, float spread_,
                           int32_t ways_, int32_t interval_, int32_t period_, int32_t life_)
        : frame(frame_), kind(kind_), pattern(pattern_), x(x_), y(y_), speed(speed_), shotType(shotType_),
          bulletKind(bulletKind_), bulletSpeed(bulletSpeed_), angle(angle_), spread(spread_), ways(ways_),
          interval(interval_), period(period_), life(life_), reserved(0) {}
};
static_assert(sizeof(CSpawnRecord) == 64, "a spawn record is 64 bytes");

constexpr int kFrontierScriptCount = 342;
constexpr int kFrontierLoopScriptCount = 83;
constexpr int kSpawnKindBoss = 9;

// The tables in table order, as written by tools/spawn_tables/make_spawn_tables.py.
extern const CSpawnRecord kFrontierScriptTable[kFrontierScriptCount];
extern const CSpawnRecord kFrontierLoopScriptTable[kFrontierLoopScriptCount];

// The tables as played: copied and stably sorted by frame once per process, on first use.
const CSpawnRecord* FrontierScript();
const CSpawnRecord* FrontierLoopScript();
// A stable sort by frame of adjacent swaps from the back (later record strictly earlier).
void SortSpawnRecords(CSpawnRecord* records, int count);

class CFrontierGenerator : public ITask {
public:
    CFrontierGenerator();
    ~CFrontierGenerator() override;
    CFrontierGenerator(const CFrontierGenerator&) = delete;
    CFrontierGenerator& operator=(const CFrontierGenerator&) = delete;

    void Clear();
    int Start();
    void Stop();
    // The stage's frame, stored every frame before the generator updates.
    void SetFrame(int frame) { stageFrame_ = frame; }
    void Update() override;
    void UpdateLoop();
    // The loop clock stops for good (until the next Clear).
    void FreezeLoop() { loopFrozen_ = 1; }
    // Replays the main script from its start up to the frame; the boss is not brought again once
    // its record has passed.
    void Seek(int frame);
    // Jumps to the boss: the main script ends and the loop starts; nothing when the boss has
    // already come.
    void SkipToBoss();

    int IsStarted() const { return started_; }
    int GetStageFrame() const { return stageFrame_; }
    int IsLoopFrozen() const { return loopFrozen_; }
    int GetMainIndex() const { return mainIndex_; }
    int GetLoopClock() const { return loopClock_; }
    int GetLoopIndex() const { return loopIndex_; }
    int IsBossBrought() const { return bossBrought_; }

private:
    void BringBoss();

    int started_ = 0;
    int stageFrame_ = 0;
    int loopFrozen_ = 0;
    int mainIndex_ = 0;
    int loopClock_ = 0;
    int loopIndex_ = 0;
    int bossBrought_ = 0; // the boss record has been played in this play
};

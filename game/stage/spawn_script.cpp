/*
 * Plays the stage's timed script: an update spawns the records whose frame has been reached,
 * moving an index forward through a table sorted by frame. Once the main table is used up, updates
 * go on to the loop table, which has its own clock and begins again after its last record. The
 * boss record is handled here and not by the spawn factory, because it also locks the players'
 * scores.
 */
#include "game/stage/spawn_script.h"

#include <algorithm>

#include "game/actors/koumori.h"
#include "game/actors/player.h"
#include "game/stage/player_manager.h"
#include "game/stage/spawn_factory.h"

namespace {

// The static copy belongs to the length N, not to the table. The two scripts have 342 and 83
// records and so get separate copies; two tables of equal length would share the first one's.
template <int N>
const CSpawnRecord* SortedCopy(const CSpawnRecord (&table)[N]) {
    static CSpawnRecord sorted[N];
    static const bool built = [&] {
        std::copy(table, table + N, sorted);
        SortSpawnRecords(sorted, N);
        return true;
    }();
    (void)built;
    return sorted;
}

} // namespace

void SortSpawnRecords(CSpawnRecord* records, int count) {
    // Bubble the earliest frames forward from the back; equal frames never swap, so the sort is
    // stable. It runs once per table and process.
    for (int pass = 0; pass < count - 1; ++pass) {
        // After each pass the record at index pass is final, so the inner loop stops there.
        for (int i = count - 1; i > pass; --i) {
            if (records[i].frame < records[i - 1].frame) std::swap(records[i], records[i - 1]);
        }
    }
}

const CSpawnRecord* FrontierScript() { return SortedCopy(kFrontierScriptTable); }
const CSpawnRecord* FrontierLoopScript() { return SortedCopy(kFrontierLoopScriptTable); }

CFrontierGenerator::CFrontierGenerator() { Clear(); }

CFrontierGenerator::~CFrontierGenerator() { Stop(); }

void CFrontierGenerator::Clear() {
    started_ = 0;
    stageFrame_ = 0;
    loopFrozen_ = 0;
    mainIndex_ = 0;
    loopClock_ = 0;
    loopIndex_ = 0;
    bossBrought_ = 0;
}

int CFrontierGenerator::Start() {
    if (started_) return 1; // registering twice would play the script twice a frame
    started_ = 1;
    GetTaskManager()->Register(this, 70);
    return 1;
}

void CFrontierGenerator::Stop() {
    if (!started_) return;
    GetTaskManager()->Unregister(this);
    Clear();
}

void CFrontierGenerator::BringBoss() {
    bossBrought_ = 1;
    new CKoumori(); // registers itself
    CPlayerManager* players = GetPlayerManager();
    for (players->First(); !players->IsEnd(); players->Next()) players->GetCurrent()->SetScoreLock(1);
}

void CFrontierGenerator::Update() {
    const CSpawnRecord* script = FrontierScript();
    // A loop, since several records may share a frame and a Seek leaves many due at once.
    while (mainIndex_ < kFrontierScriptCount && stageFrame_ >= script[mainIndex_].frame) {
        const CSpawnRecord& record = script[mainIndex_];
        if (record.kind == kSpawnKindBoss) {
            // A seek past the boss replays the script, but never brings a second boss.
            if (!bossBrought_) BringBoss();
        } else {
            SpawnFromRecord(record);
        }
        ++mainIndex_;
    }
    if (mainIndex_ >= kFrontierScriptCount) UpdateLoop();
}

void CFrontierGenerator::UpdateLoop() {
    const CSpawnRecord* script = FrontierLoopScript();
    if (!loopFrozen_) ++loopClock_;
    // The restart comes one call after the last record, and records at frame 0 can play in that
    // same call.
    if (loopIndex_ >= kFrontierLoopScriptCount) {
        loopClock_ = 0;
        loopIndex_ = 0;
    }
    while (loopIndex_ < kFrontierLoopScriptCount && loopClock_ >= script[loopIndex_].frame) {
        if (script[loopIndex_].kind != kSpawnKindBoss) SpawnFromRecord(script[loopIndex_]);
        ++loopIndex_;
    }
}

// The next Update spawns everything due up to the frame in one go; the loop's clock and index stay
// as they are.
void CFrontierGenerator::Seek(int frame) {
    stageFrame_ = frame;
    mainIndex_ = 0;
}

void CFrontierGenerator::SkipToBoss() {
    if (bossBrought_) return; // the script is past the boss already
    // The largest int lies past the record count, so Update skips the main table and goes straight
    // to the loop.
    mainIndex_ = stageFrame_ = 2147483647;
    loopClock_ = loopIndex_ = 0;
    BringBoss();
}

/*
 * Wraps a frame loop in set-up and tear-down and then picks the closing screen from the way the
 * loop ended. The parts of the play are reached through global getters, so the only state kept
 * here is the saved frame rate and the out flag. The result screen runs before StopPlay because it
 * reads the player and lies over the stage; the game-over screen runs after it, when the play is
 * gone.
 */
#include "game/flow/game_routine.h"

#include <bit>
#include <cstdint>

#include "engine/core/task.h"
#include "engine/render/fade.h"
#include "game/actors/hit_worker.h"
#include "game/actors/player.h"
#include "game/actors/registries.h"
#include "game/flow/game_over.h"
#include "game/flow/record.h"
#include "game/flow/screen_loop.h"
#include "game/stage/camera.h"
#include "game/stage/player_manager.h"
#include "game/stage/stage.h"

namespace {

constexpr int kPlayRate = 50;
constexpr int kHeroType = 1;
// Just above the result screen's depth, so that the half-dark cover is drawn behind it.
const float kCoverDepth = std::bit_cast<float>(static_cast<uint32_t>(0x3D4CCCED));

// StopPlay undoes these steps backwards, so a part added here needs its stop at the mirrored place
// there. StartRunning is undone separately, by the StopRunning call just before StopPlay.
void StartPlay() {
    GetPlayerManager()->Start();
    GetPlayerManager()->Create(kHeroType, 0);
    GetStageCamera()->Start();
    GetStageProxy()->Create(0);
    GetPlayerShotManager()->Start();
    GetEnemyManager()->Start();
    GetEnemyShotManager()->Start();
    GetEffectManager()->Start();
    GetHitWorker()->Start();
    GetStageProxy()->StartRunning();
}

void StopPlay() {
    GetHitWorker()->Stop();
    GetEffectManager()->Stop();
    GetEnemyShotManager()->Stop();
    GetEnemyManager()->Stop();
    GetPlayerShotManager()->Stop();
    GetStageProxy()->Release();
    GetStageCamera()->Stop();
    GetPlayerManager()->Stop();
}

void ShowResult() {
    // Find may give null; the result then counts up a score and bonus of 0.
    IPlayer* player = GetPlayerManager()->Find(0);
    GetStageProxy()->FreezeLoop();
    if (player) player->Leave();
    IFade* cover = GetFadeManager()->CreateFade(10, kCoverDepth, CColor(0, 0, 0, 128));
    CRecord* record = new CRecord(player ? player->GetScore() : 0, player ? player->GetBonus() : 0);
    if (cover) cover->FadeOut();
    RunScreen(record);
    delete record;
    if (cover) {
        cover->FadeInWait();
        GetFadeManager()->Remove(cover);
    }
}

} // namespace

int InitGame() { return 1; }

void TermGame() {}

int RunGame() {
    if (!InitGame()) return 0;
    PlayGame();
    TermGame();
    return 1;
}

// Walks with the manager's own cursor, so calling it inside another First/Next walk over the
// players would disturb that walk.
int IsAllOut() {
    CPlayerManager* players = GetPlayerManager();
    for (players->First(); !players->IsEnd(); players->Next()) {
        if (!players->GetCurrent()->IsDead()) return 0;
    }
    return 1;
}

void PlayGame() {
    CTaskManager* tasks = GetTaskManager();
    const int savedRate = tasks->GetFrameRate();
    tasks->SetFrameRate(kPlayRate);
    StartPlay();
    IFade* fade = GetFadeManager()->GetDefaultFade();
    if (fade) fade->FadeInWait();

    // The cleared test comes first: a frame in which the boss died and the last player fell
    // counts as a clear.
    int out = 0;
    // out is nonzero only when the loop ended because everyone was out. The answer has to be kept:
    // after StopPlay, asking IsAllOut again would no longer tell a lost play from a quit one.
    for (;;) {
        if (GetStageProxy()->IsCleared()) break;
        out = IsAllOut();
        if (out) break;
        if (!tasks->Frame()) break;
    }
    if (GetStageProxy()->IsCleared()) ShowResult();

    if (fade) fade->FadeOutWait();
    GetStageProxy()->StopRunning();
    StopPlay();
    tasks->SetFrameRate(savedRate);

    if (out) {
        // The fade still covers everything after FadeOutWait; it is dropped at once because the
        // game-over screen fades in its own background.
        if (fade) fade->Hide();
        CGameOver* over = new CGameOver();
        RunScreen(over);
        delete over;
    }
}

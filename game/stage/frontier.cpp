/*
 * Runs the stage as a task that owns one frame count and drives the background and the spawn
 * script with it. Start brings these two up, loads the music and the shared textures, and
 * registers; Stop undoes this and ends in Clear, so the stage can start again. The count advances
 * only between StartRunning and StopRunning, but Update hands it on either way, and SetFrame makes
 * it jump.
 */
#include "game/stage/frontier.h"

#include <string>

#include "engine/io/sound.h"
#include "game/actors/burst_effects.h"
#include "game/actors/chain.h"
#include "game/actors/enemy_shot.h"
#include "game/actors/koumori.h"
#include "game/actors/player_shot.h"
#include "game/actors/ring_effects.h"
#include "game/actors/sheet_effects.h"
#include "game/actors/sound_effect.h"
#include "game/actors/zako.h"

namespace {

const std::string& MusicName() {
    static const std::string name = "bgm\\frontier.ogg";
    return name;
}

} // namespace

// Each load is paired with a release below, so a class added to one list needs its line in the
// other.
void LoadStageTextures() {
    CPlayerShot00::LoadTextures();
    CPlayerShot01::LoadTextures();
    CPlayerBomb00::LoadTextures();
    CShiromaruShot::LoadTextures();
    CZako::LoadTextures();
    CShiromaru::LoadTextures();
    CKoumori::LoadTextures();
    CEnemyShot::LoadTextures();
    CChainNumber::LoadTextures();
    CExplosion::LoadTextures();
    CParticle00::LoadTextures();
    CParticle01::LoadTextures();
    CParticle02::LoadTextures();
    CRing00::LoadTextures();
    CRing01::LoadTextures();
    CRing02::LoadTextures();
    CRing03::LoadTextures();
    CSpark00::LoadTextures();
    CLaunch00::LoadTextures();
    CStardust::LoadTextures();
    CCloud::LoadTextures();
    CImpact::LoadTextures();
    CLaser::LoadTextures();
    CSoundEffect::LoadSounds();
}

void ReleaseStageTextures() {
    CPlayerShot00::ReleaseTextures();
    CPlayerShot01::ReleaseTextures();
    CPlayerBomb00::ReleaseTextures();
    CShiromaruShot::ReleaseTextures();
    CZako::ReleaseTextures();
    CShiromaru::ReleaseTextures();
    CKoumori::ReleaseTextures();
    CEnemyShot::ReleaseTextures();
    CChainNumber::ReleaseTextures();
    CExplosion::ReleaseTextures();
    CParticle00::ReleaseTextures();
    CParticle01::ReleaseTextures();
    CParticle02::ReleaseTextures();
    CRing00::ReleaseTextures();
    CRing01::ReleaseTextures();
    CRing02::ReleaseTextures();
    CRing03::ReleaseTextures();
    CSpark00::ReleaseTextures();
    CLaunch00::ReleaseTextures();
    CStardust::ReleaseTextures();
    CCloud::ReleaseTextures();
    CImpact::ReleaseTextures();
    CLaser::ReleaseTextures();
    CSoundEffect::ReleaseSounds();
}

// CSoundEffect has no line here: its hooks handle sounds, not sprites.
void ResetStageSprites() {
    CPlayerShot00::ResetSprites();
    CPlayerShot01::ResetSprites();
    CPlayerBomb00::ResetSprites();
    CShiromaruShot::ResetSprites();
    CZako::ResetSprites();
    CShiromaru::ResetSprites();
    CKoumori::ResetSprites();
    CEnemyShot::ResetSprites();
    CChainNumber::ResetSprites();
    CExplosion::ResetSprites();
    CParticle00::ResetSprites();
    CParticle01::ResetSprites();
    CParticle02::ResetSprites();
    CRing00::ResetSprites();
    CRing01::ResetSprites();
    CRing02::ResetSprites();
    CRing03::ResetSprites();
    CSpark00::ResetSprites();
    CLaunch00::ResetSprites();
    CStardust::ResetSprites();
    CCloud::ResetSprites();
    CImpact::ResetSprites();
    CLaser::ResetSprites();
}

CFrontier::CFrontier() { Clear(); }

CFrontier::~CFrontier() { Stop(); }

// Resets fields but releases nothing, and the map's Clear nulls its texture pointers the same way.
// On a started stage this would lose the loaded music and leave the tasks registered, so Stop
// releases and unregisters first.
void CFrontier::Clear() {
    started_ = 0;
    stageFrame_ = 0;
    cleared_ = 0;
    running_ = 0;
    map_.Clear();
    generator_.Clear();
    music_[0] = music_[1] = nullptr;
}

int CFrontier::Start() {
    if (started_) return 1;
    started_ = 1;
    map_.Start();
    generator_.Start();
    music_[0] = GetSoundManager()->Load(MusicName());
    LoadStageTextures();
    GetTaskManager()->Register(static_cast<ITask*>(this), 100);
    // With a null track the stage still starts, without music.
    if (music_[0]) music_[0]->Play(1);
    return 1;
}

void CFrontier::Stop() {
    if (!started_) return;
    GetTaskManager()->Unregister(static_cast<ITask*>(this));
    ReleaseStageTextures();
    for (ISound*& music : music_) {
        if (music) GetSoundManager()->Release(music);
        music = nullptr;
    }
    generator_.Stop();
    map_.Stop();
    Clear();
}

// While not running, the same frame is handed over at each update. After Start, the first running
// update hands over 1, not 0.
void CFrontier::Update() {
    if (running_) ++stageFrame_;
    map_.SetFrame(stageFrame_);
    generator_.SetFrame(stageFrame_);
}

void CFrontier::Draw() { ResetStageSprites(); }

void CFrontier::StartRunning() {
    running_ = 1;
    map_.StartScrolling();
}

void CFrontier::StopRunning() {
    running_ = 0;
    map_.StopScrolling();
}

// Seek, unlike the SetFrame calls in Update, also rewinds the map's phase index, so the map's next
// scrolling update enters its phases again and restarts the scroll. After SetFrame(600) a running
// stage goes on at 601 with both layers back at offset 0.
void CFrontier::SetFrame(int frame) {
    stageFrame_ = frame;
    map_.Seek(frame);
    generator_.Seek(frame);
}

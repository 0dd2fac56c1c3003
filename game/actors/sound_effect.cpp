/*
 * Plays a numbered sound on a clone of the table's loaded one, and lets that clone's playing state
 * decide how long the task lives.
 */
#include "game/actors/sound_effect.h"

#include "engine/io/sound.h"

namespace {

constexpr int kSoundPriority = 0;

// The position here is the number callers pass, so reordering changes which sound an event plays.
constexpr const char* kSoundNames[CSoundEffect::kSounds] = {
    "sound\\attack1.wav", "sound\\land0.wav",  "sound\\hit1.wav",    "sound\\hit2.wav",  "sound\\hit4.wav",
    "sound\\voice.wav",   "sound\\bomb1.wav",  "sound\\bomb2.wav",   "sound\\hit5.wav",  "sound\\hit6.wav",
    "sound\\drop0.wav",   "sound\\attack0.wav", "sound\\board0.wav",
};

// Effects delete only their clones; these originals go back through the sound manager.
ISound* g_sounds[CSoundEffect::kSlots] = {};

} // namespace

CSoundEffect::CSoundEffect(int number) : CEffectTask(kSoundPriority), number_(number) {
    ISound* sound = GetSound(number);
    if (!sound) return;
    voice_ = sound->Clone();
    if (voice_) voice_->Play(0);
}

CSoundEffect::~CSoundEffect() { delete voice_; }

void CSoundEffect::Update() {
    if (voice_ && voice_->IsPlaying()) return;
    // The object must come from new, and no member may be touched after this.
    delete this;
}

void CSoundEffect::LoadSounds() {
    for (ISound*& slot : g_sounds) slot = nullptr;
    for (int i = 0; i < kSounds; ++i) g_sounds[i] = GetSoundManager()->Load(kSoundNames[i]);
}

void CSoundEffect::ReleaseSounds() {
    for (ISound*& slot : g_sounds) {
        GetSoundManager()->Release(slot);
        slot = nullptr;
    }
}

ISound* CSoundEffect::GetSound(int number) {
    return number >= 0 && number < kSlots ? g_sounds[number] : nullptr;
}

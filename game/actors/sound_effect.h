#pragma once
// Sounds played by number. Whoever causes the event makes a CSoundEffect with new and forgets it:
// the effect plays its sound once on a voice of its own (so a sound can overlap itself) and
// deletes itself in the first update after the voice has stopped. The class owns the table of the
// numbered sounds, loaded when the stage starts and released when it stops:
//   0 attack1, 1 land0, 2 hit1, 3 hit2, 4 hit4, 5 voice, 6 bomb1, 7 bomb2, 8 hit5, 9 hit6,
//   10 drop0, 11 attack0, 12 board0 (each "sound\<name>.wav"); slots 13 to 15 stay empty.
// A number without a sound (an empty slot, a file that did not load, a number outside the table,
// no stage running) or a voice that cannot be made gives a silent effect, gone after its first
// update. Task priority 0; nothing to draw.
#include "game/actors/effect_task.h"

class ISound;

class CSoundEffect final : public CEffectTask, public CPooled<CSoundEffect, 64> {
public:
    static constexpr int kSlots = 16;
    static constexpr int kSounds = 13;

    // Starts the sound in the frame of the event.
    explicit CSoundEffect(int number);
    // Deletes the voice (stopping it), then leaves the registry.
    ~CSoundEffect() override;

    void Update() override;

    int GetNumber() const { return number_; }
    // The voice, null when silent.
    ISound* GetVoice() const { return voice_; }

    // The stage's hooks in place of LoadTextures / ReleaseTextures: all slots null, then the 13
    // sounds loaded through the sound manager in table order; all released and nulled.
    static void LoadSounds();
    static void ReleaseSounds();
    static void ResetSprites() {}
    // The sound of a slot, null for an empty slot or a number outside the table.
    static ISound* GetSound(int number);

private:
    int number_;
    ISound* voice_ = nullptr;
};

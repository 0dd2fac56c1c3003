// Numbered sound effects on the test sink: overlapping voices that end by themselves, silent
// numbers, the end of a play while a sound plays, and the sound table.
#include "game/actors/sound_effect.h"

#include <algorithm>

#include "effect_fixture.h"
#include "engine/io/sound.h"
#include "platform/audio/audio.h"

namespace {

using effecttest::EffectTest;

// Plays numbered sound effects on a test audio device and checks when their voices are heard, end
// and go away. SetUp writes small constant-value WAV files, then loads the sound table from them.
// Two clocks run apart: Advance moves the audio on, while Step runs the game's update, in which an
// effect notices that its voice is over. A test therefore has to do both, in that order, before it
// can expect an effect to be gone.
constexpr int kRate = 8000;

void Put32(std::vector<unsigned char>& v, uint32_t x) {
    // Lowest byte first, as the WAV format requires, whatever the byte order of the machine.
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<unsigned char>(x >> (8 * i)));
}
void Put16(std::vector<unsigned char>& v, uint16_t x) {
    v.push_back(static_cast<unsigned char>(x));
    v.push_back(static_cast<unsigned char>(x >> 8));
}

// A mono 16-bit PCM WAV file of `frames` samples of one value.
std::vector<unsigned char> Wav(int frames, int16_t value) {
    std::vector<unsigned char> data;
    for (int i = 0; i < frames; ++i) Put16(data, static_cast<uint16_t>(value));
    std::vector<unsigned char> f = {'R', 'I', 'F', 'F'};
    // The size of all that follows this field: 4 for "WAVE", 24 for the format chunk, 8 for the
    // data header, then the samples. 400 frames give 36 + 800 = 836.
    Put32(f, static_cast<uint32_t>(36 + data.size()));
    f.insert(f.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(f, 16);
    Put16(f, 1);
    Put16(f, 1);
    Put32(f, kRate);
    // Bytes per second: one channel of 2 bytes at 8000 frames is 16000.
    Put32(f, kRate * 2);
    Put16(f, 2);
    Put16(f, 16);
    f.insert(f.end(), {'d', 'a', 't', 'a'});
    Put32(f, static_cast<uint32_t>(data.size()));
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

// The position of a name is the number of its sound.
constexpr const char* kFiles[13] = {"attack1", "land0", "hit1", "hit2",  "hit4",    "voice", "bomb1",
                                    "bomb2",   "hit5",  "hit6", "drop0", "attack0", "board0"};

class SoundEffectTest : public EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        ASSERT_EQ(GetSoundManager()->Init(), 1);
        // The device runs at the files' own rate, so one frame advanced uses up one frame of a
        // WAV.
        sink_ = plat::audio::Device::OpenTest(kRate);
        // Every sound but number 5 ("voice"), whose file is missing; number 3 lasts 800 frames.
        for (int i = 0; i < 13; ++i) {
            if (i != 5) dir_.Write(std::string("sound/") + kFiles[i] + ".wav", Wav(i == 3 ? 800 : 400, 1000));
        }
        // Empties the table first, so the sounds under test are the ones loaded from the files
        // just written.
        CSoundEffect::ReleaseSounds();
        CSoundEffect::LoadSounds();
    }
    void TearDown() override {
        EffectTest::TearDown();
        GetSoundManager()->Term();
        // The device goes last, after the effects and the sound manager that use it.
        sink_.reset();
    }

    // Mixes frames on the test sink; whether anything was heard.
    bool Advance(int frames) {
        std::vector<int16_t> out;
        sink_->Advance(static_cast<uint32_t>(frames), &out);
        // Silence is all zeros and the test files hold the value 1000 throughout, so one nonzero
        // sample proves that a voice was mixed.
        return std::any_of(out.begin(), out.end(), [](int16_t s) { return s != 0; });
    }

    std::unique_ptr<plat::audio::Device> sink_;
};

TEST_F(SoundEffectTest, SameSoundOverlapsAndEachCopyEndsByItself) {
    auto* first = new CSoundEffect(3);
    EXPECT_EQ(GetTaskManager()->FindTask(first)->priority, 0);
    ASSERT_NE(first->GetVoice(), nullptr);
    EXPECT_TRUE(first->GetVoice()->IsPlaying()) << "playing from the frame of the event";
    EndCreationFrame();
    // Half of the sound's 800 frames; the second copy starts here and so ends 400 frames after the
    // first.
    EXPECT_TRUE(Advance(400));
    auto* second = new CSoundEffect(3);
    ASSERT_NE(second->GetVoice(), nullptr);
    EXPECT_NE(second->GetVoice(), first->GetVoice()) << "a voice of its own";
    EndCreationFrame();
    // Updates alone do not move the audio on, so neither copy can end here.
    Steps(3);
    EXPECT_TRUE(IsLive(first));
    EXPECT_TRUE(IsLive(second));
    // The first copy ends, the second plays on.
    EXPECT_TRUE(Advance(400));
    Step();
    EXPECT_FALSE(IsLive(first));
    EXPECT_TRUE(IsLive(second));
    EXPECT_TRUE(Advance(400));
    Step();
    EXPECT_FALSE(IsLive(second));
    EXPECT_FALSE(Advance(100));
}

TEST_F(SoundEffectTest, NumberWithoutASoundIsSilentAndGoneAfterItsFirstUpdate) {
    // 5 is the sound whose file is missing; the others lie past the thirteen names or below zero.
    for (int number : {5, 13, 15, 16, -1, 1000}) {
        SCOPED_TRACE(number);
        auto* effect = new CSoundEffect(number);
        EXPECT_EQ(effect->GetVoice(), nullptr);
        EndCreationFrame();
        Step();
        EXPECT_FALSE(IsLive(effect));
        EXPECT_FALSE(Advance(100));
    }
}

TEST_F(SoundEffectTest, EndOfPlayDeletesAPlayingEffectAndSilencesItsVoice) {
    auto* effect = new CSoundEffect(3);
    EndCreationFrame();
    // Only 100 of the 800 frames have been played, so the silence after Stop cannot come from the
    // sound running out.
    EXPECT_TRUE(Advance(100));
    GetEffectManager()->Stop();
    EXPECT_FALSE(IsLive(effect));
    EXPECT_FALSE(Advance(100));
    GetEffectManager()->Start();
}

TEST_F(SoundEffectTest, TableLoadsThirteenSoundsInOrderAndReleasesThemAll) {
    for (int i = 0; i < CSoundEffect::kSlots; ++i) {
        SCOPED_TRACE(i);
        ISound* sound = CSoundEffect::GetSound(i);
        if (i < 13 && i != 5) {
            ASSERT_NE(sound, nullptr);
            // The table names its files with a backslash, though the fixture wrote them with a
            // forward slash.
            EXPECT_EQ(sound->GetName(), std::string("sound\\") + kFiles[i] + ".wav");
        } else {
            EXPECT_EQ(sound, nullptr);
        }
    }
    // Thirteen names less the missing file.
    EXPECT_EQ(GetSoundManager()->GetCount(), 12);
    CSoundEffect::ReleaseSounds();
    EXPECT_EQ(GetSoundManager()->GetCount(), 0);
    for (int i = 0; i < CSoundEffect::kSlots; ++i) EXPECT_EQ(CSoundEffect::GetSound(i), nullptr);
    EXPECT_EQ((new CSoundEffect(3))->GetVoice(), nullptr) << "no stage running: silent";
}

} // namespace

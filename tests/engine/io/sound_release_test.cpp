// CSoundManager::Release when the heap hands a released sound's block out again at once, as a
// release build's heap does: this executable runs with the sanitizer's quarantine off, which
// otherwise keeps freed blocks out of use for a long while.
#include "engine/io/sound.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/io/file.h"
#include "platform/fs/fs.h"
#include "support/support.h"
#include "support/wav.h"

extern "C" const char* testsupport_asan_options() {
    return TESTSUPPORT_ASAN_OPTIONS ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
}

namespace {

constexpr int kRate = 8000;

class SoundReleaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::fs::UseFolder(dir.Path().string());
        GetFileManager()->Init();
        ASSERT_EQ(GetSoundManager()->Init(), 1);
        dir.Write("sound/hit1.wav", testsupport::Wav({100, 200, 300, 400, 500, 600, 700, 800}, {.rate = kRate}));
    }
    void TearDown() override {
        GetSoundManager()->Term();
        GetFileManager()->Term();
        plat::fs::UseWorkingDirectory();
    }

    // Whether anything is still playing on the sink over the next frames.
    bool Audible() {
        std::vector<int16_t> out;
        dev->Advance(4, &out);
        for (int16_t v : out) {
            if (v != 0) return true;
        }
        return false;
    }

    testsupport::TempDir dir;
    std::unique_ptr<plat::audio::Device> dev = plat::audio::Device::OpenTest(kRate);
};

// A sound the manager hands out and takes back (twice: the second Release does nothing), then a
// clone the caller makes for itself, which the heap is free to place where the released sound
// was. Release deletes the caller's clone (it stops playing), however often the two meet at one
// address; and the manager keeps no more storage than two sounds, the most it had out at once.
TEST_F(SoundReleaseTest, ACallersOwnCloneIsDeletedWhereverItLands) {
    CSoundManager* m = GetSoundManager();
    ISound* source = m->Load("sound\\hit1.wav");
    ASSERT_NE(source, nullptr);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        ISound* handed = m->Load("sound\\hit1.wav");
        ASSERT_NE(handed, nullptr);
        m->Release(handed);
        m->Release(handed);
        ISound* own = source->Clone();
        ASSERT_NE(own, nullptr);
        ASSERT_EQ(own->Play(0), 1);
        m->Release(own);
        EXPECT_FALSE(Audible()) << "the caller's clone was not deleted";
        EXPECT_EQ(m->GetCount(), 1);
    }
    EXPECT_EQ(m->GetSlotCount(), 2);
    m->Release(source);
    EXPECT_EQ(m->GetCount(), 0);
    EXPECT_EQ(m->GetSlotCount(), 2);
}

} // namespace

#include "engine/io/sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <typeinfo>
#include <vector>

#include "engine/io/archive.h"
#include "engine/io/file.h"
#include "engine/io/ogg_encode.h"
#include "platform/fs/fs.h"
#include "support/support.h"
#include "support/wav.h"

namespace {

constexpr int kRate = 8000; // of the test sink and of every WAV file made here
const std::vector<int16_t> kTone = {100, 200, 300, 400, 500, 600, 700, 800};

using testsupport::Wav;

std::vector<int16_t> Left(const std::vector<int16_t>& out) { return testsupport::LeftChannel(out); }

template <class Pred>
bool WaitFor(Pred done, double seconds = 5.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::fs::UseFolder(dir.Path().string());
        GetFileManager()->Init();
        GetArchiveManager()->Init();
        ASSERT_EQ(GetSoundManager()->Init(), 1);
        wav = Wav(kTone);
        ogg = oggtest::Encode(oggtest::Tone(1, 22050, 0.3), 1, 22050);
        ASSERT_FALSE(ogg.empty());
    }
    void TearDown() override {
        GetSoundManager()->Term();
        GetArchiveManager()->Term();
        GetFileManager()->Term();
        plat::fs::UseWorkingDirectory();
    }

    // Packs the given disk files into data.pak, opens it, then removes them from the disk.
    void ArchiveOnly(const std::vector<std::string>& names) {
        CArchiveBuilder builder;
        ASSERT_EQ(builder.Init(), 1);
        for (const auto& n : names) ASSERT_EQ(builder.AddFile(n), 1) << n;
        ASSERT_EQ(builder.Save("data.pak"), 1);
        builder.Term();
        ASSERT_NE(GetArchiveManager()->Open("data.pak"), nullptr);
        for (const auto& n : names) ASSERT_EQ(plat::fs::DeleteFile(n), 1) << n;
    }

    testsupport::TempDir dir;
    std::unique_ptr<plat::audio::Device> dev = plat::audio::Device::OpenTest(kRate);
    std::vector<unsigned char> wav;
    std::vector<unsigned char> ogg;
};

enum class Kind { None, Wave, Ogg, Media };

Kind KindOf(ISound* s) {
    if (s == nullptr) return Kind::None;
    if (dynamic_cast<CSoundWave*>(s)) return Kind::Wave;
    if (dynamic_cast<CSoundOgg*>(s)) return Kind::Ogg;
    if (dynamic_cast<CSoundMedia*>(s)) return Kind::Media;
    return Kind::None;
}

} // namespace

TEST_F(SoundTest, ExtensionPicksTheFirstKindAndTheOthersFollowInOrder) {
    dir.Write("sound/a.wav", wav);
    dir.Write("sound/b.WAV", wav);
    dir.Write("sound/noext", wav);
    dir.Write("sound/disguised.ogg", wav);   // a WAV named .ogg: the Ogg kind fails, wave follows
    dir.Write("sound/c.mp3", wav);           // other extensions try the media kind first
    dir.Write("sound.v2/tone", wav);         // the extension runs from the last '.'
    dir.Write("bgm/song.ogg", ogg);
    dir.Write("bgm/song.OGG", ogg);
    dir.Write("bgm/ogg_as.wav", ogg);        // Ogg named .wav: wave fails, media plays it
    dir.Write("bgm/noext_ogg", ogg);
    dir.Write("bgm/d.xyz", ogg);
    dir.Write("sound/garbage.wav", std::string("not a sound"));
    dir.Write("sound/pcm_float.wav", Wav(kTone, {.tag = 3}));
    dir.Write("title/archived.wav", wav);
    dir.Write("bgm/frontier.ogg", ogg);
    ArchiveOnly({"title\\archived.wav", "bgm\\frontier.ogg"});

    struct Case { const char* name; Kind kind; };
    const Case cases[] = {
        {"sound\\a.wav", Kind::Wave},
        {"sound\\b.WAV", Kind::Wave},
        {"sound\\noext", Kind::Wave},
        {"sound\\disguised.ogg", Kind::Wave},
        {"sound\\c.mp3", Kind::Media},
        {"sound.v2\\tone", Kind::Media},
        {"bgm\\song.ogg", Kind::Ogg},
        {"bgm\\song.OGG", Kind::Ogg},
        {"bgm\\ogg_as.wav", Kind::Media},
        {"bgm\\noext_ogg", Kind::Media},
        {"bgm\\d.xyz", Kind::Media},
        {"sound\\garbage.wav", Kind::None},
        {"sound\\pcm_float.wav", Kind::None},
        {"sound\\missing.wav", Kind::None},
        {"title\\archived.wav", Kind::Wave},   // only the wave kind reads the archive
        {"bgm\\frontier.ogg", Kind::None},     // in the archive only: the Ogg kind reads the disk
    };
    int count = 0;
    for (const Case& c : cases) {
        ISound* s = GetSoundManager()->Load(c.name);
        EXPECT_EQ(KindOf(s), c.kind) << c.name;
        if (s != nullptr) {
            ++count;
            EXPECT_EQ(s->GetName(), c.name);
            EXPECT_EQ(s->IsOpen(), 1) << c.name;
            EXPECT_EQ(s->IsPlaying(), 0) << c.name;
        }
        EXPECT_EQ(GetSoundManager()->GetCount(), count) << c.name;
    }
}

TEST_F(SoundTest, LoadingANameTwiceGivesIndependentClones) {
    dir.Write("sound/hit1.wav", wav);
    dir.Write("bgm/song.ogg", ogg);
    dir.Write("sound/hit1.mp3", wav);
    for (const char* name : {"sound\\hit1.wav", "bgm\\song.ogg", "sound\\hit1.mp3"}) {
        ISound* a = GetSoundManager()->Load(name);
        ISound* b = GetSoundManager()->Load(name);
        ASSERT_TRUE(a && b) << name;
        EXPECT_NE(a, b) << name;
        EXPECT_EQ(KindOf(a), KindOf(b)) << name;
        EXPECT_EQ(b->GetName(), name);
        ASSERT_EQ(a->Play(0), 1) << name;
        EXPECT_EQ(a->IsPlaying(), 1) << name;
        EXPECT_EQ(b->IsPlaying(), 0) << name;
        GetSoundManager()->Release(a);
        EXPECT_EQ(b->Play(0), 1) << name;
        EXPECT_EQ(b->IsPlaying(), 1) << name;
        b->Stop();
        GetSoundManager()->Release(b);
    }
    EXPECT_EQ(GetSoundManager()->GetCount(), 0);
}

TEST_F(SoundTest, AWaveCloneNeedsNoFileButAnOggCloneReopensIt) {
    dir.Write("sound/hit1.wav", wav);
    dir.Write("bgm/song.ogg", ogg);
    ISound* w = GetSoundManager()->Load("sound\\hit1.wav");
    ISound* o = GetSoundManager()->Load("bgm\\song.ogg");
    ASSERT_TRUE(w && o);
    plat::fs::DeleteFile("sound\\hit1.wav");
    plat::fs::DeleteFile("bgm\\song.ogg");
    ISound* w2 = GetSoundManager()->Load("sound\\hit1.wav");
    EXPECT_EQ(KindOf(w2), Kind::Wave);           // shares the loaded samples
    EXPECT_EQ(GetSoundManager()->Load("bgm\\song.ogg"), nullptr);
    EXPECT_EQ(GetSoundManager()->GetCount(), 3);

    // The two wave sounds overlap on the sink, each from its own position.
    std::vector<int16_t> out;
    w->Play(0);
    dev->Advance(3, &out);
    w2->Play(0);
    dev->Advance(6, &out);
    EXPECT_EQ(Left(out), (std::vector<int16_t>{100, 200, 300, 400 + 100, 500 + 200, 600 + 300, 700 + 400, 800 + 500, 600}));
}

TEST_F(SoundTest, ReleaseIgnoresNullAndSoundsAlreadyDeleted) {
    dir.Write("sound/hit1.wav", wav);
    CSoundManager* m = GetSoundManager();
    m->Release(nullptr);
    ISound* a = m->Load("sound\\hit1.wav");
    ISound* b = m->Load("sound\\hit1.wav");
    ASSERT_TRUE(a && b);
    m->Release(a);
    m->Release(a);   // a second Release of the same sound does nothing
    EXPECT_EQ(m->GetCount(), 1);
    EXPECT_EQ(m->FindByName("sound\\hit1.wav"), b);
    // A sound the manager never handed out is deleted by Release (the leak check would see it).
    ISound* own = m->CreateWave("sound\\hit1.wav");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(m->GetCount(), 1);
    m->Release(own);
    EXPECT_EQ(m->GetCount(), 1);
    // Sounds still handed out are deleted by Term; releasing them afterwards is harmless.
    m->Term();
    EXPECT_EQ(m->GetCount(), 0);
    m->Release(b);
    EXPECT_EQ(m->Init(), 1);
    EXPECT_EQ(m->FindByName("sound\\hit1.wav"), nullptr);
}

TEST_F(SoundTest, AWaveSoundKeepsPlayingOnPlayAndRestartsAfterStop) {
    dir.Write("sound/hit1.wav", wav);
    ISound* s = GetSoundManager()->Load("sound\\hit1.wav");
    ASSERT_NE(s, nullptr);
    std::vector<int16_t> out;
    ASSERT_EQ(s->Play(0), 1);
    EXPECT_EQ(s->IsPlaying(), 1);
    dev->Advance(3, &out);
    ASSERT_EQ(s->Play(1), 1);           // already playing: goes on from where it is, now looping
    dev->Advance(7, &out);
    EXPECT_EQ(s->IsPlaying(), 1);
    ASSERT_EQ(s->Stop(), 1);
    EXPECT_EQ(s->IsPlaying(), 0);
    ASSERT_EQ(s->Play(0), 1);           // from the beginning after Stop
    dev->Advance(9, &out);
    EXPECT_EQ(s->IsPlaying(), 0);       // a one-shot ends by itself
    EXPECT_EQ(Left(out), (std::vector<int16_t>{100, 200, 300, 400, 500, 600, 700, 800, 100, 200,   //
                                               100, 200, 300, 400, 500, 600, 700, 800, 0}));
}

TEST_F(SoundTest, WaveFilesAreReadThroughTheFileServiceWithTheirDataCutToTheFile) {
    struct Case { const char* what; std::vector<unsigned char> file; int ok; uint32_t bytes; };
    std::vector<unsigned char> overstated = Wav(kTone, {.dataDeclared = 100000});
    std::vector<unsigned char> fmt40 = Wav(kTone);
    // A 40-byte format chunk: 24 bytes more than the PCM record, all of them 0xEE.
    fmt40[16] = 40;
    fmt40[4] = static_cast<unsigned char>(fmt40[4] + 24);
    fmt40.insert(fmt40.begin() + 36, 24, 0xEE);
    const Case cases[] = {
        {"plain", Wav(kTone), 1, 16},
        {"data size beyond the file", overstated, 1, 16},
        {"40-byte format chunk", fmt40, 1, 16},
        {"empty data", Wav({}), 0, 0},
        {"not PCM", Wav(kTone, {.tag = 2}), 0, 0},
        {"empty file", {}, 0, 0},
    };
    for (const Case& c : cases) {
        dir.Write("sound/case.wav", c.file);
        std::unique_ptr<plat::audio::Buffer> buffer;
        EXPECT_EQ(LoadWaveFile("sound\\case.wav", &buffer), c.ok) << c.what;
        EXPECT_EQ(buffer != nullptr, c.ok == 1) << c.what;
        if (buffer) {
            EXPECT_EQ(buffer->GetSize(), c.bytes) << c.what;
            EXPECT_EQ(buffer->GetFormat().rate, static_cast<uint32_t>(kRate)) << c.what;
            std::vector<int16_t> out;
            buffer->Play(false);
            dev->Advance(2, &out);
            EXPECT_EQ(Left(out), (std::vector<int16_t>{100, 200})) << c.what;
        }
    }
    std::unique_ptr<plat::audio::Buffer> buffer;
    EXPECT_EQ(LoadWaveFile("sound\\missing.wav", &buffer), 0);
    EXPECT_EQ(CreateWaveBuffer(nullptr, 10, &buffer), 0);
    EXPECT_EQ(CreateWaveBuffer(wav.data(), 0, &buffer), 0);
    EXPECT_EQ(CreateWaveBuffer(wav.data(), static_cast<int>(wav.size()), nullptr), 0);
    EXPECT_EQ(CreateWaveBuffer(wav.data(), static_cast<int>(wav.size()), &buffer), 1);
    dev.reset();   // no sound output: nothing can be made
    buffer.reset();
    EXPECT_EQ(CreateWaveBuffer(wav.data(), static_cast<int>(wav.size()), &buffer), 0);
    EXPECT_EQ(buffer, nullptr);
}

TEST_F(SoundTest, AWaveFileThatGrowsWhileItIsLoadedIsReadOnlyUpToTheSizeFirstFound) {
    // Another program appends to the file the whole time (bytes after the data chunk, which the
    // sound ignores): each load reads the size it found first and never more than its block.
    const auto path = dir.Write("sound/grow.wav", wav);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        const std::string junk(16, 'x');
        for (int i = 0; i < 20000 && !done; ++i) out.write(junk.data(), 16).flush();
        done = true;
    });
    int loads = 0;
    int made = 0;
    while (!done && loads < 2000) {
        std::unique_ptr<plat::audio::Buffer> buffer;
        made += LoadWaveFile("sound\\grow.wav", &buffer);
        ++loads;
        if (buffer) {
            EXPECT_EQ(buffer->GetSize(), kTone.size() * 2);
        }
    }
    done = true;
    writer.join();
    EXPECT_GT(loads, 0);
    EXPECT_EQ(made, loads);
}

TEST_F(SoundTest, ALoopingMediaSoundRestartsAtEveryEndUntilStopped) {
    dir.Write("sound/loop.mp3", wav);
    ISound* s = GetSoundManager()->Load("sound\\loop.mp3");
    ASSERT_EQ(KindOf(s), Kind::Media);
    EXPECT_EQ(s->IsPlaying(), 0);       // never played
    ASSERT_EQ(s->Play(1), 1);
    ASSERT_EQ(s->Play(1), 1);           // a second looping Play keeps the one loop thread
    std::vector<int16_t> out;
    for (int pass = 0; pass < 3; ++pass) {
        out.clear();
        dev->Advance(8, &out);
        EXPECT_EQ(Left(out), kTone) << pass;   // the last frame ends the play
        EXPECT_TRUE(WaitFor([&] { return s->IsPlaying() == 1; })) << pass;   // restarted by the loop thread
    }
    ASSERT_EQ(s->Stop(), 1);
    EXPECT_EQ(s->IsPlaying(), 0);
    out.clear();
    dev->Advance(2, &out);
    EXPECT_EQ(Left(out), (std::vector<int16_t>{0, 0}));

    // Played once it ends and stays ended; rewound by Stop.
    ASSERT_EQ(s->Play(0), 1);
    dev->Advance(4);
    s->Stop();
    s->Play(0);
    out.clear();
    dev->Advance(10, &out);
    EXPECT_EQ(Left(out), (std::vector<int16_t>{100, 200, 300, 400, 500, 600, 700, 800, 0, 0}));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(s->IsPlaying(), 0);

    // Released while its loop thread runs.
    s->Play(1);
    dev->Advance(20);
    GetSoundManager()->Release(s);
}

TEST_F(SoundTest, MediaSoundHasNoVideoWindow) {
    dir.Write("sound/c.mp3", wav);
    auto* s = dynamic_cast<CSoundMedia*>(GetSoundManager()->CreateMedia("sound\\c.mp3"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->SetWindowPosition(0, 0, 640, 480), 0);
    GetSoundManager()->Release(s);
    EXPECT_EQ(GetSoundManager()->CreateMedia(std::string(300, 'a') + ".wav"), nullptr);
}

TEST_F(SoundTest, AnOggSoundPlaysOnceOrLoopsAndStopsDecoding) {
    dir.Write("bgm/song.ogg", ogg);
    ISound* s = GetSoundManager()->Load("bgm\\song.ogg");
    ASSERT_EQ(KindOf(s), Kind::Ogg);
    EXPECT_EQ(s->IsPlaying(), 0);
    EXPECT_EQ(s->Play(0), 1);
    EXPECT_EQ(s->IsPlaying(), 1);
    EXPECT_EQ(s->Stop(), 1);
    EXPECT_EQ(s->IsPlaying(), 0);
    EXPECT_EQ(s->Play(1), 1);
    EXPECT_EQ(s->IsPlaying(), 1);
    // The music is heard on the sink.
    int audible = 0;
    EXPECT_TRUE(WaitFor([&] {
        std::vector<int16_t> out;
        dev->Advance(200, &out);
        for (int16_t v : out) audible += v > 64 || v < -64;
        return audible > 1000;
    }));
    GetSoundManager()->Release(s);
}

TEST_F(SoundTest, AnOggSoundPlayedOnceEndsAfterOnePassAndALoopedOneStartsOver) {
    dir.Write("bgm/song.ogg", ogg);   // 0.3 s of tone
    int audible[2] = {0, 0};
    for (int loop : {0, 1}) {
        ISound* s = GetSoundManager()->Load("bgm\\song.ogg");
        ASSERT_EQ(KindOf(s), Kind::Ogg);
        ASSERT_EQ(s->Play(loop), 1);
        // About four times real time for two seconds: many passes' worth of the sink's time.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            std::vector<int16_t> out;
            dev->Advance(kRate * 4 / 500, &out);
            for (int16_t v : Left(out)) audible[loop] += v > 64 || v < -64;
        }
        EXPECT_EQ(s->IsPlaying(), 1) << loop;   // a play that has ended still counts as playing
        GetSoundManager()->Release(s);
    }
    const double pass = 0.3 * kRate;
    EXPECT_GT(audible[0], pass * 0.8);
    EXPECT_LT(audible[0], pass * 1.1);
    EXPECT_GT(audible[1], pass * 2.5);
}

TEST(SoundManager, OneManagerForTheProgram) {
    EXPECT_EQ(GetSoundManager(), GetSoundManager());
    EXPECT_EQ(GetSoundManager()->Init(), 1);
    GetSoundManager()->Term();
    GetSoundManager()->Term();   // twice: nothing to do
}

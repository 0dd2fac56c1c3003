/*
 * Plays small WAV files through a media graph into a test audio device and compares the samples
 * that come out. Time moves only when a test calls Advance with a number of frames, so positions,
 * completion and events can be checked to the exact sample. The fixture points the file layer at a
 * temporary folder, writes an eight-sample tone there and opens the device; the graph then
 * renders, runs, stops and seeks on top of both. The last test calls the decoder directly, without
 * a graph.
 */
#include "platform/media/media.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs/fs.h"
#include "support/support.h"
#include "support/wav.h"

using namespace plat;

namespace {

// A PCM WAV file of 16-bit mono samples, or of another sample size when bits says so.
std::vector<unsigned char> Wav(const std::vector<int16_t>& samples, uint32_t rate, int bits = 16) {
    return testsupport::Wav(samples, {.rate = rate, .bits = bits});
}

class MediaTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::UseFolder(dir.Path().string());
        dir.Write("sound/tone.wav", Wav({100, 200, 300, 400, 500, 600, 700, 800}, 8000));
    }
    void TearDown() override { fs::UseWorkingDirectory(); }

    testsupport::TempDir dir;
    // Opened at the 8000 Hz of the tone file, so one device frame plays one file sample and the
    // expected output needs no resampling. It is declared after dir and is therefore destroyed
    // before the folder is removed.
    std::unique_ptr<audio::Device> dev = audio::Device::OpenTest(8000);
};

std::vector<int16_t> Left(const std::vector<int16_t>& out) { return testsupport::LeftChannel(out); }

} // namespace

TEST_F(MediaTest, RendersAWavFromDiskAndPlaysItToItsEnd) {
    media::Graph graph;
    ASSERT_TRUE(graph.RenderFile("sound\\tone.wav"));   // program name, mapped at the disk boundary
    // Eight samples at 8000 Hz last one millisecond.
    EXPECT_EQ(graph.GetDuration(), 1u);
    EXPECT_FALSE(graph.RenderFile("sound\\tone.wav"));  // one file per graph
    EXPECT_EQ(graph.WaitForCompletion(0), media::Completion::NotRunning);
    long code = 0;
    EXPECT_FALSE(graph.GetEvent(&code, 0));

    ASSERT_TRUE(graph.Run());
    EXPECT_EQ(graph.WaitForCompletion(0), media::Completion::Running);
    std::vector<int16_t> out;
    dev->Advance(4, &out);
    EXPECT_FALSE(graph.GetEventHandle()->IsSet());
    // Four of the eight samples are already out. These six frames take the other four and then two
    // of silence, which is why the expected list ends in two zeros.
    dev->Advance(6, &out);
    EXPECT_EQ(Left(out), (std::vector<int16_t>{100, 200, 300, 400, 500, 600, 700, 800, 0, 0}));
    EXPECT_TRUE(graph.GetEventHandle()->IsSet());
    EXPECT_EQ(graph.WaitForCompletion(0), media::Completion::Completed);
    ASSERT_TRUE(graph.GetEvent(&code, 0));
    EXPECT_EQ(code, media::kEventComplete);
    EXPECT_FALSE(graph.GetEvent(&code, 0));             // handed out once
    EXPECT_FALSE(graph.GetEventHandle()->IsSet());      // cleared with the last event
}

TEST_F(MediaTest, StopKeepsThePositionAndSeekingRestarts) {
    media::Graph graph;
    ASSERT_TRUE(graph.RenderFile("sound\\tone.wav"));
    graph.Run();
    std::vector<int16_t> out;
    dev->Advance(3, &out);
    ASSERT_TRUE(graph.Stop());
    EXPECT_FALSE(graph.IsRunning());
    EXPECT_EQ(graph.WaitForCompletion(0), media::Completion::NotRunning);
    dev->Advance(1, &out);
    graph.Run();
    dev->Advance(2, &out);
    graph.Stop();
    ASSERT_TRUE(graph.SetPosition(0));
    graph.Run();
    dev->Advance(2, &out);
    // Three samples play before the stop, the stopped frame gives the 0, and the second run goes
    // on with 400 and 500. After the seek to 0 the third run begins again with 100 and 200.
    EXPECT_EQ(Left(out), (std::vector<int16_t>{100, 200, 300, 0, 400, 500, 100, 200}));
    EXPECT_TRUE(graph.SetPosition(60000));              // past the end: the last frame
}

TEST_F(MediaTest, RestartAfterCompletionReportsTheNextCompletionToo) {
    media::Graph graph;
    ASSERT_TRUE(graph.RenderFile("sound\\tone.wav"));
    long code = 0;
    for (int pass = 0; pass < 3; ++pass) {
        graph.Run();
        // Nine frames are one more than the tone has, so each pass runs past the end.
        dev->Advance(9);
        ASSERT_TRUE(graph.GetEvent(&code, 0)) << pass;
        graph.SetPosition(0);
    }
    // A waiter on another thread is woken by the end.
    graph.Run();
    std::thread mixer([&] {
        // The pause lets the main thread get into GetEvent first. If it is slower than that, the
        // event is already queued when it asks, so the test passes either way.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        dev->Advance(9);
    });
    EXPECT_TRUE(graph.GetEvent(&code, 5000));
    mixer.join();
}

TEST_F(MediaTest, RefusesWhatItCannotPlay) {
    dir.Write("notes.txt", "not audio at all");
    dir.Write("deep.wav", Wav({1, 2, 3, 4}, 8000, 24));
    dir.Write("fake.ogg", std::string("OggS but nothing after"));
    // The length is given because the text holds NUL bytes: 4 for RIFF, 4 for the size field and 8
    // for the rest make 16.
    dir.Write("movie.avi", std::string("RIFF\x10\0\0\0AVI LIST", 16));
    // Writing a file below it makes folder.wav a directory with a sound file's name.
    dir.Write("folder.wav/inner", std::string("x"));
    for (const char* name : {"missing.wav", "notes.txt", "deep.wav", "fake.ogg", "movie.avi", "folder.wav"}) {
        media::Graph graph;
        EXPECT_FALSE(graph.RenderFile(name)) << name;
        EXPECT_FALSE(graph.Run()) << name;
        EXPECT_FALSE(graph.Stop()) << name;
        EXPECT_FALSE(graph.SetPosition(0)) << name;
        EXPECT_EQ(graph.WaitForCompletion(0), media::Completion::NotRunning) << name;
    }
}

TEST_F(MediaTest, NoSoundOutputMeansNothingRenders) {
    dev.reset();
    media::Graph graph;
    EXPECT_FALSE(graph.RenderFile("sound\\tone.wav"));
}

TEST_F(MediaTest, ThereIsNoVideoWindow) {
    media::Graph graph;
    ASSERT_TRUE(graph.RenderFile("sound\\tone.wav"));
    EXPECT_FALSE(graph.SetVideoOwner(nullptr));
    EXPECT_FALSE(graph.SetVideoVisible(false));
    EXPECT_FALSE(graph.SetVideoPosition(0, 0, 640, 480));
}

TEST(MediaDecode, WavLayoutsTheMixerPlaysAreCopiedOthersRefused) {
    audio::Format format;
    std::vector<unsigned char> pcm;
    const auto wav = Wav({-1, 2, -3}, 11025);
    ASSERT_TRUE(media::DecodeAudio(wav.data(), wav.size(), &format, &pcm));
    EXPECT_EQ(format.rate, 11025u);
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(pcm.size(), 6u);
    // Three 16-bit samples are 6 bytes and stand at the end of the file, so the decoded data must
    // equal the file's tail.
    EXPECT_EQ(std::memcmp(pcm.data(), wav.data() + wav.size() - 6, 6), 0);

    const auto tiny = Wav({7}, 11025);   // two bytes: smaller than any buffer
    EXPECT_FALSE(media::DecodeAudio(tiny.data(), tiny.size(), &format, &pcm));
    EXPECT_FALSE(media::DecodeAudio(nullptr, 0, &format, &pcm));
    const unsigned char ogg[] = {'O', 'g', 'g', 'S', 0, 2, 0, 0};
    EXPECT_FALSE(media::DecodeAudio(ogg, sizeof ogg, &format, &pcm));
}

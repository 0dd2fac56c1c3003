#include "engine/io/ogg_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "engine/io/ogg_encode.h"
#include "platform/fs/fs.h"
#include "platform/media/media.h"
#include "support/support.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRate = 22050;
constexpr int kAudible = 64;

// Drives the test sink at a multiple of real time and keeps the left channel of all it mixed.
struct Pump {
    plat::audio::Device& dev;
    double speed;
    std::vector<int16_t> left;
    Clock::time_point last = Clock::now();
    double carry = 0.0;
    std::vector<int16_t> right{};

    void Step() {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto now = Clock::now();
        carry += std::chrono::duration<double>(now - last).count() * dev.GetRate() * speed;
        last = now;
        const auto n = static_cast<uint32_t>(carry);
        carry -= n;
        std::vector<int16_t> out;
        dev.Advance(n, &out);
        for (size_t i = 0; i < out.size(); i += 2) {
            left.push_back(out[i]);
            right.push_back(out[i + 1]);
        }
    }
    template <class Pred>
    bool RunUntil(Pred done, double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (Clock::now() > end) return false;
            Step();
        }
        return true;
    }
    void RunFor(double seconds) {
        RunUntil([] { return false; }, seconds);
    }
    int Audible() const {
        int n = 0;
        for (int16_t s : left) n += std::abs(s) > kAudible;
        return n;
    }
    // Peak amplitude over frames [from, from + count) counted from the first audible frame.
    int PeakFromStart(size_t from, size_t count) const {
        size_t start = 0;
        while (start < left.size() && std::abs(left[start]) <= kAudible) ++start;
        int peak = 0;
        for (size_t i = start + from; i < start + from + count && i < left.size(); ++i) peak = std::max(peak, std::abs(static_cast<int>(left[i])));
        return peak;
    }
};

class OggStreamTest : public ::testing::Test {
protected:
    void SetUp() override { plat::fs::UseFolder(dir.Path().string()); }
    void TearDown() override { plat::fs::UseWorkingDirectory(); }

    // Writes an encoded file under bgm\ and returns its program name; reference gets the number
    // of audible frames of one pass, decoded by the media decoder. With emptyEndPage the end page
    // holds no packet and arrives alone in the stream's next read.
    std::string Song(const char* file, double seconds, bool emptyEndPage = false, int* reference = nullptr,
                     double amplitude = 0.5) {
        const auto bytes = oggtest::Encode(oggtest::Tone(1, kRate, seconds, 440.0, amplitude), 1, kRate, emptyEndPage,
                                           emptyEndPage ? COggStream::kReadBytes : 0);
        EXPECT_FALSE(bytes.empty());
        dir.Write(std::string("bgm/") + file, bytes);
        if (reference != nullptr) {
            plat::audio::Format format;
            std::vector<unsigned char> pcm;
            EXPECT_TRUE(plat::media::DecodeAudio(bytes.data(), bytes.size(), &format, &pcm));
            int n = 0;
            for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
                const int16_t s = static_cast<int16_t>(pcm[i] | (pcm[i + 1] << 8));
                n += std::abs(s) > kAudible;
            }
            *reference = n;
        }
        return std::string("bgm\\") + file;
    }

    testsupport::TempDir dir;
    std::unique_ptr<plat::audio::Device> dev = plat::audio::Device::OpenTest(kRate);
};

void ExpectNear(int actual, double expected, double tolerance, const char* what) {
    EXPECT_GE(actual, expected * (1.0 - tolerance)) << what;
    EXPECT_LE(actual, expected * (1.0 + tolerance)) << what;
}

} // namespace

TEST_F(OggStreamTest, PlayedOnceStopsAfterOnePassAndStaysPlaying) {
    int one = 0;
    const std::string name = Song("once.ogg", 4.0, false, &one);   // longer than a block
    COggStream s;
    ASSERT_TRUE(s.Open(name.c_str()));
    EXPECT_FALSE(s.IsPlaying());
    ASSERT_TRUE(s.SetLoops(0));
    ASSERT_TRUE(s.Play());
    EXPECT_TRUE(s.IsPlaying());   // at once, before the thread has woken
    Pump pump{*dev, 4.0, {}};
    EXPECT_TRUE(pump.RunUntil([&] { return pump.Audible() >= one * 0.97; }, 20.0));
    pump.RunFor(0.8);             // many wake-ups: nothing more is decoded
    ExpectNear(pump.Audible(), one, 0.03, "one pass");
    EXPECT_TRUE(s.IsPlaying());
    ASSERT_TRUE(s.Stop());
    EXPECT_FALSE(s.IsPlaying());
    EXPECT_TRUE(s.Close());
}

TEST_F(OggStreamTest, StereoChannelsStayOnTheirOwnSide) {
    // A tone on the left, silence on the right, at the mix rate of the sink.
    auto stereo = oggtest::Tone(2, kRate, 1.0);
    for (size_t i = 1; i < stereo.size(); i += 2) stereo[i] = 0.0f;
    const auto bytes = oggtest::Encode(stereo, 2, kRate);
    ASSERT_FALSE(bytes.empty());
    dir.Write("bgm/stereo.ogg", bytes);
    plat::audio::Format format;
    std::vector<unsigned char> pcm;
    ASSERT_TRUE(plat::media::DecodeAudio(bytes.data(), bytes.size(), &format, &pcm));
    ASSERT_EQ(format.channels, 2);
    int one = 0;
    for (size_t i = 0; i + 3 < pcm.size(); i += 4) one += std::abs(static_cast<int16_t>(pcm[i] | (pcm[i + 1] << 8))) > kAudible;

    COggStream s;
    ASSERT_TRUE(s.Open("bgm\\stereo.ogg"));
    s.SetLoops(1);
    s.Play();
    Pump pump{*dev, 4.0, {}};
    EXPECT_TRUE(pump.RunUntil([&] { return pump.Audible() >= one * 2 * 0.97; }, 20.0));
    pump.RunFor(0.5);
    ExpectNear(pump.Audible(), one * 2, 0.04, "two passes on the left");
    int rightAudible = 0;
    for (int16_t v : pump.right) rightAudible += std::abs(v) > kAudible * 4;
    EXPECT_LT(rightAudible, one / 100);
}

TEST_F(OggStreamTest, AnEndPageThatDecodesToNothingStillEndsAPlayOnce) {
    int one = 0;
    const std::string name = Song("emptyend.ogg", 0.6, true, &one);
    COggStream s;
    ASSERT_TRUE(s.Open(name.c_str()));
    s.SetLoops(0);
    s.Play();
    Pump pump{*dev, 4.0, {}};
    EXPECT_TRUE(pump.RunUntil([&] { return pump.Audible() >= one * 0.97; }, 20.0));
    pump.RunFor(1.0);
    ExpectNear(pump.Audible(), one, 0.03, "no second pass");
    EXPECT_TRUE(s.IsPlaying());
}

TEST_F(OggStreamTest, LoopingPlaysOnePassPerCountAndThenStops) {
    int one = 0;
    const std::string name = Song("loop.ogg", 0.6, false, &one);
    for (int count : {1, 2}) {
        COggStream s;
        ASSERT_TRUE(s.Open(name.c_str()));
        ASSERT_TRUE(s.SetLoops(count));
        s.Play();
        Pump pump{*dev, 4.0, {}};
        const double passes = count + 1;
        EXPECT_TRUE(pump.RunUntil([&] { return pump.Audible() >= one * passes * 0.97; }, 30.0)) << count;
        pump.RunFor(0.8);
        ExpectNear(pump.Audible(), one * passes, 0.04, "passes");
        EXPECT_TRUE(s.IsPlaying());
    }
}

TEST_F(OggStreamTest, TheSilenceBeforeALoopFallsAfterTheLastPiece) {
    int one = 0;
    const std::string name = Song("gap.ogg", 1.2, false, &one);
    COggStream s;
    ASSERT_TRUE(s.Open(name.c_str()));
    s.SetLoops(1);
    s.Play();
    Pump pump{*dev, 1.0, {}};   // real time, so decoding stays ahead of the sink inside a pass
    EXPECT_TRUE(pump.RunUntil([&] { return pump.Audible() >= one * 2 * 0.97; }, 30.0));
    // The longest silent run between the first and the last audible frame is the loop's gap.
    const auto& v = pump.left;
    size_t first = 0;
    while (first < v.size() && std::abs(v[first]) <= kAudible) ++first;
    size_t last = v.size();
    while (last > first && std::abs(v[last - 1]) <= kAudible) --last;
    size_t gapStart = first;
    size_t gapLength = 0;
    for (size_t i = first; i < last;) {
        if (std::abs(v[i]) > kAudible) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < last && std::abs(v[j]) <= kAudible) ++j;
        if (j - i > gapLength) {
            gapLength = j - i;
            gapStart = i;
        }
        i = j;
    }
    EXPECT_GT(gapLength, static_cast<size_t>(kRate / 50));   // well over any quiet spot of the tone
    int before = 0;
    for (size_t i = first; i < gapStart; ++i) before += std::abs(v[i]) > kAudible;
    ExpectNear(before, one, 0.03, "the whole first pass precedes the gap");
}

TEST_F(OggStreamTest, StopThenPlayResumesWithoutRestartingOrSkipping) {
    int one = 0;
    const std::string name = Song("resume.ogg", 4.0, false, &one);
    COggStream s;
    ASSERT_TRUE(s.Open(name.c_str()));
    s.SetLoops(0);
    s.Play();
    Pump pump{*dev, 4.0, {}};
    EXPECT_TRUE(pump.RunUntil([&] { return pump.Audible() > 0; }, 20.0));
    s.Stop();
    pump.RunFor(1.0);                      // what was queued plays out, nothing more is decoded
    const int paused = pump.Audible();
    EXPECT_LT(paused, one * 0.9);
    pump.RunFor(0.5);
    EXPECT_EQ(pump.Audible(), paused);
    s.Play();
    EXPECT_TRUE(pump.RunUntil([&] { return pump.Audible() >= one * 0.97; }, 20.0));
    pump.RunFor(0.8);
    ExpectNear(pump.Audible(), one, 0.03, "one pass in two parts");
}

TEST_F(OggStreamTest, VolumeLoopAndFadeValuesOutsideTheirRangesAreRefused) {
    COggStream s;
    EXPECT_EQ(s.GetVolume(), 1.0f);
    struct VolumeCase { float v; bool ok; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const VolumeCase& c : {VolumeCase{1.5f, false}, VolumeCase{1.0001f, false}, VolumeCase{nan, false},
                                VolumeCase{1.0f, true}, VolumeCase{0.25f, true}, VolumeCase{0.0f, true}}) {
        const float before = s.GetVolume();
        EXPECT_EQ(s.SetVolume(c.v), c.ok) << c.v;
        EXPECT_EQ(s.GetVolume(), c.ok ? c.v : before) << c.v;
    }
    EXPECT_FALSE(s.SetLoops(-1));
    EXPECT_TRUE(s.SetLoops(0));
    EXPECT_TRUE(s.SetLoops(0x7fffffff));

    struct FadeCase { float from; float to; int ms; bool ok; };
    s.SetVolume(0.5f);
    for (const FadeCase& c : {FadeCase{-0.1f, 0.0f, 10, false}, FadeCase{1.1f, 0.0f, 10, false},
                              FadeCase{0.0f, -0.1f, 10, false}, FadeCase{0.0f, 1.1f, 10, false},
                              FadeCase{0.0f, 1.0f, -1, false}, FadeCase{nan, 0.0f, 10, false},
                              FadeCase{0.0f, nan, 10, false}}) {
        EXPECT_EQ(s.Fade(c.from, c.to, c.ms), c.ok) << c.from << " " << c.to << " " << c.ms;
        EXPECT_EQ(s.GetVolume(), 0.5f);
    }
    EXPECT_TRUE(s.Fade(1.0f, 0.0f, 2000));
    EXPECT_EQ(s.GetVolume(), 1.0f);         // starts at the ramp's first value
    EXPECT_TRUE(s.Fade(0.3f, 0.7f, 0));     // nothing to ramp over: the end value at once
    EXPECT_EQ(s.GetVolume(), 0.7f);
}

TEST_F(OggStreamTest, AFadeRampsTheDecodedSamples) {
    const std::string name = Song("fade.ogg", 2.0);
    COggStream s;
    ASSERT_TRUE(s.Open(name.c_str()));
    ASSERT_TRUE(s.Fade(1.0f, 0.0f, 1000));  // over one second of decoded audio
    s.SetLoops(0);
    s.Play();
    Pump pump{*dev, 4.0, {}};
    EXPECT_TRUE(pump.RunUntil([&] { return pump.left.size() > static_cast<size_t>(kRate) * 4; }, 20.0));
    const double full = 0.5 * 32767;
    const size_t window = kRate / 50;
    for (double at : {0.1, 0.3, 0.5, 0.7, 0.9}) {
        const double expected = full * (1.0 - at);
        const int peak = pump.PeakFromStart(static_cast<size_t>(at * kRate), window);
        EXPECT_NEAR(peak, expected, full * 0.08) << at;
    }
    EXPECT_LT(pump.PeakFromStart(static_cast<size_t>(1.05 * kRate), kRate / 2), kAudible * 4);
    EXPECT_EQ(s.GetVolume(), 0.0f);
}

TEST_F(OggStreamTest, AFadeEndsAtTheFirstWakeUpAfterItsTimeEvenWithNothingDecoded) {
    int one = 0;
    const std::string name = Song("ended.ogg", 0.3, false, &one);
    COggStream s;
    ASSERT_TRUE(s.Open(name.c_str()));
    s.SetLoops(0);
    s.Play();
    Pump pump{*dev, 4.0, {}};
    EXPECT_TRUE(pump.RunUntil([&] { return pump.Audible() >= one * 0.97; }, 20.0));
    pump.RunFor(0.3);                       // the single pass is over: nothing is decoded any more
    ASSERT_TRUE(s.Fade(1.0f, 0.5f, 1000));
    EXPECT_EQ(s.GetVolume(), 1.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(s.GetVolume(), 1.0f);         // no decoded audio: the ramp has not moved
    EXPECT_TRUE(pump.RunUntil([&] { return s.GetVolume() == 0.5f; }, 4.0));
}

TEST_F(OggStreamTest, AZeroLengthFadeSetsTheVolumeAtOnce) {
    const std::string name = Song("flat.ogg", 1.0);
    COggStream s;
    ASSERT_TRUE(s.Open(name.c_str()));
    ASSERT_TRUE(s.Fade(0.25f, 0.25f, 0));
    s.SetLoops(0);
    s.Play();
    Pump pump{*dev, 4.0, {}};
    EXPECT_TRUE(pump.RunUntil([&] { return pump.left.size() > static_cast<size_t>(kRate) * 2; }, 20.0));
    const double quarter = 0.25 * 0.5 * 32767;
    EXPECT_NEAR(pump.PeakFromStart(kRate / 10, kRate / 2), quarter, quarter * 0.1);
    EXPECT_EQ(s.GetVolume(), 0.25f);
}

TEST_F(OggStreamTest, SamplesBeyondFullScaleSaturateInsteadOfWrapping) {
    // A full-scale square wave decodes with overshoot past full scale at every edge.
    std::vector<float> square(static_cast<size_t>(kRate));
    for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 110) % 2 ? -1.0f : 1.0f;
    dir.Write("bgm/square.ogg", oggtest::Encode(square, 1, kRate));
    for (float volume : {1.0f, -2.0f}) {   // a negative volume is accepted and doubles the size
        COggStream s;
        ASSERT_TRUE(s.Open("bgm\\square.ogg"));
        ASSERT_TRUE(s.SetVolume(volume));
        s.SetLoops(0);
        s.Play();
        Pump pump{*dev, 4.0, {}};
        EXPECT_TRUE(pump.RunUntil([&] { return pump.Audible() > kRate * 3 / 4; }, 20.0)) << volume;
        const auto& v = pump.left;
        int spikes = 0;
        int top = 0;
        int bottom = 0;
        for (size_t i = 1; i + 1 < v.size(); ++i) {
            // A wrapped sample is a lone extreme of the wrong sign inside a plateau.
            if ((v[i - 1] > 16000 && v[i] < -16000 && v[i + 1] > 16000) ||
                (v[i - 1] < -16000 && v[i] > 16000 && v[i + 1] < -16000)) {
                ++spikes;
            }
            top += v[i] == 32767;
            bottom += v[i] == -32768 || v[i] == -32767;
        }
        EXPECT_EQ(spikes, 0) << volume;
        EXPECT_GT(top, 0) << volume;
        EXPECT_GT(bottom, 0) << volume;
    }
}

TEST_F(OggStreamTest, CloseWhilePlayingReturnsPromptlyWhateverTheThreadIsWaitingFor) {
    const std::string longSong = Song("long.ogg", 8.0);
    const std::string shortSong = Song("short.ogg", 0.4);
    struct Case { const char* what; std::string name; int loops; };
    // A stalled sink: the thread first fills every block and then waits for a free one; with the
    // short song played once it waits for the device to drain after the last piece.
    for (const Case& c : {Case{"waiting for a block", longSong, 0x7fffffff}, Case{"draining", shortSong, 0}}) {
        COggStream s;
        ASSERT_TRUE(s.Open(c.name.c_str())) << c.what;
        s.SetLoops(c.loops);
        s.Play();
        std::this_thread::sleep_for(std::chrono::milliseconds(900));
        const auto start = Clock::now();
        EXPECT_TRUE(s.Close()) << c.what;
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(1)) << c.what;
        EXPECT_FALSE(s.IsPlaying()) << c.what;
    }
}

TEST_F(OggStreamTest, CloseWhileTheSinkRunsAndReopen) {
    const std::string name = Song("again.ogg", 0.8);
    dev.reset();
    auto live = plat::audio::Device::OpenNull(kRate);
    COggStream s;
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(s.Open(name.c_str())) << round;
        EXPECT_FALSE(s.Open(name.c_str())) << round;   // already open
        s.SetLoops(0x7fffffff);
        s.Play();
        EXPECT_FALSE(s.Open(name.c_str())) << round;   // playing
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        s.SetVolume(0.5f);
        s.Fade(0.5f, 0.1f, 100);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(s.Close()) << round;
    }
}

namespace {

// Byte offsets of the pages of an intact Ogg file, in order.
std::vector<size_t> PageOffsets(const std::vector<unsigned char>& f) {
    std::vector<size_t> pages;
    size_t at = 0;
    while (at + 27 <= f.size() && std::memcmp(f.data() + at, "OggS", 4) == 0) {
        const size_t segments = f[at + 26];
        if (at + 27 + segments > f.size()) break;
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += f[at + 27 + i];
        pages.push_back(at);
        at += 27 + segments + body;
    }
    return pages;
}

} // namespace

TEST_F(OggStreamTest, DamageInTheFileLosesOnlyWhatIsAroundItAndThePlayStillEnds) {
    // Noise, so that the file has many pages of a fraction of a second each.
    std::vector<float> noise(static_cast<size_t>(kRate) * 6);
    uint32_t seed = 12345;
    for (float& v : noise) {
        seed = seed * 1664525u + 1013904223u;
        v = (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f);
    }
    const auto intact = oggtest::Encode(noise, 1, kRate, false, 0, 0.5f);
    ASSERT_FALSE(intact.empty());
    plat::audio::Format format;
    std::vector<unsigned char> pcm;
    ASSERT_TRUE(plat::media::DecodeAudio(intact.data(), intact.size(), &format, &pcm));
    int one = 0;
    for (size_t i = 0; i + 1 < pcm.size(); i += 2) one += std::abs(static_cast<int16_t>(pcm[i] | (pcm[i + 1] << 8))) > kAudible;
    const auto pages = PageOffsets(intact);
    ASSERT_GT(pages.size(), 8u);

    // A page in the middle whose body no longer matches its checksum: the reader skips it and
    // goes on with the pages after it.
    std::vector<unsigned char> corrupt(intact);
    const size_t middle = pages[pages.size() / 2];
    corrupt[middle + 27 + corrupt[middle + 26] + 5] ^= 0xFF;
    // A file cut inside a page at three fifths, so that it has no end page: what is there plays.
    const std::vector<unsigned char> cut(intact.begin(), intact.begin() + static_cast<std::ptrdiff_t>(intact.size() * 3 / 5));

    struct Case { const char* what; const std::vector<unsigned char>* file; double least; double most; };
    for (const Case& c : {Case{"corrupt page", &corrupt, 0.65, 0.97}, Case{"cut short", &cut, 0.4, 0.62}}) {
        dir.Write("bgm/damaged.ogg", *c.file);
        COggStream s;
        ASSERT_TRUE(s.Open("bgm\\damaged.ogg")) << c.what;
        s.SetLoops(0);
        s.Play();
        Pump pump{*dev, 2.0, {}};
        EXPECT_TRUE(pump.RunUntil([&] { return pump.Audible() >= one * c.least; }, 20.0)) << c.what;
        // Then it falls silent for good: nothing more for a whole second, far longer than the
        // pause before a second pass would be.
        int heard = -1;
        auto since = Clock::now();
        EXPECT_TRUE(pump.RunUntil([&] {
            const int now = pump.Audible();
            if (now != heard) {
                heard = now;
                since = Clock::now();
            }
            return Clock::now() - since > std::chrono::seconds(1);
        }, 20.0)) << c.what;
        EXPECT_LE(heard, one * c.most) << c.what;
        EXPECT_TRUE(s.IsPlaying()) << c.what;
        EXPECT_TRUE(s.Close()) << c.what;
    }
}

TEST_F(OggStreamTest, OpenFailsOnMissingAndNonOggFiles) {
    const auto good = oggtest::Encode(oggtest::Tone(1, kRate, 0.5), 1, kRate);
    ASSERT_GT(good.size(), 200u);
    dir.Write("bgm/text.ogg", std::string("this is not an ogg file at all"));
    dir.Write("bgm/empty.ogg", std::string());
    dir.Write("bgm/headers_cut.ogg", std::vector<unsigned char>(good.begin(), good.begin() + 200));
    std::vector<unsigned char> notVorbis(good);
    notVorbis[28 + 1] = 'X';   // the identification packet's "vorbis" signature
    dir.Write("bgm/not_vorbis.ogg", notVorbis);
    dir.Write("bgm/folder.ogg/x", std::string("x"));
    // Three channels: the headers and the decoder are fine, but the wave-out stream takes at most
    // two, so the decoder made before it must be undone.
    const auto three = oggtest::Encode(oggtest::Tone(3, kRate, 0.5), 3, kRate);
    ASSERT_FALSE(three.empty());
    dir.Write("bgm/three.ogg", three);
    for (const char* name : {"bgm\\missing.ogg", "bgm\\text.ogg", "bgm\\empty.ogg", "bgm\\headers_cut.ogg",
                             "bgm\\not_vorbis.ogg", "bgm\\folder.ogg", "bgm\\three.ogg"}) {
        COggStream s;
        EXPECT_FALSE(s.Open(name)) << name;
        EXPECT_TRUE(s.Close()) << name;
    }
    COggStream s;
    EXPECT_FALSE(s.Open(nullptr));
}

TEST(OggStreamNoDevice, WithoutASoundOutputNothingOpens) {
    ASSERT_EQ(plat::audio::GetOutput(), nullptr);
    COggStream s;
    EXPECT_FALSE(s.HasDevice());
    EXPECT_FALSE(s.Open("bgm\\frontier.ogg"));
    EXPECT_FALSE(s.Close());
    EXPECT_EQ(s.DecodeBuffer(), -1);
}

namespace {

// Runs one Wait of the semaphore on a thread of its own, so that a wait that never ends fails the
// test instead of hanging it. The thread shares the semaphore, so one that is still waiting when
// the test gives up can be left behind safely.
class Waiter {
public:
    explicit Waiter(std::shared_ptr<COggStream::Semaphore> sem)
        : result_(std::make_shared<std::atomic<int>>(-1)),
          thread_([sem, result = result_] { *result = sem->Wait() ? 1 : 0; }) {}
    ~Waiter() {
        if (thread_.joinable()) thread_.detach();
    }
    // 1 when the wait took a block, 0 when it was interrupted, -1 while it is still waiting after
    // milliseconds.
    int Result(int milliseconds) {
        const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
        while (*result_ == -1 && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (*result_ != -1 && thread_.joinable()) thread_.join();
        return *result_;
    }

private:
    std::shared_ptr<std::atomic<int>> result_;
    std::thread thread_;
};

} // namespace

TEST(OggStreamSemaphore, CountsNoHigherThanItsMaximumAndWakesForClose) {
    auto sem = std::make_shared<COggStream::Semaphore>(COggStream::kBlockCount);
    for (int i = 0; i < 10; ++i) sem->Release();   // more releases than blocks
    EXPECT_EQ(sem->Count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Waiter(sem).Result(5000), 1) << i;
    EXPECT_EQ(sem->Count(), 0);
    sem->Release();
    EXPECT_EQ(Waiter(sem).Result(5000), 1);

    // A waiter with nothing to take is woken by Interrupt, and takes nothing.
    Waiter waiter(sem);
    EXPECT_EQ(waiter.Result(30), -1);
    sem->Interrupt();
    EXPECT_EQ(waiter.Result(5000), 0);
    EXPECT_EQ(Waiter(sem).Result(5000), 0);         // stays interrupted
    sem->Restore();
    EXPECT_EQ(sem->Count(), 4);
    EXPECT_EQ(Waiter(sem).Result(5000), 1);
}

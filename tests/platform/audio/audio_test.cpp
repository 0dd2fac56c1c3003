/*
 * Checks the mixer, wave-out streams, events and the WAV parser against exact numbers. On the test
 * sink time moves only when Advance is called, which mixes that many frames and appends them to a
 * vector as interleaved stereo, so a test can predict each sample. Buffers own a position and
 * status over samples that duplicates share, while a wave-out plays the caller's prepared headers
 * in the order written and reports them through a callback. Sinks that run by themselves are
 * tested with deadlines instead of exact output.
 */
#include "platform/audio/audio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/failing_heap.h"
#include "support/support.h"

using namespace plat::audio;

namespace {

// A 16-bit buffer holding the given interleaved samples.
std::unique_ptr<Buffer> MakeBuffer16(Device& dev, const std::vector<int16_t>& samples, int channels, uint32_t rate) {
    // Gives null when either the creation or the lock fails, so callers check the result before
    // using it.
    BufferDesc desc;
    // Asks for the controls up front, since one helper serves the tests that change volume, pan
    // and frequency.
    desc.flags = kCtrlFrequency | kCtrlPan | kCtrlVolume | kCtrlPositionNotify;
    // Counts the samples of all channels at two bytes each: four mono samples make 8 bytes.
    desc.bytes = static_cast<uint32_t>(samples.size() * 2);
    desc.format = PcmFormat(channels, rate, 16);
    auto buf = dev.CreateBuffer(desc);
    if (!buf) return nullptr;
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0;
    uint32_t n2 = 0;
    // The last argument asks for the whole buffer, so the zero length is accepted; without it a
    // length of 0 is refused. Starting at offset 0 nothing wraps, and the first part covers all
    // the samples.
    if (!buf->Lock(0, 0, &p1, &n1, &p2, &n2, true)) return nullptr;
    std::memcpy(p1, samples.data(), n1);
    // A buffer allows one lock at a time, so one left open here would make a later Lock in a test
    // fail.
    buf->Unlock();
    return buf;
}

// Mono ramp 1, 2, 3, ... n (times scale), so every frame is recognisable in the output.
std::vector<int16_t> Ramp(int n, int scale = 1) {
    // Starts at 1 so that a 0 in the output can only be silence. The product must fit 16 bits; the
    // largest used here is 8 * 1000.
    std::vector<int16_t> v;
    for (int i = 1; i <= n; ++i) v.push_back(static_cast<int16_t>(i * scale));
    return v;
}

// Left channel of interleaved stereo output.
std::vector<int16_t> Left(const std::vector<int16_t>& out) {
    // Steps over the right sample of each pair. A mono source with centred pan sends the same
    // value to both sides, so one side is enough to compare.
    std::vector<int16_t> v;
    for (size_t i = 0; i < out.size(); i += 2) v.push_back(out[i]);
    return v;
}

} // namespace

// ---- Sound buffers on the test sink --------------------------------------------------------------

TEST(AudioBuffer, MadeStoppedAtZeroAndPlaysToItsEndThenRewinds) {
    // The device and the buffer share one rate, so one output frame uses up exactly one source
    // frame.
    auto dev = Device::OpenTest(8000);
    auto buf = MakeBuffer16(*dev, Ramp(4), 1, 8000);
    ASSERT_TRUE(buf);
    EXPECT_EQ(buf->GetStatus(), 0u);
    EXPECT_EQ(buf->GetCurrentPosition(), 0u);

    ASSERT_TRUE(buf->Play(false));
    EXPECT_EQ(buf->GetStatus(), kStatusPlaying);   // at once, before any mixing

    std::vector<int16_t> out;
    dev->Advance(2, &out);
    EXPECT_TRUE(buf->IsPlaying());
    EXPECT_EQ(buf->GetCurrentPosition(), 4u);      // two 2-byte frames
    // Two frames are left and four are asked for: 3 and 4 play, then two frames of silence.
    // Reaching the end stops the buffer and puts its position back to 0.
    dev->Advance(4, &out);
    EXPECT_FALSE(buf->IsPlaying());
    EXPECT_EQ(buf->GetCurrentPosition(), 0u);
    EXPECT_EQ(out, (std::vector<int16_t>{1, 1, 2, 2, 3, 3, 4, 4, 0, 0, 0, 0}));

    // Played again after its natural end, it starts from the beginning.
    out.clear();
    ASSERT_TRUE(buf->Play(false));
    dev->Advance(5, &out);
    EXPECT_EQ(Left(out), (std::vector<int16_t>{1, 2, 3, 4, 0}));
}

TEST(AudioBuffer, StopPausesAndPlayResumesFromThere) {
    auto dev = Device::OpenTest(8000);
    auto buf = MakeBuffer16(*dev, Ramp(6), 1, 8000);
    ASSERT_TRUE(buf);
    std::vector<int16_t> out;
    buf->Play(false);
    dev->Advance(2, &out);
    buf->Stop();
    EXPECT_FALSE(buf->IsPlaying());
    // Unlike the natural end, Stop keeps the position: two frames of two bytes each.
    EXPECT_EQ(buf->GetCurrentPosition(), 4u);
    dev->Advance(2, &out);                          // silence while stopped
    buf->Play(false);
    // Four frames remain from the pause, so the fifth is silent. The silent frames mixed while
    // stopped did not move the position.
    dev->Advance(5, &out);
    EXPECT_EQ(Left(out), (std::vector<int16_t>{1, 2, 0, 0, 3, 4, 5, 6, 0}));
}

TEST(AudioBuffer, PlayOnAPlayingBufferOnlyChangesTheLoopingFlag) {
    auto dev = Device::OpenTest(8000);
    auto buf = MakeBuffer16(*dev, Ramp(3), 1, 8000);
    ASSERT_TRUE(buf);
    std::vector<int16_t> out;
    buf->Play(true);
    EXPECT_EQ(buf->GetStatus(), kStatusPlaying | kStatusLooping);
    // Seven frames over a loop of three leave the position one frame in, at byte 2. The second
    // Play must go on from there and give 2, 3 and then silence.
    dev->Advance(7, &out);                         // loops: 1 2 3 1 2 3 1
    EXPECT_TRUE(buf->IsPlaying());
    buf->Play(false);                              // keeps its place, stops looping
    EXPECT_EQ(buf->GetStatus(), kStatusPlaying);
    EXPECT_EQ(buf->GetCurrentPosition(), 2u);
    dev->Advance(4, &out);
    EXPECT_FALSE(buf->IsPlaying());
    EXPECT_EQ(Left(out), (std::vector<int16_t>{1, 2, 3, 1, 2, 3, 1, 2, 3, 0, 0}));
}

TEST(AudioBuffer, DuplicatesShareSamplesButNotPositionOrStatus) {
    auto dev = Device::OpenTest(8000);
    auto a = MakeBuffer16(*dev, Ramp(4, 100), 1, 8000);
    ASSERT_TRUE(a);
    // Set before the duplicate is made, to show that the copy starts with the volume of its
    // source.
    a->SetVolume(-600);
    auto b = dev->DuplicateBuffer(*a);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetSize(), a->GetSize());
    EXPECT_EQ(b->GetVolume(), -600);
    // Both go back to full volume, so the mixed samples below are plain sums.
    a->SetVolume(0);
    b->SetVolume(0);

    std::vector<int16_t> out;
    a->Play(false);
    dev->Advance(2, &out);
    EXPECT_FALSE(b->IsPlaying());
    b->Play(false);                                // overlaps a, two frames behind
    // Buffer a has 300 and 400 left while b starts at 100, so the mix is 400, 600 and then 300
    // from b alone. Three frames put b at byte 6.
    dev->Advance(3, &out);
    EXPECT_FALSE(a->IsPlaying());                  // a reached its end
    EXPECT_TRUE(b->IsPlaying());
    b->Stop();
    EXPECT_EQ(b->GetCurrentPosition(), 6u);
    dev->Advance(1, &out);
    EXPECT_EQ(Left(out), (std::vector<int16_t>{100, 200, 300 + 100, 400 + 200, 300, 0}));

    // A write through one is heard through the other: the samples are shared.
    void* p1 = nullptr;
    uint32_t n1 = 0;
    // The second part may be null because bytes 0 to 2 do not wrap.
    ASSERT_TRUE(a->Lock(0, 2, &p1, &n1, nullptr, nullptr, false));
    const int16_t seven = 7;
    std::memcpy(p1, &seven, 2);
    a->Unlock();
    out.clear();
    // Stop left b at byte 6, so it must be rewound to reach the frame just written through a.
    b->SetCurrentPosition(0);
    b->Play(false);
    dev->Advance(1, &out);
    EXPECT_EQ(out[0], 7);
}

TEST(AudioBuffer, DestroyingABufferLeavesItsDuplicatePlaying) {
    auto dev = Device::OpenTest(8000);
    auto a = MakeBuffer16(*dev, Ramp(4), 1, 8000);
    ASSERT_TRUE(a);
    auto b = dev->DuplicateBuffer(*a);
    ASSERT_TRUE(b);
    b->Play(false);
    // The samples must live as long as either buffer does, even when the one that first held them
    // goes while the other is playing.
    a.reset();
    std::vector<int16_t> out;
    dev->Advance(4, &out);
    EXPECT_EQ(Left(out), (std::vector<int16_t>{1, 2, 3, 4}));
}

TEST(AudioBuffer, TwoTonesMixToTheirSumAndClipInsteadOfWrapping) {
    auto dev = Device::OpenTest(44100);
    // Stereo tones with a known sample at every frame.
    std::vector<int16_t> t1;
    std::vector<int16_t> t2;
    // The sums stay well inside 16 bits, at most 14000 on the left and 3150 on the right, so this
    // part tests the addition without any clipping.
    for (int i = 0; i < 64; ++i) {
        t1.push_back(static_cast<int16_t>((i % 8 < 4) ? 12000 : -12000));   // square, left
        t1.push_back(static_cast<int16_t>(i * 100));                         // ramp, right
        t2.push_back(static_cast<int16_t>((i % 5) * 1000 - 2000));
        t2.push_back(static_cast<int16_t>(-i * 50));
    }
    auto a = MakeBuffer16(*dev, t1, 2, 44100);
    auto b = MakeBuffer16(*dev, t2, 2, 44100);
    ASSERT_TRUE(a && b);
    a->Play(false);
    b->Play(false);
    std::vector<int16_t> out;
    dev->Advance(64, &out);
    ASSERT_EQ(out.size(), 128u);
    // Both sources run at the mix rate, so output sample i is just the sum of the two inputs at i.
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], t1[i] + t2[i]) << i;

    // Loud tones saturate at the limits.
    auto loud1 = MakeBuffer16(*dev, {30000, -30000, 20000, -20000}, 2, 44100);
    // The first frame sums to 60000 and -60000 and must be clipped. The second sums to exactly
    // 32767 and -32768, which must pass unchanged. The earlier pair has used up its 64 frames and
    // adds nothing here.
    auto loud2 = MakeBuffer16(*dev, {30000, -30000, 12767, -12768}, 2, 44100);
    ASSERT_TRUE(loud1 && loud2);
    loud1->Play(false);
    loud2->Play(false);
    out.clear();
    dev->Advance(2, &out);
    EXPECT_EQ(out, (std::vector<int16_t>{32767, -32768, 32767, -32768}));
}

TEST(AudioBuffer, EightBitUnsignedMonoIsCentredAndSentToBothSides) {
    auto dev = Device::OpenTest(8000);
    BufferDesc desc;
    desc.bytes = 4;
    desc.format = PcmFormat(1, 8000, 8);
    auto buf = dev->CreateBuffer(desc);
    ASSERT_TRUE(buf);
    void* p1 = nullptr;
    uint32_t n1 = 0;
    ASSERT_TRUE(buf->Lock(0, 0, &p1, &n1, nullptr, nullptr, true));
    // Eight-bit samples have their zero at 0x80, so the 16-bit value is (byte - 128) * 256: 0xFF
    // gives 32512, 0x00 gives -32768 and 0x81 gives 256.
    const unsigned char bytes[4] = {0x80, 0xFF, 0x00, 0x81};
    std::memcpy(p1, bytes, 4);
    buf->Unlock();
    buf->Play(false);
    std::vector<int16_t> out;
    dev->Advance(4, &out);
    EXPECT_EQ(out, (std::vector<int16_t>{0, 0, 127 * 256, 127 * 256, -32768, -32768, 256, 256}));
}

TEST(AudioBuffer, ResampledToTheMixRateByInterpolation) {
    auto dev = Device::OpenTest(16000);
    auto buf = MakeBuffer16(*dev, {0, 100, 200, 300}, 1, 8000);   // half the mix rate
    ASSERT_TRUE(buf);
    buf->Play(false);
    std::vector<int16_t> out;
    // Each output frame moves half a source frame, so every second value is the mean of two
    // neighbours. At 3.5 there is no next frame to blend with and 300 is held; at 4 the one-shot
    // play has ended.
    dev->Advance(9, &out);
    EXPECT_EQ(Left(out), (std::vector<int16_t>{0, 50, 100, 150, 200, 250, 300, 300, 0}));
    EXPECT_FALSE(buf->IsPlaying());
}

TEST(AudioBuffer, ALoopedResampledVoiceWrapsToTheRemainder) {
    // Four frames at 12000 Hz on an 8000 Hz mix: a step of 1.5 frames. Passing the end at 4.5
    // goes on at 0.5, not at 0, and between the last frame and the first it blends across the seam.
    auto dev = Device::OpenTest(8000);
    auto buf = MakeBuffer16(*dev, {100, 200, 300, 400}, 1, 12000);
    ASSERT_TRUE(buf);
    buf->Play(true);
    std::vector<int16_t> out;
    // At 3.5 the last frame, 400, and the first, 100, blend to 250. The next step reaches 5, which
    // is 1 after the four frames are taken off, and reads 200.
    dev->Advance(9, &out);
    // Positions 0, 1.5, 3, 0.5, 2, 3.5, 1, 2.5, 0.
    EXPECT_EQ(Left(out), (std::vector<int16_t>{100, 250, 400, 150, 300, 250, 200, 350, 100}));
    EXPECT_TRUE(buf->IsPlaying());
}

TEST(AudioBuffer, AFractionalGainRoundsToTheNearestSample) {
    // -20 dB is a tenth: 100.6 rounds up to 101, 100.4 down to 100, and the same below zero.
    auto dev = Device::OpenTest(8000);
    auto buf = MakeBuffer16(*dev, {1006, 1004, -1006, -1004, 1017, -1017}, 1, 8000);
    ASSERT_TRUE(buf);
    // Volume is in hundredths of a decibel, so -2000 is -20 dB.
    ASSERT_TRUE(buf->SetVolume(-2000));
    buf->Play(false);
    std::vector<int16_t> out;
    // 1017 becomes 101.7 and so 102, where cutting off the fraction would give 101. The negative
    // samples round away from zero in the same way.
    dev->Advance(6, &out);
    EXPECT_EQ(Left(out), (std::vector<int16_t>{101, 100, -101, -100, 102, -102}));
}

TEST(AudioBuffer, VolumePanAndFrequencyAreKeptAndApplied) {
    auto dev = Device::OpenTest(8000);
    auto buf = MakeBuffer16(*dev, Ramp(8, 1000), 1, 8000);
    ASSERT_TRUE(buf);
    EXPECT_EQ(buf->GetFrequency(), 8000u);

    // Pan lowers the side it moves away from and leaves the other alone: a pan of 2000 takes 20 dB
    // off the left, so 1000 becomes 100 there and stays 1000 on the right.
    struct Case { int32_t volume; int32_t pan; int left; int right; };
    const Case cases[] = {
        {0, 0, 1000, 1000},
        {kVolumeMin, 0, 0, 0},
        {0, kPanRight, 0, 1000},
        {0, kPanLeft, 1000, 0},
        {-2000, 0, 100, 100},        // -20 dB is a tenth
        {0, 2000, 100, 1000},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(buf->SetVolume(c.volume));
        ASSERT_TRUE(buf->SetPan(c.pan));
        EXPECT_EQ(buf->GetVolume(), c.volume);
        EXPECT_EQ(buf->GetPan(), c.pan);
        // The case before stopped one frame in and Stop keeps the place, so without the rewind the
        // first sample would no longer be 1000.
        buf->SetCurrentPosition(0);
        buf->Play(false);
        std::vector<int16_t> out;
        dev->Advance(1, &out);
        buf->Stop();
        EXPECT_EQ(out[0], c.left) << c.volume << " " << c.pan;
        EXPECT_EQ(out[1], c.right) << c.volume << " " << c.pan;
    }
    // Back to neutral, so that the frequency part compares plain samples.
    buf->SetVolume(0);
    buf->SetPan(0);

    // Twice the rate plays every other frame and ends in half the time.
    ASSERT_TRUE(buf->SetFrequency(16000));
    EXPECT_EQ(buf->GetFrequency(), 16000u);
    buf->SetCurrentPosition(0);
    buf->Play(false);
    std::vector<int16_t> out;
    // A step of two frames reads frames 1, 3, 5 and 7 of the eight, and the fifth output frame is
    // past the end.
    dev->Advance(5, &out);
    EXPECT_EQ(Left(out), (std::vector<int16_t>{1000, 3000, 5000, 7000, 0}));
    // This special value stands for the rate in the buffer's format, which is 8000 here.
    ASSERT_TRUE(buf->SetFrequency(kFrequencyOriginal));
    EXPECT_EQ(buf->GetFrequency(), 8000u);

    // Out-of-range values are refused and change nothing.
    EXPECT_FALSE(buf->SetVolume(1));
    EXPECT_FALSE(buf->SetVolume(-10001));
    EXPECT_FALSE(buf->SetPan(10001));
    EXPECT_FALSE(buf->SetPan(-10001));
    EXPECT_FALSE(buf->SetFrequency(99));
    EXPECT_FALSE(buf->SetFrequency(200001));
    EXPECT_EQ(buf->GetVolume(), 0);
    EXPECT_EQ(buf->GetPan(), 0);
    EXPECT_EQ(buf->GetFrequency(), 8000u);
}

TEST(AudioBuffer, CreationRefusesLayoutsAndSizesTheMixerCannotPlay) {
    auto dev = Device::OpenTest();
    struct Case { const char* what; Format format; uint32_t bytes; bool ok; };
    Format wrongAlign = PcmFormat(2, 22050, 16);
    // Stereo at 16 bits needs four bytes a frame, so an alignment of 2 contradicts the other
    // fields.
    wrongAlign.blockAlign = 2;
    Format notPcm = PcmFormat(1, 22050, 16);
    // Tag 3 marks float samples; the layout is otherwise a valid one, so the tag alone must cause
    // the refusal.
    notPcm.tag = 3;
    // The byte counts are whole frames in the rows about layout, such as 99 for three-byte frames
    // and 96 for six-byte ones, so the size cannot be what gets them refused.
    const Case cases[] = {
        {"mono 8", PcmFormat(1, 11025, 8), 100, true},
        {"stereo 16", PcmFormat(2, 48000, 16), 100, true},
        {"smallest", PcmFormat(1, 100, 8), kBufferMinBytes, true},
        {"too small", PcmFormat(1, 22050, 8), kBufferMinBytes - 1, false},
        {"empty", PcmFormat(1, 22050, 16), 0, false},
        {"too large", PcmFormat(1, 22050, 16), kBufferMaxBytes + 1, false},
        {"24-bit", PcmFormat(1, 22050, 24), 99, false},
        {"3 channels", PcmFormat(3, 22050, 16), 96, false},
        {"0 channels", PcmFormat(0, 22050, 16), 96, false},
        {"rate 99", PcmFormat(1, 99, 16), 96, false},
        {"rate 200001", PcmFormat(1, 200001, 16), 96, false},
        {"block align", wrongAlign, 96, false},
        {"not PCM", notPcm, 96, false},
    };
    for (const Case& c : cases) {
        BufferDesc desc;
        desc.bytes = c.bytes;
        desc.format = c.format;
        EXPECT_EQ(dev->CreateBuffer(desc) != nullptr, c.ok) << c.what;
    }
}

TEST(AudioBuffer, LockWrapsAtTheEndAndRefusesBadRanges) {
    auto dev = Device::OpenTest(8000);
    auto buf = MakeBuffer16(*dev, {1, 2, 3, 4}, 1, 8000);
    ASSERT_TRUE(buf);
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0;
    uint32_t n2 = 0;
    // From byte 4 only four bytes remain in the buffer of 8, so the other two come from its start
    // as the second part.
    ASSERT_TRUE(buf->Lock(4, 6, &p1, &n1, &p2, &n2, false));   // bytes 4..8, then 0..2
    EXPECT_EQ(n1, 4u);
    EXPECT_EQ(n2, 2u);
    int16_t v[3];
    std::memcpy(v, p1, 4);
    std::memcpy(v + 2, p2, 2);
    EXPECT_EQ(v[0], 3);
    EXPECT_EQ(v[1], 4);
    EXPECT_EQ(v[2], 1);
    // The refused call must leave the pointers from the first lock alone, because the writes below
    // still go through them.
    EXPECT_FALSE(buf->Lock(0, 2, &p1, &n1, &p2, &n2, false));  // one lock at a time
    const int16_t w[3] = {30, 40, 10};
    // Frames 3 and 4 get 30 and 40 through the first part, and frame 1 gets 10 through the second;
    // frame 2 keeps its 2, as the playback confirms.
    std::memcpy(p1, w, 4);
    std::memcpy(p2, w + 2, 2);
    ASSERT_TRUE(buf->Unlock());
    // With no lock open there is nothing to release, and the call says so.
    EXPECT_FALSE(buf->Unlock());
    buf->Play(false);
    std::vector<int16_t> out;
    dev->Advance(4, &out);
    EXPECT_EQ(Left(out), (std::vector<int16_t>{10, 2, 30, 40}));

    // Offset 8 equals the size, so it is already the first byte outside the buffer.
    EXPECT_FALSE(buf->Lock(8, 2, &p1, &n1, &p2, &n2, false));   // offset past the end
    EXPECT_FALSE(buf->Lock(0, 9, &p1, &n1, &p2, &n2, false));   // more than the buffer
    EXPECT_FALSE(buf->Lock(0, 0, &p1, &n1, &p2, &n2, false));   // nothing
    EXPECT_FALSE(buf->Lock(6, 4, &p1, &n1, nullptr, nullptr, false));   // wraps with no second part
    EXPECT_FALSE(buf->SetCurrentPosition(8));
    // A position inside a frame is accepted and moved down to the start of that frame, so 7
    // becomes 6.
    EXPECT_TRUE(buf->SetCurrentPosition(7));                    // inside the last frame
    EXPECT_EQ(buf->GetCurrentPosition(), 6u);
}

TEST(AudioBuffer, EndEventIsSetOnlyWhenAOneShotPlayEnds) {
    auto dev = Device::OpenTest(8000);
    auto buf = MakeBuffer16(*dev, Ramp(4), 1, 8000);
    ASSERT_TRUE(buf);
    // The event is manual-reset, so IsSet can be asked after the fact without a waiter having
    // taken the signal.
    auto ended = std::make_shared<Event>(true);
    buf->SetEndEvent(ended);
    buf->Play(true);
    // Ten frames pass the end of the four-frame loop twice and stop at frame 2. Wrapping is not an
    // end, so the event stays unset.
    dev->Advance(10);
    EXPECT_FALSE(ended->IsSet());
    // Only drops the looping, so the play runs out two frames later and sets the event.
    buf->Play(false);
    dev->Advance(10);
    EXPECT_TRUE(ended->IsSet());
}

// Both devices are alike and the buffer is valid, which leaves the owning device as the reason for
// the refusal.
TEST(AudioBuffer, DuplicateRefusesABufferOfAnotherDevice) {
    auto dev1 = Device::OpenTest();
    auto dev2 = Device::OpenTest();
    auto buf = MakeBuffer16(*dev1, Ramp(4), 1, 8000);
    ASSERT_TRUE(buf);
    EXPECT_FALSE(dev2->DuplicateBuffer(*buf));
}

// ---- Wave-out -----------------------------------------------------------------------------------

namespace {

// Keeps the samples and the headers that point into them. It must outlive the playing of its
// blocks, and a copy would have headers that still point into the original's samples.
struct Blocks {
    std::vector<std::vector<int16_t>> data;
    std::vector<WaveHeader> headers;
    explicit Blocks(const std::vector<std::vector<int16_t>>& d) : data(d), headers(d.size()) {
        for (size_t i = 0; i < d.size(); ++i) {
            headers[i].data = reinterpret_cast<char*>(data[i].data());
            headers[i].bytes = static_cast<uint32_t>(data[i].size() * 2);
            // The index travels with the header, so a callback can tell which block it was given.
            headers[i].user = i;
        }
    }
};

} // namespace

TEST(AudioWaveOut, PlaysBlocksInOrderWithOneCallbackEachAndStopsWhenDry) {
    auto dev = Device::OpenTest(8000);
    std::vector<std::string> log;
    // Only Done reads the header here; the log keeps the order of the three kinds of message.
    auto wave = dev->OpenWaveOut(PcmFormat(1, 8000, 16), [&](WaveMessage m, WaveHeader* h) {
        if (m == WaveMessage::Open) log.push_back("open");
        if (m == WaveMessage::Close) log.push_back("close");
        if (m == WaveMessage::Done) log.push_back("done " + std::to_string(h->user));
    });
    ASSERT_TRUE(wave);
    Blocks b({{1, 2, 3}, {4, 5}});
    EXPECT_EQ(wave->Write(&b.headers[0]), WaveResult::Invalid);   // not prepared
    for (auto& h : b.headers) {
        ASSERT_EQ(wave->Prepare(&h), WaveResult::Ok);
        ASSERT_EQ(wave->Write(&h), WaveResult::Ok);
    }
    // A block in the queue belongs to the stream: it can be neither queued again nor unprepared
    // until it is done.
    EXPECT_EQ(wave->Write(&b.headers[0]), WaveResult::StillPlaying);
    EXPECT_EQ(wave->Unprepare(&b.headers[0]), WaveResult::StillPlaying);
    EXPECT_TRUE(b.headers[0].flags & kHeaderInQueue);

    std::vector<int16_t> out;
    uint32_t pos = 99;
    dev->Advance(2, &out);
    ASSERT_TRUE(wave->GetPosition(&pos));
    // The position counts bytes in the stream's own format, so two mono 16-bit frames make 4.
    EXPECT_EQ(pos, 4u);
    EXPECT_EQ(log, (std::vector<std::string>{"open"}));
    // The first block has three frames, so it was still playing after two and is finished after
    // four.
    dev->Advance(2, &out);
    EXPECT_EQ(log, (std::vector<std::string>{"open", "done 0"}));
    EXPECT_TRUE(b.headers[0].flags & kHeaderDone);
    EXPECT_FALSE(b.headers[0].flags & kHeaderInQueue);
    // Eight frames are mixed in all and the blocks hold five, so the last three are silent and the
    // position stays at 10 bytes.
    dev->Advance(4, &out);
    EXPECT_EQ(log, (std::vector<std::string>{"open", "done 0", "done 1"}));
    EXPECT_EQ(Left(out), (std::vector<int16_t>{1, 2, 3, 4, 5, 0, 0, 0}));
    ASSERT_TRUE(wave->GetPosition(&pos));
    EXPECT_EQ(pos, 10u);
    dev->Advance(100);
    ASSERT_TRUE(wave->GetPosition(&pos));
    EXPECT_EQ(pos, 10u);                                          // dry: no longer advancing
    EXPECT_EQ(wave->Unprepare(&b.headers[0]), WaveResult::Ok);
    EXPECT_FALSE(b.headers[0].flags & kHeaderPrepared);
    wave->Close();
    EXPECT_EQ(log.back(), "close");
}

TEST(AudioWaveOut, CompletingBlocksTakesNothingFromTheHeap) {
    // Opening the device, the stream and the blocks may allocate; the count is taken only after
    // the last Write.
    auto dev = Device::OpenTest(8000);
    int done = 0;
    auto wave = dev->OpenWaveOut(PcmFormat(1, 8000, 16), [&](WaveMessage m, WaveHeader*) {
        if (m == WaveMessage::Done) ++done;
    });
    ASSERT_TRUE(wave);
    Blocks b({std::vector<int16_t>(100, 1), std::vector<int16_t>(100, 2), std::vector<int16_t>(100, 3),
              std::vector<int16_t>(100, 4)});
    for (auto& h : b.headers) {
        ASSERT_EQ(wave->Prepare(&h), WaveResult::Ok);
        ASSERT_EQ(wave->Write(&h), WaveResult::Ok);
    }
    // One mix that completes a block, and one that completes two, as the music player's steady
    // stream of blocks does.
    const long before = testsupport::AllocationCount();
    // Blocks end at frames 100, 200, 300 and 400. The first mix stops at 150 with one done, and
    // the second reaches 350 with three done. No output vector is passed, since growing one would
    // add to the allocation count.
    dev->Advance(150);
    EXPECT_EQ(done, 1);
    dev->Advance(200);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(testsupport::AllocationCount() - before, 0);
    wave->Close();
}

TEST(AudioWaveOut, ResetReturnsEveryQueuedBlockAndRestartsThePosition) {
    auto dev = Device::OpenTest(8000);
    std::vector<uintptr_t> done;
    auto wave = dev->OpenWaveOut(PcmFormat(2, 8000, 16), [&](WaveMessage m, WaveHeader* h) {
        if (m == WaveMessage::Done) done.push_back(h->user);
    });
    ASSERT_TRUE(wave);
    Blocks b({{1, 1, 2, 2, 3, 3}, {4, 4}, {5, 5}});
    for (auto& h : b.headers) {
        wave->Prepare(&h);
        wave->Write(&h);
    }
    // One frame into a block of three, so the reset has to return a block that is partly played
    // along with two that have not started.
    dev->Advance(1);
    EXPECT_EQ(wave->Reset(), WaveResult::Ok);
    // The blocks come back in the order they were written, and their headers are done and ready to
    // unprepare as after normal play.
    EXPECT_EQ(done, (std::vector<uintptr_t>{0, 1, 2}));
    for (auto& h : b.headers) {
        EXPECT_TRUE(h.flags & kHeaderDone);
        EXPECT_EQ(wave->Unprepare(&h), WaveResult::Ok);
    }
    // Starts at a wrong value, so a call that wrote nothing would not pass for a position of 0.
    uint32_t pos = 99;
    wave->GetPosition(&pos);
    EXPECT_EQ(pos, 0u);
    std::vector<int16_t> out;
    // Nothing is left in the queue, so the stream adds only silence.
    dev->Advance(2, &out);
    EXPECT_EQ(out, (std::vector<int16_t>{0, 0, 0, 0}));
}

TEST(AudioWaveOut, ResampledAndMixedWithBuffers) {
    auto dev = Device::OpenTest(16000);
    // A stream may be opened without a callback; the blocks then finish unannounced.
    auto wave = dev->OpenWaveOut(PcmFormat(1, 8000, 16), nullptr);
    ASSERT_TRUE(wave);
    Blocks b({{0, 200, 400}});
    wave->Prepare(&b.headers[0]);
    wave->Write(&b.headers[0]);
    auto buf = MakeBuffer16(*dev, {1, 1, 1, 1, 1, 1}, 1, 16000);
    ASSERT_TRUE(buf);
    buf->Play(false);
    std::vector<int16_t> out;
    // The wave moves half a frame per output frame and gives 0, 100, 200, 300, 400, 400. The
    // buffer runs at the mix rate and adds 1 to each of those six frames, and the seventh finds
    // both at their end.
    dev->Advance(7, &out);
    EXPECT_EQ(Left(out), (std::vector<int16_t>{1, 101, 201, 301, 401, 401, 0}));
}

TEST(AudioWaveOut, CloseNeverWaitsForTheSinkAndStopsCallbacks) {
    auto dev = Device::OpenTest(8000);
    std::atomic<int> done{0};
    auto wave = dev->OpenWaveOut(PcmFormat(1, 8000, 16), [&](WaveMessage m, WaveHeader*) {
        if (m == WaveMessage::Done) ++done;
    });
    ASSERT_TRUE(wave);
    Blocks b({std::vector<int16_t>(1000, 5), std::vector<int16_t>(1000, 6)});
    for (auto& h : b.headers) {
        wave->Prepare(&h);
        wave->Write(&h);
    }
    wave->Close();   // the test sink never advanced: nothing would ever complete on its own
    // Both callbacks have run by the time Close returns, so the caller can free its blocks
    // straight after it.
    EXPECT_EQ(done.load(), 2);
    for (auto& h : b.headers) EXPECT_FALSE(h.flags & kHeaderInQueue);
    // The header was never unprepared, so it is the closed stream that turns the write away.
    EXPECT_EQ(wave->Write(&b.headers[0]), WaveResult::Invalid);
    dev->Advance(10);
    EXPECT_EQ(done.load(), 2);
}

TEST(AudioWaveOut, RefusesFormatsOtherThan16BitPcm) {
    // Eight-bit PCM is fine for a sound buffer but not for a stream. The other two refusals are
    // for the channel count and for a rate of 50.
    auto dev = Device::OpenTest();
    EXPECT_FALSE(dev->OpenWaveOut(PcmFormat(1, 22050, 8), nullptr));
    EXPECT_FALSE(dev->OpenWaveOut(PcmFormat(3, 22050, 16), nullptr));
    EXPECT_FALSE(dev->OpenWaveOut(PcmFormat(2, 50, 16), nullptr));
    EXPECT_TRUE(dev->OpenWaveOut(PcmFormat(2, 22050, 16), nullptr));
}

// ---- Devices and threads ------------------------------------------------------------------------

TEST(AudioDevice, OutputIsTheNewestDeviceStillOpen) {
    // Holds only if no earlier test left a device open, since the output is shared by the whole
    // process.
    EXPECT_EQ(GetOutput(), nullptr);
    auto a = Device::OpenTest();
    EXPECT_EQ(GetOutput(), a.get());
    auto b = Device::OpenNull();
    EXPECT_EQ(GetOutput(), b.get());
    // Closing the newest device makes the older one the output again.
    b.reset();
    EXPECT_EQ(GetOutput(), a.get());
    a.reset();
    EXPECT_EQ(GetOutput(), nullptr);
}

TEST(AudioDevice, AdvanceWorksOnlyOnTheTestSink) {
    auto null = Device::OpenNull();
    ASSERT_TRUE(null);
    EXPECT_EQ(null->GetSink(), Sink::Null);
    EXPECT_FALSE(null->Advance(10));
    // A rate outside the accepted range gives no device at all, on either sink.
    EXPECT_FALSE(Device::OpenTest(0));
    EXPECT_FALSE(Device::OpenNull(1000000));
}

// A one-shot buffer ends in real time on a sink that runs by itself, while the game thread keeps
// calling into the mixer.
void ExpectVoicesEnd(Device& dev) {
    // The sample count follows the device rate, so the length is the same on any sink: 2205
    // samples at 44100.
    auto buf = MakeBuffer16(dev, std::vector<int16_t>(dev.GetRate() / 20, 1000), 1, dev.GetRate());   // 50 ms
    ASSERT_TRUE(buf);
    // The duplicate is looped below and must still be playing at the end, which shows that one
    // voice running out does not stop another that shares its samples.
    auto dup = dev.DuplicateBuffer(*buf);
    ASSERT_TRUE(dup);
    // Atomic because the callback may run on the sink's own thread while this one polls.
    std::atomic<int> blocks{0};
    auto wave = dev.OpenWaveOut(PcmFormat(2, 22050, 16), [&](WaveMessage m, WaveHeader*) {
        if (m == WaveMessage::Done) ++blocks;
    });
    ASSERT_TRUE(wave);
    // Each block is 1000 stereo frames, about 45 ms at 22050 Hz.
    Blocks b({std::vector<int16_t>(2000, 3), std::vector<int16_t>(2000, 4)});
    for (auto& h : b.headers) {
        wave->Prepare(&h);
        wave->Write(&h);
    }
    buf->Play(false);
    dup->Play(true);
    // A generous limit, so a sink that stalls fails the checks below and does not hang the run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((buf->IsPlaying() || blocks.load() < 2) && std::chrono::steady_clock::now() < deadline) {
        // Switches between 0 and -100 to keep calls from this thread going while the sink mixes.
        dup->SetVolume(dup->GetVolume() == 0 ? -100 : 0);
        uint32_t pos = 0;
        wave->GetPosition(&pos);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(buf->IsPlaying());
    EXPECT_EQ(blocks.load(), 2);
    EXPECT_TRUE(dup->IsPlaying());
    uint32_t pos = 0;
    wave->GetPosition(&pos);
    // Two blocks of 2000 samples at two bytes each have been played.
    EXPECT_EQ(pos, 8000u);
}

TEST(AudioDevice, NullSinkKeepsTimeSoVoicesEnd) {
    auto dev = Device::OpenNull();
    ASSERT_TRUE(dev);
    // The null sink makes no sound but must still use up frames at the real rate, or code that
    // waits for a voice to end would wait forever.
    ExpectVoicesEnd(*dev);
}

TEST(AudioDevice, RealBackendOpensTheAudioDeviceOrFallsBackToTheNullSink) {
    testsupport::UseHeadlessSdl();
    auto dev = Device::Open();
    ASSERT_TRUE(dev);
    EXPECT_EQ(dev->GetSink(), Sink::Device);   // the dummy driver is a device
    EXPECT_EQ(dev->GetRate(), 44100u);
    ExpectVoicesEnd(*dev);
}

TEST(AudioDevice, WithoutAnAudioDeviceTheRealBackendFallsBackToTheNullSink) {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // The text is copied because the pointer from getenv may no longer be valid once setenv
    // changes the variable.
    const std::string saved = old ? old : "";
    setenv("SDL_AUDIODRIVER", "no-such-audio-driver", 1);   // as on a machine with no sound card
    auto dev = Device::Open();
    // Put back right after Open and before the first assertion, so a failure here cannot leave the
    // bad driver name to later tests. A variable that was unset is removed, not left empty.
    if (old) {
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    } else {
        unsetenv("SDL_AUDIODRIVER");
    }
    ASSERT_TRUE(dev);
    EXPECT_EQ(dev->GetSink(), Sink::Null);
    EXPECT_EQ(GetOutput(), dev.get());
    ExpectVoicesEnd(*dev);
}

TEST(AudioDevice, BuffersOutliveTheirDeviceSafely) {
    auto dev = Device::OpenTest(8000);
    auto buf = MakeBuffer16(*dev, Ramp(4), 1, 8000);
    auto wave = dev->OpenWaveOut(PcmFormat(1, 8000, 16), nullptr);
    ASSERT_TRUE(buf && wave);
    // The device goes first, while the buffer and the stream still exist; both must cope with
    // having no mixer behind them.
    dev.reset();
    EXPECT_TRUE(buf->Play(false));
    // Without a device no time passes, so the buffer stays playing.
    EXPECT_TRUE(buf->IsPlaying());
    Blocks b({{1, 2}});
    wave->Prepare(&b.headers[0]);
    wave->Write(&b.headers[0]);
    // No sink can finish the block now, so Close has to return it to the caller by itself.
    wave->Close();
    EXPECT_FALSE(b.headers[0].flags & kHeaderInQueue);
}

// ---- Events -------------------------------------------------------------------------------------

TEST(AudioEvent, AutoResetIsConsumedManualResetStays) {
    // The first argument chooses manual reset and the second the starting state.
    Event autoEv(false, false);
    Event manualEv(true, false);
    Event* both[2] = {&autoEv, &manualEv};
    EXPECT_EQ(WaitAny(both, 2, 0), -1);
    autoEv.Set();
    // Returns the index of the event that was set and uses up its signal, so the same wait
    // straight after finds nothing and gives -1.
    EXPECT_EQ(WaitAny(both, 2, 0), 0);
    EXPECT_EQ(WaitAny(both, 2, 0), -1);
    manualEv.Set();
    EXPECT_EQ(WaitAny(both, 2, 0), 1);
    // A manual-reset event still answers on the second wait, until Reset clears it.
    EXPECT_EQ(WaitAny(both, 2, 0), 1);
    manualEv.Reset();
    EXPECT_FALSE(manualEv.Wait(5));
    // A null entry or a count of zero must come back as -1, like a wait that ran out.
    Event* withNull[2] = {&autoEv, nullptr};
    EXPECT_EQ(WaitAny(withNull, 2, 0), -1);
    EXPECT_EQ(WaitAny(both, 0, 0), -1);
}

TEST(AudioEvent, WaitWakesWhenAnotherThreadSets) {
    // The endless wait runs on a thread of its own, so that a wait that is never woken fails the
    // test instead of hanging it; the thread shares the event and can be left behind.
    auto ev = std::make_shared<Event>();
    // -1 means still waiting, 0 that the wait gave up, and 1 that it was woken.
    auto woken = std::make_shared<std::atomic<int>>(-1);
    // Captures the shared pointers by value, so the event and the result stay alive even if the
    // thread is left behind.
    std::thread waiter([ev, woken] { *woken = ev->Wait(-1) ? 1 : 0; });
    // Gives the waiter time to block, so the check after it can tell a real wait from one that
    // returns at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(woken->load(), -1);
    ev->Set();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (*woken == -1 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(woken->load(), 1);
    // Joining a thread that never woke would hang, and destroying one neither joined nor detached
    // ends the program, so one of the two must happen.
    if (*woken != -1) {
        waiter.join();
    } else {
        waiter.detach();
    }
    EXPECT_FALSE(ev->IsSet());   // auto-reset: the waiter took it
}

// ---- WAV parsing --------------------------------------------------------------------------------

namespace {

// The id is written as it stands, so it must be four characters long, as in "fmt " with its space.
struct Chunk {
    std::string id;
    std::vector<unsigned char> body;
    int64_t declared = -1;   // size written in the header; -1: the body's size
};

// RIFF numbers are little-endian, so the low byte goes first: 0x01020304 is written as 04 03 02
// 01.
void Put32(std::vector<unsigned char>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<unsigned char>(x >> (8 * i)));
}

void Put16(std::vector<unsigned char>& v, uint16_t x) {
    v.push_back(static_cast<unsigned char>(x));
    v.push_back(static_cast<unsigned char>(x >> 8));
}

// Builds a format record for stereo at 22050 Hz and 16 bits, then makes it the given length. The
// fixed fields take 16 bytes; at 18 or more the filler lands in the extra-size field, which shows
// that the parser reads it.
std::vector<unsigned char> FmtBody(size_t length, uint16_t tag = kFormatPcm) {
    std::vector<unsigned char> v;
    Put16(v, tag);
    Put16(v, 2);
    Put32(v, 22050);
    Put32(v, 22050 * 4);
    Put16(v, 4);
    Put16(v, 16);
    while (v.size() < length) v.push_back(0xEE);   // cbSize and extra bytes: 0xEEEE
    // Matters only for lengths below 16: at 14 the bits-per-sample field is cut off.
    v.resize(length);
    return v;
}

// A RIFF WAVE file of the given chunks, each padded to an even size.
std::vector<unsigned char> Riff(const std::vector<Chunk>& chunks, int64_t riffDeclared = -1) {
    // The RIFF size counts the WAVE mark too, so it is part of the body from the start.
    std::vector<unsigned char> body = {'W', 'A', 'V', 'E'};
    for (const Chunk& c : chunks) {
        body.insert(body.end(), c.id.begin(), c.id.end());
        // A declared size replaces the true one in the header only, so a test can make the header
        // disagree with the bytes that follow.
        Put32(body, static_cast<uint32_t>(c.declared >= 0 ? c.declared : static_cast<int64_t>(c.body.size())));
        body.insert(body.end(), c.body.begin(), c.body.end());
        // The padding byte is not counted in the chunk's size, so a parser has to skip it by
        // itself or it would read the next id one byte early.
        if (c.body.size() % 2 == 1) body.push_back(0);
    }
    std::vector<unsigned char> file = {'R', 'I', 'F', 'F'};
    Put32(file, static_cast<uint32_t>(riffDeclared >= 0 ? riffDeclared : static_cast<int64_t>(body.size())));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

const std::vector<unsigned char> kData = {1, 2, 3, 4, 5, 6, 7, 8};

} // namespace

TEST(AudioWave, ParsesTheChunkLayoutsItShouldAndRefusesTheRest) {
    // Claims 1000 bytes of data where only 8 follow; the parser is expected to report the 8.
    std::vector<unsigned char> truncated = Riff({{"fmt ", FmtBody(16)}, {"data", kData, 1000}});
    std::vector<unsigned char> cut = Riff({{"fmt ", FmtBody(16)}, {"data", kData}});
    // Takes three of the eight data bytes away, so five are left while the header still says 8.
    cut.resize(cut.size() - 3);   // the file ends inside the data
    std::vector<unsigned char> shortFmtFile = Riff({{"fmt ", FmtBody(16)}, {"data", kData}});
    // Keeps the 12-byte RIFF header, the 8-byte chunk header and 10 of the 16 format bytes.
    shortFmtFile.resize(12 + 8 + 10);   // the file ends inside the format record

    struct Case {
        const char* what;
        std::vector<unsigned char> file;
        bool ok;
        uint32_t bytes;       // data bytes expected
        uint16_t extra;       // extra-size field expected
    };
    // Sizes that run past the file are cut to what is there, but a format record that is short,
    // absent or placed after the data refuses the whole file. Data that is not a whole number of
    // frames is accepted: 5 bytes stay 5 although a frame has 4.
    const Case cases[] = {
        {"16-byte fmt", Riff({{"fmt ", FmtBody(16)}, {"data", kData}}), true, 8, 0},
        {"18-byte fmt", Riff({{"fmt ", FmtBody(18)}, {"data", kData}}), true, 8, 0xEEEE},
        {"40-byte fmt", Riff({{"fmt ", FmtBody(40)}, {"data", kData}}), true, 8, 0xEEEE},
        {"odd fmt padded", Riff({{"fmt ", FmtBody(19)}, {"data", kData}}), true, 8, 0xEEEE},
        {"odd chunk before data", Riff({{"fmt ", FmtBody(16)}, {"LIST", {9, 9, 9}}, {"data", kData}}), true, 8, 0},
        {"odd data", Riff({{"fmt ", FmtBody(16)}, {"data", {1, 2, 3, 4, 5}}}), true, 5, 0},
        {"chunk before fmt", Riff({{"junk", {0, 0}}, {"fmt ", FmtBody(16)}, {"data", kData}}), true, 8, 0},
        {"data size beyond the file", truncated, true, 8, 0},
        {"file cut inside data", cut, true, 5, 0},
        {"empty data", Riff({{"fmt ", FmtBody(16)}, {"data", {}}}), true, 0, 0},
        {"riff size beyond the file", Riff({{"fmt ", FmtBody(16)}, {"data", kData}}, 100000), true, 8, 0},
        {"14-byte fmt", Riff({{"fmt ", FmtBody(14)}, {"data", kData}}), false, 0, 0},
        {"fmt cut by the file end", shortFmtFile, false, 0, 0},
        {"non-PCM", Riff({{"fmt ", FmtBody(18, 0x55)}, {"data", kData}}), false, 0, 0},
        {"float", Riff({{"fmt ", FmtBody(18, 3)}, {"data", kData}}), false, 0, 0},
        {"missing fmt", Riff({{"data", kData}}), false, 0, 0},
        {"missing data", Riff({{"fmt ", FmtBody(16)}}), false, 0, 0},
        {"data before fmt", Riff({{"data", kData}, {"fmt ", FmtBody(16)}}), false, 0, 0},
        {"not RIFF", {'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, false, 0, 0},
        {"RIFF but not WAVE", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, false, 0, 0},
        {"header only", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, false, 0, 0},
        {"too short", {'R', 'I', 'F', 'F'}, false, 0, 0},
        {"empty", {}, false, 0, 0},
    };
    for (const Case& c : cases) {
        WaveData wave;
        const bool ok = ParseWave(c.file.data(), c.file.size(), &wave);
        EXPECT_EQ(ok, c.ok) << c.what;
        // A refused file has no fields to compare, and a wrong verdict has already been reported
        // above.
        if (!ok || !c.ok) continue;
        EXPECT_EQ(wave.bytes, c.bytes) << c.what;
        EXPECT_EQ(wave.format.extraSize, c.extra) << c.what;
        EXPECT_EQ(wave.format.tag, kFormatPcm) << c.what;
        EXPECT_EQ(wave.format.channels, 2) << c.what;
        EXPECT_EQ(wave.format.rate, 22050u) << c.what;
        EXPECT_EQ(wave.format.blockAlign, 4) << c.what;
        EXPECT_EQ(wave.format.bits, 16) << c.what;
        // The result points into the caller's bytes and is no copy, so the file must outlive it.
        // These two checks are fatal because the first data byte is read next.
        ASSERT_GE(wave.data, c.file.data()) << c.what;
        ASSERT_LE(wave.data + wave.bytes, c.file.data() + c.file.size()) << c.what;
        // Empty data is a valid result but has no first byte to look at.
        if (wave.bytes > 0) {
            EXPECT_EQ(wave.data[0], 1) << c.what;
        }
    }
}

TEST(AudioWave, NullArgumentsAreRefused) {
    // The file is a valid one, so the null result pointer is the sole reason for the second
    // refusal.
    const auto file = Riff({{"fmt ", FmtBody(16)}, {"data", kData}});
    WaveData wave;
    EXPECT_FALSE(ParseWave(nullptr, 10, &wave));
    EXPECT_FALSE(ParseWave(file.data(), file.size(), nullptr));
}

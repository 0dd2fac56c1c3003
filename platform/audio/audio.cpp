/*
 * Mixes playing sounds and queued wave blocks into 16-bit stereo, and parses WAV data. A Device
 * has one sink (the SDL callback, a clock thread that discards the result, or a test caller) that
 * drives Mixer::Mix; Buffer and WaveOut are handles that share the mixer and change playback state
 * under its mutex. Blocks finished during a mix are gathered under that mutex and reported after
 * its release, so a callback may write the next block. Events have one lock of their own for the
 * whole process, taken inside the mixer's when a sound ends.
 */
#include "platform/audio/audio.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace plat::audio {

// ---- Formats ------------------------------------------------------------------------------------

Format PcmFormat(int channels, uint32_t rate, int bits) {
    // Two channels of 16 bits at 44100 give a blockAlign of 4 and 176400 bytes per second. The
    // arguments are not checked here; IsPlayableFormat does that.
    Format f;
    f.tag = kFormatPcm;
    f.channels = static_cast<uint16_t>(channels);
    f.rate = rate;
    f.bits = static_cast<uint16_t>(bits);
    f.blockAlign = static_cast<uint16_t>(channels * (bits / 8));
    f.bytesPerSecond = rate * f.blockAlign;
    f.extraSize = 0;
    return f;
}

bool IsPlayableFormat(const Format& f) {
    if (f.tag != kFormatPcm) return false;
    if (f.channels != 1 && f.channels != 2) return false;
    if (f.bits != 8 && f.bits != 16) return false;
    if (f.rate < kFrequencyMin || f.rate > kFrequencyMax) return false;
    // The mixer steps by blockAlign but finds the right channel by the sample size, so the two
    // must agree. This also keeps blockAlign from being 0 where it is a divisor. The
    // bytesPerSecond field is not compared.
    return f.blockAlign == f.channels * (f.bits / 8);
}

// ---- Events -------------------------------------------------------------------------------------

namespace {

// One lock and one condition for every event, so that a wait can watch several events at once.
// They are never destroyed: sounds still alive during the program's exit may use them.
std::mutex& EventMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}

std::condition_variable& EventCondition() {
    static std::condition_variable* cv = new std::condition_variable;
    return *cv;
}

} // namespace

Event::Event(bool manualReset, bool initiallySet) : manual_(manualReset), set_(initiallySet) {}

void Event::Set() {
    {
        // The flag changes under the lock, so a waiter can't miss it between testing the flag and
        // going to sleep.
        std::lock_guard<std::mutex> lock(EventMutex());
        set_ = true;
    }
    // All waiters are woken because they share the condition whatever event they wait for; waking
    // one could pick a thread that waits for another event.
    EventCondition().notify_all();
}

void Event::Reset() {
    std::lock_guard<std::mutex> lock(EventMutex());
    set_ = false;
}

bool Event::IsSet() const {
    std::lock_guard<std::mutex> lock(EventMutex());
    return set_;
}

// A successful wait on an event without manual reset also clears it, so one Set lets one waiter
// through.
bool Event::Wait(int timeoutMs) {
    Event* self = this;
    return WaitAny(&self, 1, timeoutMs) == 0;
}

// Returns the index of the first set event in array order, or -1 on timeout or bad arguments. A
// negative timeout waits without limit and 0 just polls. Of several set events only the returned
// one is consumed.
int WaitAny(Event* const* events, int count, int timeoutMs) {
    if (events == nullptr || count <= 0) return -1;
    for (int i = 0; i < count; ++i) {
        if (events[i] == nullptr) return -1;
    }
    // Fixed once before the loop, so that wake-ups meant for other events don't lengthen the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    std::unique_lock<std::mutex> lock(EventMutex());
    for (;;) {
        for (int i = 0; i < count; ++i) {
            if (events[i]->set_) {
                if (!events[i]->manual_) events[i]->set_ = false;
                return i;
            }
        }
        if (timeoutMs < 0) {
            EventCondition().wait(lock);
        } else if (EventCondition().wait_until(lock, deadline) == std::cv_status::timeout) {
            // A last look: an event may have been set after the time ran out but before this
            // thread had the lock again.
            for (int i = 0; i < count; ++i) {
                if (events[i]->set_) {
                    if (!events[i]->manual_) events[i]->set_ = false;
                    return i;
                }
            }
            return -1;
        }
    }
}

// ---- The mixer ----------------------------------------------------------------------------------

struct Voice {
    // Shared with duplicates of the buffer, so a change to the samples is heard in all of them.
    std::shared_ptr<std::vector<unsigned char>> samples;
    Format format;
    uint32_t flags = 0;
    // Whole frames in the samples; leftover bytes that don't fill a frame are not played.
    uint32_t frames = 0;
    // The upper half is the frame and the lower half the fraction: 0x180000000 is frame 1.5.
    uint64_t position = 0;   // frames, 32.32 fixed point
    bool playing = false;
    bool looping = false;
    int32_t volume = kVolumeMax;
    int32_t pan = 0;
    // kFrequencyOriginal stands for the rate in the format.
    uint32_t frequency = kFrequencyOriginal;
    // Set when a sound that does not loop runs out, not when it is stopped.
    std::shared_ptr<Event> endEvent;
};

// Held jointly by the WaveOut, the mixer's list and pending completions, so it lives until the
// last of them lets go.
struct WaveState {
    Format format;
    WaveCallback callback;
    // Guarded by the mixer's mutex.
    std::deque<WaveHeader*> queue;
    uint64_t position = 0;   // frames into the front block, 32.32 fixed point
    // With the place in the front block added, this gives GetPosition its result.
    uint64_t consumed = 0;   // bytes of blocks finished since open or reset
    // Under the mixer's mutex this refuses new blocks; the open flag below, under callbackMutex,
    // ends the callbacks. They are separate because callbacks run without the mixer's mutex.
    bool closed = false;
    // Guards the delivery of callbacks, so that none runs after Close.
    std::mutex callbackMutex;
    bool open = true;
};

namespace {

// The mixer's lock is free between chunks, so a long mix does not shut out other threads. At 44100
// a chunk lasts about 5.8 ms, which is also how finely finished blocks are reported.
constexpr uint32_t kChunkFrames = 256;
// Completed blocks one chunk has room for before the list grows (the music player keeps four).
constexpr size_t kCompletionRoom = 16;

// Keeps the stream alive until its callback has run, even if the WaveOut is destroyed meanwhile.
struct Completion {
    std::shared_ptr<WaveState> stream;
    WaveHeader* header;
};

// Brings both sample sizes to the 16-bit range. Eight-bit samples are unsigned with silence at
// 128: 0 becomes -32768 and 255 becomes 32512. The copy of two bytes avoids a misaligned read.
float SampleAt(const unsigned char* frame, int bits) {
    if (bits == 8) return static_cast<float>((static_cast<int>(frame[0]) - 128) * 256);
    int16_t v;
    std::memcpy(&v, frame, 2);
    return static_cast<float>(v);
}

// Turns hundredths of a decibel into a factor: -600 is -6 dB, 10 to the power -0.3, about 0.5. The
// lowest volume is true silence, not just a very small factor.
float Attenuation(int32_t hundredthsDb) {
    if (hundredthsDb <= kVolumeMin) return 0.0f;
    if (hundredthsDb >= 0) return 1.0f;
    return std::pow(10.0f, static_cast<float>(hundredthsDb) / 2000.0f);
}

// The limits are tested before the conversion, since a float outside the 16-bit range has no
// defined result there.
int16_t Clip(float v) {
    if (v >= 32767.0f) return 32767;
    if (v <= -32768.0f) return -32768;
    return static_cast<int16_t>(std::lrint(v));
}

// Source frames per mixed frame in 32.32 fixed point: 22050 into 44100 gives 0x80000000, half a
// frame.
uint64_t Step(uint32_t sourceRate, uint32_t mixRate) {
    return (static_cast<uint64_t>(sourceRate) << 32) / mixRate;
}

// Call this without the mixer's mutex, since a callback may call Write, which takes it. The lock
// is taken anew for each block, so a Close can come in between, and the remaining callbacks are
// then dropped.
void Deliver(const std::vector<Completion>& done) {
    for (const Completion& c : done) {
        std::lock_guard<std::mutex> lock(c.stream->callbackMutex);
        if (c.stream->open && c.stream->callback) c.stream->callback(WaveMessage::Done, c.header);
    }
}

} // namespace

class Mixer {
public:
    // Two floats per frame, left and right.
    explicit Mixer(uint32_t rate) : rate_(rate), accum_(kChunkFrames * 2) { done_.reserve(kCompletionRoom); }

    uint32_t Rate() const { return rate_; }
    std::mutex& Mutex() { return mutex_; }

    // The mixer does not own voices: the Buffer adds its voice and removes it before letting go.
    // The caller holds Mutex for these four list functions, as the mixing thread walks the same
    // lists.
    void AddVoice(Voice* v) { voices_.push_back(v); }
    void RemoveVoice(Voice* v) { voices_.erase(std::remove(voices_.begin(), voices_.end(), v), voices_.end()); }
    void AddStream(std::shared_ptr<WaveState> s) { streams_.push_back(std::move(s)); }
    void RemoveStream(WaveState* s) {
        streams_.erase(std::remove_if(streams_.begin(), streams_.end(),
                                      [s](const std::shared_ptr<WaveState>& p) { return p.get() == s; }),
                       streams_.end());
    }

    // Mixes frames of interleaved stereo into out (null: mixed and thrown away). Completed wave-out
    // blocks get their callbacks after the lock is released. Only the sink's one thread mixes, so
    // the list of completed blocks is kept from call to call: a steady mix takes nothing from the
    // heap.
    void Mix(int16_t* out, uint32_t frames) {
        std::vector<Completion>& done = done_;
        while (frames > 0) {
            const uint32_t n = std::min(frames, kChunkFrames);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                std::fill(accum_.begin(), accum_.begin() + n * 2, 0.0f);
                for (Voice* v : voices_) MixVoice(*v, n);
                for (const auto& s : streams_) MixStream(s, n, &done);
                if (out != nullptr) {
                    // Clipped after everything is summed, so sounds may cancel first: 30000 +
                    // 10000 - 20000 comes out as 20000 and not distorted.
                    for (uint32_t i = 0; i < n * 2; ++i) out[i] = Clip(accum_[i]);
                }
            }
            if (out != nullptr) out += n * 2;
            frames -= n;
            if (!done.empty()) {
                Deliver(done);
                // Keeps the list's capacity, so later chunks can reuse it.
                done.clear();
            }
        }
    }

private:
    // Adds up to n frames of one voice to the sum, resampled by blending neighbouring frames. The
    // position stays in the voice, so the next chunk continues exactly where this one ended.
    void MixVoice(Voice& v, uint32_t n) {
        if (!v.playing || v.frames == 0) return;
        const unsigned char* base = v.samples->data();
        const uint32_t align = v.format.blockAlign;
        const int bits = v.format.bits;
        const bool stereo = v.format.channels == 2;
        const uint32_t rate = v.frequency != kFrequencyOriginal ? v.frequency : v.format.rate;
        const uint64_t step = Step(rate, rate_);
        const uint64_t length = static_cast<uint64_t>(v.frames) << 32;
        const float gain = Attenuation(v.volume);
        // Pan only ever weakens the opposite side: a pan of 600 halves the left and leaves the
        // right at full gain.
        const float left = gain * (v.pan > 0 ? Attenuation(-v.pan) : 1.0f);
        const float right = gain * (v.pan < 0 ? Attenuation(v.pan) : 1.0f);
        const float scale = 1.0f / 4294967296.0f;
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t idx = static_cast<uint32_t>(v.position >> 32);
            const float frac = static_cast<float>(v.position & 0xffffffffu) * scale;
            uint32_t next = idx + 1;
            // The last frame blends into the first when looping, which avoids a jump at the seam;
            // otherwise it is held.
            if (next >= v.frames) next = v.looping ? 0 : idx;
            const unsigned char* f0 = base + static_cast<size_t>(idx) * align;
            const unsigned char* f1 = base + static_cast<size_t>(next) * align;
            const float l0 = SampleAt(f0, bits);
            const float l1 = SampleAt(f1, bits);
            // A mono sample goes to both sides.
            const float r0 = stereo ? SampleAt(f0 + bits / 8, bits) : l0;
            const float r1 = stereo ? SampleAt(f1 + bits / 8, bits) : l1;
            const float l = frac == 0.0f ? l0 : l0 + (l1 - l0) * frac;
            const float r = frac == 0.0f ? r0 : r0 + (r1 - r0) * frac;
            accum_[i * 2] += l * left;
            accum_[i * 2 + 1] += r * right;
            v.position += step;
            if (v.position >= length) {
                if (v.looping) {
                    // The remainder keeps the fraction, so 100.5 in a sound of 100 frames becomes
                    // 0.5 and the pitch stays even. It also copes with a step longer than the
                    // whole sound.
                    v.position %= length;
                } else {
                    // Rewound so that the next Play starts from the beginning. The event is set
                    // with the mixer's mutex held, so code holding the event lock must never wait
                    // for the mixer.
                    v.playing = false;
                    v.position = 0;
                    if (v.endEvent) v.endEvent->Set();
                    return;
                }
            }
        }
    }

    // Plays the queued blocks one after another, crossing from block to block within a chunk
    // without a gap. When the queue runs dry, the rest of the chunk gets nothing from this stream.
    void MixStream(const std::shared_ptr<WaveState>& sp, uint32_t n, std::vector<Completion>* done) {
        WaveState& s = *sp;
        const uint32_t align = s.format.blockAlign;
        const bool stereo = s.format.channels == 2;
        const uint64_t step = Step(s.format.rate, rate_);
        const float scale = 1.0f / 4294967296.0f;
        uint32_t i = 0;
        while (!s.queue.empty()) {
            WaveHeader* h = s.queue.front();
            const uint32_t frames = h->bytes / align;
            const uint32_t idx = static_cast<uint32_t>(s.position >> 32);
            // Tested before the chunk's end, so a block used up by the last frame is reported with
            // this chunk and not the next. A block too short for one frame is finished at once.
            if (idx >= frames) {
                s.queue.pop_front();
                // The flags change before the callback runs, so the callback can write the same
                // header again.
                h->flags = (h->flags | kHeaderDone) & ~kHeaderInQueue;
                s.consumed += static_cast<uint64_t>(frames) * align;
                // The overshoot carries into the next block: 100.5 in a block of 100 frames
                // continues at 0.5.
                s.position -= static_cast<uint64_t>(frames) << 32;
                done->push_back({sp, h});
                // With nothing to follow, the overshoot is dropped and a later block starts at its
                // first frame.
                if (s.queue.empty()) s.position = 0;
                continue;
            }
            if (i >= n) break;
            // Blending does not look into the next block, which may not have been written yet; the
            // last frame is held.
            const uint32_t next = idx + 1 < frames ? idx + 1 : idx;
            const unsigned char* f0 = reinterpret_cast<const unsigned char*>(h->data) + static_cast<size_t>(idx) * align;
            const unsigned char* f1 = reinterpret_cast<const unsigned char*>(h->data) + static_cast<size_t>(next) * align;
            const float frac = static_cast<float>(s.position & 0xffffffffu) * scale;
            const float l0 = SampleAt(f0, 16);
            const float l1 = SampleAt(f1, 16);
            const float r0 = stereo ? SampleAt(f0 + 2, 16) : l0;
            const float r1 = stereo ? SampleAt(f1 + 2, 16) : l1;
            accum_[i * 2] += frac == 0.0f ? l0 : l0 + (l1 - l0) * frac;
            accum_[i * 2 + 1] += frac == 0.0f ? r0 : r0 + (r1 - r0) * frac;
            s.position += step;
            ++i;
        }
    }

    uint32_t rate_;
    std::mutex mutex_;
    std::vector<Voice*> voices_;
    std::vector<std::shared_ptr<WaveState>> streams_;
    std::vector<float> accum_;
    std::vector<Completion> done_; // the blocks one chunk of Mix completed, empty between calls
};

// ---- Buffers ------------------------------------------------------------------------------------

Buffer::Buffer(std::shared_ptr<Mixer> mixer, std::shared_ptr<Voice> voice)
    : mixer_(std::move(mixer)), voice_(std::move(voice)) {
    std::lock_guard<std::mutex> lock(mixer_->Mutex());
    mixer_->AddVoice(voice_.get());
}

// Once this has the lock, no mix is running on the voice, and none will see it afterwards. The
// shared mixer lets a buffer outlive its device.
Buffer::~Buffer() {
    std::lock_guard<std::mutex> lock(mixer_->Mutex());
    mixer_->RemoveVoice(voice_.get());
}

// Does not rewind: a stopped sound resumes where it was, and on a playing one just the loop flag
// changes.
bool Buffer::Play(bool loop) {
    std::lock_guard<std::mutex> lock(mixer_->Mutex());
    voice_->looping = loop;
    voice_->playing = true;
    return true;
}

bool Buffer::Stop() {
    std::lock_guard<std::mutex> lock(mixer_->Mutex());
    voice_->playing = false;
    return true;
}

// The looping bit is reported only together with playing, though the flag itself stays set after
// Stop.
uint32_t Buffer::GetStatus() const {
    std::lock_guard<std::mutex> lock(mixer_->Mutex());
    if (!voice_->playing) return 0;
    return kStatusPlaying | (voice_->looping ? kStatusLooping : 0);
}

bool Buffer::IsPlaying() const { return (GetStatus() & kStatusPlaying) != 0; }

// A byte offset rounded down to a whole frame.
uint32_t Buffer::GetCurrentPosition() const {
    std::lock_guard<std::mutex> lock(mixer_->Mutex());
    return static_cast<uint32_t>(voice_->position >> 32) * voice_->format.blockAlign;
}

bool Buffer::SetCurrentPosition(uint32_t offset) {
    std::lock_guard<std::mutex> lock(mixer_->Mutex());
    // An offset inside a frame is rounded down: with a blockAlign of 4, offset 10 selects frame 2.
    // An offset at or past the last whole frame is refused and the position stays.
    const uint32_t frame = offset / voice_->format.blockAlign;
    if (frame >= voice_->frames) return false;
    voice_->position = static_cast<uint64_t>(frame) << 32;
    return true;
}

// A value out of range is refused and the old one kept, here and in SetPan and SetFrequency.
bool Buffer::SetVolume(int32_t volume) {
    if (volume < kVolumeMin || volume > kVolumeMax) return false;
    std::lock_guard<std::mutex> lock(mixer_->Mutex());
    voice_->volume = volume;
    return true;
}

int32_t Buffer::GetVolume() const {
    std::lock_guard<std::mutex> lock(mixer_->Mutex());
    return voice_->volume;
}

bool Buffer::SetPan(int32_t pan) {
    if (pan < kPanLeft || pan > kPanRight) return false;
    std::lock_guard<std::mutex> lock(mixer_->Mutex());
    voice_->pan = pan;
    return true;
}

int32_t Buffer::GetPan() const {
    std::lock_guard<std::mutex> lock(mixer_->Mutex());
    return voice_->pan;
}

bool Buffer::SetFrequency(uint32_t hz) {
    // kFrequencyOriginal is let through apart from the range, as the way back to the format's own
    // rate.
    if (hz != kFrequencyOriginal && (hz < kFrequencyMin || hz > kFrequencyMax)) return false;
    std::lock_guard<std::mutex> lock(mixer_->Mutex());
    voice_->frequency = hz;
    return true;
}

uint32_t Buffer::GetFrequency() const {
    std::lock_guard<std::mutex> lock(mixer_->Mutex());
    return voice_->frequency != kFrequencyOriginal ? voice_->frequency : voice_->format.rate;
}

// Hands out a private copy for editing; the sound keeps playing the old samples until Unlock. A
// range past the end wraps to the start: in a buffer of 100 bytes, offset 80 with 50 bytes gives
// parts of 20 and 30. The pointers last until Unlock, and a second Lock before that is refused.
bool Buffer::Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                  uint32_t* bytes2, bool entire) {
    if (locked_ || part1 == nullptr || bytes1 == nullptr) return false;
    const uint32_t size = GetSize();
    if (offset >= size) return false;
    // The whole buffer, still starting at the offset, so it usually comes in two parts.
    if (entire) bytes = size;
    if (bytes == 0 || bytes > size) return false;
    {
        std::lock_guard<std::mutex> lock(mixer_->Mutex());
        staging_ = *voice_->samples;
    }
    lockOffset_ = offset;
    const uint32_t first = std::min(bytes, size - offset);
    const uint32_t second = bytes - first;
    if (second > 0 && (part2 == nullptr || bytes2 == nullptr)) return false;
    // The staging copy is rotated so that both parts are contiguous in it.
    std::rotate(staging_.begin(), staging_.begin() + offset, staging_.end());
    *part1 = staging_.data();
    *bytes1 = first;
    if (part2 != nullptr) *part2 = second > 0 ? staging_.data() + first : nullptr;
    if (bytes2 != nullptr) *bytes2 = second;
    locked_ = true;
    return true;
}

bool Buffer::Unlock() {
    if (!locked_) return false;
    // Undoes the rotation of Lock: with 100 bytes and offset 80, byte 80 went to the front, and
    // bringing the last 80 bytes forward puts it back.
    std::rotate(staging_.begin(), staging_.end() - lockOffset_, staging_.end());
    {
        // The samples are replaced as a whole between two chunks, so a mix never reads a
        // half-written edit. Duplicates of the buffer get the change too.
        std::lock_guard<std::mutex> lock(mixer_->Mutex());
        *voice_->samples = staging_;
    }
    staging_.clear();
    staging_.shrink_to_fit();
    locked_ = false;
    return true;
}

uint32_t Buffer::GetSize() const { return static_cast<uint32_t>(voice_->samples->size()); }

const Format& Buffer::GetFormat() const { return voice_->format; }

uint32_t Buffer::GetFlags() const { return voice_->flags; }

// A null event ends the notification.
void Buffer::SetEndEvent(std::shared_ptr<Event> event) {
    std::lock_guard<std::mutex> lock(mixer_->Mutex());
    voice_->endEvent = std::move(event);
}

// ---- Wave-out -----------------------------------------------------------------------------------

WaveOut::WaveOut(std::shared_ptr<Mixer> mixer, std::shared_ptr<WaveState> state)
    : mixer_(std::move(mixer)), state_(std::move(state)) {}

WaveOut::~WaveOut() { Close(); }

// Marks the header as fit for Write, which refuses it otherwise. No memory is taken or copied.
WaveResult WaveOut::Prepare(WaveHeader* header) {
    if (header == nullptr) return WaveResult::Invalid;
    std::lock_guard<std::mutex> lock(mixer_->Mutex());
    if (state_->closed) return WaveResult::Invalid;
    if (header->flags & kHeaderInQueue) return WaveResult::StillPlaying;
    header->flags |= kHeaderPrepared;
    return WaveResult::Ok;
}

// Works after Close as well, so that the caller can still clean up its headers.
WaveResult WaveOut::Unprepare(WaveHeader* header) {
    if (header == nullptr) return WaveResult::Invalid;
    std::lock_guard<std::mutex> lock(mixer_->Mutex());
    if (header->flags & kHeaderInQueue) return WaveResult::StillPlaying;
    header->flags &= ~kHeaderPrepared;
    return WaveResult::Ok;
}

// Queues the header itself, not a copy: it and its data must stay alive and unchanged until the
// block is marked done. A block already queued is refused, since one header can't stand in the
// queue twice.
WaveResult WaveOut::Write(WaveHeader* header) {
    if (header == nullptr) return WaveResult::Invalid;
    std::lock_guard<std::mutex> lock(mixer_->Mutex());
    if (state_->closed) return WaveResult::Invalid;
    if (!(header->flags & kHeaderPrepared)) return WaveResult::Invalid;
    if (header->flags & kHeaderInQueue) return WaveResult::StillPlaying;
    if (header->data == nullptr && header->bytes > 0) return WaveResult::Invalid;
    header->flags = (header->flags & ~kHeaderDone) | kHeaderInQueue;
    state_->queue.push_back(header);
    return WaveResult::Ok;
}

// Gives back the queued blocks as done without playing the rest of them, and restarts the position
// at 0. A callback must not call this or Close, because it already runs under callbackMutex, which
// both may take.
WaveResult WaveOut::Reset() {
    std::vector<Completion> done;
    {
        std::lock_guard<std::mutex> lock(mixer_->Mutex());
        for (WaveHeader* h : state_->queue) {
            h->flags = (h->flags | kHeaderDone) & ~kHeaderInQueue;
            done.push_back({state_, h});
        }
        state_->queue.clear();
        state_->position = 0;
        state_->consumed = 0;
    }
    Deliver(done);
    return WaveResult::Ok;
}

bool WaveOut::GetPosition(uint32_t* bytes) const {
    if (bytes == nullptr) return false;
    std::lock_guard<std::mutex> lock(mixer_->Mutex());
    uint64_t pos = state_->consumed;
    if (!state_->queue.empty()) {
        const uint32_t align = state_->format.blockAlign;
        const uint32_t frames = state_->queue.front()->bytes / align;
        // Limited to the block's length, since the position can step past the end when the source
        // rate is above the mixer's. With 4096 bytes finished and 100 frames of 4 bytes into the
        // front block, the result is 4496.
        pos += static_cast<uint64_t>(std::min<uint64_t>(state_->position >> 32, frames)) * align;
    }
    *bytes = static_cast<uint32_t>(pos);
    return true;
}

// The order matters: Reset comes first, while callbacks are still allowed, so queued blocks are
// reported as done; then writes are refused and the stream leaves the mixer. The Close message
// comes last and once, however often this is called.
void WaveOut::Close() {
    Reset();
    {
        std::lock_guard<std::mutex> lock(mixer_->Mutex());
        state_->closed = true;
        mixer_->RemoveStream(state_.get());
    }
    // Waits for a callback already running on another thread, so none is in progress when the
    // stream is marked as not open.
    std::lock_guard<std::mutex> lock(state_->callbackMutex);
    if (state_->open) {
        state_->open = false;
        if (state_->callback) state_->callback(WaveMessage::Close, nullptr);
    }
}

const Format& WaveOut::GetFormat() const { return state_->format; }

// ---- The device ---------------------------------------------------------------------------------

namespace {

// Never destroyed, like the event lock: devices and sounds may outlive other statics at exit.
std::mutex& OutputMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}

std::vector<Device*>& Outputs() {
    static std::vector<Device*>* list = new std::vector<Device*>;
    return *list;
}

void SdlMix(void* user, Uint8* stream, int len) {
    // SDL gives the length in bytes, and a stereo frame of 16-bit samples has 4: a request of 2048
    // bytes is 512 frames.
    static_cast<Mixer*>(user)->Mix(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(len) / 4);
}

} // namespace

// The parts of the sinks: SDL uses the first two fields, the null device's clock thread the rest.
// The mutex guards stop.
struct Device::Backend {
    SDL_AudioDeviceID sdl = 0;
    bool subsystem = false;
    std::thread clock;
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
};

// Entering the list makes this device the one GetOutput returns.
Device::Device(Sink sink, uint32_t rate)
    : sink_(sink), mixer_(std::make_shared<Mixer>(rate)), backend_(std::make_unique<Backend>()) {
    std::lock_guard<std::mutex> lock(OutputMutex());
    Outputs().push_back(this);
}

// Whatever drives the mixer is stopped first, because both sinks use it through a plain pointer.
// The SDL device is closed before its subsystem is given up.
Device::~Device() {
    if (backend_->sdl != 0) SDL_CloseAudioDevice(backend_->sdl);   // waits for the callback
    if (backend_->clock.joinable()) {
        {
            // Set under the lock so that the clock thread sees it either before it sleeps or on
            // the wake-up.
            std::lock_guard<std::mutex> lock(backend_->mutex);
            backend_->stop = true;
        }
        backend_->wake.notify_all();
        backend_->clock.join();
    }
    if (backend_->subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    std::lock_guard<std::mutex> lock(OutputMutex());
    auto& list = Outputs();
    // If this was the newest device, GetOutput falls back to the one opened before it.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// When SDL has no audio or its device can't be opened, a null device at the same rate takes its
// place, so the program runs on silently. A device object from the failed attempt gives the
// subsystem back in its destructor.
std::unique_ptr<Device> Device::Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        std::unique_ptr<Device> dev(new Device(Sink::Device, 44100));
        dev->backend_->subsystem = true;
        SDL_AudioSpec want;
        SDL_zero(want);
        want.freq = 44100;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 512;
        want.callback = SdlMix;
        want.userdata = dev->mixer_.get();
        SDL_AudioSpec have;
        // No changes allowed: SDL converts to whatever the hardware takes.
        dev->backend_->sdl = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (dev->backend_->sdl != 0) {
            // SDL opens devices paused; mixing begins here.
            SDL_PauseAudioDevice(dev->backend_->sdl, 0);
            return dev;
        }
    }
    return OpenNull(44100);
}

// Mixes in real time and discards the result, so sounds still end, events are set and blocks are
// reported as if heard.
std::unique_ptr<Device> Device::OpenNull(uint32_t rate) {
    if (rate < kFrequencyMin || rate > kFrequencyMax) return nullptr;
    std::unique_ptr<Device> dev(new Device(Sink::Null, rate));
    Backend* b = dev->backend_.get();
    Mixer* mixer = dev->mixer_.get();
    b->clock = std::thread([b, mixer, rate] {
        const auto start = std::chrono::steady_clock::now();
        uint64_t mixed = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(b->mutex);
                // Sleeps for 10 ms, or ends the thread as soon as the destructor asks.
                if (b->wake.wait_for(lock, std::chrono::milliseconds(10), [b] { return b->stop; })) return;
            }
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
            // Counted from the start and not per turn, so rounding and late wake-ups don't add up:
            // after 10 ms at 44100 the total due is 441 frames.
            const uint64_t due = static_cast<uint64_t>(us) * rate / 1000000;
            // After a long stall, catch up at most one second.
            if (due > mixed + rate) mixed = due - rate;
            if (due > mixed) {
                mixer->Mix(nullptr, static_cast<uint32_t>(due - mixed));
                mixed = due;
            }
        }
    });
    return dev;
}

// Has no thread or callback: time passes only through Advance, which makes results repeatable.
std::unique_ptr<Device> Device::OpenTest(uint32_t rate) {
    if (rate < kFrequencyMin || rate > kFrequencyMax) return nullptr;
    return std::unique_ptr<Device>(new Device(Sink::Test, rate));
}

uint32_t Device::GetRate() const { return mixer_->Rate(); }

std::unique_ptr<Buffer> Device::CreateBuffer(const BufferDesc& desc) {
    if (!IsPlayableFormat(desc.format)) return nullptr;
    if (desc.bytes < kBufferMinBytes || desc.bytes > kBufferMaxBytes) return nullptr;
    auto voice = std::make_shared<Voice>();
    // Starts as silence, which is 0x80 for unsigned 8-bit samples and 0 for 16-bit ones.
    voice->samples = std::make_shared<std::vector<unsigned char>>(desc.bytes, desc.format.bits == 8 ? 0x80 : 0);
    voice->format = desc.format;
    voice->format.extraSize = 0;
    voice->flags = desc.flags;
    voice->frames = desc.bytes / desc.format.blockAlign;
    return std::unique_ptr<Buffer>(new Buffer(mixer_, std::move(voice)));
}

// The copy shares the samples but has its own position and settings; it starts stopped, at the
// beginning and without an end event. The source must belong to the same mixer, as that mixer's
// lock guards the shared samples.
std::unique_ptr<Buffer> Device::DuplicateBuffer(const Buffer& source) {
    if (source.mixer_ != mixer_) return nullptr;
    auto voice = std::make_shared<Voice>();
    {
        std::lock_guard<std::mutex> lock(mixer_->Mutex());
        const Voice& s = *source.voice_;
        voice->samples = s.samples;
        voice->format = s.format;
        voice->flags = s.flags;
        voice->frames = s.frames;
        voice->volume = s.volume;
        voice->pan = s.pan;
        voice->frequency = s.frequency;
    }
    return std::unique_ptr<Buffer>(new Buffer(mixer_, std::move(voice)));
}

std::unique_ptr<WaveOut> Device::OpenWaveOut(const Format& format, WaveCallback callback) {
    // MixStream reads 16-bit samples only, so 8-bit formats are refused here.
    if (!IsPlayableFormat(format) || format.bits != 16) return nullptr;
    auto state = std::make_shared<WaveState>();
    state->format = format;
    state->callback = std::move(callback);
    {
        std::lock_guard<std::mutex> lock(mixer_->Mutex());
        mixer_->AddStream(state);
    }
    std::unique_ptr<WaveOut> out(new WaveOut(mixer_, state));
    // The Open message comes after the mixer's mutex is released, and before the caller has the
    // handle it needs to write blocks.
    std::lock_guard<std::mutex> lock(state->callbackMutex);
    if (state->callback) state->callback(WaveMessage::Open, nullptr);
    return out;
}

// Appends to out, so repeated calls build one recording: 100 frames add 200 values. Other sinks
// are refused, because Mix relies on a single thread calling it.
bool Device::Advance(uint32_t frames, std::vector<int16_t>* out) {
    if (sink_ != Sink::Test) return false;
    if (out == nullptr) {
        mixer_->Mix(nullptr, frames);
        return true;
    }
    const size_t at = out->size();
    out->resize(at + static_cast<size_t>(frames) * 2);
    mixer_->Mix(out->data() + at, frames);
    return true;
}

// The newest device still alive, or null. The pointer is not owned and ends with the device.
Device* GetOutput() {
    std::lock_guard<std::mutex> lock(OutputMutex());
    return Outputs().empty() ? nullptr : Outputs().back();
}

namespace {

DeviceFactory& Factory() {
    static DeviceFactory* factory = new DeviceFactory;
    return *factory;
}

} // namespace

void SetDeviceFactory(DeviceFactory factory) {
    std::lock_guard<std::mutex> lock(OutputMutex());
    Factory() = std::move(factory);
}

std::unique_ptr<Device> CreateDevice() {
    DeviceFactory factory;
    {
        std::lock_guard<std::mutex> lock(OutputMutex());
        // Copied so that the factory runs without the lock: the Device constructor takes the same
        // mutex and would wait for itself.
        factory = Factory();
    }
    return factory ? factory() : Device::Open();
}

// ---- WAV data -----------------------------------------------------------------------------------

namespace {

// WAV numbers are little-endian. Building them from bytes works on any host and at any address.
uint32_t Read32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t Read16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Finds the chunk with the given id among the chunks in [from, end); on success gives the start
// of its contents and its declared size.
bool FindChunk(const unsigned char* bytes, uint64_t from, uint64_t end, const char* id, uint64_t* start,
               uint64_t* size) {
    // Positions have 64 bits so that a declared size near 4 GB can't wrap them. The size is passed
    // back as declared, even beyond the end, and the caller must limit it.
    uint64_t p = from;
    while (p + 8 <= end) {
        const uint64_t declared = Read32(bytes + p + 4);
        if (std::memcmp(bytes + p, id, 4) == 0) {
            *start = p + 8;
            *size = declared;
            return true;
        }
        // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14.
        p += 8 + declared + (declared & 1);
    }
    return false;
}

} // namespace

// Nothing is copied: on success out points into the given bytes, which must outlive it. On failure
// out is left untouched.
bool ParseWave(const unsigned char* bytes, size_t count, WaveData* out) {
    if (bytes == nullptr || out == nullptr) return false;
    const uint64_t total = count;
    // The RIFF chunk of form type "WAVE", searched among the top-level chunks.
    uint64_t p = 0;
    uint64_t riffStart = 0;
    uint64_t riffEnd = 0;
    bool found = false;
    while (p + 12 <= total) {
        const uint64_t declared = Read32(bytes + p + 4);
        if (std::memcmp(bytes + p, "RIFF", 4) == 0 && std::memcmp(bytes + p + 8, "WAVE", 4) == 0) {
            riffStart = p + 12;
            // The declared size counts from after the 8-byte header and so includes the form type.
            // It is cut to the bytes at hand, which bounds the searches below.
            riffEnd = std::min(p + 8 + declared, total);
            found = true;
            break;
        }
        p += 8 + declared + (declared & 1);
    }
    if (!found) return false;

    uint64_t fmtStart = 0;
    uint64_t fmtSize = 0;
    if (!FindChunk(bytes, riffStart, riffEnd, "fmt ", &fmtStart, &fmtSize)) return false;
    // Read at most the 18-byte record; the 16 bytes of the PCM layout must be there.
    const uint64_t present = riffEnd > fmtStart ? riffEnd - fmtStart : 0;
    const uint64_t readable = std::min<uint64_t>({fmtSize, 18, present});
    // All fields up to bits lie within these 16 bytes, so the reads below stay inside the input.
    if (readable < 16) return false;
    const unsigned char* f = bytes + fmtStart;
    Format format;
    format.tag = Read16(f);
    format.channels = Read16(f + 2);
    format.rate = Read32(f + 4);
    format.bytesPerSecond = Read32(f + 8);
    format.blockAlign = Read16(f + 12);
    format.bits = Read16(f + 14);
    // The plain 16-byte record has no such field, so it counts as 0.
    format.extraSize = readable >= 18 ? Read16(f + 16) : 0;
    if (format.tag != kFormatPcm) return false;

    uint64_t dataStart = 0;
    uint64_t dataSize = 0;
    const uint64_t afterFmt = fmtStart + fmtSize + (fmtSize & 1);
    // The data chunk is looked for only after the format chunk. When found, its start is at most
    // the total, so the subtraction below can't wrap.
    if (!FindChunk(bytes, afterFmt, riffEnd, "data", &dataStart, &dataSize)) return false;
    // The declared size is not trusted: only the bytes present are used.
    dataSize = std::min(dataSize, total - dataStart);
    out->format = format;
    out->data = bytes + dataStart;
    out->bytes = static_cast<uint32_t>(dataSize);
    return true;
}

} // namespace plat::audio

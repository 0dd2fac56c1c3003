/*
 * Streams an Ogg Vorbis file to the audio output from a background thread. Open parses the
 * headers, opens the output and allocates a ring of blocks; Play merely sets the state that the
 * thread watches. For each block the thread takes a count from the semaphore, decodes into the
 * block and queues it, and the output's Done message gives the count back. Close has to end the
 * thread before it frees the device, blocks and decoder, because the thread uses them without a
 * lock. Volume, fade and loop settings are shared with the running thread.
 */
#include "engine/io/ogg_stream.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <system_error>

#include "platform/fs/fs.h"

namespace {

// A float converted to a 16-bit sample: clamped first, then truncated toward zero; not-a-number
// gives silence.
int16_t ToSample(float f) {
    // Not-a-number is the only value unequal to itself. It would slip through both range tests,
    // and converting it to an integer is undefined.
    if (f != f) return 0;
    if (f <= -32768.0f) return -32768;
    if (f >= 32767.0f) return 32767;
    return static_cast<int16_t>(f);
}

} // namespace

// ---- Semaphore ----------------------------------------------------------------------------------

void COggStream::Semaphore::Release() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A release beyond the maximum is dropped, so the count cannot report more free blocks
        // than max_.
        if (count_ < max_) ++count_;
    }
    cv_.notify_one();
}

bool COggStream::Semaphore::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return count_ > 0 || interrupted_; });
    // An interrupt wins over an available count and consumes none, and each later Wait fails too
    // until Restore is called.
    if (interrupted_) return false;
    --count_;
    return true;
}

void COggStream::Semaphore::Interrupt() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        interrupted_ = true;
    }
    cv_.notify_all();
}

// Close calls this after joining the thread, when nobody waits any more; it also gives back the
// counts that queued blocks had taken.
void COggStream::Semaphore::Restore() {
    std::lock_guard<std::mutex> lock(mutex_);
    count_ = max_;
    interrupted_ = false;
}

int COggStream::Semaphore::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

// ---- Life cycle ---------------------------------------------------------------------------------

COggStream::COggStream() { hasDevice = plat::audio::GetOutput() != nullptr; }

COggStream::~COggStream() { Close(); }

// The steady clock keeps a fade's length independent of changes to the system time.
int64_t COggStream::NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Hands up to kReadBytes of the file to the Ogg sync layer. At the end of the file it submits zero
// bytes and still returns true, so callers have to detect the end through feof or the page's end
// flag.
bool COggStream::ReadMore() {
    char* buffer = ogg_sync_buffer(&sync, kReadBytes);
    if (buffer == nullptr) return false;
    const size_t n = std::fread(buffer, 1, kReadBytes, file);
    if (std::ferror(file)) return false;
    return ogg_sync_wrote(&sync, static_cast<long>(n)) == 0;
}

// Each flag marks an initialisation that took place, so this can undo an Open that stopped at any
// stage. The block and DSP state go before the info structure, which the DSP state refers to.
void COggStream::ClearDecoder() {
    if (streamReady) ogg_stream_clear(&stream);
    if (syncReady) ogg_sync_clear(&sync);
    if (decoderReady) {
        vorbis_block_clear(&block);
        vorbis_dsp_clear(&dsp);
    }
    if (infoReady) {
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
    streamReady = syncReady = decoderReady = infoReady = false;
}

bool COggStream::Open(const char* path) {
    if (!hasDevice || path == nullptr) return false;
    plat::audio::Device* output = plat::audio::GetOutput();
    if (output == nullptr) return false;
    // A second Open on an open stream would overwrite the live decoder: refused.
    if (file != nullptr) return false;
    if (!thread.joinable()) {
        // The state has to leave kClosed before the thread starts, or the thread would return at
        // its first check.
        state = kStopped;
        try {
            thread = std::thread(&COggStream::StreamThread, this);
        } catch (const std::system_error&) {
            state = kClosed;
            return false;
        }
    }
    // Play works without an open file, so the state can already be playing here; Stop then has to
    // come before Open.
    if (state == kPlaying) return false;
    pageEos = false;

    file = plat::fs::OpenRead(path);
    if (file == nullptr) return false;

    bool ok = false;
    // The loop runs once: each break leaves ok false and lands in the common cleanup below.
    do {
        ogg_sync_init(&sync);
        syncReady = true;
        if (!ReadMore()) break;
        if (ogg_sync_pageout(&sync, &page) != 1) break;   // not an Ogg file
        // Ogg pages belong to a logical stream by serial number, so the decoder adopts that of the
        // first page.
        ogg_stream_init(&stream, ogg_page_serialno(&page));
        streamReady = true;
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
        infoReady = true;
        ogg_stream_pagein(&stream, &page);
        if (ogg_stream_packetout(&stream, &packet) != 1) break;
        // This is the identification header, the first of the three that start a Vorbis stream,
        // which is why the count below begins at 1.
        if (vorbis_synthesis_headerin(&info, &comment, &packet) < 0) break;

        // The comment and setup headers.
        int headers = 1;
        bool failed = false;
        while (headers < 3 && !failed) {
            // A negative result means that bytes were skipped to find a page boundary; neither
            // branch handles it and the loop simply asks again.
            const int r = ogg_sync_pageout(&sync, &page);
            if (r > 0) {
                ogg_stream_pagein(&stream, &page);
                // One page may hold both remaining headers, so its packets are used up before
                // another page is requested.
                while (headers < 3) {
                    const int p = ogg_stream_packetout(&stream, &packet);
                    if (p == 0) break;
                    if (p < 0 || vorbis_synthesis_headerin(&info, &comment, &packet) < 0) {
                        failed = true;
                        break;
                    }
                    ++headers;
                }
            } else if (r == 0) {
                if (std::feof(file) || !ReadMore()) failed = true;   // the file ended before the headers
            }
        }
        if (failed) break;

        if (vorbis_synthesis_init(&dsp, &info) != 0) break;
        vorbis_block_init(&dsp, &block);
        decoderReady = true;

        if (info.rate < static_cast<long>(plat::audio::kFrequencyMin) || info.rate > static_cast<long>(plat::audio::kFrequencyMax)) break;
        const plat::audio::Format format = plat::audio::PcmFormat(info.channels, static_cast<uint32_t>(info.rate), 16);
        device = output->OpenWaveOut(format, [this](plat::audio::WaveMessage message, plat::audio::WaveHeader*) {
            WaveOutProc(message);
        });
        if (!device) break;

        bool allocated = true;
        for (int i = 0; i < kBlockCount; ++i) {
            header[i] = plat::audio::WaveHeader{};
            // The nothrow form turns a failed allocation into null, which leads to the common
            // cleanup instead of an exception.
            blocks[i].reset(new (std::nothrow) char[kBlockBytes]);
            if (!blocks[i]) allocated = false;
            header[i].data = blocks[i].get();
            header[i].bytes = kBlockBytes;
        }
        if (!allocated) break;
        ok = true;
    } while (false);

    if (!ok) {
        // Undone here, so a failed Open holds nothing; the thread stays idle until Close.
        if (device) device->Close();
        device.reset();
        for (auto& b : blocks) b.reset();
        ClearDecoder();
        std::fclose(file);
        file = nullptr;
        return false;
    }
    // Set last, because the thread leaves the device, blocks and decoder alone until it sees this
    // flag.
    fileReady = true;
    return true;
}

bool COggStream::Close() {
    if (!hasDevice) return false;
    if (thread.joinable()) {
        state = kClosed;
        {
            // Taking the mutex for a moment closes the gap between the sleeper's test of the state
            // and its going to sleep. Without it the notification could fall into that gap and the
            // thread would sleep out its full time.
            std::lock_guard<std::mutex> lock(wakeMutex);
        }
        wake.notify_all();
        semaphore.Interrupt();   // a thread waiting for a free block wakes and ends
        thread.join();
    }
    fileReady = false;
    if (device) {
        device->Reset();
        for (auto& h : header) {
            // A block that is still playing cannot be unprepared, so each header gets up to 30
            // tries 100 ms apart, about 3 seconds, before its memory is freed below.
            for (int tries = 0; tries < 30 && device->Unprepare(&h) == plat::audio::WaveResult::StillPlaying; ++tries) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        device->Close();
        device.reset();
    }
    for (int i = 0; i < kBlockCount; ++i) {
        blocks[i].reset();
        header[i] = plat::audio::WaveHeader{};
    }
    ClearDecoder();
    if (file != nullptr) std::fclose(file);
    file = nullptr;
    semaphore.Restore();
    pageEos = false;
    current = 0;
    state = kClosed;
    loops = 0;
    fading = false;
    return true;
}

// ---- Controls -----------------------------------------------------------------------------------

bool COggStream::Play() {
    state = kPlaying;
    return true;
}

bool COggStream::Stop() {
    // Blocks already queued play on, since the device is not touched, and the decoder keeps its
    // place, so a later Play continues from there.
    state = kStopped;
    return true;
}

bool COggStream::IsPlaying() const { return state == kPlaying; }

bool COggStream::SetLoops(int n) {
    if (n < 0) return false;
    // The number counts repeats after the first pass. With 1, the first end leaves 0 and the track
    // plays again; the second leaves -1, which DecodeBuffer takes as finished.
    loops = n;
    return true;
}

bool COggStream::HasDevice() const { return plat::audio::GetOutput() != nullptr; }

bool COggStream::SetVolume(float v) {
    // The negated test also refuses not-a-number, for which every comparison is false; Fade words
    // its range checks the same way.
    if (!(v <= 1.0f)) return false;
    volume = v;
    return true;
}

float COggStream::GetVolume() const { return volume; }

bool COggStream::Fade(float from, float to, int milliseconds) {
    if (!(from >= 0.0f && from <= 1.0f) || !(to >= 0.0f && to <= 1.0f) || milliseconds < 0) return false;
    if (milliseconds == 0) {
        // Nothing to ramp over: the volume takes its end value at once.
        fading = false;
        volume = to;
        return true;
    }
    // Fading is off while the fields change and comes on after the last one is set, so a buffer
    // begun in between sees no ramp instead of a mixture of two.
    fading = false;
    fadeFrom = from;
    fadeTo = to;
    fadeDuration = milliseconds;
    fadeStart = NowMs();
    volume = from;
    fading = true;
    return true;
}

// ---- The streaming thread -----------------------------------------------------------------------

void COggStream::WaveOutProc(plat::audio::WaveMessage message) {
    // Touches nothing but the semaphore, which has its own mutex, so it needs no other lock
    // against the streaming thread.
    if (message == plat::audio::WaveMessage::Done) semaphore.Release();
}

void COggStream::SleepUnlessClosed(int milliseconds) {
    std::unique_lock<std::mutex> lock(wakeMutex);
    // The predicate ends the sleep early on Close and keeps a spurious wake-up from cutting it
    // short.
    wake.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return state == kClosed; });
}

void COggStream::StreamThread() {
    for (;;) {
        // Each pass queues at most one block in normal decoding, so unbroken playback needs blocks
        // that last longer than this sleep on average.
        SleepUnlessClosed(100);
        const int s = state;
        if (s == kClosed) return;
        if (s == kStopped || !fileReady) continue;
        if (!semaphore.Wait()) continue;   // interrupted by Close
        const int r = DecodeBuffer();
        // Only the end of the stream gives 0; an error or a pass without samples gives -1 and uses
        // up no repeat.
        if (r == 0) --loops;
        if (!queued) semaphore.Release();   // the block was not used
        // The ramp in TakeSamples advances by decoded samples, while the clock ends it here and
        // sets the exact target, whatever rounding has left over.
        if (fading && NowMs() > fadeStart + fadeDuration) {
            volume = fadeTo.load();
            fading = false;
        }
    }
}

bool COggStream::QueueCurrent(int filled) {
    plat::audio::WaveHeader& h = header[current];
    // The header must be released by the device before its fields are rewritten. If any call here
    // fails, the block stays current and queued stays false, so the thread gives the count back
    // and the block is tried again.
    if (device->Unprepare(&h) != plat::audio::WaveResult::Ok) return false;
    h.flags = 0;
    h.loops = 0;
    h.next = nullptr;
    h.recorded = 0;
    h.user = 0;
    h.reserved = 0;
    h.data = blocks[current].get();
    h.bytes = static_cast<uint32_t>(filled);
    if (device->Prepare(&h) != plat::audio::WaveResult::Ok) return false;
    if (device->Write(&h) != plat::audio::WaveResult::Ok) return false;
    current = (current + 1) % kBlockCount;
    queued = true;
    return true;
}

void COggStream::Drain() {
    // Every queued block has played when all free-block counts are back; this call's own count
    // is back only if it queued a block.
    const int idle = queued ? kBlockCount : kBlockCount - 1;
    // At most 3000 sleeps of 10 ms, about 30 seconds, so a device that never reports its blocks as
    // done cannot hold the thread for good.
    for (int i = 0; i < 3000 && state != kClosed; ++i) {
        if (semaphore.Count() >= idle) return;
        uint32_t position = 0;
        if (!device->GetPosition(&position)) return;
        SleepUnlessClosed(10);
    }
}

bool COggStream::TakeSamples(int* filled) {
    const int channels = info.channels;
    float** pcm = nullptr;
    int available;
    while ((available = vorbis_synthesis_pcmout(&dsp, &pcm)) > 0) {
        // What does not fit this block stays in the decoder for the next one.
        const int room = (kBlockBytes - 1 - *filled) / (2 * channels);
        // Room counts samples per channel. In stereo each takes 4 bytes, so 11 usable bytes give
        // room for 2, and 3 or fewer give none: the block is full.
        if (room <= 0) return false;
        // The conversion limit covers all channels together, hence the division, while the other
        // two limits are already per channel.
        const int n = std::min({available, kConvertSamples / channels, room});
        const float start = volume;
        const bool ramp = fading;
        float end = start;
        float step = 0.0f;
        float target = start;
        if (ramp) {
            target = fadeTo;
            const int ms = fadeDuration;
            // The change per sample is the whole distance divided by the seconds and by the rate.
            // From 1 to 0 in 2000 ms at 44100 Hz this is -1 / 2 / 44100, about -0.0000113.
            if (ms > 0) step = (target - fadeFrom) / (static_cast<float>(ms) / 1000.0f) / static_cast<float>(info.rate);
        }
        for (int c = 0; c < channels; ++c) {
            // Each channel starts from the same volume, so the samples of one instant get equal
            // gain and all channels finish at the same value.
            float v = start;
            const float* in = pcm[c];
            for (int j = 0; j < n; ++j) {
                const int16_t s = ToSample(in[j] * 32767.0f);
                // Samples are interleaved by channel: in stereo, sample 3 of channel 1 goes to
                // index 1 + 2 * 3 = 7.
                convert[c + channels * j] = ToSample(static_cast<float>(s) * v);
                if (ramp) {
                    v += step;
                    // The sign of the step tells which side of the target counts as past it; the
                    // volume then stays there until the clock ends the fade.
                    if ((step >= 0.0f && v > target) || (step < 0.0f && v < target)) v = target;
                }
            }
            end = v;
        }
        // Written back only during a ramp, so that outside a fade a SetVolume made meanwhile is
        // not overwritten.
        if (ramp) volume = end;
        const int bytes = n * 2 * channels;
        std::memcpy(blocks[current].get() + *filled, convert, static_cast<size_t>(bytes));
        *filled += bytes;
        // Marks the samples as used; otherwise the next vorbis_synthesis_pcmout call would return
        // the same ones again.
        vorbis_synthesis_read(&dsp, n);
    }
    return true;
}

// Returns 1 after queuing a block, 0 at the end of the stream, and -1 on failure or when there is
// nothing to queue. Each round first takes finished samples, then decodes a packet, and asks for a
// new page only when the current one has no packets left.
int COggStream::DecodeBuffer() {
    queued = false;
    if (!hasDevice || !device || loops < 0) return -1;
    int filled = 0;
    bool more = true;
    bool full = false;
    for (;;) {
        if (!TakeSamples(&filled)) {
            full = true;
            break;
        }
        const int p = ogg_stream_packetout(&stream, &packet);
        if (p < 0) return -1;
        if (p > 0) {
            // vorbis_synthesis refuses packets without audio, so headers met again when a repeat
            // restarts the file add no samples.
            if (vorbis_synthesis(&block, &packet) == 0) vorbis_synthesis_blockin(&dsp, &block);
            continue;
        }
        // Every packet of the page has been decoded.
        if (pageEos) {
            pageEos = false;
            more = false;
            break;
        }
        const int r = ogg_sync_pageout(&sync, &page);
        // No complete page is buffered, so the block goes out as far as it is filled, after one
        // read has fetched data for the next pass.
        if (r == 0) break;
        if (r < 0) return -1;
        ogg_stream_pagein(&stream, &page);
        // The flag describes a page whose packets are still to be decoded, so it is acted on only
        // once they have run out.
        pageEos = ogg_page_eos(&page) != 0;
    }

    if (!more) {
        // The end of the stream: the last piece is queued first, so that the silence of the
        // drain falls after it; then the file starts again. The end counts even when the last
        // page gave no samples, so a track played once never starts over.
        if (filled > 0) QueueCurrent(filled);
        Drain();
        // Besides rewinding, fseek clears the end-of-file mark, and the read after it supplies the
        // sync layer for the next pass.
        std::fseek(file, 0, SEEK_SET);
        ReadMore();
        return 0;
    }
    // A full block leaves data waiting in the decoder: no more is read until it is used.
    if (!full && !ReadMore()) return -1;
    // This is normal early on: header packets give no samples, and the first audio packet only
    // prepares the overlap with the next.
    if (filled == 0) return -1;
    if (!QueueCurrent(filled)) return -1;
    return 1;
}

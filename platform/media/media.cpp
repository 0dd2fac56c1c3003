/*
 * Turns a sound file into PCM in memory and plays it through one output buffer. RenderFile() reads
 * and decodes the file and must succeed before Run(), Stop() or SetPosition() can do anything. The
 * end of playback isn't queued anywhere: it is worked out from the running_ and reported_ flags
 * and from whether the buffer still plays, while the shared ended_ event only wakes a waiting
 * thread. Those flags and the buffer are guarded by mutex_, which is released during waits.
 */
#include "platform/media/media.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "platform/fs/fs.h"

namespace plat::media {

namespace {

// Scales by 32767 on both sides and drops the fraction, so 0.5 becomes 16383 and -32768 is never
// produced.
int16_t FloatToSample(float f) {
    // Clamped before the conversion, so that no value (not even a NaN) converts out of range.
    if (!(f > -1.0f)) return -32767;
    if (f >= 1.0f) return 32767;
    return static_cast<int16_t>(f * 32767.0f);
}

// Decodes a whole Ogg Vorbis stream from memory (the first logical stream only).
bool DecodeVorbis(const unsigned char* bytes, size_t count, audio::Format* format, std::vector<unsigned char>* pcm) {
    // The ogg calls take the size as a long, which has only 32 bits on some platforms.
    if (count == 0 || count > 0x7fffffff) return false;
    ogg_sync_state sync;
    ogg_stream_state stream;
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_sync_init(&sync);
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
    // These record which decoder states were set up. Each failure breaks out of the one-pass loop
    // below to the shared cleanup, which may clear only what was initialised.
    bool streamReady = false;
    bool dspReady = false;
    bool ok = false;

    do {
        char* in = ogg_sync_buffer(&sync, static_cast<long>(count));
        if (in == nullptr) break;
        std::memcpy(in, bytes, count);
        if (ogg_sync_wrote(&sync, static_cast<long>(count)) != 0) break;
        ogg_page page;
        if (ogg_sync_pageout(&sync, &page) != 1) break;
        // Ties the stream to the serial number of the first page; pages with another number are
        // refused later, which is how only one logical stream gets decoded.
        if (ogg_stream_init(&stream, ogg_page_serialno(&page)) != 0) break;
        streamReady = true;
        ogg_packet packet;
        if (ogg_stream_pagein(&stream, &page) != 0) break;
        if (ogg_stream_packetout(&stream, &packet) != 1) break;
        if (vorbis_synthesis_headerin(&info, &comment, &packet) < 0) break;
        int headers = 1;
        bool failed = false;
        // Vorbis puts three header packets before the sound, and the first has been read above.
        // The other two may share a page or spread over several, so pages are fetched until both
        // are in.
        while (headers < 3 && !failed) {
            const int r = ogg_sync_pageout(&sync, &page);
            if (r == 0) {
                failed = true;   // the data ended before the headers did
                break;
            }
            if (r < 0) continue;
            ogg_stream_pagein(&stream, &page);   // pages of other streams are refused and skipped
            // Stops right at the third header, so that a sound packet on the same page stays
            // queued for the decoding loop.
            while (headers < 3) {
                const int p = ogg_stream_packetout(&stream, &packet);
                if (p == 0) break;
                if (p < 0 || vorbis_synthesis_headerin(&info, &comment, &packet) < 0) {
                    failed = true;
                    break;
                }
                ++headers;
            }
        }
        if (failed) break;
        if (info.channels != 1 && info.channels != 2) break;
        if (info.rate < static_cast<long>(audio::kFrequencyMin) || info.rate > static_cast<long>(audio::kFrequencyMax)) break;
        if (vorbis_synthesis_init(&dsp, &info) != 0) break;
        dspReady = true;
        vorbis_block_init(&dsp, &block);

        const int channels = info.channels;
        pcm->clear();
        bool more = true;
        while (more) {
            // Empties the packets already queued before asking for another page; the first pass
            // picks up whatever the header pages left behind.
            for (;;) {
                const int p = ogg_stream_packetout(&stream, &packet);
                if (p == 0) break;
                if (p < 0) continue;   // a gap in the data: go on with what follows
                // A packet that fails to decode is left out, and decoding goes on with the next.
                if (vorbis_synthesis(&block, &packet) == 0) vorbis_synthesis_blockin(&dsp, &block);
                float** samples = nullptr;
                int n;
                while ((n = vorbis_synthesis_pcmout(&dsp, &samples)) > 0) {
                    const size_t at = pcm->size();
                    // Sizes are in bytes, two per sample: 1024 stereo frames need 4096. A block
                    // that doesn't fit is dropped whole, so the data always ends on a full frame,
                    // and the shortened sound still counts as decoded.
                    if (at + static_cast<size_t>(n) * channels * 2 > audio::kBufferMaxBytes) {
                        more = false;   // longer than a buffer can hold: cut
                        break;
                    }
                    pcm->resize(at + static_cast<size_t>(n) * channels * 2);
                    unsigned char* outp = pcm->data() + at;
                    for (int j = 0; j < n; ++j) {
                        for (int c = 0; c < channels; ++c) {
                            const int16_t s = FloatToSample(samples[c][j]);
                            std::memcpy(outp, &s, 2);
                            outp += 2;
                        }
                    }
                    // Marks the samples as used; without this, the loop would be handed the same
                    // ones again.
                    vorbis_synthesis_read(&dsp, n);
                }
                if (!more) break;
            }
            if (!more) break;
            const int r = ogg_sync_pageout(&sync, &page);
            // Running out of pages is the normal end, so a file cut short after its headers yields
            // the sound decoded up to there.
            if (r == 0) break;
            if (r < 0) continue;
            ogg_stream_pagein(&stream, &page);
        }
        *format = audio::PcmFormat(channels, static_cast<uint32_t>(info.rate), 16);
        ok = pcm->size() >= audio::kBufferMinBytes;
    } while (false);

    if (dspReady) {
        // The block refers to the decoder state and is therefore cleared before it.
        vorbis_block_clear(&block);
        vorbis_dsp_clear(&dsp);
    }
    if (streamReady) ogg_stream_clear(&stream);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    ogg_sync_clear(&sync);
    return ok;
}

} // namespace

// Recognises the format by content, not by file name. Data that parses as WAV is settled there: an
// unplayable layout or too little sound fails without trying Ogg. After a failure, the contents of
// *pcm mean nothing, since the Ogg path may have filled part of it.
bool DecodeAudio(const unsigned char* bytes, size_t count, audio::Format* format, std::vector<unsigned char>* pcm) {
    if (bytes == nullptr || format == nullptr || pcm == nullptr) return false;
    audio::WaveData wave;
    if (audio::ParseWave(bytes, count, &wave)) {
        if (!audio::IsPlayableFormat(wave.format) || wave.bytes < audio::kBufferMinBytes) return false;
        *format = wave.format;
        format->extraSize = 0;
        pcm->assign(wave.data, wave.data + wave.bytes);
        return true;
    }
    if (count >= 4 && std::memcmp(bytes, "OggS", 4) == 0) return DecodeVorbis(bytes, count, format, pcm);
    return false;
}

Graph::~Graph() {
    std::lock_guard<std::mutex> lock(mutex_);
    buffer_.reset();
}

// The new buffer is stored in buffer_ only as the last step, so a failure at any point leaves the
// graph empty and ready for another try. The lock is held during reading and decoding, so calls
// from the other thread wait until the file is done.
bool Graph::RenderFile(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (buffer_) return false;
    audio::Device* output = audio::GetOutput();
    if (output == nullptr) return false;
    std::vector<char> file;
    if (!fs::ReadFile(name, file)) return false;
    audio::Format format;
    std::vector<unsigned char> pcm;
    if (!DecodeAudio(reinterpret_cast<const unsigned char*>(file.data()), file.size(), &format, &pcm)) return false;
    audio::BufferDesc desc;
    desc.flags = audio::kCtrlFrequency | audio::kCtrlPan | audio::kCtrlVolume | audio::kCtrlPositionNotify;
    desc.bytes = static_cast<uint32_t>(pcm.size());
    desc.format = format;
    auto buffer = output->CreateBuffer(desc);
    if (!buffer) return false;
    void* part1 = nullptr;
    uint32_t bytes1 = 0;
    if (!buffer->Lock(0, 0, &part1, &bytes1, nullptr, nullptr, true)) return false;
    std::memcpy(part1, pcm.data(), bytes1);
    buffer->Unlock();
    // The buffer shares ownership of the event, and gets it before Run() can reach the buffer, so
    // no end of playback goes unsignalled.
    buffer->SetEndEvent(ended_);
    buffer_ = std::move(buffer);
    return true;
}

bool Graph::Run() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!buffer_) return false;
    buffer_->Play(false);
    running_ = true;
    // Each run may report its own end, even if an earlier one was already reported.
    reported_ = false;
    return true;
}

bool Graph::Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!buffer_) return false;
    buffer_->Stop();
    // Without this, the silent buffer would look like playback that had reached its end, and
    // TakeEvent() would report a completion.
    running_ = false;
    return true;
}

// Tells whether Run() was called without a later Stop(). Reaching the end doesn't clear it.
bool Graph::IsRunning() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
}

// Converts time to whole frames, so that the byte position never splits a frame: 1500 ms at 44100
// Hz is frame 66150, or byte 264600 with 4-byte frames. Times past the end go to the last frame.
bool Graph::SetPosition(uint32_t milliseconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!buffer_) return false;
    const audio::Format& f = buffer_->GetFormat();
    const uint64_t frames = buffer_->GetSize() / f.blockAlign;
    // Widened first: at 44100 Hz, a 32-bit product would overflow after about 97 seconds.
    uint64_t frame = static_cast<uint64_t>(milliseconds) * f.rate / 1000;
    if (frame >= frames) frame = frames - 1;
    if (!buffer_->SetCurrentPosition(static_cast<uint32_t>(frame * f.blockAlign))) return false;
    // After a move, the end can be reached and reported again.
    reported_ = false;
    return true;
}

uint32_t Graph::GetDuration() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!buffer_) return 0;
    const audio::Format& f = buffer_->GetFormat();
    // Rounds down: 176400 bytes of 4-byte frames at 44100 Hz are 44100 frames, so 1000 ms.
    return static_cast<uint32_t>(static_cast<uint64_t>(buffer_->GetSize() / f.blockAlign) * 1000 / f.rate);
}

// Needs no lock, because ended_ is set at construction and not replaced. The caller doesn't own
// the pointer.
audio::Event* Graph::GetEventHandle() { return ended_.get(); }

// The caller must hold mutex_. Gives at most one completion per Run() or SetPosition(), with
// reported_ blocking repeats.
bool Graph::TakeEvent(long* code) {
    // Cleared before the test: an end that comes after it sets the handle again.
    ended_->Reset();
    if (buffer_ && running_ && !reported_ && !buffer_->IsPlaying()) {
        reported_ = true;
        *code = kEventComplete;
        return true;
    }
    return false;
}

bool Graph::GetEvent(long* code, int timeoutMs) {
    if (code == nullptr) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        {
            // Held only for the test; keeping it during the wait would block Run() and Stop() on
            // the other thread.
            std::lock_guard<std::mutex> lock(mutex_);
            if (TakeEvent(code)) return true;
        }
        int wait = -1;
        if (timeoutMs >= 0) {
            // Worked out anew each round, so wake-ups that bring no event don't lengthen the total
            // wait. A timeout of 0 tests once and returns.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) return false;
            wait = static_cast<int>(left);
        }
        if (!ended_->Wait(wait)) return false;   // manual-reset: stays set for TakeEvent
    }
}

// Polls the buffer instead of waiting on ended_, and leaves reported_ alone, so the completion can
// still be fetched through GetEvent(). The state is tested before the deadline, so a timeout of 0
// still gives a current answer; a negative one waits without limit.
Completion Graph::WaitForCompletion(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!buffer_ || !running_) return Completion::NotRunning;
            if (!buffer_->IsPlaying()) return Completion::Completed;
        }
        if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline) return Completion::Running;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool Graph::SetVideoOwner(void*) { return false; }
bool Graph::SetVideoVisible(bool) { return false; }
bool Graph::SetVideoPosition(int, int, int, int) { return false; }

} // namespace plat::media

#pragma once
// Ogg Vorbis music streamed from disk to the wave-out stream of the sound output. A streaming
// thread, owned from the first Open to Close, wakes every 100 ms and, while the music plays,
// decodes the next piece of the file into one of four 128 KiB blocks and queues it. The number
// of free blocks is a semaphore that the wave-out completion callback releases. Volume (with an
// optional linear fade) is applied while decoding.
#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/audio/audio.h"

class COggStream {
public:
    static constexpr int kBlockCount = 4;
    static constexpr int kBlockBytes = 0x20000;
    static constexpr int kReadBytes = 4096;
    static constexpr int kConvertSamples = 4096;

    COggStream();
    ~COggStream();
    COggStream(const COggStream&) = delete;
    COggStream& operator=(const COggStream&) = delete;

    // Opens a disk file (never the archive), reads the three Vorbis headers and opens the wave-out
    // stream; starts the streaming thread, idle until Play. false on any failure (the thread then
    // stays idle until Close), while playing, or when a file is already open.
    bool Open(const char* path);
    // Ends the thread, returns every queued block, frees the decoder and the file. false only
    // when there is no sound output.
    bool Close();
    // Decoding starts (or resumes) at the thread's next wake-up.
    bool Play();
    // Decoding stops; queued blocks play out; a later Play goes on where decoding stopped.
    bool Stop();
    bool IsPlaying() const;
    // How many more times the end of the stream may be passed; n < 0 is refused.
    bool SetLoops(int n);
    bool HasDevice() const;
    // v above 1 (or not a number) is refused.
    bool SetVolume(float v);
    float GetVolume() const;
    // A linear ramp of the volume from `from` to `to` over milliseconds of decoded audio; refused
    // unless both lie in [0, 1] and milliseconds >= 0. A fade of 0 ms sets the volume at once.
    bool Fade(float from, float to, int milliseconds);

    // One piece: 1 = queued, the stream goes on; 0 = the end of the stream was reached (the last
    // piece, if any, queued, the device drained and the file rewound); -1 = nothing queued.
    int DecodeBuffer();

    // A counting semaphore that never counts above its maximum and whose waiters can be woken
    // for good (to end the thread): the free-block count.
    class Semaphore {
    public:
        explicit Semaphore(int count) : count_(count), max_(count) {}
        void Release();
        // false when interrupted.
        bool Wait();
        void Interrupt();
        // Back to the full count, not interrupted.
        void Restore();
        int Count() const;

    private:
        mutable std::mutex mutex_;
        std::condition_variable cv_;
        int count_;
        int max_;
        bool interrupted_ = false;
    };

private:
    enum State { kPlaying = 0, kStopped = 1, kClosed = 2 };

    void StreamThread();
    void WaveOutProc(plat::audio::WaveMessage message);
    bool ReadMore();
    // Converts the decoder's samples into the current block; false when the block is full.
    bool TakeSamples(int* filled);
    bool QueueCurrent(int filled);
    void Drain();
    void ClearDecoder();
    void SleepUnlessClosed(int milliseconds);
    static int64_t NowMs();

    std::FILE* file = nullptr;
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    ogg_sync_state sync{};
    ogg_page page{};
    ogg_stream_state stream{};
    ogg_packet packet{};
    vorbis_info info{};
    vorbis_comment comment{};
    int16_t convert[kConvertSamples] = {};
    std::unique_ptr<plat::audio::WaveOut> device;
    plat::audio::WaveHeader header[kBlockCount];
    std::unique_ptr<char[]> blocks[kBlockCount];
    Semaphore semaphore{kBlockCount};
    std::thread thread;
    bool hasDevice = false;
    bool decoderReady = false;
    // Which of sync, stream, info and comment have been initialised (for undoing a failed Open).
    bool syncReady = false;
    bool streamReady = false;
    bool infoReady = false;
    int current = 0;
    bool queued = false;   // the last DecodeBuffer queued a block
    bool pageEos = false;  // the page being decoded is the stream's last

    // Shared with the streaming thread.
    std::atomic<int> state{kClosed};
    std::atomic<int> loops{0};
    std::atomic<float> volume{1.0f};
    std::atomic<bool> fading{false};
    std::atomic<float> fadeFrom{0.0f};
    std::atomic<float> fadeTo{0.0f};
    std::atomic<int64_t> fadeStart{0};
    std::atomic<int> fadeDuration{0};
    std::atomic<bool> fileReady{false};   // the file and decoder are ready for the thread

    std::mutex wakeMutex;
    std::condition_variable wake;
};

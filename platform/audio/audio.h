#pragma once
// The sound output service: a software mixer that plays sound buffers and a streaming wave-out
// queue, on an SDL audio device, on a null sink that keeps time with the system clock (a machine
// without a sound card), or on a test sink that a test advances frame by frame.
//
// Threads: every call may come from any thread; the mixer's state is guarded by one mutex that the
// audio thread holds only while it mixes one short chunk. Wave-out completion callbacks run on the
// thread that mixes (the audio thread, or the test's thread on the test sink), outside that mutex.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace plat::audio {

// ---- Formats ------------------------------------------------------------------------------------

constexpr uint16_t kFormatPcm = 1;

// The PCM layout record of a buffer or a stream (the layout of a WAV file's format chunk).
struct Format {
    uint16_t tag = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;            // frames per second
    uint32_t bytesPerSecond = 0;
    uint16_t blockAlign = 0;      // bytes per frame
    uint16_t bits = 0;            // bits per sample
    uint16_t extraSize = 0;       // bytes of extra format data (0 for PCM)
};

// A PCM format record with consistent block alignment and byte rate.
Format PcmFormat(int channels, uint32_t rate, int bits);

// Whether the mixer plays this layout: PCM, 1 or 2 channels, 8-bit unsigned or 16-bit signed,
// 100 to 200000 frames per second, block alignment channels * bits / 8.
bool IsPlayableFormat(const Format& format);

// ---- Waitable events ----------------------------------------------------------------------------

// A waitable flag, auto-reset (one waiter consumes it) or manual-reset (stays set until Reset).
class Event {
public:
    explicit Event(bool manualReset = false, bool initiallySet = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // Waits until the event is set; timeoutMs < 0 waits forever. false on time-out.
    bool Wait(int timeoutMs);

private:
    friend int WaitAny(Event* const* events, int count, int timeoutMs);
    bool manual_;
    bool set_;
};

// Waits until one of the events is set and returns its index (an auto-reset event is consumed);
// -1 on time-out or when the list is empty or holds a null. timeoutMs < 0 waits forever.
int WaitAny(Event* const* events, int count, int timeoutMs);

// ---- Sound buffers ------------------------------------------------------------------------------

// Buffer capabilities asked for at creation (kept; every buffer has them all).
constexpr uint32_t kCtrlFrequency = 0x0020;
constexpr uint32_t kCtrlPan = 0x0040;
constexpr uint32_t kCtrlVolume = 0x0080;
constexpr uint32_t kCtrlPositionNotify = 0x0100;

// Status bits.
constexpr uint32_t kStatusPlaying = 0x1;
constexpr uint32_t kStatusLooping = 0x4;

// Volume in hundredths of a decibel of attenuation, pan in hundredths of a decibel taken from the
// opposite side, frequency in frames per second (0 = the format's own rate).
constexpr int32_t kVolumeMax = 0;
constexpr int32_t kVolumeMin = -10000;
constexpr int32_t kPanLeft = -10000;
constexpr int32_t kPanRight = 10000;
constexpr uint32_t kFrequencyOriginal = 0;
constexpr uint32_t kFrequencyMin = 100;
constexpr uint32_t kFrequencyMax = 200000;

// Smallest and largest buffer in bytes.
constexpr uint32_t kBufferMinBytes = 4;
constexpr uint32_t kBufferMaxBytes = 0x0FFFFFFF;

struct BufferDesc {
    uint32_t flags = 0;
    uint32_t bytes = 0;
    Format format;
};

class Mixer;
struct Voice;

// One sound held in memory. Made stopped at position 0 and silent until its bytes are written
// through Lock and Unlock. Duplicates share the samples, with their own position and status.
class Buffer {
public:
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // Starts from the current position, looping when loop is true; on a buffer already playing
    // only the looping flag changes. The status is playing as soon as this returns.
    bool Play(bool loop);
    // Pauses at the current position.
    bool Stop();
    uint32_t GetStatus() const;
    bool IsPlaying() const;

    // Play position in bytes (a whole frame).
    uint32_t GetCurrentPosition() const;
    // Moves the play position to the frame holding byte offset; fails past the end.
    bool SetCurrentPosition(uint32_t offset);

    bool SetVolume(int32_t volume);   // kVolumeMin ... kVolumeMax
    int32_t GetVolume() const;
    bool SetPan(int32_t pan);         // kPanLeft ... kPanRight
    int32_t GetPan() const;
    bool SetFrequency(uint32_t hz);   // kFrequencyOriginal or kFrequencyMin ... kFrequencyMax
    uint32_t GetFrequency() const;    // the rate in use

    // Gives write access to bytes from offset (the whole buffer when entire is true), wrapping at
    // the end: the first part is [offset, end), the second part, if any, starts at 0. The parts
    // are a staging copy that Unlock writes back in one step. One lock at a time.
    bool Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
              uint32_t* bytes2, bool entire);
    bool Unlock();

    uint32_t GetSize() const;
    const Format& GetFormat() const;
    uint32_t GetFlags() const;

    // An event set each time a play without looping reaches the end of the buffer (null: none).
    void SetEndEvent(std::shared_ptr<Event> event);

private:
    friend class Device;
    Buffer(std::shared_ptr<Mixer> mixer, std::shared_ptr<Voice> voice);

    std::shared_ptr<Mixer> mixer_;
    std::shared_ptr<Voice> voice_;
    std::vector<unsigned char> staging_;
    uint32_t lockOffset_ = 0;
    bool locked_ = false;
};

// ---- Wave-out stream ----------------------------------------------------------------------------

// Header flags.
constexpr uint32_t kHeaderDone = 0x01;
constexpr uint32_t kHeaderPrepared = 0x02;
constexpr uint32_t kHeaderInQueue = 0x10;

// One block of 16-bit PCM handed to a wave-out stream. The caller owns the header and its data;
// while the header is queued the stream owns both.
struct WaveHeader {
    char* data = nullptr;
    uint32_t bytes = 0;
    uint32_t recorded = 0;
    uintptr_t user = 0;
    uint32_t flags = 0;
    uint32_t loops = 0;
    WaveHeader* next = nullptr;
    uintptr_t reserved = 0;
};

enum class WaveMessage { Open, Close, Done };
enum class WaveResult { Ok, StillPlaying, Invalid };

// Called once per block that the stream has finished with (Done), and at open and close. It must
// not call back into the stream.
using WaveCallback = std::function<void(WaveMessage message, WaveHeader* header)>;

struct WaveState;

// A FIFO of blocks played one after the other. The position counts the bytes played since the
// stream was opened or reset; it stops when the queue runs dry.
class WaveOut {
public:
    ~WaveOut();
    WaveOut(const WaveOut&) = delete;
    WaveOut& operator=(const WaveOut&) = delete;

    WaveResult Prepare(WaveHeader* header);
    // StillPlaying while the header is queued.
    WaveResult Unprepare(WaveHeader* header);
    // Queues a prepared header that is not queued.
    WaveResult Write(WaveHeader* header);
    // Returns every queued block (each marked done, with its callback) and sets the position to 0.
    WaveResult Reset();
    bool GetPosition(uint32_t* bytes) const;
    // Resets, then stops every callback. Never waits for the sink.
    void Close();

    const Format& GetFormat() const;

private:
    friend class Device;
    WaveOut(std::shared_ptr<Mixer> mixer, std::shared_ptr<WaveState> state);

    std::shared_ptr<Mixer> mixer_;
    std::shared_ptr<WaveState> state_;
};

// ---- The output device --------------------------------------------------------------------------

enum class Sink { Device, Null, Test };

// The mixer and its sink. Buffers and streams keep the mixer alive after the device is gone; they
// then no longer advance.
class Device {
public:
    // The audio device (its own audio subsystem started), or the null sink when there is none.
    static std::unique_ptr<Device> Open();
    // A sink that consumes mixed audio in real time and throws it away.
    static std::unique_ptr<Device> OpenNull(uint32_t rate = 44100);
    // A sink that mixes only when the test calls Advance.
    static std::unique_ptr<Device> OpenTest(uint32_t rate = 44100);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    Sink GetSink() const { return sink_; }
    uint32_t GetRate() const;

    // Fails (null) on a layout the mixer does not play or a size outside the limits.
    std::unique_ptr<Buffer> CreateBuffer(const BufferDesc& desc);
    // A buffer sharing the samples of source, stopped at 0, with source's volume, pan, frequency.
    std::unique_ptr<Buffer> DuplicateBuffer(const Buffer& source);
    // A stream of 16-bit PCM, 1 or 2 channels, at format's rate.
    std::unique_ptr<WaveOut> OpenWaveOut(const Format& format, WaveCallback callback);

    // Test sink only: mixes frames now, on the calling thread, appending interleaved stereo
    // 16-bit samples to out when it is not null. false on the other sinks.
    bool Advance(uint32_t frames, std::vector<int16_t>* out = nullptr);

private:
    Device(Sink sink, uint32_t rate);
    struct Backend;

    Sink sink_;
    std::shared_ptr<Mixer> mixer_;
    std::unique_ptr<Backend> backend_;
};

// The process's sound output: the most recently opened device that still exists, or null.
Device* GetOutput();

// The sound object of the program's start-up: the factory's device when a factory is set (tests
// route it to a test sink), else Device::Open (the audio device, or the null sink without one).
using DeviceFactory = std::function<std::unique_ptr<Device>()>;
void SetDeviceFactory(DeviceFactory factory);
std::unique_ptr<Device> CreateDevice();

// ---- WAV data -----------------------------------------------------------------------------------

struct WaveData {
    Format format;
    const unsigned char* data = nullptr;   // points into the parsed block
    uint32_t bytes = 0;
};

// Reads a RIFF WAVE block in memory: the RIFF chunk of form "WAVE", its "fmt " chunk (at most the
// 18-byte record is read; at least 16 bytes must be there; only PCM is accepted), then the "data"
// chunk searched forward from the end of "fmt ". Chunks are padded to even sizes; sizes that run
// past the block are cut to the bytes present. false on anything else.
bool ParseWave(const unsigned char* bytes, size_t count, WaveData* out);

} // namespace plat::audio

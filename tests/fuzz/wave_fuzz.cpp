// Fuzz target: the WAV reader behind wave sounds, fed any file: the RIFF parser, the sound buffer
// made from a block in memory, and the same file loaded by name through the file service (written
// to a private folder first), all on a test sound sink.
//
// A parsed file's sample bytes must lie inside the input, right after a "data" chunk header, and be
// no more than that chunk declares; its format is PCM and is the record of a "fmt " chunk of the
// input. A buffer is made exactly when the parse succeeds with a layout the mixer plays and a size
// within the buffer limits, and it holds those bytes in that layout and plays without reading
// outside them. Loading the file by name must give the same answer and the same samples and leave
// no file open.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/io/file.h"
#include "engine/io/sound.h"
#include "platform/audio/audio.h"
#include "platform/fs/fs.h"
#include "tests/fuzz/scratch_folder.h"

namespace {

namespace pa = plat::audio;

void Check(bool condition) {
    if (!condition) std::abort();
}

std::uint32_t U32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The test sink that every buffer is made on; it mixes only when asked.
pa::Device* Sink() {
    static std::unique_ptr<pa::Device> device = pa::Device::OpenTest();
    return device.get();
}

// Whether the input holds a "fmt " chunk id, a size, and then this layout record.
bool HoldsFormat(const uint8_t* data, size_t size, const pa::Format& f) {
    uint8_t record[16];
    const auto put = [&record](int at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) record[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    put(0, f.tag, 2);
    put(2, f.channels, 2);
    put(4, f.rate, 4);
    put(8, f.bytesPerSecond, 4);
    put(12, f.blockAlign, 2);
    put(14, f.bits, 2);
    for (size_t at = 0; at + 24 <= size; ++at) {
        if (std::memcmp(data + at, "fmt ", 4) == 0 && std::memcmp(data + at + 8, record, 16) == 0) return true;
    }
    return false;
}

void CheckParsed(const uint8_t* data, size_t size, const pa::WaveData& wave) {
    Check(wave.format.tag == pa::kFormatPcm && HoldsFormat(data, size, wave.format));
    Check(wave.data >= data + 8 && wave.data <= data + size);
    Check(wave.bytes <= static_cast<size_t>(data + size - wave.data));
    Check(std::memcmp(wave.data - 8, "data", 4) == 0);
    const std::uint32_t declared = U32(wave.data - 4);
    // The declared size, cut to the bytes present.
    Check(wave.bytes == std::min<std::uint64_t>(declared, static_cast<std::uint64_t>(data + size - wave.data)));
}

// The buffer holds exactly the parsed samples in the parsed layout, stopped at the start.
void CheckBuffer(pa::Buffer& buffer, const pa::WaveData& wave) {
    Check(buffer.GetSize() == wave.bytes);
    const pa::Format& f = buffer.GetFormat();
    Check(f.channels == wave.format.channels && f.rate == wave.format.rate && f.bits == wave.format.bits &&
          f.blockAlign == wave.format.blockAlign);
    Check(buffer.GetCurrentPosition() == 0 && !buffer.IsPlaying());
    void* part1 = nullptr;
    void* part2 = nullptr;
    std::uint32_t bytes1 = 0;
    std::uint32_t bytes2 = 0;
    Check(buffer.Lock(0, 0, &part1, &bytes1, &part2, &bytes2, true));
    Check(bytes1 == wave.bytes && bytes2 == 0 && std::memcmp(part1, wave.data, wave.bytes) == 0);
    Check(buffer.Unlock());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pa::Device* sink = Sink();
    Check(sink != nullptr && pa::GetOutput() == sink);

    pa::WaveData wave;
    const bool parsed = pa::ParseWave(data, size, &wave);
    if (parsed) CheckParsed(data, size, wave);
    const bool playable = parsed && pa::IsPlayableFormat(wave.format) && wave.bytes >= pa::kBufferMinBytes &&
                          wave.bytes <= pa::kBufferMaxBytes;

    std::unique_ptr<pa::Buffer> buffer;
    const int made = CreateWaveBuffer(data, static_cast<int>(size), &buffer);
    Check(made == (playable ? 1 : 0) && (buffer != nullptr) == playable);
    if (buffer) {
        CheckBuffer(*buffer, wave);
        // A short play, once through and then looping, reads only the buffer's own frames.
        Check(buffer->Play(false));
        sink->Advance(64);
        Check(buffer->Play(true));
        sink->Advance(64);
        Check(buffer->Stop() && buffer->GetCurrentPosition() < wave.bytes);
    }

    // The same file by name, through the file service.
    fuzzsupport::ScratchFolder folder;
    folder.Write("fuzz.wav", data, size);
    plat::fs::UseFolder(folder.Path());
    CFileManager* files = GetFileManager();
    files->Init();
    std::unique_ptr<pa::Buffer> loaded;
    const int load = LoadWaveFile("fuzz.wav", &loaded);
    Check(load == made && (loaded != nullptr) == playable);
    if (loaded) CheckBuffer(*loaded, wave);
    Check(files->GetOpenCount() == 0);
    files->Term();
    plat::fs::UseWorkingDirectory();
    return 0;
}

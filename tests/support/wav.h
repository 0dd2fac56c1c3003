#pragma once
// Small sound files for tests: PCM WAV files built in memory, and the test sink's output read
// back one channel at a time.
#include <cstdint>
#include <vector>

namespace testsupport {

// The header fields a test may set apart from the samples.
struct WavFormat {
    uint32_t rate = 8000;
    int bits = 16;               // the sample size the header declares; the samples are written as 16 bits
    uint16_t tag = 1;            // 1 is PCM
    int64_t dataDeclared = -1;   // the data chunk's size field; -1 for the true size
};

// A mono WAV file of the samples, each written as 16 bits: a RIFF "WAVE" chunk with a 16-byte
// "fmt " chunk and a "data" chunk.
std::vector<unsigned char> Wav(const std::vector<int16_t>& samples, const WavFormat& format = {});

// The left channel of interleaved stereo samples (what the test sink mixes).
std::vector<int16_t> LeftChannel(const std::vector<int16_t>& stereo);

} // namespace testsupport

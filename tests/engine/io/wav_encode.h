#pragma once
// Makes PCM WAV files for the sound tests (mono, 16 bits, kRate frames a second), and reads the
// test sink's output.
#include <cstdint>
#include <vector>

namespace wavtest {

inline constexpr int kRate = 8000;

inline void Put32(std::vector<unsigned char>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<unsigned char>(x >> (8 * i)));
}

inline void Put16(std::vector<unsigned char>& v, uint16_t x) {
    v.push_back(static_cast<unsigned char>(x));
    v.push_back(static_cast<unsigned char>(x >> 8));
}

// A mono 16-bit PCM WAV file; dataDeclared overrides the data chunk's size field.
inline std::vector<unsigned char> Wav(const std::vector<int16_t>& samples, int64_t dataDeclared = -1, uint16_t tag = 1) {
    std::vector<unsigned char> data;
    for (int16_t s : samples) Put16(data, static_cast<uint16_t>(s));
    std::vector<unsigned char> f = {'R', 'I', 'F', 'F'};
    Put32(f, static_cast<uint32_t>(4 + 8 + 16 + 8 + data.size()));
    f.insert(f.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(f, 16);
    Put16(f, tag);
    Put16(f, 1);
    Put32(f, kRate);
    Put32(f, kRate * 2);
    Put16(f, 2);
    Put16(f, 16);
    f.insert(f.end(), {'d', 'a', 't', 'a'});
    Put32(f, static_cast<uint32_t>(dataDeclared >= 0 ? dataDeclared : static_cast<int64_t>(data.size())));
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

inline const std::vector<int16_t> kTone = {100, 200, 300, 400, 500, 600, 700, 800};

// The left channel of the sink's interleaved stereo output.
inline std::vector<int16_t> Left(const std::vector<int16_t>& out) {
    std::vector<int16_t> v;
    for (size_t i = 0; i < out.size(); i += 2) v.push_back(out[i]);
    return v;
}

} // namespace wavtest

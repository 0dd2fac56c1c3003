/*
 * Builds a mono WAV file as bytes by appending each field in little-endian order, so the result
 * doesn't depend on the host, and picks every other sample out of interleaved stereo.
 */
#include "support/wav.h"

#include <cstddef>

namespace testsupport {

namespace {

void Put32(std::vector<unsigned char>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<unsigned char>(x >> (8 * i)));
}

void Put16(std::vector<unsigned char>& v, uint16_t x) {
    v.push_back(static_cast<unsigned char>(x));
    v.push_back(static_cast<unsigned char>(x >> 8));
}

} // namespace

std::vector<unsigned char> Wav(const std::vector<int16_t>& samples, const WavFormat& format) {
    std::vector<unsigned char> data;
    for (int16_t s : samples) Put16(data, static_cast<uint16_t>(s));
    const uint32_t bytesPerSample = static_cast<uint32_t>(format.bits / 8);
    std::vector<unsigned char> f = {'R', 'I', 'F', 'F'};
    // The RIFF size comes from the true data size even when dataDeclared is set: two samples make
    // 4 data bytes and a size of 40.
    Put32(f, static_cast<uint32_t>(4 + 8 + 16 + 8 + data.size()));
    f.insert(f.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(f, 16);
    Put16(f, format.tag);
    Put16(f, 1);
    Put32(f, format.rate);
    Put32(f, format.rate * bytesPerSample);
    // With bits at 8 the header declares 1 byte a frame, though two bytes a sample are still
    // written.
    Put16(f, static_cast<uint16_t>(bytesPerSample));
    Put16(f, static_cast<uint16_t>(format.bits));
    f.insert(f.end(), {'d', 'a', 't', 'a'});
    Put32(f, static_cast<uint32_t>(format.dataDeclared >= 0 ? format.dataDeclared : static_cast<int64_t>(data.size())));
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

std::vector<int16_t> LeftChannel(const std::vector<int16_t>& stereo) {
    std::vector<int16_t> v;
    for (std::size_t i = 0; i < stereo.size(); i += 2) v.push_back(stereo[i]);
    return v;
}

} // namespace testsupport

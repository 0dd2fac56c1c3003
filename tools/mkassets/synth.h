#pragma once
// Placeholder sounds: short PCM WAV tones and Ogg Vorbis melodies.
#include <cstdint>
#include <vector>

#include "tools/mkassets/asset_table.h"

namespace mkassets {

// A mono 16-bit 22050 Hz RIFF WAVE file: the tone of the spec with a quick attack and a decay.
std::vector<std::uint8_t> MakeWave(const SoundSpec& spec);

// The melody of the spec as a stereo 44100 Hz Ogg Vorbis stream. 1 on success, else 0.
int EncodeMusic(const MusicSpec& spec, std::vector<std::uint8_t>& out);

} // namespace mkassets

/*
 * Synthesises placeholder audio in memory: one function builds a PCM WAV file, the other a Vorbis
 * stream in Ogg pages. Both compute samples as tone times envelope times a gain, at a time derived
 * from the sample index, so the waveform needs no state between samples. The WAV path writes a
 * fixed header and then the samples. The music path picks a pitch per beat and feeds blocks of
 * floats through the encoder, whose packets are gathered into pages and appended to the output.
 */
#include "tools/mkassets/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

namespace mkassets {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Low byte first, as RIFF requires, whatever the host's byte order.
void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

// Copies exactly four characters without the terminator, so the tag must have at least four.
void PutTag(std::vector<std::uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// A tone with two overtones, so neighbouring pitches still sound different.
double Tone(double frequency, double t) {
    // The weights add up to 1, so the result stays within -1 to 1 and the callers' gains set the
    // peak.
    return std::sin(2 * kPi * frequency * t) * 0.7 + std::sin(4 * kPi * frequency * t) * 0.2 +
           std::sin(6 * kPi * frequency * t) * 0.1;
}

// Quick rise, then an exponential fall that reaches silence at `length` seconds.
double Envelope(double t, double length) {
    const double attack = 0.005;
    if (t < attack) return t / attack;
    const double tail = std::exp(-4.0 * (t - attack) / length);
    // The exponential alone would stop at about exp(-4) = 0.018, an audible step, so the last 10
    // ms also ramp linearly to zero. With length 0.25 and t 0.245, the tail of 0.021 is halved.
    const double fadeOut = std::fmin(1.0, (length - t) / 0.01);
    return tail * std::fmax(0.0, fadeOut);
}

// Reads whitespace-separated integers and stops at the first thing that is not one: "0 4 x 7"
// gives 0, 4. Null text gives an empty list, which EncodeMusic rejects.
std::vector<int> ParseMelody(const char* text) {
    std::vector<int> notes;
    std::istringstream in(text ? text : "");
    int n = 0;
    while (in >> n) notes.push_back(n);
    return notes;
}

} // namespace

std::vector<std::uint8_t> MakeWave(const SoundSpec& spec) {
    const std::uint32_t rate = 22050;
    // Multiplies before dividing to keep precision, then truncates: 250 ms gives 5512 samples,
    // 11024 data bytes. Zero milliseconds gives a header with no samples.
    const std::uint32_t samples = rate * static_cast<std::uint32_t>(spec.milliseconds) / 1000;
    const std::uint32_t dataBytes = samples * 2;
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field, hence 36 of the 44 header bytes.
    PutU32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, 1);        // PCM
    PutU16(out, 1);        // mono
    PutU32(out, rate);
    PutU32(out, rate * 2); // bytes per second
    PutU16(out, 2);        // block alignment
    PutU16(out, 16);       // bits per sample
    PutTag(out, "data");
    PutU32(out, dataBytes);
    const double length = spec.milliseconds / 1000.0;
    for (std::uint32_t i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double v = Tone(spec.frequency, t) * Envelope(t, length) * 0.6;
        const auto s = static_cast<std::int16_t>(std::lround(std::fmax(-1.0, std::fmin(1.0, v)) * 32767));
        PutU16(out, static_cast<std::uint16_t>(s));
    }
    return out;
}

int EncodeMusic(const MusicSpec& spec, std::vector<std::uint8_t>& out) {
    out.clear();
    const std::vector<int> melody = ParseMelody(spec.melody);
    if (melody.empty() || spec.seconds <= 0 || spec.beatsPerMinute <= 0) return 0;
    const int rate = 44100;
    const int channels = 2;
    const long total = static_cast<long>(rate) * spec.seconds;
    const double beat = 60.0 / spec.beatsPerMinute;

    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.1f) != 0) {
        // Only the info has been set up here, so it is all that needs clearing.
        vorbis_info_clear(&info);
        return 0;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "TITLE", spec.name);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x7A5E0000 + static_cast<int>(std::strlen(spec.name)));

    // Pages point into memory owned by the stream, so the bytes are copied before the next stream
    // call.
    auto append = [&out](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };

    ogg_packet header, headerComment, headerCode;
    // A decoder needs these three packets, in this order, before any audio. Flushing then closes
    // the page, so audio starts on a new one as Vorbis in Ogg requires.
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) append(page);

    const long chunk = 1024;
    long written = 0;
    bool ended = false;
    while (!ended) {
        // One second is 44100 frames: 43 chunks of 1024, one of 68, then a pass with n = 0.
        const long n = written < total ? std::min(chunk, total - written) : 0;
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (long i = 0; i < n; ++i) {
                const double t = static_cast<double>(written + i) / rate;
                // At 120 beats per minute a beat is 0.5 s, so t = 1.75 is note 3, 0.25 s in; a
                // three-note melody has wrapped to its first entry.
                const long note = static_cast<long>(t / beat);
                const double within = t - note * beat;
                const int semitone = melody[static_cast<std::size_t>(note) % melody.size()];
                // Semitones are relative to the root: 12 doubles the frequency, -12 halves it.
                const double frequency = spec.root * std::pow(2.0, semitone / 12.0);
                double v = Tone(frequency, t) * Envelope(within, beat) * 0.4;
                // Fade the last 50 ms so the track ends without a click.
                const double left = (total - (written + i)) / static_cast<double>(rate);
                if (left < 0.05) v *= left / 0.05;
                buffer[0][i] = static_cast<float>(v);
                buffer[1][i] = static_cast<float>(v * 0.8);
            }
            written += n;
        }
        // A count of zero tells the encoder that the input has ended, so it releases its remaining
        // blocks and marks the last packet.
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    append(page);
                    if (ogg_page_eos(&page)) ended = true;
                }
            }
        }
        if (n == 0 && !ended) {
            // Everything is submitted; flush what the stream still holds.
            while (ogg_stream_flush(&stream, &page) != 0) {
                append(page);
                if (ogg_page_eos(&page)) ended = true;
            }
            // Set even without an end-of-stream page, so the loop finishes and the end is
            // signalled only once.
            ended = true;
        }
    }

    ogg_stream_clear(&stream);
    // The block goes before the state it was made from, and the info last, because the state
    // refers to it.
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out.empty() ? 0 : 1;
}

} // namespace mkassets

#pragma once
// Makes Ogg Vorbis files for the sound tests with the reference encoder.
#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace oggtest {

// A sine tone of the given amplitude (0..1), interleaved over channels.
inline std::vector<float> Tone(int channels, int rate, double seconds, double hz = 440.0, double amplitude = 0.5) {
    const int frames = static_cast<int>(rate * seconds);
    std::vector<float> v(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        const float s = static_cast<float>(amplitude * std::sin(2.0 * 3.14159265358979 * hz * i / rate));
        for (int c = 0; c < channels; ++c) v[static_cast<size_t>(i) * channels + c] = s;
    }
    return v;
}

// Encodes interleaved samples. With emptyEndPage the stream's last page carries no packet, only
// the end-of-stream flag, so the end is reached on a page that decodes to nothing; with straddle
// as well, empty pages before it place it across a multiple of straddle bytes.
inline std::vector<unsigned char> Encode(const std::vector<float>& samples, int channels, int rate,
                                         bool emptyEndPage = false, size_t straddle = 0, float quality = 0.2f) {
    std::vector<unsigned char> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1234);
    ogg_page og;
    ogg_packet op;
    auto append = [&out](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };

    ogg_packet h0, h1, h2;
    vorbis_analysis_headerout(&vd, &vc, &h0, &h1, &h2);
    ogg_stream_packetin(&os, &h0);
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    while (ogg_stream_flush(&os, &og) != 0) append(og);

    ogg_int64_t lastGranule = 0;
    auto drain = [&] {
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op) == 1) {
                if (emptyEndPage) op.e_o_s = 0;
                lastGranule = op.granulepos;
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og) != 0) append(og);
            }
        }
    };
    const int frames = static_cast<int>(samples.size() / channels);
    for (int at = 0; at < frames; at += 1024) {
        const int n = std::min(1024, frames - at);
        float** buffer = vorbis_analysis_buffer(&vd, n);
        for (int i = 0; i < n; ++i) {
            for (int c = 0; c < channels; ++c) buffer[c][i] = samples[static_cast<size_t>(at + i) * channels + c];
        }
        vorbis_analysis_wrote(&vd, n);
        drain();
    }
    vorbis_analysis_wrote(&vd, 0);
    drain();
    while (ogg_stream_flush(&os, &og) != 0) append(og);

    if (emptyEndPage) {
        long sequence = os.pageno;
        // A page of `segments` zero-length packets (none: an empty page).
        auto emptyPage = [&](int segments, bool last) {
            std::vector<unsigned char> page(27 + segments, 0);
            std::memcpy(page.data(), "OggS", 4);
            page[5] = last ? 0x04 : 0x00;
            for (int i = 0; i < 8; ++i) page[6 + i] = static_cast<unsigned char>(lastGranule >> (8 * i));
            for (int i = 0; i < 4; ++i) page[14 + i] = static_cast<unsigned char>(1234 >> (8 * i));
            for (int i = 0; i < 4; ++i) page[18 + i] = static_cast<unsigned char>(sequence >> (8 * i));
            page[26] = static_cast<unsigned char>(segments);
            ogg_page og2;
            og2.header = page.data();
            og2.header_len = static_cast<long>(page.size());
            og2.body = page.data();
            og2.body_len = 0;
            ogg_page_checksum_set(&og2);
            out.insert(out.end(), page.begin(), page.end());
            ++sequence;
        };
        if (straddle > 0) {
            // Filler pages place the end page across a multiple of straddle bytes, so that a
            // reader taking straddle bytes at a time finds the end page alone in its next read.
            const size_t target = (out.size() / straddle + 2) * straddle - 10;
            size_t gap = target - out.size();
            while (gap > 0) {
                if (gap >= 27 + 255 + 27) {
                    emptyPage(255, false);
                    gap -= 27 + 255;
                } else if (gap >= 27 + 27) {
                    emptyPage(static_cast<int>(gap - 27 - 27), false);
                    emptyPage(0, false);
                    gap = 0;
                } else {
                    emptyPage(static_cast<int>(gap - 27), false);
                    gap = 0;
                }
            }
        }
        emptyPage(0, true);
    }

    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

} // namespace oggtest

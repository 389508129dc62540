/*
 * Encodes interleaved float frames as an Ogg Vorbis file at variable bitrate. It first checks the
 * settings, then opens the file and writes the three header packets on pages of their own. Frames
 * are then fed in chunks of 1024 through the analysis and bitrate stages, and each page is written
 * as soon as libogg completes it. After the last chunk, a zero-length write marks the end of the
 * stream; encoding stops once the end-of-stream page is written or a final flush empties the
 * stream. The first failed write clears `ok`, which stops every loop, and all library state is
 * cleared before the file is closed.
 */
#include "MusicEncoder.h"

#include <vorbis/vorbisenc.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace musicgen {
namespace {

// A fixed serial number keeps the output identical from run to run.
constexpr int streamSerial = 0x4f535052;

// Deleter for the unique_ptr below, so each early return after the open closes the file.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// Writes the header and then the body, and is true only when both are written in full; a short
// header skips the body.
bool writePage(FILE* out, const ogg_page& page) {
    return std::fwrite(page.header, 1, page.header_len, out) ==
               static_cast<size_t>(page.header_len) &&
           std::fwrite(page.body, 1, page.body_len, out) == static_cast<size_t>(page.body_len);
}

}  // namespace

bool encodeVorbis(const std::vector<float>& samples, int channels, int rate, float quality,
                  const std::string& path, std::string& error) {
    vorbis_info info;
    vorbis_info_init(&info);
    // A non-zero result means this mix of channels, rate and quality is refused; the file is not
    // opened yet, so a refusal leaves nothing on disk.
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        error = "the encoder refuses these settings";
        return false;
    }
    std::unique_ptr<FILE, FileCloser> out(std::fopen(path.c_str(), "wb"));
    if (!out) {
        vorbis_info_clear(&info);
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }

    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "TITLE", "OSPRAIN-4");
    vorbis_comment_add_tag(&comment, "ENCODER", "torvelquinde-musicgen");

    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, streamSerial);

    bool ok = true;
    ogg_packet header, commentPacket, codebooks;
    // Builds the identification, comment and codebook packets that precede all audio.
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebooks);
    ogg_page page;
    // The audio starts on a fresh page, as the format asks.
    while (ok && ogg_stream_flush(&stream, &page) != 0) {
        ok = writePage(out.get(), page);
    }

    // Integer division drops a trailing partial frame: 11 samples in 2 channels give 5 frames.
    const long frames = static_cast<long>(samples.size() / channels);
    const long chunk = 1024;
    long done = 0;
    bool ended = false;
    while (ok && !ended) {
        // With 2500 frames the chunks are 1024, 1024 and 452, then 0, which takes the
        // end-of-stream branch.
        long n = std::min(chunk, frames - done);
        if (n > 0) {
            // The buffer is planar, one array per channel, so this loop de-interleaves: frame
            // done+i, channel c comes from index (done+i)*channels+c.
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (long i = 0; i < n; ++i) {
                for (int c = 0; c < channels; ++c) {
                    buffer[c][i] = samples[static_cast<size_t>((done + i) * channels + c)];
                }
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            done += n;
        } else {
            vorbis_analysis_wrote(&dsp, 0);  // end of stream
        }
        while (ok && vorbis_analysis_blockout(&dsp, &block) == 1) {
            // A null packet routes the block through the bitrate manager, whose packets are
            // drained below.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (ok && vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ok && ogg_stream_pageout(&stream, &page) != 0) {
                    ok = writePage(out.get(), page);
                    // Once this page is written the outer loop ends, and no final flush is needed.
                    if (ogg_page_eos(&page)) {
                        ended = true;
                    }
                }
            }
        }
        // Runs after the zero-length write when no page carried the end-of-stream flag.
        if (n <= 0 && !ended) {
            // Everything is out; a last partial page may still be held.
            while (ok && ogg_stream_flush(&stream, &page) != 0) {
                ok = writePage(out.get(), page);
            }
            ended = true;
        }
    }
    if (!ok) {
        error = "cannot write " + path + ": " + std::strerror(errno);
    }

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    // release() hands the file to an explicit fclose so its result is checked, since buffered data
    // can fail at close; when `ok` is already false the unique_ptr closes it on return.
    if (ok && std::fclose(out.release()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        ok = false;
    }
    return ok;
}

}  // namespace musicgen

// The music generator program: its output format and length, determinism,
// the shape of the piece and its command line.
#include "AudioTestSupport.h"

#include <vrex/File.h>
#include <vrex/VorbisDecoder.h>

#include <cmath>
#include <cstdlib>
#include <sys/wait.h>

namespace {

using audiotest::TempDir;

// Falls back to the current folder when VREX_BINARY_DIR is not set.
std::string generator() {
    const char* binary = std::getenv("VREX_BINARY_DIR");
    return std::string(binary != nullptr ? binary : ".") + "/tools/musicgen/torvelquinde-musicgen";
}

// The generator's error output is discarded. The result is the exit status, or -1 when the process
// did not exit normally, for example when a signal killed it.
int run(const std::string& arguments) {
    std::string command = "'" + generator() + "' " + arguments + " 2>/dev/null";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MusicGenerator, WritesStereoVorbisOfTheAskedLengthTheSameEveryTime) {
    TempDir dir;
    // Each length is generated twice, with the file before and after --seconds: the bytes must
    // match, which checks both the output's determinism and that the order of arguments does not
    // matter.
    for (const char* seconds : {"0.25", "2.5"}) {
        std::string a = dir.file(std::string("a") + seconds + ".ogg");
        std::string b = dir.file(std::string("b") + seconds + ".ogg");
        ASSERT_EQ(run("'" + a + "' --seconds " + seconds), 0);
        ASSERT_EQ(run("--seconds " + std::string(seconds) + " '" + b + "'"), 0);
        EXPECT_TRUE(audiotest::readBytes(a) == audiotest::readBytes(b)) << seconds << " s";

        vrex::Pointer<vrex::VorbisDecoder> decoder =
            new vrex::VorbisDecoder(vrex::File::open(boost::filesystem::path(a), vrex::File::Read));
        vrex::AudioFormat format = decoder->getFormat();
        EXPECT_EQ(format.channels, 2);
        EXPECT_EQ(format.rate, 44100);
        // The expected duration is the asked length rounded to whole frames, for example 0.25 s
        // gives 11025 frames and 2.5 s gives 110250.
        EXPECT_DOUBLE_EQ(decoder->getDuration(), std::llround(std::atof(seconds) * 44100) / 44100.0);
    }
}

// Usage errors exit with 2: no arguments, a missing, negative, too large or non-numeric length,
// two files. A file that cannot be written, here in a folder that does not exist, exits with 1.
TEST(MusicGenerator, RefusesBadCommandLines) {
    TempDir dir;
    EXPECT_EQ(run(""), 2);
    EXPECT_EQ(run("'" + dir.file("x.ogg") + "' --seconds"), 2);
    EXPECT_EQ(run("'" + dir.file("x.ogg") + "' --seconds -3"), 2);
    EXPECT_EQ(run("'" + dir.file("x.ogg") + "' --seconds 171"), 2);
    EXPECT_EQ(run("'" + dir.file("x.ogg") + "' --seconds 2s"), 2);
    EXPECT_EQ(run("'" + dir.file("x.ogg") + "' '" + dir.file("y.ogg") + "'"), 2);
    EXPECT_EQ(run("'" + dir.file("missing/x.ogg") + "' --seconds 1"), 1);
}

// RMS level of [from, to) seconds of one channel.
double level(const std::vector<float>& samples, double from, double to, int channel) {
    // The samples are interleaved stereo, so frame i of a channel is at i * 2 + channel; seconds
    // are truncated to whole frames.
    size_t first = static_cast<size_t>(from * 44100);
    size_t last = static_cast<size_t>(to * 44100);
    double sum = 0;
    for (size_t i = first; i < last; ++i) {
        double v = samples[i * 2 + channel];
        sum += v * v;
    }
    return std::sqrt(sum / static_cast<double>(last - first));
}

TEST(MusicGenerator, ThePieceHasItsSectionsAndEndsInSilence) {
    std::vector<float> piece = musicgen::synthesise(musicgen::pieceSeconds);
    // 170 s at 44100 Hz is 7497000 frames, with two floats each.
    ASSERT_EQ(piece.size(), 7497000u * 2);
    double intro = level(piece, 0, 8, 0);
    double verse = level(piece, 20, 44, 0);
    double breakdown = level(piece, 82, 88, 0);
    double chorus = level(piece, 130, 158, 0);
    EXPECT_GT(intro, 0.01) << "the pad plays from the start";
    EXPECT_GT(verse, 2 * intro) << "bass and drums join";
    EXPECT_LT(breakdown, verse) << "the drums drop out";
    EXPECT_GT(chorus, verse * 0.9);
    EXPECT_LT(level(piece, 169.5, 170, 0), 0.01) << "the outro fades out";
    EXPECT_GT(level(piece, 20, 44, 1), 0.5 * verse) << "both channels play";
    for (float v : piece) {
        ASSERT_LE(std::fabs(v), 1.0f);
    }
}

}  // namespace

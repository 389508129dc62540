// Shared helpers of the audio tests: a private temporary folder, generated
// music files and Debian's oggdec as the reference decoder.
#pragma once

#include "MusicEncoder.h"
#include "MusicSynth.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace audiotest {

class TempDir {
public:
    TempDir() : folder("vrex-audio"), path(folder.path()) {
        if (folder.path().empty())
            ADD_FAILURE() << "no temporary folder";
    }
    std::string file(const std::string& name) const { return (path / name).string(); }

private:
    testsupport::TempFolder folder;

public:
    boost::filesystem::path path;
};

// Synthesises the piece's first `seconds` and encodes it to `path`; returns
// the synthesised samples.
inline std::vector<float> makeMusic(const std::string& path, double seconds) {
    std::vector<float> samples = musicgen::synthesise(seconds);
    std::string error;
    EXPECT_TRUE(musicgen::encodeVorbis(samples, musicgen::channels, musicgen::sampleRate, 0.5f,
                                       path, error))
        << error;
    return samples;
}

inline std::vector<char> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Raw signed 16-bit little-endian samples as oggdec decodes them.
inline std::vector<char> oggdecRaw(const std::string& ogg, const std::string& raw) {
    std::string command = "oggdec -Q -R -b 16 -e 0 -s 1 -o '" + raw + "' '" + ogg + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return readBytes(raw);
}

}  // namespace audiotest

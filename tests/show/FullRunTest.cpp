// The whole show under the test's own Xvfb with the full generated music at a
// small window: it plays from start to end and exits 0 with no console output,
// in about the music's length.
#include "ProductionProcess.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(ProductionFullRun, PlaysTheWholeMusicAndEndsWithExitCode0) {
    ProductionFiles files;
    RunFolder folder;
    folder.linkFile("torvelquinde.dat", files.dataPath());
    const std::string& music = files.musicPath(musicgen::pieceSeconds);
    ASSERT_FALSE(music.empty());
    folder.linkFile("OSPRAIN-4_VREX.ogg", music);

    auto start = std::chrono::steady_clock::now();
    ProductionResult r = runProduction(folder, {"-w", "160", "-h", "90"},
                                       std::chrono::seconds(int(musicgen::pieceSeconds) + 120));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    // The last device buffers (16384 frames) are cut off at the end.
    EXPECT_GT(seconds, musicgen::pieceSeconds - 16384.0 / 44100.0 - 0.5);
    EXPECT_LT(seconds, musicgen::pieceSeconds + 30.0);
}

} // namespace

// The production binary under the test's own Xvfb, in a folder of its own:
// with a short piece of music it plays to the end and exits 0 without a word;
// with a missing, foreign, short or corrupt file it prints the one console
// line and exits 0 without a crash.
#include "ProductionProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

enum class Data { Generated, Missing, Short, Empty, IndexPastVertices };
enum class Music { Short, Missing, RandomBytes, Empty };

struct RunCase {
    const char* name;
    Data data;
    Music music;
    const char* output;
};

TEST(ProductionRun, ConsoleLineAndExitCodeForEachFileFault) {
    const RunCase cases[] = {
        {"everything present", Data::Generated, Music::Short, ""},
        {"no data file", Data::Missing, Music::Short,
         "error for 'torvelquinde.dat' or 'OSPRAIN-4_VREX.ogg': file not found\n"},
        {"no music file", Data::Generated, Music::Missing,
         "error for 'torvelquinde.dat' or 'OSPRAIN-4_VREX.ogg': file not found\n"},
        {"music of random bytes", Data::Generated, Music::RandomBytes, "error: unknown format\n"},
        {"empty music file", Data::Generated, Music::Empty, "error: unknown format\n"},
        {"data file cut short", Data::Short, Music::Short, "error: unexpected end of file\n"},
        {"empty data file", Data::Empty, Music::Short, "error: unexpected end of file\n"},
        {"an index past its object's vertices", Data::IndexPastVertices, Music::Short,
         "error: data corrupt\n"},
    };
    ProductionFiles files;
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunFolder folder;
        switch (c.data) {
        case Data::Generated: folder.linkFile("torvelquinde.dat", files.dataPath()); break;
        case Data::Missing: break;
        case Data::Short: folder.writeFile("torvelquinde.dat", files.dataPrefix(1000000)); break;
        case Data::Empty: folder.writeFile("torvelquinde.dat", ""); break;
        case Data::IndexPastVertices: {
            // The road sign's last 8-bit index raised to its 4 vertices.
            std::string bytes = files.dataPrefix(std::string::npos);
            bytes[0x18032CC + 32838 + 5] = 4;
            folder.writeFile("torvelquinde.dat", bytes);
            break;
        }
        }
        switch (c.music) {
        case Music::Short: folder.linkFile("OSPRAIN-4_VREX.ogg", files.musicPath(2.0)); break;
        case Music::Missing: break;
        case Music::RandomBytes: folder.writeFile("OSPRAIN-4_VREX.ogg", randomBytes(65536)); break;
        case Music::Empty: folder.writeFile("OSPRAIN-4_VREX.ogg", ""); break;
        }
        auto start = std::chrono::steady_clock::now();
        ProductionResult r = runProduction(folder, {"-w", "64", "-h", "48"}, std::chrono::seconds(60));
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.status, 0) << "signal or exit code; -1 when it did not end";
        EXPECT_EQ(r.out, c.output);
        EXPECT_EQ(r.err, "");
        if (c.data == Data::Generated && c.music == Music::Short) {
            EXPECT_GT(seconds, 1.5);
            EXPECT_LT(seconds, 30.0);
        }
    }
}

} // namespace

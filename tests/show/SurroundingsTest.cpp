// The production in hostile surroundings, each run as a process under the
// test's own Xvfb with the generated data file and a short piece of music: a
// locale that is not installed, closed standard streams, FIFOs in place of
// its files, little address space, an OpenGL context below 2.0 or indirect,
// and a sound device that does not keep time. Never a signal, always an end
// and exit code 0, with the console line of the case.
#include "ProductionProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

namespace {

enum class Data { Generated, Missing, Fifo };
enum class Music { Generated, Fifo };

enum class Expect {
    RunsToItsEnd,       // nothing on the console, plays the whole piece
    Line,               // exactly `line` on standard output (when captured)
    ContextLacks,       // the line that names missing entry points, then the failed window
};

struct SurroundingsCase {
    const char* name;
    Data data;
    Music music;
    std::vector<testsupport::SpawnOptions::Variable> environment;
    std::vector<int> closed;
    unsigned long long addressSpaceKiB;
    Expect expect;
    const char* line;
    bool homeWithNullSound; // HOME holds an .asoundrc whose default device is of type null
};

const double musicSeconds = 4.0;
const char* const fileError = "error for 'torvelquinde.dat' or 'OSPRAIN-4_VREX.ogg': access denied\n";
const char* const notFound = "error for 'torvelquinde.dat' or 'OSPRAIN-4_VREX.ogg': file not found\n";
const char* const lacksPrefix = "error: the OpenGL context lacks ";

TEST(Surroundings, EachEndsWithoutASignalAndWithItsConsoleLine) {
    const SurroundingsCase cases[] = {
        {"LANG names a locale that is not installed", Data::Generated, Music::Generated,
         {{"LANG", "zz_ZZ.UTF-8"}, {"LC_ALL", "", true}, {"LC_CTYPE", "", true}}, {}, 0,
         Expect::RunsToItsEnd, "", false},
        {"LC_MESSAGES names a locale that is not installed", Data::Generated, Music::Generated,
         {{"LC_MESSAGES", "xx_YY.UTF-8"}, {"LC_ALL", "", true}}, {}, 0, Expect::RunsToItsEnd, "",
         false},
        {"standard output closed, no data file", Data::Missing, Music::Generated, {}, {1}, 0,
         Expect::Line, "", false},
        {"standard input and error closed, no data file", Data::Missing, Music::Generated, {},
         {0, 2}, 0, Expect::Line, notFound, false},
        {"a FIFO as the data file", Data::Fifo, Music::Generated, {}, {}, 0, Expect::Line,
         fileError, false},
        {"a FIFO as the music", Data::Generated, Music::Fifo, {}, {}, 0, Expect::Line, fileError,
         false},
        // The software renderer starts a thread per core by default, and what
        // fits in a limit depends on their number: pinned, as the README
        // measures it.
        {"address space of 800000 KiB", Data::Generated, Music::Generated,
         {{"LP_NUM_THREADS", "8"}}, {}, 800000, Expect::RunsToItsEnd, "", false},
        {"address space of 700000 KiB", Data::Generated, Music::Generated,
         {{"LP_NUM_THREADS", "8"}}, {}, 700000, Expect::RunsToItsEnd, "", false},
        {"OpenGL 1.5", Data::Generated, Music::Generated, {{"MESA_GL_VERSION_OVERRIDE", "1.5"}},
         {}, 0, Expect::ContextLacks, "", false},
        {"OpenGL 1.3", Data::Generated, Music::Generated, {{"MESA_GL_VERSION_OVERRIDE", "1.3"}},
         {}, 0, Expect::ContextLacks, "", false},
        {"indirect GLX", Data::Generated, Music::Generated, testsupport::indirectGLXEnvironment(),
         {}, 0, Expect::ContextLacks, "", false},
        {"ALSA's default device of type null", Data::Generated, Music::Generated, {}, {}, 0,
         Expect::RunsToItsEnd, "", true},
    };
    ProductionFiles files;
    const std::string music = files.musicPath(musicSeconds);
    ASSERT_FALSE(music.empty());
    for (const SurroundingsCase& c : cases) {
        SCOPED_TRACE(c.name);
#if defined(__SANITIZE_ADDRESS__)
        if (c.addressSpaceKiB != 0) {
            // The sanitizer reserves terabytes of shadow memory up front.
            std::cout << "skipped under AddressSanitizer: " << c.name << std::endl;
            continue;
        }
#endif
        RunFolder folder;
        switch (c.data) {
        case Data::Generated: folder.linkFile("torvelquinde.dat", files.dataPath()); break;
        case Data::Missing: break;
        case Data::Fifo:
            ASSERT_EQ(mkfifo((folder.path + "/torvelquinde.dat").c_str(), 0600), 0);
            break;
        }
        if (c.music == Music::Fifo)
            ASSERT_EQ(mkfifo((folder.path + "/OSPRAIN-4_VREX.ogg").c_str(), 0600), 0);
        else
            folder.linkFile("OSPRAIN-4_VREX.ogg", music);

        testsupport::SpawnOptions options;
        options.environment = c.environment;
        options.closed = c.closed;
        options.addressSpace = c.addressSpaceKiB * 1024;
        testsupport::TempFolder home("show-home");
        if (c.homeWithNullSound) {
            writeBytes(home.path() + "/.asoundrc", "pcm.!default { type null }\n");
            options.environment.push_back({"HOME", home.path()});
        }

        const auto start = std::chrono::steady_clock::now();
        ProductionResult r = runProduction(folder, {"-w", "64", "-h", "48"},
                                           std::chrono::seconds(60), options);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (r.status == -1) {
            ADD_FAILURE() << "did not end within 60 s";
            continue;
        }
        EXPECT_EQ(r.status, 0) << "exit code, or 128 + the signal; stderr: " << r.err;

        switch (c.expect) {
        case Expect::RunsToItsEnd:
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "");
            EXPECT_GE(seconds, musicSeconds - 0.5) << "the show ended before its music";
            break;
        case Expect::Line:
            EXPECT_EQ(r.out, c.line);
            break;
        case Expect::ContextLacks: {
            const bool lacks = r.out.rfind(lacksPrefix, 0) == 0 &&
                               r.out.find('\n') == r.out.size() - 1;
            EXPECT_TRUE(lacks) << "stdout: " << r.out;
            EXPECT_NE(r.out.find("glCreateShader"), std::string::npos) << r.out;
            EXPECT_NE(r.err.find("Vrex: Can't create a GL window"), std::string::npos) << r.err;
            break;
        }
        }
        RecordProperty(std::string(c.name) + ": seconds", std::to_string(seconds));
    }
}

} // namespace

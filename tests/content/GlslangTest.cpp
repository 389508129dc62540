// The GLSL texts against an independent compiler: Khronos' reference front
// end, as GLSL 1.10 (no version line), each program's two stages linked.
#include "TestSupport.h"

#include "content/Shaders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>

namespace {

// Each test gets a fresh temporary folder from SetUp. The shader files and the validator's log are
// written there, and TearDown releases the folder when the test ends.
class Validator : public ::testing::Test {
protected:
    void SetUp() override {
        folder.reset(new testsupport::TempFolder("content-glsl"));
        dir = folder->path();
    }
    void TearDown() override { folder.reset(); }

    // Writes text to dir/name, replacing any earlier file of that name, and returns the path for
    // the command line. The temporary ofstream closes at the end of the statement, so the file is
    // complete before validate runs.
    std::string write(const std::string& name, const char* text) {
        std::string path = dir + "/" + name;
        std::ofstream(path) << text;
        return path;
    }

    // Runs the validator; its output goes into `output`.
    int validate(const std::string& arguments, std::string& output) {
        // The validator's stdout and stderr both go into one log file, which is read back whole
        // after std::system returns. rc is the command's status, so the tests treat 0 as an
        // accepted text.
        std::string log = dir + "/log.txt";
        int rc = std::system((std::string(GLSLANG_VALIDATOR) + " -d " + arguments + " > '" + log +
                              "' 2>&1")
                                 .c_str());
        std::ifstream in(log);
        output.assign(std::istreambuf_iterator<char>(in), {});
        return rc;
    }

    std::unique_ptr<testsupport::TempFolder> folder;
    std::string dir;
};

TEST_F(Validator, EveryTextCompiles) {
    std::set<const char*> distinct;
    // Each text is written under a stage extension (.vert or .frag), which tells the validator
    // which stage to compile it as. There are 15 vertex texts, named V1..V15.
    for (int i = 0; i < 15; ++i) {
        std::string output;
        std::string path = write("V" + std::to_string(i + 1) + ".vert", vertexTexts[i]);
        EXPECT_EQ(validate("'" + path + "'", output), 0) << "V" << i + 1 << "\n" << output;
        distinct.insert(vertexTexts[i]);
    }
    for (int i = 0; i < 16; ++i) {
        std::string output;
        std::string path = write("F" + std::to_string(i + 1) + ".frag", fragmentTexts[i]);
        EXPECT_EQ(validate("'" + path + "'", output), 0) << "F" << i + 1 << "\n" << output;
        distinct.insert(fragmentTexts[i]);
    }
    // The set holds pointers, so 31 means every one of the 15 + 16 array entries is a separate
    // text. The loop then requires that no text carries a version line.
    EXPECT_EQ(distinct.size(), 31u);
    for (const char* text : distinct)
        EXPECT_EQ(std::string(text).find("#version"), std::string::npos);
}

TEST_F(Validator, EveryProgramLinks) {
    // Each table row pairs a program array with its length: 8 + 2 + 3 + 4 = 17 programs in all.
    struct Table {
        const ProgramDesc* programs;
        int count;
    } tables[] = {{mechaPrograms, 8}, {overlayPrograms, 2}, {roadPrograms, 3},
                  {tunnelPrograms, 4}};
    int n = 0;
    std::set<std::string> texts;
    for (const Table& t : tables) {
        // n counts across all tables, so every program gets its own p<n> file names and no earlier
        // program's files are overwritten.
        for (int i = 0; i < t.count; ++i, ++n) {
            const ProgramDesc& d = t.programs[i];
            std::string vs = write("p" + std::to_string(n) + ".vert", d.vertexSource);
            std::string fs = write("p" + std::to_string(n) + ".frag", d.fragmentSource);
            std::string output;
            // -l compiles both stages and links them, so interface mismatches between a program's
            // vertex and fragment text fail here.
            EXPECT_EQ(validate("-l '" + vs + "' '" + fs + "'", output), 0)
                << d.name << "\n" << output;
            texts.insert(d.vertexSource);
            texts.insert(d.fragmentSource);
        }
    }
    // The texts set holds std::string, so it counts distinct contents. Its expected size of 31
    // matches the pointer count in EveryTextCompiles.
    EXPECT_EQ(n, 17);
    // Every text serves a program.
    EXPECT_EQ(texts.size(), 31u);
}

} // namespace

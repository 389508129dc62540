// Fixtures shared by the test programs: private temporary folders, the data
// file generator's output, file bytes, and programs run as child processes.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testsupport {

// Sets one environment variable for its lifetime (nullptr: removes it), then
// puts back what was there, set or unset.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name;
    bool had = false;
    std::string saved;
};

// A folder of its own, <prefix>-XXXXXX under $TMPDIR or /tmp, removed with
// all it holds at the end. path() is empty when it could not be made.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The project's data file generator: the built one, or the one under
// $VREX_BINARY_DIR when the build has none.
std::string datagenProgram();

// Runs the generator to write `output`; fails with the command when the
// generator is missing or does not exit with 0.
::testing::AssertionResult runDatagen(const std::string& output);

// All bytes of a file (none when it cannot be read).
std::vector<unsigned char> readFileBytes(const std::string& path);
std::string readFileText(const std::string& path);

// The surroundings a child starts in, besides its folder.
struct SpawnOptions {
    // Files for standard output and error (inherited where a path is empty).
    std::string outPath, errPath;
    // Variables set for the child ({name, value}) or, with unset, removed.
    struct Variable {
        std::string name, value;
        bool unset = false;
    };
    std::vector<Variable> environment;
    // Descriptors closed in the child (after the files above are opened).
    std::vector<int> closed;
    // Its address space limit (RLIMIT_AS) in bytes; 0 for none.
    unsigned long long addressSpace = 0;
};

// The variables of a process that makes an indirect GLX context:
// LIBGL_ALWAYS_INDIRECT and, under AddressSanitizer, ASAN_OPTIONS as they are
// with the suppression of Mesa's own overread in indirect GLX added
// (indirect-glx.supp), so that no other process passes over what it covers.
std::vector<SpawnOptions::Variable> indirectGLXEnvironment();

// Starts `program` with `args` in `folder`, its standard output and error
// into the files given (inherited where a path is empty). Returns its pid,
// or -1 when no process could be made; a program that cannot be run exits
// with 127.
pid_t spawnIn(const std::string& program, std::vector<std::string> args, const std::string& folder,
              const std::string& outPath = std::string(), const std::string& errPath = std::string());
// The same in the surroundings given. The child exits with 127 when a file
// of theirs cannot be opened, the limit not set or the program not run.
pid_t spawnIn(const std::string& program, std::vector<std::string> args, const std::string& folder,
              const SpawnOptions& options);

// Waits up to `timeout` for child `pid`: its exit code, 128 + the signal that
// ended it, or -1 when it is still running.
int waitForExit(pid_t pid, std::chrono::milliseconds timeout);

} // namespace testsupport

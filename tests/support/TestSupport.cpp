/*
 * POSIX helpers for the test programs: scoped environment variables, private temporary folders,
 * the data generator run through the shell, whole-file reads, and child processes. spawnIn builds
 * argv and the child's environment before fork. After the fork the child only changes directory,
 * redirects, closes descriptors, sets a limit and calls execve, calling _exit(127) on any failure.
 * waitForExit then polls the child until it exits or the deadline passes.
 */
#include "TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

// Only the pointer `name` is stored, so the caller's string must outlive the object.
ScopedVariable::ScopedVariable(const char* name, const char* value) : name(name)
{
    // The old value is copied into `saved` because setenv may invalidate the pointer getenv
    // returned.
    const char* old = std::getenv(name);
    had = old != nullptr;
    if (had)
        saved = old;
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedVariable::~ScopedVariable()
{
    if (had)
        setenv(name, saved.c_str(), 1);
    else
        unsetenv(name);
}

TempFolder::TempFolder(const std::string& prefix)
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; for example, prefix "scene-a" gives "/tmp/scene-a-XXXXXX".
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // On failure path_ stays empty, which callers check.
    if (mkdtemp(buffer.data()) != nullptr)
        path_ = buffer.data();
}

TempFolder::~TempFolder()
{
    if (!path_.empty()) {
        // The error_code overload keeps the destructor from throwing; removal failures are
        // ignored.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

std::string datagenProgram()
{
#ifdef VREX_DATAGEN_PATH
    // A path fixed at build time wins; otherwise $VREX_BINARY_DIR, or the current folder, is used.
    return VREX_DATAGEN_PATH;
#else
    const char* binary = std::getenv("VREX_BINARY_DIR");
    return std::string(binary ? binary : ".") + "/tools/datagen/torvelquinde-datagen";
#endif
}

::testing::AssertionResult runDatagen(const std::string& output)
{
    const std::string tool = datagenProgram();
    // The generator's existence is checked first, so a missing tool gets its own message instead
    // of a shell status.
    if (!std::ifstream(tool).good())
        return ::testing::AssertionFailure() << "no data file generator at " << tool;
    // Single quotes keep paths with spaces as one argument each; the generator's standard output
    // is discarded.
    const std::string command = "'" + tool + "' '" + output + "' > /dev/null";
    const int status = std::system(command.c_str());
    // A child ended by a signal, or one that exits with a non-zero code, fails.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return ::testing::AssertionFailure() << command << " failed with status " << status;
    return ::testing::AssertionSuccess();
}

std::vector<unsigned char> readFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened leaves the stream failed, and the result is empty.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

std::string readFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

pid_t spawnIn(const std::string& program, std::vector<std::string> args, const std::string& folder,
              const std::string& outPath, const std::string& errPath)
{
    SpawnOptions options;
    options.outPath = outPath;
    options.errPath = errPath;
    return spawnIn(program, std::move(args), folder, options);
}

pid_t spawnIn(const std::string& program, std::vector<std::string> args, const std::string& folder,
              const SpawnOptions& options)
{
    std::vector<char*> argv;
    // argv[0] is the program itself; `args` is a by-value copy, so the caller's vector is
    // untouched.
    args.insert(args.begin(), program);
    // argv points into the strings of `args`, so `args` must not change until execve.
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    // Everything the child needs is made before the fork: after it, only
    // calls that are safe in the child of a threaded process.
    std::vector<std::string> variables;
    // An inherited entry is dropped when any override names it, set or unset; for example, an
    // override of PATH removes the inherited PATH=... entry.
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const SpawnOptions::Variable& v : options.environment)
            replaced = replaced || v.name == name;
        if (!replaced)
            variables.push_back(entry);
    }
    // Only overrides without `unset` are added back, so an unset override simply removes the
    // variable.
    for (const SpawnOptions::Variable& v : options.environment)
        if (!v.unset)
            variables.push_back(v.name + "=" + v.value);
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(&v[0]);
    envp.push_back(nullptr);

    // The parent gets the child's pid, or -1 when fork fails, since both are non-zero.
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    const struct {
        int fd;
        const std::string& path;
    } redirections[] = {{1, options.outPath}, {2, options.errPath}};
    // Changing directory before redirecting makes relative output paths resolve inside `folder`.
    if (chdir(folder.c_str()) != 0)
        _exit(127);
    for (const auto& r : redirections) {
        if (r.path.empty())
            continue;
        const int fd = open(r.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || dup2(fd, r.fd) < 0)
            _exit(127);
        // When open returns the target descriptor itself (the old one was closed), it must stay
        // open.
        if (fd != r.fd)
            close(fd);
    }
    for (int fd : options.closed)
        close(fd);
    if (options.addressSpace != 0) {
        // The soft and the hard limit are both set, so the child cannot raise the limit again.
        const rlimit limit = {options.addressSpace, options.addressSpace};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(127);
    }
    execve(program.c_str(), argv.data(), envp.data());
    // This line is reached only when execve fails.
    _exit(127);
}

int waitForExit(pid_t pid, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child runs; a child killed by signal 9 gives
        // 128 + 9 = 137.
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // The deadline is checked after a wait attempt, so a zero timeout still polls once.
        if (std::chrono::steady_clock::now() > end)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::vector<SpawnOptions::Variable> indirectGLXEnvironment() {
    std::vector<SpawnOptions::Variable> variables{{"LIBGL_ALWAYS_INDIRECT", "1"}};
#if defined(__SANITIZE_ADDRESS__)
    const char* options = std::getenv("ASAN_OPTIONS");
    // The suppressions entry is appended after a ':'; with no ASAN_OPTIONS set it starts with ':'.
    // The macro is a string literal joined at compile time.
    variables.push_back({"ASAN_OPTIONS", std::string(options != nullptr ? options : "") +
                                             ":suppressions=" VREX_INDIRECT_GLX_SUPPRESSIONS});
#endif
    return variables;
}

} // namespace testsupport

// Runs the production binary (TORVELQUINDE_PATH) in a temporary folder of its
// own, with its console output captured, and makes the files it reads. The
// one runner of the production for the show's and the display's tests.
#pragma once

#include "TestSupport.h"

#include "DataFile.h"
#include "MusicEncoder.h"
#include "MusicSynth.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}


inline std::string randomBytes(size_t n) {
    std::mt19937 random(1234);
    std::string bytes(n, '\0');
    for (char& b : bytes)
        b = char(random());
    return bytes;
}

// A folder that removes itself.
class RunFolder {
    testsupport::TempFolder folder{"show-run"};

public:
    void writeFile(const std::string& name, const std::string& bytes) {
        writeBytes(path + "/" + name, bytes);
    }
    void linkFile(const std::string& name, const std::string& target) {
        if (symlink(target.c_str(), (path + "/" + name).c_str()) != 0)
            writeFile(name, testsupport::readFileText(target));
    }

    const std::string path = folder.path();
};

// The generated data file and music files, made once on first use.
class ProductionFiles {
public:
    ProductionFiles() : folder() {}

    const std::string& dataPath() {
        if (data.empty()) {
            std::string error;
            std::vector<uint8_t> bytes = datagen::generateDataFile(&error);
            bytes_ = std::string(bytes.begin(), bytes.end());
            data = folder.path + "/torvelquinde.dat";
            writeBytes(data, bytes_);
        }
        return data;
    }
    std::string dataPrefix(size_t n) {
        dataPath();
        return bytes_.substr(0, n);
    }
    // A piece of the show's music `seconds` long.
    const std::string& musicPath(double seconds) {
        std::string& path = music[seconds];
        if (path.empty()) {
            path = folder.path + "/music-" + std::to_string(int(seconds * 1000)) + ".ogg";
            std::string error;
            if (!musicgen::encodeVorbis(musicgen::synthesise(seconds), musicgen::channels,
                                        musicgen::sampleRate, 0.5f, path, error))
                path.clear();
        }
        return path;
    }

private:
    RunFolder folder;
    std::string data, bytes_;
    std::map<double, std::string> music;
};

// The production started in a folder of its own, its console output into
// files there; killed (after SIGCONT, in case it was stopped) when destroyed
// before it ended.
class ProductionProcess {
public:
    // `options` may add variables, closed descriptors and a limit; standard
    // output and error go to files in `folder` unless closed there.
    ProductionProcess(const std::string& folder, std::vector<std::string> args,
                      testsupport::SpawnOptions options = {})
        : outPath(folder + "/.stdout"), errPath(folder + "/.stderr") {
        if (options.outPath.empty())
            options.outPath = outPath;
        if (options.errPath.empty())
            options.errPath = errPath;
        pid = testsupport::spawnIn(TORVELQUINDE_PATH, std::move(args), folder, options);
    }
    ~ProductionProcess() {
        if (pid > 0 && !ended) {
            kill(pid, SIGCONT);
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    ProductionProcess(const ProductionProcess&) = delete;
    ProductionProcess& operator=(const ProductionProcess&) = delete;

    // The exit code, 128 + the signal, or -1 when it has not ended in time.
    int waitForExit(std::chrono::milliseconds timeout) {
        if (pid <= 0)
            return -1;
        if (!ended) {
            status = testsupport::waitForExit(pid, timeout);
            ended = status >= 0;
        }
        return status;
    }
    // A process found ended here is reaped, and its status kept for
    // waitForExit: its pid is never waited on or signalled again.
    bool running() {
        if (ended || pid <= 0)
            return false;
        waitForExit(std::chrono::milliseconds(0));
        return !ended;
    }
    std::string out() const { return testsupport::readFileText(outPath); }
    std::string err() const { return testsupport::readFileText(errPath); }

    const std::string outPath, errPath;
    pid_t pid = -1;

private:
    bool ended = false;
    int status = -1;
};

struct ProductionResult {
    int status = -1; // the exit code, 128 + the signal, or -1 when it did not end in time
    std::string out, err;
};

// Runs the production in `folder` and waits for it; killed when it has not
// ended within `timeout`.
inline ProductionResult runProduction(const RunFolder& folder, std::vector<std::string> args,
                                      std::chrono::milliseconds timeout,
                                      testsupport::SpawnOptions options = {}) {
    ProductionResult result;
    {
        ProductionProcess process(folder.path, std::move(args), std::move(options));
        result.status = process.waitForExit(timeout);
    }
    result.out = testsupport::readFileText(folder.path + "/.stdout");
    result.err = testsupport::readFileText(folder.path + "/.stderr");
    return result;
}

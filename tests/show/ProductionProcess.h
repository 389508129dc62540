// Runs the production binary (TORVELQUINDE_PATH) in a temporary folder of its
// own, with its console output captured, and makes the files it reads.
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

struct ProductionResult {
    int status = -1; // the exit code, 128 + the signal, or -1 when it did not end in time
    std::string out, err;
};

// Runs the production in `folder` and waits for it.
inline ProductionResult runProduction(const RunFolder& folder, std::vector<std::string> args,
                                      std::chrono::milliseconds timeout) {
    ProductionResult result;
    std::string outPath = folder.path + "/.stdout", errPath = folder.path + "/.stderr";
    pid_t pid = testsupport::spawnIn(TORVELQUINDE_PATH, std::move(args), folder.path, outPath, errPath);
    if (pid < 0)
        return result;
    result.status = testsupport::waitForExit(pid, timeout);
    if (result.status < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    result.out = testsupport::readFileText(outPath);
    result.err = testsupport::readFileText(errPath);
    return result;
}

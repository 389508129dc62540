// Runs the production binary (TORVELQUINDE_PATH) in a temporary folder of its
// own, with its console output captured, and makes the files it reads.
#pragma once

#include "DataFile.h"
#include "MusicEncoder.h"
#include "MusicSynth.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

inline std::string makeTempFolder(const char* prefix) {
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    return mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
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
public:
    RunFolder() : path(makeTempFolder("show-run")) {}
    ~RunFolder() {
        if (!path.empty())
            std::system(("rm -rf '" + path + "'").c_str());
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    void writeFile(const std::string& name, const std::string& bytes) {
        writeBytes(path + "/" + name, bytes);
    }
    void linkFile(const std::string& name, const std::string& target) {
        if (symlink(target.c_str(), (path + "/" + name).c_str()) != 0)
            writeFile(name, readBytes(target));
    }

    std::string path;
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
    std::vector<char*> argv;
    args.insert(args.begin(), TORVELQUINDE_PATH);
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.path.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, TORVELQUINDE_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return result;
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    result.out = readBytes(outPath);
    result.err = readBytes(errPath);
    return result;
}

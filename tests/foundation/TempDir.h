// A private temporary folder per test, removed with everything in it.
#pragma once

#include <TestSupport.h>

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <dirent.h>
#include <sys/stat.h>

// Owns a TempFolder made with the "vrex-foundation" prefix; an empty path means creation failed,
// and the constructor throws. Copying is deleted so one object owns the folder.
class TempDir {
public:
    TempDir() : folder("vrex-foundation") {
        if (folder.path().empty())
            throw std::runtime_error("mkdtemp failed");
        // Reachable by the unprivileged user of the access tests.
        chmod(folder.path().c_str(), 0755);
        path = folder.path();
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Joins a name onto the folder, as in dir / "file.txt".
    boost::filesystem::path operator/(const std::string& name) const { return path / name; }

private:
    testsupport::TempFolder folder;

public:
    boost::filesystem::path path;
};

// Binary mode writes the text byte for byte; a failed open is not reported.
inline void writeText(const boost::filesystem::path& path, const std::string& text) {
    std::ofstream out(path.string(), std::ios::binary);
    out << text;
}

inline std::string readText(const boost::filesystem::path& path) {
    std::ifstream in(path.string(), std::ios::binary);
    // Reads the whole file; a file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Open descriptors of this process.
inline int countOpenDescriptors() {
    // The count includes the directory entries "." and "..", plus the descriptor opendir holds, so
    // only differences between two calls mean anything. The result is 0 when /proc cannot be
    // opened.
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr)
            ++count;
        closedir(dir);
    }
    return count;
}

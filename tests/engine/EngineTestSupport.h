// Helpers of the engine tests: a private temporary folder and small files.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include <TestSupport.h>

namespace enginetest {

// A folder of its own under the system's temporary folder, removed with all
// its files at the end of the test.
class TempDir {
public:
    TempDir() : folder_("vrex-engine"), path_(folder_.path())
    {
        if (folder_.path().empty())
            std::abort();
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const boost::filesystem::path& path() const { return path_; }

    // Writes `bytes` into a new file `name` and returns its path.
    boost::filesystem::path write(const std::string& name, const std::vector<unsigned char>& bytes) const
    {
        const boost::filesystem::path file = path_ / name;
        std::ofstream out(file.string(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

private:
    testsupport::TempFolder folder_;
    boost::filesystem::path path_;
};

// n bytes whose value at i is (i * 7 + 3) mod 256: every offset is recognisable.
inline std::vector<unsigned char> patternBytes(size_t n)
{
    std::vector<unsigned char> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    return bytes;
}

} // namespace enginetest

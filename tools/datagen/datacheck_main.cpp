// torvelquinde-datacheck FILE: prints nothing and exits 0 when FILE is a valid
// data file; else prints one line per problem and exits 1.
#include "DataFile.h"

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: torvelquinde-datacheck FILE\n");
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    if (!in) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<uint8_t> data;
    uint8_t buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        data.insert(data.end(), buffer, buffer + n);
    bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<std::string> problems = datagen::checkDataFile(data.data(), data.size());
    const size_t shown = 100;
    for (size_t k = 0; k < problems.size() && k < shown; ++k)
        std::printf("%s: %s\n", argv[1], problems[k].c_str());
    if (problems.size() > shown)
        std::printf("%s: ... and %zu more problems\n", argv[1], problems.size() - shown);
    return problems.empty() ? 0 : 1;
}

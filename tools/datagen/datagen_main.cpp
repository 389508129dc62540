// torvelquinde-datagen OUT.dat: writes the production's data file.
// The file is written beside OUT and renamed into place, so an interrupted
// run never leaves a short file under the name the production opens.
#include "DataFile.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: torvelquinde-datagen OUT.dat\n");
        return 2;
    }
    std::string error;
    std::vector<uint8_t> file = datagen::generateDataFile(&error);
    if (file.empty()) {
        std::fprintf(stderr, "torvelquinde-datagen: %s\n", error.c_str());
        return 1;
    }
    std::string path = argv[1], temporary = path + ".part";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) {
        std::perror(temporary.c_str());
        return 1;
    }
    bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    written = (std::fclose(out) == 0) && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::perror(path.c_str());
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}

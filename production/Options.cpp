#include "Options.h"

#include <cstring>
#include <sstream>

int parseIntOption(const std::string& text) {
    std::stringstream stream(text, std::ios::in | std::ios::out);
    int value = 0;
    stream >> value;
    // Out of range, extraction stores the nearest limit and fails: the value
    // must not become a window size.
    if (stream.fail())
        return 0;
    return value;
}

SizeOptions scanSizeOptions(int argc, const char* const* argv) {
    SizeOptions options;
    int i = 1;
    while (i < argc) {
        bool width = std::strcmp(argv[i], "-w") == 0;
        bool height = std::strcmp(argv[i], "-h") == 0;
        if (width || height) {
            if (i + 1 >= argc)
                break;
            (width ? options.width : options.height) = parseIntOption(argv[i + 1]);
            i += 2;
        } else {
            i += 1;
        }
    }
    return options;
}

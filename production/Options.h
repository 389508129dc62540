// The production's command line: "-w" width and "-h" height of the client
// area, in pixels. Windowed only when both are at least 1.
#pragma once

#include <string>

// The value of an option: a leading decimal int (white space and a sign
// allowed, anything after the number ignored); 0 when the text does not start
// with a number or the number does not fit an int.
int parseIntOption(const std::string& text);

struct SizeOptions {
    int width = 0;
    int height = 0;
};

// Scans argv[1..argc-1]: exactly "-w" or "-h" takes the next argument as its
// value, whatever it looks like, and a later one overrides an earlier one;
// every other argument is skipped on its own; an option with no argument
// after it is ignored.
SizeOptions scanSizeOptions(int argc, const char* const* argv);

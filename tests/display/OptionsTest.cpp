// The production's option parsing and "-w"/"-h" scan.
#include "Options.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

TEST(ParseIntOption, Table) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"800", 800},
        {"640px", 640},
        {"  42", 42},
        {"\t\n7", 7},
        {"+5", 5},
        {"-3", -3},
        {"0", 0},
        {"", 0},
        {"abc", 0},
        {"-w", 0},
        {"px640", 0},
        {"12.9", 12},
        {"0x10", 0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        // Numbers that do not fit an int read as 0, not as a clamped limit.
        {"2147483648", 0},
        {"-2147483649", 0},
        {"99999999999999999999", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseIntOption(c.text), c.value) << "text '" << c.text << "'";
}

TEST(ScanSizeOptions, Table) {
    struct Case {
        std::vector<const char*> args;  // after the program name
        int width;
        int height;
    };
    const Case cases[] = {
        {{}, 0, 0},
        {{"-w", "800", "-h", "600"}, 800, 600},
        {{"-h", "600", "-w", "800"}, 800, 600},
        {{"-w", "800"}, 800, 0},
        {{"-w", "0", "-h", "600"}, 0, 600},
        {{"-w", "abc", "-h", "600"}, 0, 600},
        {{"-width", "800", "-h", "600"}, 0, 600},
        {{"-W", "800", "-H", "600"}, 0, 0},
        {{"-w800", "-h600"}, 0, 0},
        // "-h" takes "-w" as its value; 10 is then skipped.
        {{"-h", "-w", "10"}, 0, 0},
        // A trailing option without a value is ignored.
        {{"-w", "640", "-h"}, 640, 0},
        // A later option overrides an earlier one.
        {{"-w", "1", "-w", "2", "-h", "3"}, 2, 3},
        {{"x", "-w", "320", "y", "-h", "240", "z"}, 320, 240},
        {{"-w", "320px", "-h", " 240"}, 320, 240},
        {{"-w", "4294967616", "-h", "240"}, 0, 240},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"Torvelquinde"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string shown;
        for (const char* a : c.args)
            shown += std::string(" '") + a + "'";
        SizeOptions options = scanSizeOptions(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(options.width, c.width) << "arguments" << shown;
        EXPECT_EQ(options.height, c.height) << "arguments" << shown;
    }
}

}  // namespace

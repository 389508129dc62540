/*
 * Pins down the behaviour of the vrex string helpers with table-driven cases: placeholder filling
 * with arg, toString, substring, findRev, trim and replace. Each row is checked on its own, and
 * the failure message echoes the input. arg replaces only the placeholders with the lowest number,
 * so chained calls fill %0, then %1, and so on.
 */
#include <vrex/String.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// When called with a string literal or a const char*, a temporary std::string is built. It lives
// until the end of the full expression, which covers the arg call that reads the reference.
vrex::StringRef ref(const std::string& s) { return vrex::StringRef(s.data(), s.size()); }

struct ArgCase {
    const char* format;
    const char* value;
    const char* expected;
};

TEST(StringArg, FillsTheLowestPlaceholder) {
    // Traces: in "%1 %0 %0" the lowest number is 0, so both %0 are filled, giving "%1 x x". In
    // "%%0" the first % stays text and %0 becomes x, giving "%x". In "a%00b", "%00" reads as
    // number 0. In "%2 %10 %3" only %2, the lowest, is filled.
    const ArgCase cases[] = {
        {"Content-Length: %0", "42", "Content-Length: 42"},
        {"%1 %0 %0", "x", "%1 x x"},
        {"100%", "x", "100%"},
        {"50% off", "x", "50% off"},
        {"%%0", "x", "%x"},
        {"%0", "%0", "%0"},
        {"%0%0", "", ""},
        {"", "x", ""},
        {"a%00b", "x", "axb"},
        {"%00 %0 %000", "y", "y y y"},
        {"%2 %10 %3", "v", "v %10 %3"},
        {"%", "x", "%"},
        {"%-1 %a %0", "x", "%-1 %a x"},
        // The inserted text is never scanned again.
        {"%0 %1", "%1", "%1 %1"},
        // Numbers that do not fit below the start of the search stay text.
        {"%99999999999 %0", "x", "%99999999999 x"},
        {"%2147483647", "x", "%2147483647"},
        {"%2147483646", "x", "x"},
        {"%99999999999", "x", "%99999999999"},
    };
    for (const ArgCase& c : cases)
        EXPECT_EQ(vrex::arg(ref(c.format), ref(c.value)), c.expected) << "format '" << c.format << "'";
}

TEST(StringArg, SuccessiveCallsFillInTurn) {
    // The first call leaves "%1 x x". The lowest placeholder is now 1, so y fills it.
    const std::string once = vrex::arg(ref("%1 %0 %0"), ref("x"));
    EXPECT_EQ(vrex::arg(ref(once), ref("y")), "y x x");

    const std::string header = "Content-Range: bytes %0-%1/%2";
    // The inner call fills %0 with 500, and the outer call fills %1 with 599. %2 stays for the
    // third call.
    const std::string two = vrex::arg(vrex::arg(ref(header), 500LL), 599LL);
    EXPECT_EQ(two, "Content-Range: bytes 500-599/%2");
    EXPECT_EQ(vrex::arg(ref(two), 1000LL), "Content-Range: bytes 500-599/1000");
}

TEST(StringArg, NumbersAndStrings) {
    EXPECT_EQ(vrex::toString<long long>(-12), "-12");
    EXPECT_EQ(vrex::toString<long long>(5368709120LL), "5368709120");
    // The most negative long long prints fully, so conversion must not negate it into overflow.
    EXPECT_EQ(vrex::toString<long long>(-9223372036854775807LL - 1), "-9223372036854775808");
    EXPECT_EQ(vrex::toString<std::string>("text"), "text");
    EXPECT_EQ(vrex::arg<long long>(ref("%0"), 0), "0");
    EXPECT_EQ(vrex::arg<std::string>(ref("type: %0"), "video/ogg"), "type: video/ogg");
    // The format needs no terminator: only length bytes count.
    EXPECT_EQ(vrex::arg(vrex::StringRef("%0%1", 2), ref("z")), "z");
}

TEST(StringSubstring, Slices) {
    const struct {
        unsigned long from, to;
        const char* expected;
    } cases[] = {
        {1, 3, "el"}, {3, 100, "lo"}, {5, 9, ""}, {7, 9, ""}, {3, 3, ""}, {3, 2, ""}, {0, 5, "hello"},
    };
    // substring takes the bytes from `from` up to `to`, excluding `to`. `to` is cut to the length:
    // {3,100} gives "lo". A from at or past the end, or a to not above from, gives "".
    for (const auto& c : cases)
        EXPECT_EQ(vrex::substring(ref("hello"), c.from, c.to), c.expected) << c.from << ".." << c.to;
    EXPECT_EQ(vrex::substring(ref(""), 0, 1), "");
}

TEST(StringFindRev, SearchesBackwards) {
    const struct {
        const char* s;
        char c;
        int from;
        int expected;
    } cases[] = {
        {"a.b.c", '.', 100, 3}, {"a.b.c", '.', 2, 1}, {"a.b.c", '.', 3, 3}, {"a.b.c", '.', 0, -1},
        {"abc", '.', 2, -1},    {"", '.', 0, -1},     {"", '.', 100, -1},   {"a.b", '.', -5, -5},
        {"a.b", '.', -1, -1},   {".", '.', 0, 0},
    };
    // The search starts at index from itself, inclusive: "a.b.c" from 3 finds 3. A from past the
    // end starts at the last byte, so from 100 finds 3. A negative from comes back unchanged, so
    // -5 gives -5. When nothing is found, the result is -1.
    for (const auto& c : cases)
        EXPECT_EQ(vrex::findRev(c.s, c.c, c.from), c.expected) << "'" << c.s << "' from " << c.from;
}

TEST(StringTrim, DropsControlBytesAndSpacesAtBothEnds) {
    // In the cases shown, the NUL, tab, CR, 0x1f and space bytes are dropped from the ends. DEL
    // (0x7f) and bytes of 0x80 and up are kept, so UTF-8 sequences stay whole.
    EXPECT_EQ(vrex::trim("\t a b\r"), "a b");
    EXPECT_EQ(vrex::trim("    "), "");
    EXPECT_EQ(vrex::trim(""), "");
    EXPECT_EQ(vrex::trim(std::string("\0x\0", 3)), "x");
    EXPECT_EQ(vrex::trim("\x1f" "a\x7f"), "a\x7f");
    EXPECT_EQ(vrex::trim("\xc3\xa9 "), "\xc3\xa9");
    EXPECT_EQ(vrex::trim(" \x80"), "\x80");
}

TEST(StringReplace, Bytes) {
    EXPECT_EQ(vrex::replace("a/b/c", '/', '\\'), "a\\b\\c");
    EXPECT_EQ(vrex::replace("", 'a', 'b'), "");
}

TEST(StringReplace, TextsLeftToRightWithoutRescanning) {
    const struct {
        const char *s, *what, *with, *expected;
    } cases[] = {
        {"aaa", "aa", "b", "ba"},  {"ab", "a", "aa", "aab"},     {"abcabc", "bc", "", "aa"},
        {"xyz", "q", "r", "xyz"},  {"aaaa", "a", "aa", "aaaaaaaa"}, {"", "a", "b", ""},
        {"text", "", "x", "text"},  // an empty what matches nothing
    };
    // After each replacement the search goes on past the inserted text. So "aaa" with "aa" becomes
    // "ba", and "a" by "aa" doubles each a without looping.
    for (const auto& c : cases)
        EXPECT_EQ(vrex::replace(c.s, c.what, c.with), c.expected)
            << "'" << c.what << "' by '" << c.with << "' in '" << c.s << "'";
}

}  // namespace

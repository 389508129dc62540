/*
 * String helpers over StringRef and std::string: arg fills numbered placeholders, and the rest
 * cut, search, trim and replace.
 */
#include <vrex/String.h>

#include <climits>

namespace vrex {

namespace {

bool isNumeral(char c) { return c >= '0' && c <= '9'; }

// Reads the numerals after the "%" at index percent. Returns the index after
// them (percent + 1 when there are none) and the number, saturated at
// INT_MAX so that an oversized number never matches a real lowest one.
std::string::size_type readPlaceholder(const std::string& text, std::string::size_type percent,
                                       int& number) {
    std::string::size_type i = percent + 1;
    long long value = 0;
    while (i < text.size() && isNumeral(text[i])) {
        if (value < INT_MAX)
            value = value * 10 + (text[i] - '0');
        ++i;
    }
    number = value < INT_MAX ? static_cast<int>(value) : INT_MAX;
    return i;
}

}  // namespace

// Replaces every placeholder with the lowest number by value, in two passes: the first finds that
// number and the second substitutes. For "%2 and %1, %1" with "x" the result is "%2 and x, x". A
// "%" with no numerals is not a placeholder, and "%01" counts as 1. Inserted text is skipped, so a
// "%" inside value is never replaced.
std::string arg(StringRef format, StringRef value) {
    std::string result(format.data, format.length);
    if (result.empty())
        return result;

    int lowest = INT_MAX;
    for (std::string::size_type i = 0; i < result.size();) {
        if (result[i] != '%') {
            ++i;
            continue;
        }
        int number;
        const std::string::size_type after = readPlaceholder(result, i, number);
        if (after > i + 1 && number < lowest)
            lowest = number;
        i = after;
    }
    // With no placeholder at all, the format is returned unchanged.
    if (lowest == INT_MAX)
        return result;

    for (std::string::size_type i = 0; i < result.size();) {
        if (result[i] != '%') {
            ++i;
            continue;
        }
        int number;
        const std::string::size_type after = readPlaceholder(result, i, number);
        if (after > i + 1 && number == lowest) {
            result.replace(i, after - i, value.data, value.length);
            i += value.length;
        } else {
            i = after;
        }
    }
    return result;
}

// A to beyond the end is clamped, and a from at or past that end gives an empty string.
std::string substring(StringRef s, unsigned long from, unsigned long to) {
    const unsigned long end = to < s.length ? to : s.length;
    if (from >= end)
        return std::string();
    return std::string(s.data + from, end - from);
}

// Searches backward from index from, clamped to the last character; any negative result means not
// found.
int findRev(const std::string& s, char c, int from) {
    const long long last = static_cast<long long>(s.size()) - 1;
    const long long start = from < last ? from : last;
    if (start < 0)
        return static_cast<int>(start < INT_MIN ? INT_MIN : start);
    for (long long i = start; i >= 0; --i) {
        if (s[static_cast<std::string::size_type>(i)] == c)
            return static_cast<int>(i);
    }
    return -1;
}

std::string trim(const std::string& s) {
    std::string::size_type begin = 0;
    std::string::size_type end = s.size();
    // Bytes up to 32, which are space and the control characters, are removed from both ends.
    while (begin < end && static_cast<unsigned char>(s[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(s[end - 1]) <= 32)
        --end;
    return s.substr(begin, end - begin);
}

std::string replace(const std::string& s, char from, char to) {
    std::string result(s);
    for (char& c : result) {
        if (c == from)
            c = to;
    }
    return result;
}

std::string replace(const std::string& s, const std::string& what, const std::string& with) {
    std::string result(s);
    // An empty pattern returns the copy unchanged, since it would match at every position.
    if (what.empty())
        return result;
    std::string::size_type pos = 0;
    for (;;) {
        pos = result.find(what, pos);
        if (pos == std::string::npos)
            return result;
        result.replace(pos, what.size(), with);
        // Searching resumes after the inserted text, so replacing "a" with "aa" ends: "ab" becomes
        // "aab".
        pos += with.size();
    }
}

}  // namespace vrex

// Byte-string helpers of the utility module: numbered placeholders, slicing,
// searching backwards, trimming and replacing.
//
// Every function works on bytes (no character set is assumed), leaves its
// inputs alone and returns a new std::string. Nothing is shared, so any
// thread may call them. They throw only std::bad_alloc.
#pragma once

#include <vrex/Object.h>

#include <sstream>
#include <string>

namespace vrex {

// The text a std::stringstream writes for the value.
template <typename T>
std::string toString(T value) {
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

// Fills every placeholder "%n" that carries the lowest number n of the format
// with value; the others stay for the next call, so successive calls fill %0,
// %1, %2 in turn. A "%" without numerals is ordinary text, and so is a
// placeholder whose number does not fit below 2147483647. The inserted text
// is never scanned again.
std::string arg(StringRef format, StringRef value);

// arg(format, toString(value)).
template <typename T>
std::string arg(StringRef format, T value) {
    const std::string text = toString<T>(value);
    return arg(format, StringRef(text.data(), text.size()));
}

// The bytes of s from index from up to, not including, min(to, length of s);
// empty when from is not below that end.
std::string substring(StringRef s, unsigned long from, unsigned long to);

// Index of the last c at or before min(from, size - 1); -1 when there is
// none. A negative start is returned as it is (-1 for an empty string).
int findRev(const std::string& s, char c, int from);

// s without its leading and trailing bytes of value 32 or less.
std::string trim(const std::string& s);

// A copy of s with every byte from changed to to.
std::string replace(const std::string& s, char from, char to);

// A copy of s with every occurrence of what, from left to right and never
// overlapping, replaced by with; inserted text is not searched again. An
// empty what matches nothing and returns s unchanged.
std::string replace(const std::string& s, const std::string& what, const std::string& with);

}  // namespace vrex

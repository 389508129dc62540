// The pure steps of a request: the name out of the request line, the name
// made into a path of the served folder, the byte range and the MIME type.
// Each is a plain function of its inputs so that it can be checked alone.
#pragma once

#include <string>

namespace request {

// The name between "GET /" and the next space of a request line; false when
// the line is not such a request.
bool parseRequestLine(const std::string& line, std::string& name);

enum class PathStatus {
    Ok,          // path names something inside the served folder
    BadEscape,   // a "%" not followed by two hex figures: 400
    Refused      // absolute, a ".." element or a control byte: answered as missing
};

// Drops the query, decodes percent-escapes and checks the result; an empty
// name becomes "index.html". path is set in every case (for the console).
PathStatus resolvePath(const std::string& name, std::string& path);

// The range of bytes [start, end) an answer carries.
struct ByteRange {
    long long start = 0;
    long long end = 0;
    bool ranged = false;     // a "Range:" line was applied: 206
    bool malformed = false;  // a number was missing or did not fit
    // ranged and no byte can be sent: 416.
    bool unsatisfiable() const { return ranged && (malformed || start >= end); }
};

// What one "Range:" line contributes, kept in place of the line until the
// size of the file is known: its form and its numbers.
struct RangeSpec {
    bool suffix = false;     // "-n": n bytes back from the end reached so far
    bool firstBad = false;   // the first number (or n) was missing or did not fit
    bool hasLast = false;    // a last byte follows the dash
    bool lastBad = false;    // that number was missing or did not fit
    long long first = 0;     // the first byte, or n
    long long last = 0;      // the last byte
};

// Reads a header line that begins with "Range:" into spec; false for every
// other line.
bool parseRangeLine(const std::string& line, RangeSpec& spec);

// Applies one Range line to range, whose end starts at the size of the file;
// successive lines are applied in the order they came.
void applyRange(const RangeSpec& spec, ByteRange& range);

// The extension of the last "/"-element of path, dot included; empty when
// there is none.
std::string extensionOf(const std::string& path);

// path between double quotes, each '"' and '&' preceded by '&'; a control
// character (C0, DEL or C1, as a byte or as UTF-8) and, as UTF-8, a
// character of Unicode's Bidi_Control set (U+061C, U+200E, U+200F, U+202A
// to U+202E, U+2066 to U+2069) or a line or paragraph separator (U+2028,
// U+2029) is written as one '?', so that no name can reach the terminal raw
// or reorder its line. Printable UTF-8 is kept whole.
std::string quote(const std::string& path);

}  // namespace request

// The pure steps of a request: request line, path, range, extension, quoting.
#include "Request.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using request::PathStatus;

// Only an upper-case GET followed by one space, a target that begins with a slash, and another
// space passes. The name is the target without its slash, up to the next space, with the query
// kept and nothing decoded. So "GET /a b HTTP/1.1" gives "a", while "GET /index.html" fails
// because no space follows the target.
TEST(RequestLine, TakesTheNameOfAGet) {
    const struct {
        const char* line;
        bool ok;
        const char* name;
    } cases[] = {
        {"GET / HTTP/1.1", true, ""},
        {"GET /index.html HTTP/1.1", true, "index.html"},
        {"GET /a b HTTP/1.1", true, "a"},
        {"GET /x%20y?q=1 HTTP/1.0", true, "x%20y?q=1"},
        {"GET / ", true, ""},
        {"POST / HTTP/1.1", false, ""},
        {"get / HTTP/1.1", false, ""},
        {"GET x HTTP/1.1", false, ""},
        {"GET /index.html", false, ""},
        {"GET  / HTTP/1.1", false, ""},
        {"GET", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        // The name starts as "unset" so that a success that leaves it unwritten shows up. The "GET
        // / " case also proves that an empty name is really assigned.
        std::string name = "unset";
        EXPECT_EQ(request::parseRequestLine(c.line, name), c.ok) << "'" << c.line << "'";
        if (c.ok) {
            EXPECT_EQ(name, c.name) << "'" << c.line << "'";
        }
    }
}

// The query is cut off before decoding, which is why "?x=1&y=.." passes and why "%3F" stays as a
// literal '?' in the name. An empty result becomes index.html. Checks run after decoding, so an
// encoded ".." or '/' is refused like a plain one. A ".." element, a leading slash or any byte
// from 0 to 0x1F or 0x7F refuses the path, but ".." inside a longer element does not.
TEST(RequestPath, DecodesThenRefusesWhatEscapes) {
    const struct {
        std::string name;
        PathStatus status;
        std::string path;
    } cases[] = {
        {"", PathStatus::Ok, "index.html"},
        {"?x=1", PathStatus::Ok, "index.html"},
        {"index.html?x=1&y=..", PathStatus::Ok, "index.html"},
        {"with%20space.png", PathStatus::Ok, "with space.png"},
        {"a%22b%26c.txt", PathStatus::Ok, "a\"b&c.txt"},
        {"q%3Fmark", PathStatus::Ok, "q?mark"},
        {"sub/page.htm", PathStatus::Ok, "sub/page.htm"},
        {"sub/", PathStatus::Ok, "sub/"},
        {"..a/b..", PathStatus::Ok, "..a/b.."},
        {"%c3%a9t%C3%A9", PathStatus::Ok, "\xc3\xa9t\xc3\xa9"},
        {"../etc/passwd", PathStatus::Refused, "../etc/passwd"},
        {"sub/../index.html", PathStatus::Refused, "sub/../index.html"},
        {"sub/..", PathStatus::Refused, "sub/.."},
        {"..", PathStatus::Refused, ".."},
        {"%2e%2e/etc/passwd", PathStatus::Refused, "../etc/passwd"},
        {"..%2fetc%2fpasswd", PathStatus::Refused, "../etc/passwd"},
        {"sub%2F%2E%2E%2F..%2Fx", PathStatus::Refused, "sub/../../x"},
        {"/etc/passwd", PathStatus::Refused, "/etc/passwd"},
        {"%2fetc/passwd", PathStatus::Refused, "/etc/passwd"},
        {"a%00b", PathStatus::Refused, std::string("a\0b", 3)},
        {"a%0ab", PathStatus::Refused, "a\nb"},
        {"a%7f", PathStatus::Refused, "a\x7f"},
        {"a\tb", PathStatus::Refused, "a\tb"},
        {"100%", PathStatus::BadEscape, "100%"},
        {"a%zz", PathStatus::BadEscape, "a%zz"},
        {"a%4", PathStatus::BadEscape, "a%4"},
        {"%%41", PathStatus::BadEscape, "%A"},
    };
    // The path is compared in every case, so resolvePath fills it with the decoded text even when
    // it refuses. A stray '%' is copied as it stands and decoding goes on: "%%41" gives "%A" with
    // BadEscape.
    for (const auto& c : cases) {
        std::string path;
        EXPECT_EQ(request::resolvePath(c.name, path), c.status) << "'" << c.name << "'";
        EXPECT_EQ(path, c.path) << "'" << c.name << "'";
    }
}

// start and end form a half-open byte span. For example, "500-599" over 1000 bytes expects start
// 500 and end 600.
struct RangeCase {
    std::vector<std::string> lines;
    long long size;
    long long start, end;
    bool ranged, unsatisfiable;
};

// Each Range line trims the span the earlier lines left, not the whole file. So "0-499" then
// "-100" gives 400 to 500. Of a list such as "0-0,5-9", only the first span counts. The header
// name must match "Range:" exactly, or the line is ignored and the range is not marked ranged.
// Limits past the end clamp to the size, even LLONG_MAX, without overflow.
TEST(RequestRange, AppliesRangeLinesInOrder) {
    const RangeCase cases[] = {
        {{}, 1000, 0, 1000, false, false},
        {{"Range: bytes=0-"}, 1000, 0, 1000, true, false},
        {{"Range: bytes=500-599"}, 1000, 500, 600, true, false},
        {{"Range: bytes=-100"}, 1000, 900, 1000, true, false},
        {{"Range: bytes=0-4999"}, 1000, 0, 1000, true, false},
        {{"Range: bytes=999-"}, 1000, 999, 1000, true, false},
        {{"Range: bytes=-5000"}, 1000, 0, 1000, true, false},
        {{"Range: bytes=0-499", "Range: bytes=-100"}, 1000, 400, 500, true, false},
        {{"Range: bytes=0-0,5-9"}, 1000, 0, 1, true, false},
        {{"Range: bytes= 7 - 9"}, 1000, 7, 10, true, false},
        {{"range: bytes=0-9"}, 1000, 0, 1000, false, false},
        {{"X-Range: bytes=0-9"}, 1000, 0, 1000, false, false},
        {{"Range:"}, 1000, 0, 1000, true, true},
        // Unsatisfiable: empty or reversed.
        {{"Range: bytes=1000-"}, 1000, 1000, 1000, true, true},
        {{"Range: bytes=5000-6000"}, 1000, 5000, 1000, true, true},
        {{"Range: bytes=5-3"}, 1000, 5, 4, true, true},
        {{"Range: bytes=-0"}, 1000, 1000, 1000, true, true},
        {{"Range: bytes=0-"}, 0, 0, 0, true, true},
        {{"Range: bytes=-10"}, 0, 0, 0, true, true},
        {{"Range: bytes=0--5"}, 1000, 0, -4, true, true},
        // Malformed: a number that is missing or does not fit.
        {{"Range: bytes=abc-5"}, 1000, 0, 6, true, true},
        {{"Range: bytes=0-abc"}, 1000, 0, 1000, true, true},
        {{"Range: bytes=5"}, 1000, 5, 1000, true, true},
        {{"Range: 17"}, 1000, 0, 1000, true, true},
        {{"Range: bytes=--5"}, 1000, 0, 1000, true, true},
        {{"Range: bytes=99999999999999999999-"}, 1000, 0, 1000, true, true},
        {{"Range: bytes=0-99999999999999999999"}, 1000, 0, 1000, true, true},
        {{"Range: bytes=-99999999999999999999"}, 1000, 0, 1000, true, true},
        {{"Range: bytes=0-9223372036854775807"}, 1000, 0, 1000, true, false},
        {{"Range: bytes=-9223372036854775807"}, 1000, 0, 1000, true, false},
        {{"Range: bytes=9223372036854775807-"}, 1000, LLONG_MAX, 1000, true, true},
        // Files beyond 4 GiB.
        {{"Range: bytes=5368709100-"}, 5368709120LL, 5368709100LL, 5368709120LL, true, false},
        {{"Range: bytes=-20"}, 5368709120LL, 5368709100LL, 5368709120LL, true, false},
        {{"Range: bytes=4294967296-4294967300"}, 5368709120LL, 4294967296LL, 4294967301LL, true, false},
    };
    for (const RangeCase& c : cases) {
        // The range starts as the whole file, with end set to the size, so a request with no Range
        // line expects 0 to size.
        request::ByteRange range;
        range.end = c.size;
        std::string text;
        for (const std::string& line : c.lines) {
            request::RangeSpec spec;
            // A line that parseRangeLine rejects, such as "range:" or "X-Range:", leaves the range
            // untouched.
            if (request::parseRangeLine(line, spec))
                request::applyRange(spec, range);
            text += "[" + line + "]";
        }
        EXPECT_EQ(range.ranged, c.ranged) << text << " size " << c.size;
        EXPECT_EQ(range.unsatisfiable(), c.unsatisfiable) << text << " size " << c.size;
        // When the parser marks a range malformed, only ranged and unsatisfiable are checked. The
        // start and end in those rows go uncompared.
        if (!range.malformed) {
            EXPECT_EQ(range.start, c.start) << text << " size " << c.size;
            EXPECT_EQ(range.end, c.end) << text << " size " << c.size;
        }
    }
}

// The extension runs from the last dot of the last path element and keeps its case. A directory's
// dot, as in "sub.d/file", does not count. The elements "." and ".." give none, a leading-dot name
// is all extension, and a trailing dot gives ".".
TEST(RequestType, ExtensionOfTheLastElement) {
    const struct {
        const char *path, *extension;
    } cases[] = {
        {"index.html", ".html"}, {"movie.ogv", ".ogv"},  {"PHOTO.PNG", ".PNG"}, {"a.tar.gz", ".gz"},
        {"sub.d/file", ""},      {"sub/.hidden", ".hidden"}, {"sub/", ""},      {"noext", ""},
        {"x/.", ""},             {"x/..", ""},           {"trailing.", "."},    {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(request::extensionOf(c.path), c.extension) << "'" << c.path << "'";
}

// quote wraps the path in double quotes and puts '&' before each '"' and '&'. It replaces each of
// these with a single '?': C0 bytes, DEL, C1 controls (as lone bytes or as two-byte UTF-8), the
// listed bidirectional marks, and U+2028 and U+2029. An overlong or cut-short sequence keeps its
// lead byte, and each following byte is judged alone. So "\xe2\x80" gives the lead byte then '?',
// because 0x80 alone falls in the C1 range. Inside a complete sequence, continuation bytes from
// 0x80 to 0x9F stay.
TEST(RequestQuote, EscapesQuotesAmpersandsAndControlBytes) {
    const struct {
        std::string path, quoted;
    } cases[] = {
        {"index.html", "\"index.html\""},
        {"a\"b&c", "\"a&\"b&&c\""},
        {std::string("a\0b\x1b[2J\x7f", 8), "\"a?b?[2J?\""},
        // C1 controls as lone bytes and as UTF-8: one '?' each.
        {"a\x9b" "2J", "\"a?2J\""},
        {"\x80\x9f", "\"??\""},
        {"a\xc2\x9b" "2J", "\"a?2J\""},
        {"\xc2\x80\xc2\x9f", "\"??\""},
        // An overlong form of U+009B is no sequence: its bytes count alone.
        {"\xe0\x82\x9b", "\"\xe0??\""},
        {"\xc0\x9b", "\"\xc0?\""},
        // Printable UTF-8 whole, continuation bytes of 0x80 to 0x9F included.
        {"\xc3\xa9t\xc3\xa9", "\"\xc3\xa9t\xc3\xa9\""},
        {"\xc4\x80\xc2\xa0", "\"\xc4\x80\xc2\xa0\""},
        {"\xe2\x80\x8b\xf0\x9f\x98\x80", "\"\xe2\x80\x8b\xf0\x9f\x98\x80\""},
        // Bidirectional controls and the line and paragraph separators: one
        // '?' each. U+061C; U+200E, U+200F; U+202A to U+202E; U+2066 to
        // U+2069; U+2028, U+2029.
        {"\xd8\x9c", "\"?\""},
        {"\xd8\xa7\xd8\x9c\xd8\xa7", "\"\xd8\xa7?\xd8\xa7\""},
        {"alm.txt\xd8\x9c", "\"alm.txt?\""},
        {"x\xe2\x80\xaetxt.exe", "\"x?txt.exe\""},
        {"a\xe2\x80\x8e\xe2\x80\x8f" "b", "\"a??b\""},
        {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae", "\"?????\""},
        {"\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", "\"????\""},
        {"a\xe2\x80\xa8" "b\xe2\x80\xa9", "\"a?b?\""},
        {"\xe2\x81\xa7\"&", "\"?&\"&&\""},
        // Their printable neighbours stay: e acute, U+0100, U+200D, U+2010,
        // U+2011, U+2027, U+202F, U+2065, U+206A; U+061B, U+061D, U+0627.
        {"\xc3\xa9\xc4\x80\xe2\x80\x8d\xe2\x80\x90\xe2\x80\x91",
         "\"\xc3\xa9\xc4\x80\xe2\x80\x8d\xe2\x80\x90\xe2\x80\x91\""},
        {"\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
         "\"\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\""},
        {"\xd8\x9b\xd8\x9d\xd8\xa7", "\"\xd8\x9b\xd8\x9d\xd8\xa7\""},
        // A sequence cut short: the lead byte stays, the rest counts alone.
        {"\xc2", "\"\xc2\""},
        {"\xe2\x80", "\"\xe2?\""},
        {"\xc2\"", "\"\xc2&\"\""},
    };
    for (const auto& c : cases) {
        std::string hex;
        // Each input byte is listed as a decimal number in the failure message, since the inputs
        // are mostly unprintable.
        for (unsigned char b : c.path)
            hex += " " + std::to_string(b);
        EXPECT_EQ(request::quote(c.path), c.quoted) << "bytes" << hex;
    }
}

}  // namespace

#include "Request.h"

#include <vrex/String.h>

#include <climits>

namespace request {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isControl(unsigned char c) { return c < 32 || c == 127; }

// C0, DEL and C1.
bool isControlCharacter(unsigned code) { return code < 32 || (code >= 127 && code <= 159); }

// Unicode's whole Bidi_Control set, the marks, embeddings, overrides and
// isolates that reorder the text around them on a terminal (U+061C, U+200E,
// U+200F, U+202A to U+202E, U+2066 to U+2069), and the line and paragraph
// separators U+2028 and U+2029.
bool isLayoutControl(unsigned code) {
    return code == 0x061c || code == 0x200e || code == 0x200f || (code >= 0x202a && code <= 0x202e) ||
           (code >= 0x2066 && code <= 0x2069) || code == 0x2028 || code == 0x2029;
}

// The length of the well-formed UTF-8 sequence that begins at text[i], with
// its code point in code; 0 when none begins there (a stray continuation
// byte, an overlong form, a surrogate, a sequence cut short).
std::string::size_type utf8Sequence(const std::string& text, std::string::size_type i, unsigned& code) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    // The length, the bits the lead byte carries and the least code point
    // that needs that length.
    std::string::size_type length;
    unsigned least;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        code = lead & 0x1f;
        least = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        code = lead & 0x0f;
        least = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        code = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - i < length)
        return 0;
    for (std::string::size_type k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xc0) != 0x80)
            return 0;
        code = code << 6 | (next & 0x3f);
    }
    if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return length;
}

bool hasDotDotElement(const std::string& path) {
    std::string::size_type begin = 0;
    for (;;) {
        const std::string::size_type slash = path.find('/', begin);
        const std::string::size_type end = slash == std::string::npos ? path.size() : slash;
        if (path.compare(begin, end - begin, "..") == 0)
            return true;
        if (slash == std::string::npos)
            return false;
        begin = slash + 1;
    }
}

// The long long a std::stringstream reads at the start of text (white space,
// a sign, decimal figures); false when no figure comes or the value does not
// fit.
bool readNumber(const std::string& text, long long& value) {
    std::string::size_type i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return false;
    // Accumulate as a negative number, which reaches LLONG_MIN as well.
    long long result = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int figure = text[i] - '0';
        if (result < (LLONG_MIN + figure) / 10)
            return false;
        result = result * 10 - figure;
    }
    if (!negative) {
        if (result == LLONG_MIN)
            return false;
        result = -result;
    }
    value = result;
    return true;
}

}  // namespace

bool parseRequestLine(const std::string& line, std::string& name) {
    if (line.compare(0, 4, "GET ") != 0)
        return false;
    const std::string rest = line.substr(4);
    const std::string::size_type space = rest.find(' ');
    if (space == std::string::npos || rest.empty() || rest[0] != '/')
        return false;
    name = vrex::substring(rest, 1, space);
    return true;
}

PathStatus resolvePath(const std::string& name, std::string& path) {
    const std::string::size_type query = name.find('?');
    const std::string raw = name.substr(0, query);

    path.clear();
    PathStatus status = PathStatus::Ok;
    for (std::string::size_type i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            path += raw[i];
            continue;
        }
        const int high = i + 1 < raw.size() ? hexValue(raw[i + 1]) : -1;
        const int low = i + 2 < raw.size() ? hexValue(raw[i + 2]) : -1;
        if (high < 0 || low < 0) {
            path += raw[i];
            status = PathStatus::BadEscape;
            continue;
        }
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    if (status != PathStatus::Ok)
        return status;

    if (path.empty())
        path = "index.html";
    for (char c : path) {
        if (isControl(static_cast<unsigned char>(c)))
            return PathStatus::Refused;
    }
    if (path[0] == '/' || hasDotDotElement(path))
        return PathStatus::Refused;
    return PathStatus::Ok;
}

bool parseRangeLine(const std::string& line, RangeSpec& spec) {
    if (line.size() < 6 || line.compare(0, 6, "Range:") != 0)
        return false;
    const std::string::size_type npos = std::string::npos;
    const std::string::size_type eq = line.find('=');
    const std::string::size_type dash = line.find('-', eq == npos ? 0 : eq);
    spec = RangeSpec();

    if (eq != npos && dash != eq + 1) {
        // first-last or first-
        const std::string::size_type firstEnd = dash == npos ? line.size() : dash;
        spec.firstBad = !readNumber(line.substr(eq + 1, firstEnd - eq - 1), spec.first);
        if (dash != line.size() - 1) {
            spec.hasLast = true;
            spec.lastBad = !readNumber(dash == npos ? line : line.substr(dash + 1), spec.last);
        }
    } else {
        // -suffix
        spec.suffix = true;
        spec.firstBad = !readNumber(dash == npos ? line : line.substr(dash + 1), spec.first) ||
                        spec.first < 0;
    }
    return true;
}

void applyRange(const RangeSpec& spec, ByteRange& range) {
    if (spec.suffix) {
        if (spec.firstBad)
            range.malformed = true;
        else
            range.start = spec.first >= range.end ? 0 : range.end - spec.first;
    } else {
        if (spec.firstBad)
            range.malformed = true;
        else
            range.start = spec.first;
        if (spec.hasLast) {
            if (spec.lastBad)
                range.malformed = true;
            else if (spec.last < range.end)
                range.end = spec.last + 1;
        }
    }
    range.ranged = true;
}

std::string extensionOf(const std::string& path) {
    if (path.empty() || path.back() == '/')
        return std::string();
    const int slash = vrex::findRev(path, '/', static_cast<int>(path.size()));
    const std::string element = path.substr(static_cast<std::string::size_type>(slash + 1));
    if (element == "." || element == "..")
        return std::string();
    const int dot = vrex::findRev(element, '.', static_cast<int>(element.size()));
    if (dot < 0)
        return std::string();
    return element.substr(static_cast<std::string::size_type>(dot));
}

std::string quote(const std::string& path) {
    std::string text("\"");
    for (std::string::size_type i = 0; i < path.size();) {
        unsigned code;
        std::string::size_type length = utf8Sequence(path, i, code);
        if (length == 0) {
            // A byte outside any sequence stands for itself: 0x80 to 0x9F
            // would be C1 controls on an 8-bit terminal.
            code = static_cast<unsigned char>(path[i]);
            length = 1;
        }
        if (isControlCharacter(code) || isLayoutControl(code)) {
            text += '?';
        } else {
            if (path[i] == '"' || path[i] == '&')
                text += '&';
            text.append(path, i, length);
        }
        i += length;
    }
    text += '"';
    return text;
}

}  // namespace request

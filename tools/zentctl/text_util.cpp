/*
 * Byte-wise text helpers that ignore the locale: bytes from 0x80 up pass through unchanged.
 * Printable and FirstControlByte share one control test, so the first escapes exactly the bytes
 * the second looks for.
 */
#include "tools/zentctl/text_util.h"

namespace zentctl {

namespace {

char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsControl(char c) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the < 0x20 test without
    // this cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

std::string Trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) {
        ++begin;
    }
    // Stops at begin, so all-blank text yields an empty string.
    while (end > begin && IsBlank(text[end - 1])) {
        --end;
    }
    return std::string(text.substr(begin, end - begin));
}

std::string ToUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = UpperAscii(c);
    }
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // Equal sizes also keep b[i] in range below.
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (UpperAscii(a[i]) != UpperAscii(b[i])) {
            return false;
        }
    }
    return true;
}

std::string Printable(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (IsControl(c)) {
            const auto byte = static_cast<unsigned char>(c);
            out += "\\x";
            // High nibble first: a tab (0x09) becomes \x09.
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

int FirstControlByte(std::string_view text) {
    for (char c : text) {
        if (IsControl(c)) {
            // A NUL byte returns 0, so callers must compare with -1 rather than test for zero.
            return static_cast<unsigned char>(c);
        }
    }
    return -1;
}

}  // namespace zentctl

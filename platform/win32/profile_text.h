// An INI file's text split into lines and classified, the form in which the profile
// functions read and edit it. Internal to the platform.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zent_profile {

constexpr std::string_view kBlanks = " \t\r\v\f";

std::string_view Trim(std::string_view s);

// Section and key names compare without regard to letter case.
bool SameName(std::string_view a, std::string_view b);

// One line of an INI file as it was read (without its line end), and what it is.
struct Line {
    enum Kind { kOther, kSection, kKey } kind = kOther;
    std::string text;
    std::string name;   // section or key name, trimmed
    std::string value;  // key value, trimmed and unquoted
};

Line Classify(std::string text);

// An INI file split into lines, remembering its line-end style so a rewrite keeps it.
struct IniText {
    std::vector<Line> lines;
    bool crlf = false;
    bool bom = false;  // the file starts with a UTF-8 byte-order mark, kept on rewrite

    IniText() = default;
    explicit IniText(const std::string& text);

    // Index of the first header of `section` at or after `from`, or -1.
    long FindSection(std::string_view section, size_t from = 0) const;

    // One past the last line of the section whose header is at `header`.
    size_t SectionEnd(size_t header) const;

    const Line* FindKey(std::string_view section, std::string_view key) const;

    std::string Join() const;
};

}  // namespace zent_profile

#include "platform/win32/profile_text.h"

#include <strings.h>

namespace zent_profile {

namespace {

// Editors that save UTF-8 may start the file with this mark; it is not part of the
// first line.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// One of kBlanks; a test per character instead of a search of the set, since every
// profile read trims its section and key names.
constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

constexpr bool BlanksAgree() {
    for (const char c : kBlanks) {
        if (!IsBlank(c)) {
            return false;
        }
    }
    return kBlanks.size() == 5;
}
static_assert(BlanksAgree(), "IsBlank tests for exactly the characters of kBlanks");

}  // namespace

std::string_view Trim(std::string_view s) {
    std::size_t first = 0;
    std::size_t end = s.size();
    while (first < end && IsBlank(s[first])) {
        ++first;
    }
    while (end > first && IsBlank(s[end - 1])) {
        --end;
    }
    return s.substr(first, end - first);
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

Line Classify(std::string text) {
    Line line;
    line.text = std::move(text);
    std::string_view t = Trim(line.text);
    if (t.empty() || t[0] == ';') {
        return line;
    }
    if (t[0] == '[') {
        size_t close = t.find(']');
        line.kind = Line::kSection;
        line.name =
            Trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        return line;
    }
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) {
        return line;  // not a key: kept as it is, invisible to look-ups
    }
    line.kind = Line::kKey;
    line.name = Trim(t.substr(0, eq));
    std::string_view v = Trim(t.substr(eq + 1));
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) {
        v = v.substr(1, v.size() - 2);
    }
    line.value = v;
    return line;
}

IniText::IniText(const std::string& text) {
    size_t at = 0;
    if (text.compare(0, kUtf8Bom.size(), kUtf8Bom) == 0) {
        bom = true;
        at = kUtf8Bom.size();
    }
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        size_t end = nl == std::string::npos ? text.size() : nl;
        std::string raw = text.substr(at, end - at);
        if (!raw.empty() && raw.back() == '\r') {
            raw.pop_back();
            if (lines.empty()) {
                crlf = true;
            }
        }
        lines.push_back(Classify(std::move(raw)));
        at = end + 1;
    }
}

long IniText::FindSection(std::string_view section, size_t from) const {
    for (size_t i = from; i < lines.size(); ++i) {
        if (lines[i].kind == Line::kSection && SameName(lines[i].name, section)) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

size_t IniText::SectionEnd(size_t header) const {
    size_t i = header + 1;
    while (i < lines.size() && lines[i].kind != Line::kSection) {
        ++i;
    }
    return i;
}

const Line* IniText::FindKey(std::string_view section, std::string_view key) const {
    long header = FindSection(section);
    if (header < 0) {
        return nullptr;
    }
    // The end is found once: re-finding it on every step makes a look-up quadratic.
    const size_t end = SectionEnd(header);
    for (size_t i = header + 1; i < end; ++i) {
        if (lines[i].kind == Line::kKey && SameName(lines[i].name, key)) {
            return &lines[i];
        }
    }
    return nullptr;
}

std::string IniText::Join() const {
    const char* eol = crlf ? "\r\n" : "\n";
    std::string out = bom ? std::string(kUtf8Bom) : std::string();
    for (const auto& line : lines) {
        out += line.text;
        out += eol;
    }
    return out;
}

}  // namespace zent_profile

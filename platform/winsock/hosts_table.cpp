/*
 * Parses hosts text once, in the constructor, and then answers name look-ups by binary search. The
 * constructor cuts the text into lines, and AddLine appends each accepted one to three vectors
 * linked by index: lines, names held as offsets into the stored text, and one hash entry per name.
 * Sorting the entries comes last, and Find depends on that order.
 */
#include "platform/winsock/hosts_table.h"

#include <algorithm>

#include "platform/winsock/winsock.h"

namespace zent_hosts {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The fields of `line`, split at runs of blanks.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && IsBlank(line[at])) {
            ++at;
        }
        std::size_t end = at;
        while (end < line.size() && !IsBlank(line[end])) {
            ++end;
        }
        if (end > at) {
            fields.push_back(line.substr(at, end - at));
        }
        at = end;
    }
    return fields;
}

// Must fold case exactly as SameName does; otherwise two names that compare equal could hash apart
// and Find would miss one.
std::uint64_t NameHash(std::string_view name) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a over the lower-case letters
    for (char c : name) {
        hash = (hash ^ static_cast<unsigned char>(Lower(c))) * 1099511628211ull;
    }
    return hash;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

}  // namespace

bool ParseDottedQuad(std::string_view text, Address* out) {
    Address bytes{};
    std::size_t part = 0;
    unsigned value = 0;
    int digits = 0;
    // Runs one step past the end so that the last part, which no dot follows, is closed by the
    // same branch as the others.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : '\0';
        if (c >= '0' && c <= '9' && i < text.size()) {
            value = value * 10 + static_cast<unsigned>(c - '0');
            // Checked at each digit, so value cannot overflow: "256" fails at its third digit,
            // "0001" at its fourth.
            if (++digits > 3 || value > 255) {
                return false;
            }
        } else if (digits > 0 && (i == text.size() || (c == '.' && part < 3))) {
            bytes[part++] = static_cast<std::uint8_t>(value);
            value = 0;
            digits = 0;
        } else {
            return false;
        }
    }
    // Too few parts end up here: "10.0.7" leaves part at 3. A fourth dot was already refused in
    // the loop.
    if (part != 4) {
        return false;
    }
    *out = bytes;
    return true;
}

HostsTable::HostsTable(std::string text) : text_(std::move(text)) {
    const std::string_view all(text_);
    std::size_t at = 0;
    while (at < all.size()) {
        std::size_t end = all.find('\n', at);
        if (end == std::string_view::npos) {
            end = all.size();
        }
        std::string_view line = all.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.size() <= ZENT_HOSTS_LINE_MAX_BYTES) {
            AddLine(line);
        }
        at = end + 1;
    }
    // Name indexes grow in file order, so breaking ties by them keeps entries of equal hash in
    // file order. Find needs this to take the official name from the first matching line.
    std::sort(index_.begin(), index_.end(), [](const IndexEntry& a, const IndexEntry& b) {
        return a.hash != b.hash ? a.hash < b.hash : a.name < b.name;
    });
}

void HostsTable::AddLine(std::string_view line) {
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
        line = line.substr(0, hash);
    }
    const std::vector<std::string_view> fields = Fields(line);
    Line parsed;
    // The size test comes first, so the subtraction below cannot wrap. A line over the name limit
    // is dropped whole, and a later, shorter one may still fit.
    if (fields.size() < 2 || !ParseDottedQuad(fields[0], &parsed.address) ||
        names_.size() + (fields.size() - 1) > ZENT_HOSTS_FILE_MAX_NAMES) {
        return;
    }
    parsed.firstName = static_cast<std::uint32_t>(names_.size());
    parsed.nameCount = static_cast<std::uint32_t>(fields.size() - 1);
    const auto lineIndex = static_cast<std::uint32_t>(lines_.size());
    lines_.push_back(parsed);
    for (std::size_t i = 1; i < fields.size(); ++i) {
        const auto nameIndex = static_cast<std::uint32_t>(names_.size());
        // The text is at most ZENT_HOSTS_FILE_MAX_BYTES long, so offsets fit 32 bits.
        names_.push_back({static_cast<std::uint32_t>(fields[i].data() - text_.data()),
                          static_cast<std::uint32_t>(fields[i].size())});
        index_.push_back({NameHash(fields[i]), nameIndex, lineIndex});
    }
}

std::string_view HostsTable::NameAt(std::uint32_t name) const {
    return std::string_view(text_).substr(names_[name].offset, names_[name].length);
}

bool HostsTable::Find(std::string_view name, HostsAnswer* out) const {
    const std::uint64_t hash = NameHash(name);
    auto it = std::lower_bound(index_.begin(), index_.end(), hash,
                               [](const IndexEntry& e, std::uint64_t h) { return e.hash < h; });
    bool found = false;
    for (; it != index_.end() && it->hash == hash; ++it) {
        // Different names can share a hash, so the text decides; a mismatch is skipped because a
        // real match may follow in the run.
        if (!SameName(NameAt(it->name), name)) {
            continue;
        }
        const Line& line = lines_[it->line];
        // Only the first match fills the name and aliases and clears old addresses, so a failed
        // look-up leaves out untouched.
        if (!found) {
            found = true;
            out->name = NameAt(line.firstName);
            out->aliases.clear();
            for (std::uint32_t i = 1; i < line.nameCount; ++i) {
                out->aliases.emplace_back(NameAt(line.firstName + i));
            }
            out->addresses.clear();
        }
        if (std::find(out->addresses.begin(), out->addresses.end(), line.address) ==
            out->addresses.end()) {
            out->addresses.push_back(line.address);
            if (out->addresses.size() == ZENT_HOSTS_NAME_MAX_ADDRESSES) {
                break;
            }
        }
    }
    return found;
}

}  // namespace zent_hosts

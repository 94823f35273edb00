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

}  // namespace

bool ParseDottedQuad(std::string_view text, Address* out) {
    Address bytes{};
    std::size_t part = 0;
    unsigned value = 0;
    int digits = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : '\0';
        if (c >= '0' && c <= '9' && i < text.size()) {
            value = value * 10 + static_cast<unsigned>(c - '0');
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
    if (part != 4) {
        return false;
    }
    *out = bytes;
    return true;
}

std::size_t HostsTable::NameHash::operator()(std::string_view name) const {
    std::size_t hash = 14695981039346656037ull;  // FNV-1a over the lower-case letters
    for (char c : name) {
        hash = (hash ^ static_cast<unsigned char>(Lower(c))) * 1099511628211ull;
    }
    return hash;
}

bool HostsTable::NameEqual::operator()(std::string_view a, std::string_view b) const {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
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
}

void HostsTable::AddLine(std::string_view line) {
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
        line = line.substr(0, hash);
    }
    const std::vector<std::string_view> fields = Fields(line);
    Line parsed;
    if (fields.size() < 2 || !ParseDottedQuad(fields[0], &parsed.address)) {
        return;
    }
    parsed.firstName = static_cast<std::uint32_t>(names_.size());
    parsed.nameCount = static_cast<std::uint32_t>(fields.size() - 1);
    const auto index = static_cast<std::uint32_t>(lines_.size());
    lines_.push_back(parsed);
    names_.insert(names_.end(), fields.begin() + 1, fields.end());
    for (std::size_t i = 1; i < fields.size(); ++i) {
        const auto [it, added] = byName_.try_emplace(fields[i], Occurrences{index, {}});
        if (added) {
            continue;
        }
        // The addresses a name can take are few; a name repeated on many lines adds
        // nothing past them.
        Occurrences& seen = it->second;
        const Address& first = lines_[seen.firstLine].address;
        if (parsed.address == first ||
            std::find(seen.more.begin(), seen.more.end(), parsed.address) != seen.more.end() ||
            seen.more.size() + 1 >= ZENT_HOSTS_NAME_MAX_ADDRESSES) {
            continue;
        }
        seen.more.push_back(parsed.address);
    }
}

bool HostsTable::Find(std::string_view name, HostsAnswer* out) const {
    const auto it = byName_.find(name);
    if (it == byName_.end()) {
        return false;
    }
    const Line& first = lines_[it->second.firstLine];
    out->name = names_[first.firstName];
    out->aliases.assign(names_.begin() + first.firstName + 1,
                        names_.begin() + first.firstName + first.nameCount);
    out->addresses.clear();
    out->addresses.push_back(first.address);
    out->addresses.insert(out->addresses.end(), it->second.more.begin(), it->second.more.end());
    return true;
}

}  // namespace zent_hosts

// A hosts file's text parsed for look-ups by name: lines of "address name [alias...]",
// '#' starting a comment. Knows nothing of files; the limits it keeps are in winsock.h.
// Internal to platform/winsock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zent_hosts {

using Address = std::array<std::uint8_t, 4>;  // in network order: a.b.c.d

// Strict dotted-quad text: four decimal parts 0..255 of one to three digits, nothing else.
bool ParseDottedQuad(std::string_view text, Address* out);

struct HostsAnswer {
    std::string name;
    std::vector<std::string> aliases;
    std::vector<Address> addresses;
};

// The parsed file. Fields are separated by blanks (space, tab, CR, VT, FF). A line whose
// first field is not dotted IPv4 text (an IPv6 line among them), that names no host, or
// that is longer than ZENT_HOSTS_LINE_MAX_BYTES without its line end is skipped.
//
// Immutable once made, so any number of threads may look names up at once. It cannot be
// copied or moved: the names it indexes point into its own copy of the text.
class HostsTable {
  public:
    explicit HostsTable(std::string text);
    HostsTable(const HostsTable&) = delete;
    HostsTable& operator=(const HostsTable&) = delete;

    // The text it was made from.
    const std::string& Text() const { return text_; }

    // Whether a line names `name` (as its name or an alias, in any letter case). The first
    // such line gives the official name and aliases; every such line adds its address, in
    // file order, each address once, at most ZENT_HOSTS_NAME_MAX_ADDRESSES of them.
    bool Find(std::string_view name, HostsAnswer* out) const;

  private:
    struct Line {
        Address address{};
        std::uint32_t firstName = 0;  // index into names_
        std::uint32_t nameCount = 0;
    };
    // Where a name occurs: the first line naming it, and the distinct addresses of the
    // later lines that add one.
    struct Occurrences {
        std::uint32_t firstLine = 0;
        std::vector<Address> more;
    };
    struct NameHash {
        std::size_t operator()(std::string_view name) const;
    };
    struct NameEqual {
        bool operator()(std::string_view a, std::string_view b) const;
    };

    void AddLine(std::string_view line);

    const std::string text_;
    std::vector<Line> lines_;
    std::vector<std::string_view> names_;  // into text_
    std::unordered_map<std::string_view, Occurrences, NameHash, NameEqual> byName_;
};

}  // namespace zent_hosts

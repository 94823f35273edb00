// A hosts file's text parsed for look-ups by name: lines of "address name [alias...]",
// '#' starting a comment. Knows nothing of files; the limits it keeps are in winsock.h.
// Internal to platform/winsock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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
// that is longer than ZENT_HOSTS_LINE_MAX_BYTES without its line end is skipped, and so is
// every line that would take the names indexed past ZENT_HOSTS_FILE_MAX_NAMES.
//
// The index holds offsets into the table's own copy of the text, a few bytes a name, so
// that a large file costs little more than its text. Immutable once made: any number of
// threads may look names up at once.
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
    struct Name {
        std::uint32_t offset = 0;  // into text_
        std::uint32_t length = 0;
    };
    // One name of one line, ordered by the hash of its name and then by file order.
    struct IndexEntry {
        std::uint64_t hash = 0;
        std::uint32_t name = 0;
        std::uint32_t line = 0;
    };

    void AddLine(std::string_view line);
    std::string_view NameAt(std::uint32_t name) const;

    const std::string text_;
    std::vector<Line> lines_;
    std::vector<Name> names_;
    std::vector<IndexEntry> index_;
};

}  // namespace zent_hosts

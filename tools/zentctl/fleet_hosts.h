// The hosts of a fleet probe: given on the command line or read from a list, one host per
// line with optional address and community columns.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace zentctl {

struct FleetHost {
    std::string name;
    std::string address;    // the record's address text; empty: found from the name
    std::string community;  // empty: the command line's --community
};

// Reads a host list: per line `HOST [ADDRESS [COMMUNITY]]`, separated by blanks or tabs;
// blank lines and everything from a `#` are ignored. A line with more than three columns,
// or a text longer than its field in the server record, is refused: returns false with
// `error` naming the line ("line 7: ..."). `source` names the list in messages.
bool ReadHostList(std::istream& in, const std::string& source, std::vector<FleetHost>& hosts,
                  std::string& error);

// Checks that the texts of `host` fit their fields in the server record; on failure sets
// `error` to what does not fit and returns false.
bool HostFitsRecord(const FleetHost& host, std::string& error);

}  // namespace zentctl

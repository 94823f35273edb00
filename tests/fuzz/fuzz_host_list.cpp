// libFuzzer target for the host lists of zentctl probe (--hosts FILE, standard input). The
// input is the list's text. A list that is read gives hosts that each have a name, fit
// their fields in the server record and hold no blank, and never more hosts than lines; a
// list that is refused says why and names the list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tools/zentctl/fleet_hosts.h"

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool HasBlank(const std::string& text) {
    return text.find_first_of(" \t\n\v\f\r") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    std::vector<zentctl::FleetHost> hosts;
    std::string error;
    const bool read = zentctl::ReadHostList(in, "fuzzed", hosts, error);
    if (!read) {
        check(error.rfind("fuzzed", 0) == 0);
        return 0;
    }
    check(error.empty());
    std::size_t lines = 1;
    for (const char c : text) {
        lines += c == '\n' ? 1 : 0;
    }
    check(hosts.size() <= lines);
    for (const zentctl::FleetHost& host : hosts) {
        std::string why;
        check(!host.name.empty());
        check(zentctl::HostFitsRecord(host, why));
        check(!HasBlank(host.name) && !HasBlank(host.address) && !HasBlank(host.community));
        check(host.name.find('#') == std::string::npos);
    }
    return 0;
}

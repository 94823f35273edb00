#include "tools/zentctl/fleet_hosts.h"

#include <sstream>

#include "plugins/common/server_probe_info.h"

namespace zentctl {

namespace {

bool Fits(const std::string& text, std::size_t width, const char* what, std::string& error) {
    if (text.size() < width) {
        return true;
    }
    error = std::string(what) + " is too long for the record: at most " +
            std::to_string(width - 1) + " characters";
    return false;
}

}  // namespace

bool HostFitsRecord(const FleetHost& host, std::string& error) {
    const ServerProbeInfo info{};
    return Fits(host.name, sizeof info.szServerName, "the host name", error) &&
           Fits(host.address, sizeof info.szIpAddr, "the address", error) &&
           Fits(host.community, sizeof info.szGetCommunity, "the community", error);
}

bool ReadHostList(std::istream& in, const std::string& source, std::vector<FleetHost>& hosts,
                  std::string& error) {
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (const auto hash = line.find('#'); hash != std::string::npos) {
            line.resize(hash);
        }
        std::istringstream columns(line);
        std::vector<std::string> fields;
        for (std::string field; columns >> field;) {
            fields.push_back(field);
        }
        if (fields.empty()) {
            continue;
        }
        const std::string where = source + ", line " + std::to_string(number) + ": ";
        if (fields.size() > 3) {
            error = where + "more than three columns (HOST [ADDRESS [COMMUNITY]])";
            return false;
        }
        FleetHost host;
        host.name = fields[0];
        host.address = fields.size() > 1 ? fields[1] : "";
        host.community = fields.size() > 2 ? fields[2] : "";
        std::string why;
        if (line.find('\0') != std::string::npos) {
            error = where + "holds a NUL byte";
            return false;
        }
        if (!HostFitsRecord(host, why)) {
            error = where + why;
            return false;
        }
        hosts.push_back(std::move(host));
    }
    if (in.bad()) {
        error = source + ": read error";
        return false;
    }
    return true;
}

}  // namespace zentctl

#include "tools/zentctl/fleet_hosts.h"

#include <fstream>
#include <sstream>

#include "platform/win32/host_files.h"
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

enum class LineRead { kLine, kEnd, kTooLong, kTooManyBytes };

// The next line of `in` without its line end, reading at most one byte past the line limit
// and never past the list's byte limit (`consumed` counts the bytes read so far).
LineRead NextLine(std::istream& in, std::string& line, std::size_t& consumed) {
    line.clear();
    std::streambuf* buffer = in.rdbuf();
    bool any = false;
    for (;;) {
        if (consumed >= kMaxHostListBytes) {
            // One byte more tells a list of exactly the limit from a larger one.
            if (buffer->sgetc() != std::char_traits<char>::eof()) {
                return LineRead::kTooManyBytes;
            }
        }
        const int next = buffer->sbumpc();
        if (next == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            return any ? LineRead::kLine : LineRead::kEnd;
        }
        ++consumed;
        any = true;
        if (next == '\n') {
            return LineRead::kLine;
        }
        if (line.size() == kMaxHostListLineBytes) {
            return LineRead::kTooLong;
        }
        line += static_cast<char>(next);
    }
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
    std::size_t consumed = 0;
    for (std::size_t number = 1;; ++number) {
        const LineRead read = NextLine(in, line, consumed);
        if (read == LineRead::kEnd) {
            break;
        }
        if (read == LineRead::kTooManyBytes) {
            error = source + ": larger than " + std::to_string(kMaxHostListBytes) +
                    " bytes (the most a host list may have)";
            return false;
        }
        if (read == LineRead::kTooLong) {
            error = source + ", line " + std::to_string(number) + ": longer than " +
                    std::to_string(kMaxHostListLineBytes) +
                    " bytes (the longest line a host list may have)";
            return false;
        }
        if (number > kMaxHostListLines) {
            error = source + ": more than " + std::to_string(kMaxHostListLines) +
                    " lines (the most a host list may have)";
            return false;
        }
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

bool ReadHostListFile(const std::string& path, std::vector<FleetHost>& hosts, std::string& error) {
    // Looked at before it is opened: opening a FIFO would wait for a writer, and a device
    // such as /dev/zero never ends.
    const ZentHostEntry entry = ZentLookAtHostPath(path);
    if (entry.kind == ZentHostKind::kMissing) {
        error = "cannot read the host list " + path;
        return false;
    }
    if (entry.kind != ZentHostKind::kFile) {
        error = path + ": not a regular file (a host list is a file or standard input)";
        return false;
    }
    if (entry.size > kMaxHostListBytes) {
        error = path + ": larger than " + std::to_string(kMaxHostListBytes) +
                " bytes (the most a host list may have)";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the host list " + path;
        return false;
    }
    return ReadHostList(in, path, hosts, error);
}

}  // namespace zentctl

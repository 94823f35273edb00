/*
 * Parses host lists, from a stream or a file, into hosts whose fields fit the fixed-size probe
 * record. NextLine takes bytes from the stream under the line and byte limits;
 * HostListReader::Read strips comments, splits the columns and checks them, giving one host per
 * call. The reader keeps its line number, byte count and final outcome between calls, so one
 * reader must serve a whole list. ReadHostList collects all hosts, and OpenHostListFile turns away
 * unsuitable paths before anything is read.
 */
#include "tools/zentctl/fleet_hosts.h"

#include <fstream>
#include <sstream>

#include "platform/win32/host_files.h"
#include "plugins/common/server_probe_info.h"

namespace zentctl {

namespace {

// The comparison is strict because the record field also needs room for the closing NUL: with a
// width of 16, 15 characters pass and 16 are refused.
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
    // Bytes are taken straight from the stream buffer, which does not touch the stream's state;
    // that is why eofbit is set by hand below.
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
            // A last line without a line end still counts as a line: "a\nb" gives a, then b, and
            // kEnd only on the third call.
            return any ? LineRead::kLine : LineRead::kEnd;
        }
        ++consumed;
        any = true;
        if (next == '\n') {
            return LineRead::kLine;
        }
        // Tested after the line end and before the byte is added, so a line of exactly the limit
        // passes when its line end follows.
        if (line.size() == kMaxHostListLineBytes) {
            return LineRead::kTooLong;
        }
        line += static_cast<char>(next);
    }
}

}  // namespace

bool HostFitsRecord(const FleetHost& host, std::string& error) {
    // Used only for the sizes of its fields, so the limits follow the record if its layout
    // changes.
    const ServerProbeInfo info{};
    return Fits(host.name, sizeof info.szServerName, "the host name", error) &&
           Fits(host.address, sizeof info.szIpAddr, "the address", error) &&
           Fits(host.community, sizeof info.szGetCommunity, "the community", error);
}

HostListReader::Next HostListReader::Read(FleetHost& host, std::string& error) {
    // The end and an error are both final: later calls repeat the outcome without reading on. An
    // empty error_ marks the normal end.
    if (over_) {
        error = error_;
        return error_.empty() ? Next::kEnd : Next::kError;
    }
    const auto fail = [&](std::string why) {
        over_ = true;
        error_ = std::move(why);
        error = error_;
        return Next::kError;
    };
    for (;;) {
        ++number_;
        const LineRead read = NextLine(in_, line_, consumed_);
        if (read == LineRead::kEnd) {
            if (in_.bad()) {
                return fail(source_ + ": read error");
            }
            over_ = true;
            return Next::kEnd;
        }
        if (read == LineRead::kTooManyBytes) {
            return fail(source_ + ": larger than " + std::to_string(kMaxHostListBytes) +
                        " bytes (the most a host list may have)");
        }
        if (read == LineRead::kTooLong) {
            return fail(source_ + ", line " + std::to_string(number_) + ": longer than " +
                        std::to_string(kMaxHostListLineBytes) +
                        " bytes (the longest line a host list may have)");
        }
        // Tested after the end of the list has been ruled out. A list of exactly the limit passes,
        // because number_ goes one past it only on the call that finds the end.
        if (number_ > kMaxHostListLines) {
            return fail(source_ + ": more than " + std::to_string(kMaxHostListLines) +
                        " lines (the most a host list may have)");
        }
        // A '#' starts a comment anywhere, even inside a word, so no column can contain one. The
        // line limit has already counted the comment's bytes.
        if (const auto hash = line_.find('#'); hash != std::string::npos) {
            line_.resize(hash);
        }
        std::istringstream columns(line_);
        std::string fields[3];
        std::size_t count = 0;
        // Further columns are counted but not stored, so "a b c d" gives 4 and is refused below. A
        // carriage return before the line end is skipped as white space.
        for (std::string field; columns >> field; ++count) {
            if (count < 3) {
                fields[count] = std::move(field);
            }
        }
        if (count == 0) {
            continue;
        }
        const std::string where = source_ + ", line " + std::to_string(number_) + ": ";
        if (count > 3) {
            return fail(where + "more than three columns (HOST [ADDRESS [COMMUNITY]])");
        }
        if (line_.find('\0') != std::string::npos) {
            return fail(where + "holds a NUL byte");
        }
        // Columns left out arrive as empty strings and replace whatever the caller's host held
        // before.
        host.name = std::move(fields[0]);
        host.address = std::move(fields[1]);
        host.community = std::move(fields[2]);
        std::string why;
        if (!HostFitsRecord(host, why)) {
            return fail(where + why);
        }
        return Next::kHost;
    }
}

bool ReadHostList(std::istream& in, const std::string& source, std::vector<FleetHost>& hosts,
                  std::string& error) {
    HostListReader reader(in, source);
    for (;;) {
        FleetHost host;
        switch (reader.Read(host, error)) {
            case HostListReader::Next::kHost:
                // Hosts are added to what the vector already holds, and those read before an error
                // stay in it.
                hosts.push_back(std::move(host));
                break;
            case HostListReader::Next::kEnd:
                return true;
            case HostListReader::Next::kError:
                return false;
        }
    }
}

bool OpenHostListFile(const std::string& path, std::ifstream& in, std::string& error) {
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
    // Refuses an oversized file before reading it; the reader still counts bytes itself, which
    // covers standard input and a file that grows meanwhile.
    if (entry.size > kMaxHostListBytes) {
        error = path + ": larger than " + std::to_string(kMaxHostListBytes) +
                " bytes (the most a host list may have)";
        return false;
    }
    in.open(path, std::ios::binary);
    if (!in) {
        error = "cannot read the host list " + path;
        return false;
    }
    return true;
}

bool ReadHostListFile(const std::string& path, std::vector<FleetHost>& hosts, std::string& error) {
    std::ifstream in;
    return OpenHostListFile(path, in, error) && ReadHostList(in, path, hosts, error);
}

}  // namespace zentctl

// The hosts of a fleet probe: given on the command line or read from a list, one host per
// line with optional address and community columns.
#pragma once

#include <cstddef>
#include <fstream>
#include <istream>
#include <string>
#include <vector>

namespace zentctl {

struct FleetHost {
    std::string name;
    std::string address;    // the record's address text; empty: found from the name
    std::string community;  // empty: the command line's --community
};

// The limits of one host list, far above any real list (a fleet of 100,000 servers with
// long comments) and small enough that reading one costs little memory and ends soon.
inline constexpr std::size_t kMaxHostListBytes = 8 * 1024 * 1024;
inline constexpr std::size_t kMaxHostListLineBytes = 4096;  // without the line end
inline constexpr std::size_t kMaxHostListLines = 100000;

// Reads a host list: per line `HOST [ADDRESS [COMMUNITY]]`, separated by blanks or tabs;
// blank lines and everything from a `#` are ignored. A line with more than three columns,
// or a text longer than its field in the server record, is refused: returns false with
// `error` naming the line ("line 7: ..."). `source` names the list in messages. Reading
// stops, with the limit named in `error`, at the first line longer than
// kMaxHostListLineBytes, after kMaxHostListLines lines or kMaxHostListBytes bytes: a
// stream without line ends or without end is never read further than that.
bool ReadHostList(std::istream& in, const std::string& source, std::vector<FleetHost>& hosts,
                  std::string& error);

// Reads a host list one host at a time, with the rules and limits of ReadHostList, so that
// a long list is never held whole.
class HostListReader {
  public:
    enum class Next { kHost, kEnd, kError };

    // `in` must outlive the reader.
    HostListReader(std::istream& in, std::string source) : in_(in), source_(std::move(source)) {}

    // The next host of the list; at a bad line or a limit, kError with `error` set as
    // ReadHostList sets it. After kEnd or kError, gives the same again.
    Next Read(FleetHost& host, std::string& error);

  private:
    std::istream& in_;
    const std::string source_;
    std::string line_;
    std::size_t consumed_ = 0;
    std::size_t number_ = 0;
    bool over_ = false;
    std::string error_;
};

// Opens the host list file at host path `path` for reading: anything but a regular file (a
// device, a FIFO, a directory) and a file larger than kMaxHostListBytes are refused without
// reading them. On failure sets `error` and returns false.
bool OpenHostListFile(const std::string& path, std::ifstream& in, std::string& error);

// Reads the host list in the file at host path `path`. Anything but a regular file (a
// device, a FIFO, a directory) and a file larger than kMaxHostListBytes are refused without
// reading them.
bool ReadHostListFile(const std::string& path, std::vector<FleetHost>& hosts, std::string& error);

// Checks that the texts of `host` fit their fields in the server record; on failure sets
// `error` to what does not fit and returns false.
bool HostFitsRecord(const FleetHost& host, std::string& error);

}  // namespace zentctl

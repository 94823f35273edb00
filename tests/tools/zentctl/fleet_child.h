// What the fleet probe suites share: their agents' addresses and small helpers for reading
// a child's output.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace zentctl_test {

constexpr const char* kSimAddress = "127.0.0.50";     // snmpsimd with the suite's data files
constexpr const char* kSilentAddress = "127.0.0.51";  // nothing listens: a silent host

// The lines of `text` without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace zentctl_test

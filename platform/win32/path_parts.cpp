/*
 * Resolves a path by its text alone in one pass, with the kept components as a stack that ".."
 * pops.
 */
#include "platform/win32/path_parts.h"

namespace zent_path {

std::vector<std::string> Components(const std::string& path, char separator, bool windowsNames) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t next = path.find(separator, at);
        if (next == std::string::npos) {
            next = path.size();
        }
        std::string part = path.substr(at, next - at);
        // Trimming would empty ".." and lose the step up, so the dot names skip it; "a. ." becomes
        // "a", while "..." becomes empty and is dropped.
        if (windowsNames && part != "." && part != "..") {
            const std::size_t last = part.find_last_not_of(". ");
            part = last == std::string::npos ? std::string() : part.substr(0, last + 1);
        }
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = next + 1;
    }
    return parts;
}

}  // namespace zent_path

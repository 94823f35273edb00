#include "tools/zentctl/share_dir.h"

#include "platform/win32/module.h"

namespace zentctl {

namespace {

// `path` without its last component and the slashes before it.
std::string Parent(const std::string& path) {
    std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return "";
    }
    std::string::size_type end = path.find_last_not_of('/', slash);
    return end == std::string::npos ? "/" : path.substr(0, end + 1);
}

}  // namespace

std::string ShareDirectory() {
    char program[4096];
    DWORD length = GetModuleFileNameA(nullptr, program, sizeof program);
    if (length == 0 || length >= sizeof program) {
        return "";
    }
    std::string top = Parent(Parent(std::string(program, length)));
    if (top.empty()) {
        return "";
    }
    return (top == "/" ? "" : top) + "/share/zentkit";
}

}  // namespace zentctl

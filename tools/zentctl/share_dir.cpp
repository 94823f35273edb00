/*
 * Builds the data directory from the running program's path, two levels up.
 */
#include "tools/zentctl/share_dir.h"

#include "platform/win32/host_files.h"
#include "platform/win32/module.h"

namespace zentctl {

std::string ShareDirectory() {
    char program[4096];
    DWORD length = GetModuleFileNameA(nullptr, program, sizeof program);
    // A length that fills the buffer means the path was cut, so it is not used.
    if (length == 0 || length >= sizeof program) {
        return "";
    }
    std::string top = ZentHostParent(ZentHostParent(std::string(program, length)));
    if (top.empty()) {
        return "";
    }
    // Dropping a top of "/" avoids a result starting with "//".
    return (top == "/" ? "" : top) + "/share/zentkit";
}

}  // namespace zentctl

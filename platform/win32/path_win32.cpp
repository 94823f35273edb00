// Windows paths on Windows: the machine is its own prefix, so a Windows path is its own
// host path, made absolute as the system does it.
#include "platform/win32/path.h"

#include <cctype>

#include "platform/win32/host_files.h"

std::string ZentPrefixDir() {
    return ZentPrefixPath();
}

std::string ZentDriveRoot(char letter) {
    if (!std::isalpha(static_cast<unsigned char>(letter))) {
        return "";
    }
    const std::string root = std::string(1, static_cast<char>(std::toupper(letter))) + ":\\";
    return GetDriveTypeA(root.c_str()) == DRIVE_NO_ROOT_DIR ? "" : root;
}

std::string ZentHostPath(const char* windowsPath) {
    if (windowsPath == nullptr || *windowsPath == '\0') {
        return "";
    }
    char full[MAX_PATH * 4] = {};
    const DWORD length = GetFullPathNameA(windowsPath, sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full) {
        return "";
    }
    return std::string(full, length);
}

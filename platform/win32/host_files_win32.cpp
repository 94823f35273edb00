// Host files on Windows, where a host path is a Windows path and the prefix is the machine.
#include "platform/win32/host_files.h"

#include "platform/win32/windef.h"

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

}  // namespace

std::string ZentPrefixPath() {
    char windows[MAX_PATH] = {};
    // When the buffer is too small the call returns the size it needs, hence the upper bound on
    // `length` below. "C:\Windows" gives "C:\".
    const UINT length = GetWindowsDirectoryA(windows, sizeof windows);
    if (length >= 2 && length < sizeof windows && windows[1] == ':') {
        return std::string(windows, 2) + "\\";
    }
    return "C:\\";
}

bool ZentPrefixIsNamed() {
    return false;
}

std::string ZentUsePrefix(const std::string&) {
    return ZentPrefixPath();
}

ZentHostEntry ZentLookAtHostPath(const std::string& path) {
    ZentHostEntry entry;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (path.empty() || !GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
        // The code here is a Windows error number. GetLastError is read before any other call can
        // replace it.
        entry.error = path.empty() ? ERROR_PATH_NOT_FOUND : static_cast<int>(GetLastError());
        return entry;
    }
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        entry.kind = ZentHostKind::kDirectory;
    } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) {
        entry.kind = ZentHostKind::kOther;
    } else {
        entry.kind = ZentHostKind::kFile;
        // The size comes in two 32-bit halves: high 1 and low 0 make 4294967296 bytes.
        entry.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    return entry;
}

ZentHostKind ZentPrefixDriveMap(const std::string&) {
    return ZentHostKind::kDirectory;
}

std::string ZentHostParent(const std::string& path) {
    std::size_t cut = path.size();
    // `cut` ends just past the last separator, or at 0 when there is none; for "C:\a\b" it is 5.
    while (cut > 0 && !IsSeparator(path[cut - 1])) {
        --cut;
    }
    if (cut == 0) {
        // A drive-relative name keeps its drive: "C:file" gives "C:", and a bare "file" gives "".
        return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : "";
    }
    std::size_t end = cut;
    // Drops the run of separators before the last component, so "C:\a\\b" gives "C:\a".
    while (end > 1 && IsSeparator(path[end - 1])) {
        --end;
    }
    // The root keeps its separator: "C:\" and "\", not "C:" and "".
    const bool atRoot = end == 0 || (end == 2 && path[1] == ':') || IsSeparator(path[end - 1]);
    // For "C:\a", `end` is 2 and `cut` is 3, so the root comes back as "C:\".
    return path.substr(0, atRoot ? cut : end);
}

bool ZentCreateHostDirectories(const std::string& path, std::string* error) {
    if (path.empty()) {
        return true;
    }
    const ZentHostEntry here = ZentLookAtHostPath(path);
    if (here.kind == ZentHostKind::kDirectory) {
        return true;
    }
    const std::string parent = ZentHostParent(path);
    // Parents are made first, by recursion. It ends at a directory that exists, at an empty
    // parent, or at a root, which is its own parent: "C:\" gives "C:\" again.
    if (!parent.empty() && parent != path && !ZentCreateHostDirectories(parent, error)) {
        return false;
    }
    // The name may already exist because another process has just made it, or because a file has
    // it, so a second look decides whether it is a directory.
    if (CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) {
        if (ZentLookAtHostPath(path).kind == ZentHostKind::kDirectory) {
            return true;
        }
    }
    if (error != nullptr) {
        *error = "cannot create " + path + ": error " + std::to_string(GetLastError());
    }
    return false;
}

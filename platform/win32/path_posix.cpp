#include "platform/win32/path.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win32/filesys.h"
#include "platform/win32/host_files.h"
#include "platform/win32/host_fs.h"

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> SplitComponents(const std::string& path) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!cur.empty()) {
                parts.push_back(cur);
            }
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) {
        parts.push_back(cur);
    }
    return parts;
}

// The name under which `name` exists in host directory `dir`: the exact name when it
// exists, else its lower-case form when that exists (the usual spelling on the host, found
// without reading the directory), else the first entry that matches ignoring case, else "".
std::string FindEntry(const std::string& dir, const std::string& name) {
    if (name == "." || name == ".." || Exists(dir + "/" + name)) {
        return name;
    }
    std::string lower = name;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (lower != name && Exists(dir + "/" + lower)) {
        return lower;
    }
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        return std::string();
    }
    std::string found;
    while (struct dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

// Appends the components to `base` (a host directory, "" for the current directory),
// matching each case-insensitively while the directories exist.
std::string MapComponents(std::string base, const std::vector<std::string>& parts) {
    bool searching = true;
    for (const auto& part : parts) {
        std::string name = part;
        if (searching) {
            std::string found = FindEntry(base.empty() ? "." : base, part);
            if (found.empty()) {
                searching = false;  // nothing below a missing name can exist
            } else {
                name = found;
            }
        }
        if (!base.empty() && base.back() != '/') {
            base += '/';
        }
        base += name;
    }
    return base;
}

// Host paths found before, by prefix and full Windows path. Settings are looked up
// through profile files many times a second, and matching each component of a name
// without regard to case costs a file-system look-up or a directory read per component. A
// remembered path is used only while something still exists under it, so a renamed or
// removed file or drive is looked up afresh.
class MappedPaths {
  public:
    // The remembered path, unchecked; "" when there is none.
    std::string Recall(std::string_view key) {
        std::lock_guard<std::mutex> hold(lock_);
        const auto it = paths_.find(key);
        return it == paths_.end() ? std::string() : it->second;
    }

    std::string Find(const std::string& key) {
        const std::string mapped = Recall(key);
        if (mapped.empty()) {
            return mapped;
        }
        if (!Exists(mapped)) {
            std::lock_guard<std::mutex> hold(lock_);
            paths_.erase(key);
            return std::string();
        }
        return mapped;
    }

    // Keeps the path when something exists under it; returns whether it did.
    bool Keep(const std::string& key, const std::string& mapped) {
        if (!Exists(mapped)) {
            return false;  // names below a missing one are not worth keeping
        }
        KeepExisting(key, mapped);
        return true;
    }

    // Keeps a path the caller has just seen exist.
    void KeepExisting(const std::string& key, const std::string& mapped) {
        std::lock_guard<std::mutex> hold(lock_);
        if (paths_.size() >= kMaxPaths) {
            paths_.clear();
        }
        paths_[key] = mapped;
    }

  private:
    static constexpr std::size_t kMaxPaths = 256;
    std::mutex lock_;
    // Looked up by views as well, so that a key built in place needs no copy.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const {
            return std::hash<std::string_view>{}(key);
        }
    };
    std::unordered_map<std::string, std::string, KeyHash, std::equal_to<>> paths_;
};

MappedPaths& TheMappedPaths() {
    static MappedPaths* paths = new MappedPaths;  // never destroyed: used during exit
    return *paths;
}

bool EndsWithSeparator(const char* path) {
    size_t n = std::strlen(path);
    return n > 0 && (path[n - 1] == '\\' || path[n - 1] == '/');
}

}  // namespace

namespace zent_host {

bool IsDirectory(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ChangeDirectory(const std::string& path) {
    return ::chdir(path.c_str()) == 0;
}

}  // namespace zent_host

std::string ZentPrefixDir() {
    const std::string prefix = ZentPrefixPath();
    const std::string windows = prefix + "/drive_c/windows";
    if (!zent_host::IsDirectory(windows)) {
        ZentCreateHostDirectories(windows, nullptr);
    }
    const std::string devices = prefix + "/dosdevices";
    if (!zent_host::IsDirectory(devices)) {
        ZentCreateHostDirectories(devices, nullptr);
    }
    const std::string c = devices + "/c:";
    struct stat st;
    if (::lstat(c.c_str(), &st) != 0) {
        // A failure here (another process won the race) leaves a usable link as well.
        (void)::symlink("../drive_c", c.c_str());
    }
    return prefix;
}

std::string ZentDriveRoot(char letter) {
    if (!std::isalpha(static_cast<unsigned char>(letter))) {
        return std::string();
    }
    const std::string devices = ZentPrefixDir() + "/dosdevices/";
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    for (char l : {lower, upper}) {
        std::string root = devices + l + ":";
        if (zent_host::IsDirectory(root)) {
            return root;
        }
    }
    return std::string();
}

namespace {

// Whether every component of `rest` (a full path after its drive) is a name Windows
// takes: Windows refuses '<', '>', ':', '"', '|', '?', '*' and the control characters in
// names (':' exists only after the drive letter), while the host would take all but NUL.
// Wildcards reaching a file name would otherwise open a file no Windows program could.
bool HasOnlyWindowsNames(const char* rest) {
    for (const char* p = rest; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || std::strchr("<>:\"|?*", c) != nullptr) {
            return false;
        }
    }
    return true;
}

// The full Windows path of `windowsPath` (under a drive), or false when it has none or it
// holds a name that Windows refuses.
bool FullWindowsPath(const char* windowsPath, char (&full)[4 * MAX_PATH]) {
    if (!windowsPath || !*windowsPath) {
        return false;
    }
    const auto isSep = [](char c) { return c == '\\' || c == '/'; };
    if (isSep(windowsPath[0]) && isSep(windowsPath[1])) {
        return false;  // \\server\share or //server/share: a network path
    }
    // Every other name, relative or rooted, resolves through the Windows current
    // directory to a path under a drive, and ".." stops at that drive's root: a Windows
    // path never reaches the host's own file system.
    DWORD n = GetFullPathNameA(windowsPath, sizeof full, full, nullptr);
    return n != 0 && n < sizeof full && full[1] == ':' && HasOnlyWindowsNames(full + 2);
}

// The key under which the host path of a full Windows path is remembered: the prefix it
// was found in, and the path.
std::string MappedPathKey(const char* full) {
    std::string key = ZentPrefixPath();
    key.reserve(key.size() + 1 + std::strlen(full));
    key += '\n';
    key += full;
    return key;
}

}  // namespace

namespace {

// Room for a text key: a longer one is not remembered, and its path is resolved in full.
constexpr std::size_t kTextKeyRoom = 2048;

// The key under which the host path of a Windows path is remembered by the text it was
// asked for, when that text alone decides the path: a drive and its root, so that no
// current directory enters. Written into `room`; empty for any other name, or one that
// does not fit. Settings name the same profile file by the same text many times a second;
// this key spares them resolving the full path.
std::string_view TextKey(const char* windowsPath, char (&room)[kTextKeyRoom]) {
    const auto isSep = [](char c) { return c == '\\' || c == '/'; };
    if (!windowsPath || !std::isalpha(static_cast<unsigned char>(windowsPath[0])) ||
        windowsPath[1] != ':' || !isSep(windowsPath[2])) {
        return std::string_view();
    }
    const char* named = std::getenv("ZENT_PREFIX");
    const std::string prefix = named && *named ? std::string() : ZentPrefixPath();
    const std::string_view prefixText =
        named && *named ? std::string_view(named) : std::string_view(prefix);
    const std::string_view path = windowsPath;
    constexpr std::string_view kTag = "text\n";
    const std::size_t length = kTag.size() + prefixText.size() + 1 + path.size();
    if (length > sizeof room) {
        return std::string_view();
    }
    char* at = room;
    at = std::copy(kTag.begin(), kTag.end(), at);
    at = std::copy(prefixText.begin(), prefixText.end(), at);
    *at++ = '\n';
    std::copy(path.begin(), path.end(), at);
    return std::string_view(room, length);
}

}  // namespace

std::string zent_host::HostPathRemembered(const char* windowsPath, bool* remembered) {
    *remembered = false;
    char room[kTextKeyRoom];
    const std::string_view textKey = TextKey(windowsPath, room);
    if (!textKey.empty()) {
        std::string known = TheMappedPaths().Recall(textKey);
        if (!known.empty()) {
            *remembered = true;
            return known;
        }
    }
    char full[4 * MAX_PATH];
    if (!FullWindowsPath(windowsPath, full)) {
        return std::string();
    }
    std::string known = TheMappedPaths().Recall(MappedPathKey(full));
    if (!known.empty()) {
        *remembered = true;
        if (!textKey.empty()) {
            TheMappedPaths().KeepExisting(std::string(textKey), known);  // checked by the read
        }
        return known;
    }
    return ZentHostPath(windowsPath);
}

std::string ZentHostPath(const char* windowsPath) {
    char full[4 * MAX_PATH];
    if (!FullWindowsPath(windowsPath, full)) {
        return std::string();
    }
    const std::string key = MappedPathKey(full);
    // A path found afresh replaces what its text was remembered under.
    const auto keepText = [&](const std::string& mapped) {
        char room[kTextKeyRoom];
        if (const std::string_view textKey = TextKey(windowsPath, room); !textKey.empty()) {
            TheMappedPaths().KeepExisting(std::string(textKey), mapped);
        }
    };
    if (std::string known = TheMappedPaths().Find(key); !known.empty()) {
        keepText(known);
        return known;
    }
    std::string root = ZentDriveRoot(full[0]);
    if (root.empty()) {
        return std::string();
    }
    std::string mapped = MapComponents(root, SplitComponents(full + 2));
    if (EndsWithSeparator(full) && mapped.back() != '/') {
        mapped += '/';
    }
    if (TheMappedPaths().Keep(key, mapped)) {
        keepText(mapped);
    }
    return mapped;
}

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
    static const char kWindows[] = "C:\\WINDOWS";
    const UINT length = sizeof kWindows - 1;
    ZentPrefixDir();  // make sure the directory exists for whoever asks where it is
    if (!buffer || size < length + 1) {
        return length + 1;
    }
    std::memcpy(buffer, kWindows, length + 1);
    return length;
}

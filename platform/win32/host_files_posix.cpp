/*
 * Answers questions about the prefix directory and plain host paths with POSIX calls. The
 * environment variable ZENT_PREFIX carries the choice of prefix: ZentUsePrefix writes an absolute
 * path there, and ZentPrefixPath and ZentPrefixIsNamed read it afresh on every call.
 * ZentCreateHostDirectories and ZentPrefixDriveMap both judge what they find through
 * ZentLookAtHostPath.
 */
#include "platform/win32/host_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win32/path_parts.h"

namespace {

std::string HomeDir() {
    // An empty HOME counts as unset. The user database is asked next, and /tmp serves when that
    // lookup fails, also when the entry does not fit `buf`.
    const char* home = std::getenv("HOME");
    if (home && *home) {
        return home;
    }
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[4096];
    if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir) {
        return found->pw_dir;
    }
    return "/tmp";
}

std::string WithoutTrailingSlashes(std::string path) {
    // Stopping at one character keeps the root: "//" becomes "/", not "".
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string CurrentHostDirectory() {
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        // ERANGE means the path did not fit, so the buffer doubles and the call is repeated; any
        // other error falls back to the root.
        if (errno != ERANGE) {
            return "/";
        }
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

// `path` made absolute, with ".", ".." and empty components resolved by their text.
std::string Normalised(const std::string& path) {
    const std::string absolute =
        !path.empty() && path[0] == '/' ? path : CurrentHostDirectory() + "/" + path;
    const std::vector<std::string> parts = zent_path::Components(absolute, '/', false);
    std::string result;
    for (const std::string& part : parts) {
        result += "/" + part;
    }
    // No components are left for a path such as "/", which must not become "".
    return result.empty() ? "/" : result;
}

}  // namespace

std::string ZentPrefixPath() {
    const char* named = std::getenv("ZENT_PREFIX");
    return WithoutTrailingSlashes((named && *named) ? std::string(named) : HomeDir() + "/.zent");
}

bool ZentPrefixIsNamed() {
    const char* named = std::getenv("ZENT_PREFIX");
    return named != nullptr && *named != '\0';
}

std::string ZentUsePrefix(const std::string& dir) {
    // An empty `dir` resolves to the host's current directory.
    const std::string prefix = Normalised(dir);
    ::setenv("ZENT_PREFIX", prefix.c_str(), 1);
    return prefix;
}

ZentHostEntry ZentLookAtHostPath(const std::string& path) {
    ZentHostEntry entry;
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        // errno has a meaning only after a failed stat, so the empty path, which skips the call,
        // gets its own code.
        entry.error = path.empty() ? ENOENT : errno;
        return entry;
    }
    if (S_ISREG(st.st_mode)) {
        entry.kind = ZentHostKind::kFile;
        entry.size = static_cast<std::uint64_t>(st.st_size);
    } else {
        entry.kind = S_ISDIR(st.st_mode) ? ZentHostKind::kDirectory : ZentHostKind::kOther;
    }
    return entry;
}

std::string ZentHostParent(const std::string& path) {
    // Trailing slashes go first, so "/a/b/" gives "/a" and not "/a/b".
    const std::size_t slash = WithoutTrailingSlashes(path).rfind('/');
    if (slash == std::string::npos) {
        return "";
    }
    return slash == 0 ? "/" : WithoutTrailingSlashes(path.substr(0, slash));
}

bool ZentCreateHostDirectories(const std::string& path, std::string* error) {
    // Each prefix that ends before a slash is made in turn, then the whole path: "/a/b" makes "/a"
    // and "/a/b". Starting at 1 skips the empty prefix before a leading slash.
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') {
            continue;
        }
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            if (error != nullptr) {
                *error = std::strerror(errno);
                if (at != path.size()) {
                    *error += " (making " + part + ")";
                }
            }
            return false;
        }
    }
    // EEXIST also comes for a file in the way.
    if (ZentLookAtHostPath(path).kind != ZentHostKind::kDirectory) {
        if (error != nullptr) {
            *error = std::strerror(ENOTDIR);
        }
        return false;
    }
    return true;
}

ZentHostKind ZentPrefixDriveMap(const std::string& prefix) {
    return ZentLookAtHostPath(prefix + "/dosdevices").kind;
}

#include "platform/win32/filesys.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/host_fs.h"
#include "platform/win32/path.h"
#include "platform/win32/path_parts.h"

namespace {

// The Windows view of "where we are": a current drive and, per drive, a current
// directory written as "\dir\sub" (just "\" at the root).
struct CurrentDirs {
    std::mutex mutex;
    int drive = 3;  // C:
    std::array<std::string, 26> dirs;
    CurrentDirs() { dirs.fill("\\"); }
};

CurrentDirs& State() {
    static CurrentDirs state;
    return state;
}

bool IsSep(char c) {
    return c == '\\' || c == '/';
}

// Whether `name` is already its own absolute form: a drive, a root, and components that
// are neither empty nor "." or "..", none ending in a dot or a blank, all separated by
// single backslashes. Settings files are named this way and looked up many times a second.
bool IsAlreadyFull(const char* name) {
    if (!std::isalpha(static_cast<unsigned char>(name[0])) || name[1] != ':' || name[2] != '\\') {
        return false;
    }
    char previous = '\\';
    for (const char* p = name + 3; *p != '\0'; ++p) {
        const char c = *p;
        if (c == '/' || (c == '\\' && (previous == '\\' || previous == '.' || previous == ' '))) {
            return false;
        }
        previous = c;
    }
    return previous != '.' && previous != ' ';
}

// Resolves `name` to its absolute Windows form, or "" on failure. GetFullPathNameA first
// takes a name already in that form as it is.
std::string FullPath(const char* name) {
    if (!name || !*name) {
        return std::string();
    }
    std::string path(name);
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    const bool trailing = path.back() == '\\';

    std::string root;  // "C:" or "\\server\share"
    std::string rest;  // the part to collapse
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        // \\server\share\rest: the server and share are the root and ".." stops there.
        size_t server = path.find('\\', 2);
        if (server == std::string::npos) {
            return path;
        }
        size_t share = path.find('\\', server + 1);
        if (share == std::string::npos) {
            return path;
        }
        root = path.substr(0, share);
        rest = path.substr(share);
    } else {
        CurrentDirs& st = State();
        std::lock_guard<std::mutex> lock(st.mutex);
        if (std::isalpha(static_cast<unsigned char>(path[0])) && path.size() >= 2 &&
            path[1] == ':') {
            const char letter =
                static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
            root = std::string(1, path[0]) + ":";  // the letter keeps its case, as on Windows
            rest = path.substr(2);
            if (rest.empty() || rest[0] != '\\') {
                rest = st.dirs[letter - 'A'] + "\\" + rest;
            }
        } else {
            root = std::string(1, static_cast<char>('A' + st.drive - 1)) + ":";
            rest = path[0] == '\\' ? path : st.dirs[st.drive - 1] + "\\" + path;
        }
    }

    // "X.EXE." and "X.EXE " name X.EXE; a name of only dots and blanks names nothing.
    const std::vector<std::string> parts = zent_path::Components(rest, '\\', true);

    std::string full = root;
    for (const auto& part : parts) {
        full += '\\';
        full += part;
    }
    if (parts.empty() || trailing) {
        full += '\\';
    }
    return full;
}

DWORD CopyOut(const char* text, std::size_t textLength, DWORD size, LPSTR buffer) {
    const DWORD length = static_cast<DWORD>(textLength);
    if (!buffer || size < length + 1) {
        return length + 1;
    }
    std::memcpy(buffer, text, length + 1);
    return length;
}

DWORD CopyOut(const std::string& text, DWORD size, LPSTR buffer) {
    return CopyOut(text.c_str(), text.size(), size, buffer);
}

void CopyCut(char* out, size_t max, const char* from, size_t count) {
    if (!out) {
        return;
    }
    count = std::min(count, max - 1);
    std::memcpy(out, from, count);
    out[count] = '\0';
}

}  // namespace

DWORD GetFullPathNameA(LPCSTR fileName, DWORD size, LPSTR buffer, LPSTR* filePart) {
    std::string resolved;
    const char* full = fileName;  // a name already in its full form is copied as it is
    if (!fileName || !*fileName || !IsAlreadyFull(fileName)) {
        resolved = FullPath(fileName);
        if (resolved.empty()) {
            return 0;
        }
        full = resolved.c_str();
    }
    const std::size_t fullLength = std::strlen(full);
    const DWORD result = CopyOut(full, fullLength, size, buffer);
    if (filePart && result == fullLength) {
        char* last = std::strrchr(buffer, '\\');
        *filePart = (last && last[1]) ? last + 1 : nullptr;
    }
    return result;
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    std::string current;
    {
        CurrentDirs& st = State();
        std::lock_guard<std::mutex> lock(st.mutex);
        current =
            std::string(1, static_cast<char>('A' + st.drive - 1)) + ":" + st.dirs[st.drive - 1];
    }
    return CopyOut(current, size, buffer);
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
    const std::string full = FullPath(path);
    if (full.size() < 3 || full[1] != ':') {
        return FALSE;  // network paths cannot be current here
    }
    const std::string host = ZentHostPath(full.c_str());
    if (!zent_host::IsDirectory(host) || !zent_host::ChangeDirectory(host)) {
        return FALSE;
    }
    std::string dir = full.substr(2);
    if (dir.size() > 1 && dir.back() == '\\') {
        dir.pop_back();
    }
    CurrentDirs& st = State();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.drive = std::toupper(static_cast<unsigned char>(full[0])) - 'A' + 1;
    st.dirs[st.drive - 1] = dir;
    return TRUE;
}

int _getdrive() {
    CurrentDirs& st = State();
    std::lock_guard<std::mutex> lock(st.mutex);
    return st.drive;
}

int _chdrive(int drive) {
    if (drive < 1 || drive > 26) {
        return -1;
    }
    const char letter = static_cast<char>('A' + drive - 1);
    if (ZentDriveRoot(letter).empty()) {
        return -1;
    }
    std::string dir;
    {
        CurrentDirs& st = State();
        std::lock_guard<std::mutex> lock(st.mutex);
        st.drive = drive;
        dir = std::string(1, letter) + ":" + st.dirs[drive - 1];
    }
    // Follow on the host side too; a drive directory that has gone leaves the host where
    // it was, as the drive itself is still there.
    const std::string host = ZentHostPath(dir.c_str());
    if (zent_host::IsDirectory(host)) {
        zent_host::ChangeDirectory(host);
    }
    return 0;
}

void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
    if (!path) {
        path = "";
    }
    const char* p = path;
    if (p[0] != '\0' && p[1] == ':') {
        CopyCut(drive, _MAX_DRIVE, p, 2);
        p += 2;
    } else {
        CopyCut(drive, _MAX_DRIVE, p, 0);
    }
    const char* lastSep = nullptr;
    const char* lastDot = nullptr;
    for (const char* q = p; *q; ++q) {
        if (IsSep(*q)) {
            lastSep = q;
            lastDot = nullptr;
        } else if (*q == '.') {
            lastDot = q;
        }
    }
    const char* name = lastSep ? lastSep + 1 : p;
    CopyCut(dir, _MAX_DIR, p, static_cast<size_t>(name - p));
    const char* end = name + std::strlen(name);
    const char* dot = lastDot ? lastDot : end;
    CopyCut(fname, _MAX_FNAME, name, static_cast<size_t>(dot - name));
    CopyCut(ext, _MAX_EXT, dot, static_cast<size_t>(end - dot));
}

void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext) {
    if (!path) {
        return;
    }
    std::string out;
    if (drive && *drive) {
        out += drive[0];
        out += ':';
    }
    if (dir && *dir) {
        out += dir;
        if (!IsSep(out.back())) {
            out += '\\';
        }
    }
    if (fname) {
        out += fname;
    }
    if (ext && *ext) {
        if (ext[0] != '.') {
            out += '.';
        }
        out += ext;
    }
    CopyCut(path, _MAX_PATH, out.data(), out.size());
}

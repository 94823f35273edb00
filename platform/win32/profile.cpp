#include "platform/win32/profile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/host_fs.h"
#include "platform/win32/path.h"
#include "platform/win32/profile_cache.h"
#include "platform/win32/profile_snapshot.h"
#include "platform/win32/profile_store.h"
#include "platform/win32/profile_text.h"

namespace {

using zent_profile::Classify;
using zent_profile::IniText;
using zent_profile::kBlanks;
using zent_profile::Line;
using zent_profile::SameName;
using zent_profile::Trim;

// Lower case, so that a WIN.INI created here is the win.ini that the layout names.
constexpr const char* kWinIni = "win.ini";

// Room for a Windows path: the path functions resolve none longer than this.
constexpr std::size_t kWindowsPathRoom = 4 * MAX_PATH;

// The Windows path of a profile file: a name holding a path is its own; a bare name lives
// in the Windows directory, and its path is written into `room`. Null when there is no
// name, or its path would not fit.
const char* ProfileWindowsPath(const char* fileName, char (&room)[kWindowsPathRoom]) {
    if (!fileName || !*fileName) {
        return nullptr;
    }
    if (std::strpbrk(fileName, "\\/:")) {
        return fileName;
    }
    static constexpr char kWindowsDirectory[] = "C:\\WINDOWS\\";
    constexpr std::size_t kDirectoryLength = sizeof kWindowsDirectory - 1;
    const std::size_t length = std::strlen(fileName);
    if (kDirectoryLength + length >= sizeof room) {
        return nullptr;
    }
    std::memcpy(room, kWindowsDirectory, kDirectoryLength);
    std::memcpy(room + kDirectoryLength, fileName, length + 1);
    return room;
}

// The host path of a profile file.
std::string ProfileHostPath(const char* fileName) {
    char room[kWindowsPathRoom];
    const char* windowsPath = ProfileWindowsPath(fileName, room);
    return windowsPath ? ZentHostPath(windowsPath) : std::string();
}

// Whether a Windows path names the same file wherever the process stands: a drive and a
// root, or a server share. Only such names are kept in a snapshot.
bool IsAbsoluteWindowsPath(std::string_view path) {
    const bool driveRoot = path.size() > 2 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    const bool share = path.size() > 1 && (path[0] == '\\' || path[0] == '/') &&
                       (path[1] == '\\' || path[1] == '/');
    return driveRoot || share;
}

std::shared_ptr<const IniText> ReadProfileNow(
    const char* windowsPath, zent_profile::Notices notices = zent_profile::Notices::kLook);

// The profile file parsed: as the thread's snapshot first found it, when one lives on this
// thread, or else as it is now.
std::shared_ptr<const IniText> ReadProfile(const char* fileName) {
    ProfileSnapshot* snapshot = ProfileSnapshot::Current();
    // Only names that resolve to an absolute path are kept, so a name found in the view
    // names the same file as when it was kept.
    if (snapshot != nullptr && fileName != nullptr) {
        if (auto kept = snapshot->Find(fileName)) {
            return kept;
        }
    }
    char room[kWindowsPathRoom];
    const char* windowsPath = ProfileWindowsPath(fileName, room);
    if (windowsPath == nullptr) {
        return zent_profile::ReadIni(std::string());
    }
    if (snapshot == nullptr || !IsAbsoluteWindowsPath(windowsPath)) {
        return ReadProfileNow(windowsPath);
    }
    auto ini = snapshot->Find(windowsPath);  // the same file, read under another name
    if (ini == nullptr) {
        ini = ReadProfileNow(windowsPath, snapshot->TakesChangeNotices()
                                              ? zent_profile::Notices::kLook
                                              : zent_profile::Notices::kTakenForTheView);
        snapshot->Keep(windowsPath, ini);
    }
    if (windowsPath != fileName) {
        snapshot->Keep(fileName, ini);
    }
    return ini;
}

// The profile file parsed: as it is now, or, when the caller's view took the change notices
// already, as they tell of it. Settings are read many times a second, so a host path found
// before is tried first and checked by the read itself.
std::shared_ptr<const IniText> ReadProfileNow(const char* windowsPath,
                                              zent_profile::Notices notices) {
    bool remembered = false;
    const std::string path = zent_host::HostPathRemembered(windowsPath, &remembered);
    bool found = false;
    auto ini = zent_profile::ReadIni(path, &found, notices);
    if (!found && remembered) {
        // Renamed or removed since: look the name up again, by the notices the first read
        // went by.
        ini = zent_profile::ReadIni(ZentHostPath(windowsPath), nullptr,
                                    zent_profile::Notices::kTakenForTheView);
    }
    return ini;
}

DWORD CopyValue(std::string_view value, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0) {
        return 0;
    }
    size_t n = std::min<size_t>(value.size(), size - 1);
    if (n > 0) {  // an empty view may have no data pointer at all
        std::memcpy(buffer, value.data(), n);
    }
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

// Copies a list of names, each NUL-terminated, followed by an empty name. A list that
// does not fit is cut, still ends with two NULs, and the result is size-2.
DWORD CopyList(const std::vector<std::string_view>& names, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0) {
        return 0;
    }
    std::string list;
    for (auto name : names) {
        list.append(name);
        list.push_back('\0');
    }
    if (list.size() + 1 <= size) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        return static_cast<DWORD>(list.size());
    }
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, list.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

std::string_view DefaultOf(LPCSTR defaultValue) {
    // Trailing blanks of the default are dropped, as for values read from the file.
    std::string_view d = defaultValue ? defaultValue : "";
    size_t last = d.find_last_not_of(kBlanks);
    return last == std::string_view::npos ? std::string_view() : d.substr(0, last + 1);
}

bool HasLineBreak(LPCSTR text) {
    return text && std::strpbrk(text, "\r\n");
}

// A key the file could not give back: a line starting with '[' is a section header and
// one starting with ';' a comment.
bool KeyCannotBeRead(std::string_view key) {
    return !key.empty() && (key[0] == '[' || key[0] == ';');
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName) {
    if (!buffer || size == 0) {
        return 0;
    }
    const auto parsed = ReadProfile(fileName);
    const IniText& ini = *parsed;
    // Names are compared as the file holds them: without surrounding blanks.
    const std::string_view sectionName = section ? Trim(section) : std::string_view();
    const std::string_view keyName = key ? Trim(key) : std::string_view();

    if (!section) {
        std::vector<std::string_view> names;
        for (const auto& line : ini.lines) {
            if (line.kind == Line::kSection) {
                names.push_back(line.name);
            }
        }
        return CopyList(names, buffer, size);
    }
    if (!key) {
        long header = ini.FindSection(sectionName);
        if (header < 0) {
            return CopyValue(DefaultOf(defaultValue), buffer, size);
        }
        std::vector<std::string_view> names;
        const size_t end = ini.SectionEnd(header);
        for (size_t i = header + 1; i < end; ++i) {
            if (ini.lines[i].kind == Line::kKey) {
                names.push_back(ini.lines[i].name);
            }
        }
        return CopyList(names, buffer, size);
    }
    const Line* found = ini.FindKey(sectionName, keyName);
    return CopyValue(found ? found->value : DefaultOf(defaultValue), buffer, size);
}

DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName) {
    if (!buffer || size == 0) {
        return 0;
    }
    const auto parsed = section ? ReadProfile(fileName) : zent_profile::ReadIni(std::string());
    const IniText& ini = *parsed;
    std::vector<std::string> pairs;
    if (section) {
        const long header = ini.FindSection(Trim(section));
        if (header >= 0) {
            const size_t end = ini.SectionEnd(header);
            for (size_t i = header + 1; i < end; ++i) {
                if (ini.lines[i].kind == Line::kKey) {
                    pairs.push_back(ini.lines[i].name + "=" + ini.lines[i].value);
                }
            }
        }
    }
    return CopyList(std::vector<std::string_view>(pairs.begin(), pairs.end()), buffer, size);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    // A line break inside a name or value would write lines of its own into the file
    // (another key, another section): refuse instead of corrupting it.
    if (!section || HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) ||
        std::strchr(section, ']') || (key && std::strchr(key, '='))) {
        return FALSE;
    }
    // Blanks around names are not part of them, as when the file is read.
    const std::string sectionName(Trim(section));
    const std::string keyName(key ? Trim(key) : std::string_view());
    if (key && KeyCannotBeRead(keyName)) {
        return FALSE;
    }
    const std::string path = ProfileHostPath(fileName);
    if (path.empty()) {
        return FALSE;
    }
    auto edit = [&](std::string& text, bool exists, bool* write) {
        IniText ini(text);
        auto& lines = ini.lines;
        if (!key || !value) {
            // Deletions: every matching section (or key in it), so nothing of it is left.
            for (long h = ini.FindSection(sectionName); h >= 0;
                 h = ini.FindSection(sectionName, h + 1)) {
                size_t end = ini.SectionEnd(h);
                if (!key) {
                    lines.erase(lines.begin() + h, lines.begin() + end);
                    *write = true;
                    h -= 1;
                    continue;
                }
                for (size_t i = h + 1; i < end;) {
                    if (lines[i].kind == Line::kKey && SameName(lines[i].name, keyName)) {
                        lines.erase(lines.begin() + i);
                        --end;
                        *write = true;
                    } else {
                        ++i;
                    }
                }
            }
        } else {
            const std::string entry = keyName + "=" + value;
            long header = ini.FindSection(sectionName);
            if (header < 0) {
                if (!lines.empty() && !Trim(lines.back().text).empty()) {
                    lines.push_back(Classify(""));
                }
                lines.push_back(Classify("[" + sectionName + "]"));
                lines.push_back(Classify(entry));
            } else {
                size_t end = ini.SectionEnd(header);
                bool replaced = false;
                for (size_t i = header + 1; i < end && !replaced; ++i) {
                    if (lines[i].kind == Line::kKey && SameName(lines[i].name, keyName)) {
                        // Keep the name as the file spells it.
                        lines[i] = Classify(std::string(lines[i].name) + "=" + value);
                        replaced = true;
                    }
                }
                if (!replaced) {
                    // After the section's last non-blank line, before the gap to the next.
                    size_t at = end;
                    while (at > static_cast<size_t>(header) + 1 &&
                           Trim(lines[at - 1].text).empty()) {
                        --at;
                    }
                    lines.insert(lines.begin() + at, Classify(entry));
                }
            }
            *write = true;
        }
        if (*write) {
            text = ini.Join();
        }
        (void)exists;
        return true;
    };
    const bool written = zent_profile::UpdateFile(path, edit);
    // Even a failed update may have replaced the file before it failed.
    zent_profile::ForgetIni(path);
    ProfileSnapshot::EndViews();
    return written ? TRUE : FALSE;
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
    char buf[64];
    if (!key || GetPrivateProfileStringA(section, key, "", buf, sizeof buf, fileName) == 0) {
        return static_cast<UINT>(defaultValue);
    }
    const char* p = buf;
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Wraps like the 32-bit arithmetic callers expect, never overflows.
    UINT n = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        n = n * 10u + static_cast<UINT>(*p - '0');
        ++p;
    }
    return negative ? 0u - n : n;
}

DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size) {
    return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, kWinIni);
}

BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value) {
    return WritePrivateProfileStringA(section, key, value, kWinIni);
}

UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue) {
    return GetPrivateProfileIntA(section, key, defaultValue, kWinIni);
}

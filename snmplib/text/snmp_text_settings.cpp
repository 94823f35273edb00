#include "snmplib/text/snmp_text_settings.h"

#include <cstring>
#include <mutex>
#include <string>

#include "nms/settings/config.h"
#include "platform/afx/file.h"
#include "platform/win32/filesys.h"
#include "platform/win32/host_files.h"
#include "platform/win32/path.h"
#include "platform/win32/profile.h"

namespace {

// What a profile file held when it was read: nothing (absent or unreadable) or its bytes.
// The whole content is compared, not a time stamp, which a file system may keep too
// coarsely to tell two quick writes apart.
struct FileStamp {
    bool exists = false;
    std::string content;

    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& windowsPath) {
    FileStamp stamp;
    if (windowsPath.empty()) {
        return stamp;
    }
    CFile file;
    if (!file.Open(windowsPath.c_str(), CFile::modeRead | CFile::shareDenyNone)) {
        return stamp;
    }
    try {
        char buffer[4096];
        UINT n;
        while ((n = file.Read(buffer, sizeof buffer)) > 0) {
            stamp.content.append(buffer, n);
        }
        stamp.exists = true;
    } catch (CFileException* e) {
        e->Delete();
        stamp = FileStamp();
    }
    return stamp;
}

// Everything the host paths of the two files depend on.
std::string Surroundings() {
    char directory[4 * MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof directory, directory);
    return ZentPrefixPath() + '\n' + directory;
}

// The Windows path of a profile file as the profile functions find it: a bare name lives
// in the Windows directory. (A Windows path is never taken as a host path.)
std::string ProfileFile(const char* name) {
    if (!std::strpbrk(name, "\\/:")) {
        return std::string("C:\\WINDOWS\\") + name;
    }
    return name;
}

struct Cache {
    std::mutex lock;
    bool valid = false;
    std::string surroundings;
    std::string winIni;
    FileStamp winIniStamp;
    std::string consoleIni;
    FileStamp consoleIniStamp;
    bool rawMode = false;
};

// Destroyed when the module that holds it is unloaded, so nothing outlives a plug-in.
Cache& TheCache() {
    static Cache cache;
    return cache;
}

}  // namespace

bool nms_snmp_text_raw_mode() noexcept {
    try {
        Cache& cache = TheCache();
        std::lock_guard<std::mutex> guard(cache.lock);
        const std::string surroundings = Surroundings();
        if (cache.valid && cache.surroundings == surroundings &&
            StampOf(cache.winIni) == cache.winIniStamp &&
            StampOf(cache.consoleIni) == cache.consoleIniStamp) {
            return cache.rawMode;
        }
        // Each file is stamped before it is read: a change made meanwhile shows at the next
        // call.
        cache.valid = false;
        cache.surroundings = surroundings;
        cache.winIni = ProfileFile("win.ini");
        cache.winIniStamp = StampOf(cache.winIni);
        // The console INI file's name, as setting 16 gives it.
        char iniFile[261];
        cache.rawMode = false;
        cache.consoleIni.clear();
        cache.consoleIniStamp = FileStamp();
        if (nms_config_get(NMS_CFG_INI_FILE, iniFile, sizeof iniFile) == NMS_OK && iniFile[0]) {
            cache.consoleIni = ProfileFile(iniFile);
            cache.consoleIniStamp = StampOf(cache.consoleIni);
            cache.rawMode = GetPrivateProfileIntA("SNMP Setup", "SNMP RAW_MODE", 0, iniFile) != 0;
        }
        cache.valid = true;
        return cache.rawMode;
    } catch (...) {
        return false;
    }
}

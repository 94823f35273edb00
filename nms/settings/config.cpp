/*
 * Reads the program's settings by number and starts Winsock with the configured version. A table
 * turns each number into a key and a default text, and nms_config_lookup then chooses where to
 * read: the Windows profile for colours, DISTINFO.INI beside the database for the event host, and
 * the console INI file, itself named in the Windows profile, for the rest. nms_config_get wraps
 * this with a cleared buffer, a fallback for the event host and a cut to the caller's length.
 */
#include "nms/settings/config.h"

#include <cstdlib>
#include <cstring>

#include "include/zent/console_ini.h"
#include "platform/win32/module.h"
#include "platform/win32/profile.h"

namespace {

struct SettingDef {
    LONG id;
    const char* key;
    const char* defaultText;
};

// Searched from the top by id, so the first entry with an id wins. An id without an entry makes
// nms_config_get fail.
const SettingDef kSettings[] = {
    {NMS_CFG_DATABASE_PATH, INI_ENT_DATABASE_PATH, INI_DEF_DATABASE_PATH},
    {NMS_CFG_EVENTD_HOST, "NM_EVENTD_HOST", ""},
    {NMS_CFG_EVENTD_TMO, "NM_EVENTD_TMO", "60"},
    {NMS_CFG_EVENTD_TCP_PORT, "NM_EVENTD_TCP_PORT", "1612"},
    {NMS_CFG_EVENTD_TRAP_PORT, "NM_EVENTD_TRAP_PORT", "162"},
    {NMS_CFG_ENTERPRISE_FILE, "NM_ENTERPRISE_FILE", "enument.dat"},
    {NMS_CFG_SPECTYPE_FILE, "NM_SPECTYPE_FILE", "enumspec.dat"},
    {NMS_CFG_WSAVERS, "NM_WSAVERS", "1.1"},
    {NMS_CFG_USERNAME, "USERNAME", "unknown"},
    {NMS_CFG_UDP_PROTOCOL, "TL_UDP_PROTOCOL", "17"},
    {NMS_CFG_TRAP_SERVICE, "TL_TRAP_SERVICE", "snmp-trap"},
    {NMS_CFG_INI_FILE, "INI file", "tarnlink.ini"},
    {NMS_CFG_LOCAL, "LOCAL", "1"},
    {NMS_CFG_GLOBAL_HANDLES, "DistPodGlobalHandles", "0"},
    {NMS_CFG_POD_LOG, "DistPodLog", "0"},
    {NMS_CFG_LOG_TOGGLE_INTERVAL, "LogToggleInterval", "30"},
    {NMS_CFG_UP_COLOR, "UpColor", "0,255,0"},
    {NMS_CFG_DOWN_COLOR, "DownColor", "255,0,0"},
    {NMS_CFG_TESTING_COLOR, "TestingColor", "0,255,255"},
    {NMS_CFG_NO_RESP_COLOR, "NoRespColor", "255,0,128"},
    {NMS_CFG_WARNING_COLOR, "WarningColor", "255,255,0"},
    {NMS_CFG_UNKNOWN_COLOR, "UnknownColor", "192,192,192"},
    {NMS_CFG_BK_COLOR, "BkColor", "255,255,255"},
    {NMS_CFG_HIGHLIGHT_COLOR, "HighlightColor", "128,128,128"},
    {NMS_CFG_ALARM_COLOR, "AlarmColor", "255,0,0"},
    {NMS_CFG_BUS_COLOR, "BusColor", "0,0,0"},
    {NMS_CFG_RING_COLOR, "RingColor", "0,0,0"},
    {NMS_CFG_TEXT_COLOR, "TextColor", "0,0,0"},
    {NMS_CFG_HIGH_ALARM_COLOR, "HighAlarmColor", "255,0,0"},
    {NMS_CFG_MEDIUM_ALARM_COLOR, "MediumAlarmColor", "255,255,0"},
    {NMS_CFG_LOW_ALARM_COLOR, "LowAlarmColor", "0,255,0"},
    {NMS_CFG_INFO_ALARM_COLOR, "InfoAlarmColor", "0,255,255"},
    {NMS_CFG_ODBC_SOURCE, "ODBC source", "REZIviRU"},
    {NMS_CFG_ODBC_CONNECT, "ODBC connect", "ODBC;"},
    {NMS_CFG_GLOBAL_HANDLES_OPEN_MAX, "DistPodGlobalHandlesOpenMax", "60"},
    {NMS_CFG_GLOBAL_HANDLES_OPEN_MIN, "DistPodGlobalHandlesOpenMin", "30"},
    {NMS_CFG_BITMAPS_PATH, "Bitmaps Path", ".\\DATABASE\\BITMAPS"},
};

const char kMapViewerSection[] = "MapViewer";
const char kSnmpSetupSection[] = "SNMP Setup";
const char kEventdSection[] = "Eventd Setup";
const char kDistInfoFile[] = "DISTINFO.INI";

// The local host name comes from the socket library, loaded by name as the platform's
// dynamic loader offers it; only handle values above 32 are successful loads there.
const char kSocketLibrary[] = "wsock32.dll";
const char kHostNameProc[] = "gethostname";
constexpr int kHostNameLength = 64;

const SettingDef* FindSetting(LONG id) {
    for (const auto& setting : kSettings) {
        if (setting.id == id) {
            return &setting;
        }
    }
    return nullptr;
}

// Relies on the colour ids being consecutive: an id added between these two is read from the
// Windows profile as well.
bool IsColour(LONG id) {
    return id >= NMS_CFG_UP_COLOR && id <= NMS_CFG_INFO_ALARM_COLOR;
}

// These are read from the console INI's INI_SEC_SETUP section. A new id that belongs there must be
// added here, or it is looked for under "SNMP Setup".
bool IsSetupSetting(LONG id) {
    switch (id) {
        case NMS_CFG_DATABASE_PATH:
        case NMS_CFG_USERNAME:
        case NMS_CFG_LOCAL:
        case NMS_CFG_GLOBAL_HANDLES:
        case NMS_CFG_POD_LOG:
        case NMS_CFG_ODBC_SOURCE:
        case NMS_CFG_ODBC_CONNECT:
        case NMS_CFG_GLOBAL_HANDLES_OPEN_MAX:
        case NMS_CFG_GLOBAL_HANDLES_OPEN_MIN:
            return true;
        default:
            return false;
    }
}

// An entry that is present but empty counts as having no value.
char* NonEmpty(char* buffer) {
    return buffer[0] != '\0' ? buffer : nullptr;
}

// Builds "<database path>\DISTINFO.INI" in `path` (NMS_CFG_PATH_SIZE bytes) from the
// console INI file's database path. False when the path is empty, or when the composed
// name would not fit: a cut-off name could name some other file, so nothing is read.
bool ComposeDistInfoPath(const char* iniFile, char* path) {
    char database[NMS_CFG_PATH_SIZE] = {};
    GetPrivateProfileStringA(INI_SEC_SETUP, INI_ENT_DATABASE_PATH, INI_DEF_DATABASE_PATH, database,
                             sizeof database, iniFile);
    std::size_t length = strnlen(database, sizeof database - 1);
    if (length == 0) {
        return false;
    }
    // One trailing backslash is dropped, so "C:\DB\" and "C:\DB" both give "C:\DB\DISTINFO.INI".
    if (database[length - 1] == '\\') {
        database[--length] = '\0';
    }
    // For "C:\DB" this is 5 + 1 + 12 = 18 characters; the NUL is accounted for in the limit below.
    const std::size_t needed = length + 1 + (sizeof kDistInfoFile - 1);
    if (needed > static_cast<std::size_t>(NMS_CFG_PATH_SIZE) - 1) {
        return false;
    }
    std::memcpy(path, database, length);
    path[length] = '\\';
    std::memcpy(path + length + 1, kDistInfoFile, sizeof kDistInfoFile);
    return true;
}

// Copies at most length - 1 bytes of `text` (itself at most `limit` bytes long) and a NUL.
void CopyCut(char* buffer, LONG length, const char* text, std::size_t limit) {
    // `length` must be at least 1, which both callers check, since 0 would wrap round to a huge
    // room. With length 10, a text of 12 characters is cut to 9 and a NUL.
    const std::size_t room = static_cast<std::size_t>(length) - 1;
    std::size_t count = strnlen(text, limit);
    if (count > room) {
        count = room;
    }
    std::memcpy(buffer, text, count);
    buffer[count] = '\0';
}

// `scratch` needs at least 64 bytes and must be cleared by the caller, because it is left
// untouched when the library or the function cannot be found. gethostname also fails, giving an
// empty name, while Winsock has not been started in this process.
void LocalHostName(char* scratch) {
    HMODULE library = LoadLibraryA(kSocketLibrary);
    if (reinterpret_cast<UINT_PTR>(library) <= 32) {
        return;
    }
    using GetHostName = int(WINAPI*)(char*, int);
    if (FARPROC proc = GetProcAddress(library, kHostNameProc)) {
        auto getHostName = reinterpret_cast<GetHostName>(reinterpret_cast<void*>(proc));
        if (getHostName(scratch, kHostNameLength) != 0) {
            scratch[0] = '\0';
        }
    }
    FreeLibrary(library);
}

}  // namespace

// Returns `buffer` itself, or null when an argument is bad, the value is empty or the file to read
// cannot be named.
char* nms_config_lookup(LONG id, const char* key, const char* defaultText, char* buffer,
                        LONG length) {
    if (buffer == nullptr || length <= 0 || key == nullptr) {
        return nullptr;
    }
    const DWORD size = static_cast<DWORD>(length);
    // Colours are settled before the console INI file is looked for, so they do not depend on it.
    if (IsColour(id)) {
        GetProfileStringA(kMapViewerSection, key, defaultText, buffer, size);
        return NonEmpty(buffer);
    }
    char iniFile[NMS_CFG_PATH_SIZE] = {};
    GetProfileStringA(WININI_SEC_TARNLINK, WININI_ENT_INIFILE, defaultText, iniFile,
                      sizeof iniFile);
    if (iniFile[0] == '\0') {
        return nullptr;
    }
    // The name of the INI file is itself a setting. It has just been read, and looking inside that
    // file for it would be wrong.
    if (std::strcmp(key, WININI_ENT_INIFILE) == 0) {
        CopyCut(buffer, length, iniFile, sizeof iniFile - 1);
        return buffer;
    }
    const char* section = kSnmpSetupSection;
    char file[NMS_CFG_PATH_SIZE] = {};
    std::memcpy(file, iniFile, sizeof file);
    if (IsSetupSetting(id)) {
        section = INI_SEC_SETUP;
    } else if (id == NMS_CFG_EVENTD_HOST) {
        // Without a usable database path there is no fallback to the console INI; null makes
        // nms_config_get use the local host name.
        if (!ComposeDistInfoPath(iniFile, file)) {
            return nullptr;
        }
        section = kEventdSection;
    }
    GetPrivateProfileStringA(section, key, defaultText, buffer, size, file);
    return NonEmpty(buffer);
}

// For a known id the result is NMS_OK even when no value was found, and a value that is too long
// is cut without notice. Callers that need a value must therefore test the text as well as the
// code.
LONG nms_config_get(LONG id, char* buffer, LONG length) {
    if (buffer == nullptr || length <= 0) {
        return NMS_ERR_GENERIC;
    }
    std::memset(buffer, 0, static_cast<std::size_t>(length));
    char scratch[NMS_CFG_SCRATCH_SIZE] = {};
    const SettingDef* setting = FindSetting(id);
    if (setting == nullptr) {
        return NMS_ERR_GENERIC;
    }
    const char* value =
        nms_config_lookup(id, setting->key, setting->defaultText, scratch, sizeof scratch);
    if (value == nullptr) {
        // LocalHostName may return without writing, so the buffer has to be an empty string
        // beforehand.
        std::memset(scratch, 0, sizeof scratch);
        if (id == NMS_CFG_EVENTD_HOST) {
            LocalHostName(scratch);
        }
        value = scratch;
    }
    CopyCut(buffer, length, value, sizeof scratch - 1);
    return NMS_OK;
}

LONG nms_winsock_start() {
    char version[10];
    nms_config_get(NMS_CFG_WSAVERS, version, sizeof version);
    BYTE major = 0;
    BYTE minor = 0;
    // "1.1" gives major 1 and minor 1, as atoi stops at the point. Without a point both stay 0.
    if (const char* point = std::strchr(version, '.')) {
        major = static_cast<BYTE>(std::atoi(version));
        minor = static_cast<BYTE>(std::atoi(point + 1));
    }
    WSADATA data;
    const int result = WSAStartup(MAKEWORD(major, minor), &data);
    if (result != 0) {
        return result;
    }
    // WSAStartup can succeed with a lower version than was asked for. Only an exact match is
    // accepted, and the successful start must then be undone by WSACleanup.
    if (LOBYTE(data.wVersion) != major || HIBYTE(data.wVersion) != minor) {
        WSACleanup();
        return NMS_ERR_GENERIC;
    }
    return NMS_OK;
}

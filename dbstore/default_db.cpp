#include "dbstore/default_db.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "dbstore/default_connection.h"
#include "dbstore/nmdb_error.h"
#include "include/zent/console_ini.h"
#include "platform/win32/environment.h"
#include "platform/win32/path.h"
#include "platform/win32/profile.h"

namespace dbstore {

namespace {

// A profile value that may be longer than the limit still fits here, so that it is
// refused rather than cut.
constexpr DWORD kReadSize = 4 * MAX_PATH;

// Reads a path-valued profile entry, refusing one longer than kConsolePathMax.
std::string ReadPathEntry(const char* section, const char* key, const char* defaultValue,
                          const char* file, const char* what) {
    char value[kReadSize] = "";
    const DWORD length =
        file ? GetPrivateProfileStringA(section, key, defaultValue, value, kReadSize, file)
             : GetProfileStringA(section, key, defaultValue, value, kReadSize);
    if (length > kConsolePathMax) {
        throw DbError(std::string(what) + " is " + std::to_string(length) +
                          " characters long; at most " + std::to_string(kConsolePathMax) +
                          " are accepted",
                      0);
    }
    return value;
}

std::mutex& DefaultMutex() {
    static std::mutex mutex;
    return mutex;
}

// The default connection is shared by every table object of the process. It is held
// weakly so that it closes with its last user, and strongly besides while a set-up object
// exists, so that an install's successive record objects reuse one connection.
struct DefaultState {
    std::weak_ptr<Connection> open;
    std::shared_ptr<Connection> held;
    int setups = 0;
};

DefaultState& State() {
    static DefaultState state;
    return state;
}

bool IsAbsoluteWindowsPath(const std::string& path) {
    if (!path.empty() && (path[0] == '\\' || path[0] == '/')) {
        return true;
    }
    return path.size() >= 2 && path[1] == ':';
}

}  // namespace

int BusyTimeoutMs() {
    constexpr int kDefault = 5000;
    char text[16] = {};
    const DWORD length = GetEnvironmentVariableA("ZENT_DB_BUSY_TIMEOUT_MS", text, sizeof text);
    if (length == 0 || length >= sizeof text) {
        return kDefault;
    }
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 0 || value > 3600000) {
        return kDefault;
    }
    return static_cast<int>(value);
}

std::string DefaultDatabaseFile() {
    const std::string iniFile = ReadPathEntry(WININI_SEC_TARNLINK, WININI_ENT_INIFILE, "", nullptr,
                                              "the console INI path in WIN.INI");
    if (iniFile.empty()) {
        throw DbError(std::string("no console INI file: WIN.INI has no \"") + WININI_ENT_INIFILE +
                          "\" in section \"" + WININI_SEC_TARNLINK + "\"",
                      0);
    }
    const std::string databasePath =
        ReadPathEntry(INI_SEC_SETUP, INI_ENT_DATABASE_PATH, INI_DEF_DATABASE_PATH, iniFile.c_str(),
                      ("the \"" + std::string(INI_ENT_DATABASE_PATH) + "\" in " + iniFile).c_str());
    std::string directory = databasePath;
    if (directory.empty()) {
        directory = INI_DEF_DATABASE_PATH;
    }
    if (!IsAbsoluteWindowsPath(directory)) {
        // Relative to the INI file's own directory; a bare INI file name lives in the
        // Windows directory, where the profile functions look for it.
        const std::string ini = iniFile;
        const std::size_t cut = ini.find_last_of("\\/");
        std::string base;
        if (cut != std::string::npos) {
            base = ini.substr(0, cut);
        } else {
            char windows[MAX_PATH] = "";
            GetWindowsDirectoryA(windows, MAX_PATH);
            base = windows;
        }
        if (directory.rfind(".\\", 0) == 0 || directory.rfind("./", 0) == 0) {
            directory.erase(0, 2);
        }
        directory = base + "\\" + directory;
    }
    std::string host = ZentHostPath(directory.c_str());
    while (host.size() > 1 && host.back() == '/') {
        host.pop_back();
    }
    return host + "/" + kDatabaseFileName;
}

std::shared_ptr<Connection> AcquireDefaultConnection() {
    std::lock_guard<std::mutex> lock(DefaultMutex());
    DefaultState& state = State();
    if (auto connection = state.open.lock()) {
        return connection;
    }
    auto connection =
        Connection::Open(DefaultDatabaseFile(), BusyTimeoutMs(), Connection::OpenMode::kExisting);
    state.open = connection;
    if (state.setups > 0) {
        state.held = connection;
    }
    return connection;
}

std::string OpenDefaultDatabase() {
    return AcquireDefaultConnection()->Path();
}

std::string CreateDefaultDatabase() {
    // Opened and closed here: the next table object attaches through the default
    // connection as usual.
    return Connection::Open(DefaultDatabaseFile(), BusyTimeoutMs(), Connection::OpenMode::kCreate)
        ->Path();
}

void NoteSetupCreated() {
    std::lock_guard<std::mutex> lock(DefaultMutex());
    DefaultState& state = State();
    if (state.setups++ == 0) {
        state.held = state.open.lock();
    }
}

void NoteSetupDestroyed() {
    std::shared_ptr<Connection> closing;
    {
        std::lock_guard<std::mutex> lock(DefaultMutex());
        DefaultState& state = State();
        if (state.setups > 0 && --state.setups == 0) {
            closing.swap(state.held);
        }
    }
    // The last reference may close the file here, outside the lock.
}

void ResetDefaultConnection() {
    std::shared_ptr<Connection> closing;
    {
        std::lock_guard<std::mutex> lock(DefaultMutex());
        closing.swap(State().held);
        State().open.reset();
    }
}

}  // namespace dbstore

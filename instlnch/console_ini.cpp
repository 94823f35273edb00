#include "instlnch/console_ini.h"

#include "dbstore/default_db.h"
#include "instlnch.h"
#include "platform/win32/profile.h"

namespace instlnch {

bool ReadConsoleIniPath(CString& path) {
    // Room for one character more than the limit tells a path that is too long.
    char value[dbstore::kConsolePathMax + 2] = {};
    const DWORD length =
        GetProfileStringA(WININI_SEC_TARNLINK, WININI_ENT_INIFILE, "", value, sizeof value);
    if (length == 0 || length > dbstore::kConsolePathMax) {
        path.Empty();
        return false;
    }
    path = value;
    return true;
}

}  // namespace instlnch

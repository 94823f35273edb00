// Uses the installed kit's headers and libraries: the public header, a platform call and
// an exported entry point of the integration library.
#include <cstdio>

#include "instlnch.h"
#include "platform/win32/path.h"

int main() {
    char windows[64] = {};
    UINT length = GetWindowsDirectoryA(windows, sizeof windows);
    int (*install)(const ZENT_AppConfig*) = &ZENTAppLaunchInstall;
    std::printf("windows=%.*s request=%zu entry=%s data=%s\n", static_cast<int>(length), windows,
                sizeof(ZENT_AppConfig), install != nullptr ? "linked" : "missing",
                ZENTKIT_DATA_DIR);
    return 0;
}

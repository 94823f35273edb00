// launchtest: registers two example applications through the install entry point of the
// integration library, loaded from its development path, and reports the outcome of the
// second registration as "success" or "failure" on the debugger output and in the exit
// code. It reads no arguments and prints nothing else; when the library or its entry
// point cannot be found it exits with 0 and says nothing.
#include <cstring>

#include "instlnch.h"
#include "platform/win32/debug.h"
#include "platform/win32/fixed_text.h"
#include "platform/win32/module.h"

namespace {

constexpr const char kLibraryPath[] = "g:\\tldev\\instlnch\\zentapp\\w32id\\zentapp.dll";
constexpr const char kInstallEntry[] = "ZENTAppLaunchInstall";

using InstallEntry = int(ZENTAPI*)(const ZENT_AppConfig*);

void FillFirstRequest(ZENT_AppConfig& config) {
    zent_text::PutFixed(config.szAppId, "MIRAVEL");
    zent_text::PutFixed(config.szAttributeTag, "MIRAVEL Group");
    zent_text::PutFixed(config.szAppName, "g:\\tldev\\tessa\\tessa.exe");
    zent_text::PutFixed(config.szAppPath, "");
    zent_text::PutFixed(config.szCommandLine, "");
    zent_text::PutFixed(config.szObjectToLaunchFor, "SERVER,NODE.KORVEX");
    zent_text::PutFixed(config.szDllName, "g:\\tldev\\bin\\w32id\\gtypetessa.dll");
    zent_text::PutFixed(config.szMenuName, "MIRAVEL ...");
    zent_text::PutFixed(config.szBitmapFile, "g:\\tldev\\tessa\\tessa.bmp");
    zent_text::PutFixed(config.szHelpMsg, "Help For MIRAVEL");
}

void FillSecondRequest(ZENT_AppConfig& config) {
    zent_text::PutFixed(config.szAppId, "ORVIK");
    zent_text::PutFixed(config.szAttributeTag, "ORVIK Group");
    zent_text::PutFixed(config.szAppName, "g:\\orvik_mgr\\orvik_mgr.exe");
    zent_text::PutFixed(config.szAppPath, "");
    zent_text::PutFixed(config.szCommandLine, "");
    zent_text::PutFixed(config.szObjectToLaunchFor, "SERVER.KORVEX");
    zent_text::PutFixed(config.szDllName, "g:\\tldev\\bin\\w32id\\gtypeorvik.dll");
    zent_text::PutFixed(config.szMenuName, "ORVIK ...");
    zent_text::PutFixed(config.szBitmapFile, "g:\\orvik_mgr\\orvik.bmp");
    zent_text::PutFixed(config.szHelpMsg, "Help For ORVIK");
}

// The entry point is looked up before each call, as the console does.
InstallEntry FindInstall(HMODULE library) {
    // FARPROC stands for any procedure; the detour through a plain function pointer type
    // says that the real signature is known here.
    FARPROC proc = GetProcAddress(library, kInstallEntry);
    return reinterpret_cast<InstallEntry>(reinterpret_cast<void (*)()>(proc));
}

}  // namespace

int main() {
    // Cleared once so that no byte the library might look at is indeterminate; each
    // request then sets every text field it uses.
    ZENT_AppConfig config{};
    config.MenuItemName = 0;
    FillFirstRequest(config);

    // The platform tells why a load failed on the debugger channel; this program must stay
    // silent when the library is missing, so that text is collected and dropped.
    ZentDebugCaptureBegin();
    HMODULE library = LoadLibraryA(kLibraryPath);
    ZentDebugCaptureEnd();
    if (library == nullptr) {
        return 0;
    }
    InstallEntry install = FindInstall(library);
    if (install == nullptr) {
        return 0;
    }
    install(&config);  // the first outcome is not reported

    config.MenuItemName = 1;
    FillSecondRequest(config);
    install = FindInstall(library);
    if (install == nullptr) {
        return 0;
    }
    int result = install(&config);
    OutputDebugStringA(result != 0 ? "failure" : "success");
    // The library stays loaded until the process ends.
    return result;
}

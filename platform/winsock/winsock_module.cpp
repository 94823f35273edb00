// Offers "wsock32.dll" with its "gethostname" to code that loads it dynamically
// (LoadLibraryA + GetProcAddress), as the platform's system library does.
#include "platform/win32/module.h"
#include "platform/winsock/winsock.h"

namespace {

// The platform's signature: int gethostname(char*, int).
int WINAPI GethostnameExport(char* name, int length) {
    return gethostname(name, length);
}

// Registered when the platform library is loaded, before any caller can ask for it. The
// module registry is built on first use, so the order of start-up code does not matter.
const bool g_registered = [] {
    ZentRegisterBuiltinProc("wsock32.dll", "gethostname",
                            reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&GethostnameExport)));
    return true;
}();

}  // namespace

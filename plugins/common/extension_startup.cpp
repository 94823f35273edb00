#include "plugins/common/extension_startup.h"

#include <new>

BOOL ZentExtensionEntry(AFX_EXTENSION_MODULE& module, HINSTANCE instance, DWORD reason) {
    if (reason == ZENT_DLL_PROCESS_ATTACH) {
        AfxInitExtensionModule(module, instance);
        // Kept reachable for the life of the process: the framework's chain of modules
        // holds it, and it is never released.
        static CDynLinkLibrary* library = nullptr;
        if (library == nullptr) {
            library = new (std::nothrow) CDynLinkLibrary(module);
        }
    }
    return TRUE;
}

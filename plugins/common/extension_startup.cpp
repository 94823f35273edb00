#include "plugins/common/extension_startup.h"

#include <memory>
#include <new>

namespace {

// The module's CDynLinkLibrary lives as long as the module: until the process ends, or
// until the module is unloaded, when nothing can reach it any more and it is released
// with the module's other static objects.
std::unique_ptr<CDynLinkLibrary>& ModuleLibrary() {
    static std::unique_ptr<CDynLinkLibrary> library;
    return library;
}

}  // namespace

BOOL ZentExtensionEntry(AFX_EXTENSION_MODULE& module, HINSTANCE instance, DWORD reason) {
    if (reason == ZENT_DLL_PROCESS_ATTACH) {
        AfxInitExtensionModule(module, instance);
        if (!ModuleLibrary()) {
            ModuleLibrary().reset(new (std::nothrow) CDynLinkLibrary(module));
        }
    }
    return TRUE;
}

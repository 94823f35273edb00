// The start-up every probe plug-in does when it is loaded, as an extension module of the
// application framework: initialise its extension record and register a CDynLinkLibrary
// for it that lives until the process ends. Nothing else happens at load or unload.
#pragma once

#include "platform/afx/afx.h"
#include "platform/win32/windef.h"

// Reasons the loader gives a module's entry point.
constexpr DWORD ZENT_DLL_PROCESS_DETACH = 0;
constexpr DWORD ZENT_DLL_PROCESS_ATTACH = 1;
constexpr DWORD ZENT_DLL_THREAD_ATTACH = 2;
constexpr DWORD ZENT_DLL_THREAD_DETACH = 3;

// The entry point's work for `reason`: at process attach AfxInitExtensionModule (its
// result unchecked) and a new CDynLinkLibrary for `module`; for every other reason
// nothing. Returns TRUE in every case.
BOOL ZentExtensionEntry(AFX_EXTENSION_MODULE& module, HINSTANCE instance, DWORD reason);

// Declares the module's extension record and runs its process-attach start-up when the
// shared object is loaded (before any export can be called). Use once per plug-in, at
// namespace scope. The loader here has no instance handle to hand over; nothing in the
// kit reads it.
#define ZENT_EXTENSION_MODULE(recordName)                    \
    static AFX_EXTENSION_MODULE recordName;                  \
    [[maybe_unused]] static const BOOL recordName##Started = \
        ZentExtensionEntry(recordName, nullptr, ZENT_DLL_PROCESS_ATTACH)

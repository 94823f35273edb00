// Extension-module start-up. Modules here need no resource chain, so these only keep the
// calls that the modules' entry code makes meaningful and harmless.
#pragma once

#include "platform/win32/windef.h"

struct AFX_EXTENSION_MODULE {
    BOOL bInitialized = FALSE;
    HMODULE hModule = nullptr;
};

// Marks the module initialised; always TRUE.
inline BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& module, HMODULE instance) {
    module.bInitialized = TRUE;
    module.hModule = instance;
    return TRUE;
}

inline void AfxTermExtensionModule(AFX_EXTENSION_MODULE& module, BOOL = FALSE) {
    module.bInitialized = FALSE;
}

// Registered by an extension module on start-up; owns nothing.
class CDynLinkLibrary {
  public:
    explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& module, BOOL system = FALSE)
        : m_hModule(module.hModule), m_bSystem(system) {}
    virtual ~CDynLinkLibrary() = default;

    HMODULE m_hModule;
    BOOL m_bSystem;
};

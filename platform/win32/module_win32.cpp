// The kit's extras to the system's module loader.
#include "platform/win32/module.h"

#include <cstring>
#include <string>

namespace {

thread_local std::string t_lastLoadError;

void Remember(DWORD err) {
    t_lastLoadError.clear();
    if (err == 0) {
        return;
    }
    char text[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, err, 0, text, sizeof text, nullptr);
    t_lastLoadError = length > 0 ? std::string(text, length) : "error " + std::to_string(err);
    while (!t_lastLoadError.empty() &&
           (t_lastLoadError.back() == '\n' || t_lastLoadError.back() == '\r' ||
            t_lastLoadError.back() == ' ' || t_lastLoadError.back() == '.')) {
        t_lastLoadError.pop_back();
    }
}

}  // namespace

// A host path is a Windows path here, so every name loads as LoadLibraryA loads it.
HMODULE ZentLoadHostLibrary(const char* hostPath) {
    if (hostPath == nullptr || *hostPath == '\0') {
        Remember(ERROR_INVALID_NAME);
        return nullptr;
    }
    HMODULE module = LoadLibraryA(hostPath);
    Remember(module != nullptr ? 0 : GetLastError());
    return module;
}

const char* ZentLastLoadError() {
    return t_lastLoadError.c_str();
}

// An export of a PE image is only an address; what it points into tells what it is: a
// section the loader maps for execution holds code, any other holds data.
ZentExportKind ZentGetExportKind(HMODULE module, LPCSTR procName) {
    const FARPROC proc = module != nullptr ? GetProcAddress(module, procName) : nullptr;
    if (proc == nullptr) {
        return ZentExportKind::kMissing;
    }
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    const auto offset = static_cast<std::uintptr_t>(
        reinterpret_cast<const unsigned char*>(reinterpret_cast<const void*>(proc)) - base);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        const std::uintptr_t start = section->VirtualAddress;
        const std::uintptr_t size = section->Misc.VirtualSize;
        if (offset >= start && offset < start + size) {
            return (section->Characteristics & IMAGE_SCN_MEM_EXECUTE) != 0
                       ? ZentExportKind::kFunction
                       : ZentExportKind::kData;
        }
    }
    return ZentExportKind::kData;
}

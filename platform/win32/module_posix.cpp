#include "platform/win32/module.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include "platform/afx/cstring.h"
#include "platform/win32/debug.h"
#include "platform/win32/exec.h"
#include "platform/win32/module_exports.h"
#include "platform/win32/path.h"

namespace {

// A module made of procedures registered in-process. Its address is its handle, which
// never collides with a dlopen handle and is far above 32.
struct BuiltinModule {
    std::map<std::string, FARPROC> procs;
};

struct Registry {
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<BuiltinModule>> modules;  // by normalised name
    std::set<const void*> builtins;                                 // handles of the modules above
    std::map<void*, int> loaded;  // dlopen handles given out, with their counts
};

Registry& Modules() {
    static Registry* registry = new Registry;  // lives until exit, past static destructors
    return *registry;
}

// Lower case, without a trailing ".dll": "WSOCK32.DLL" and "wsock32" name one module.
std::string BuiltinKey(const char* name) {
    std::string key(name);
    for (char& c : key) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (key.size() > 4 && key.compare(key.size() - 4, 4, ".dll") == 0) {
        key.resize(key.size() - 4);
    }
    return key;
}

// Per thread, as the loader's own error is: several threads may load at once.
thread_local std::string lastLoadError;

void SetLoadError(std::string text) {
    lastLoadError = std::move(text);
}

}  // namespace

const char* ZentLastLoadError() {
    return lastLoadError.c_str();
}

void ZentRegisterBuiltinProc(const char* moduleName, const char* procName, FARPROC proc) {
    if (!moduleName || !*moduleName || !procName || !*procName) {
        return;
    }
    Registry& r = Modules();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto& module = r.modules[BuiltinKey(moduleName)];
    if (!module) {
        module = std::make_unique<BuiltinModule>();
        r.builtins.insert(module.get());
    }
    module->procs[procName] = proc;
}

// Loads the shared object at host path `host`; `name` is what the caller asked for, for
// the trace line of a failure.
static HMODULE LoadHostPath(const std::string& host, const char* name) {
    Registry& r = Modules();
    // A name without a slash would make dlopen search the library path; the caller means
    // a file relative to the current directory. A module placed by a symbolic link is
    // loaded from where its file really is, so that its run path ($ORIGIN) finds the
    // libraries beside it, as a Windows module finds the DLLs in its own directory.
    std::string target = host.find('/') == std::string::npos ? "./" + host : host;
    if (char* real = ::realpath(target.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    // The loader maps the file as its headers describe it; pages past the end of a file cut
    // short would fault the whole process on first touch instead of failing the load.
    if (std::string incomplete; !ZentModuleFileComplete(target, &incomplete)) {
        SetLoadError(incomplete);
        CString msg;
        msg.Format("LoadLibraryA: cannot load %s: %s\n", name, incomplete.c_str());
        OutputDebugStringA(msg);
        return nullptr;
    }
    void* handle = ::dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        SetLoadError(why ? why : "unknown error");
        CString msg;
        msg.Format("LoadLibraryA: cannot load %s: %s\n", name, why ? why : "unknown error");
        OutputDebugStringA(msg);
        return nullptr;
    }
    SetLoadError("");
    std::lock_guard<std::mutex> lock(r.mutex);
    ++r.loaded[handle];
    return reinterpret_cast<HMODULE>(handle);
}

HMODULE LoadLibraryA(LPCSTR fileName) {
    if (!fileName || !*fileName) {
        SetLoadError("no module name");
        return nullptr;
    }
    Registry& r = Modules();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.modules.find(BuiltinKey(fileName));
        if (it != r.modules.end()) {
            SetLoadError("");
            return reinterpret_cast<HMODULE>(it->second.get());
        }
    }
    const std::string host = ZentHostPath(fileName);
    if (host.empty()) {
        SetLoadError(std::string("no host path for ") + fileName);
        CString msg;
        msg.Format("LoadLibraryA: no host path for %s\n", fileName);
        OutputDebugStringA(msg);
        return nullptr;
    }
    return LoadHostPath(host, fileName);
}

HMODULE ZentLoadHostLibrary(const char* hostPath) {
    if (!hostPath || hostPath[0] != '/') {
        SetLoadError("not a host path (one starting with '/')");
        return nullptr;
    }
    return LoadHostPath(hostPath, hostPath);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    if (!module || !procName || !*procName) {
        return nullptr;
    }
    Registry& r = Modules();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.builtins.count(module)) {
        const auto* builtin = reinterpret_cast<const BuiltinModule*>(module);
        auto it = builtin->procs.find(procName);
        return it == builtin->procs.end() ? nullptr : it->second;
    }
    if (!r.loaded.count(reinterpret_cast<void*>(module))) {
        return nullptr;  // not a handle we gave out (or already freed)
    }
    return reinterpret_cast<FARPROC>(::dlsym(reinterpret_cast<void*>(module), procName));
}

ZentExportKind ZentGetExportKind(HMODULE module, LPCSTR procName) {
    const FARPROC proc = GetProcAddress(module, procName);
    if (proc == nullptr) {
        return ZentExportKind::kMissing;
    }
    {
        Registry& r = Modules();
        std::lock_guard<std::mutex> lock(r.mutex);
        if (r.builtins.count(module)) {
            return ZentExportKind::kFunction;
        }
    }
    void* address = reinterpret_cast<void*>(proc);
    Dl_info info{};
    void* entry = nullptr;  // the symbol table entry, as dladdr1 hands it over
    if (::dladdr1(address, &info, &entry, RTLD_DL_SYMENT) != 0 && entry != nullptr &&
        info.dli_sname != nullptr && std::strcmp(info.dli_sname, procName) == 0 &&
        info.dli_saddr == address) {
        const auto* symbol = static_cast<const ElfW(Sym)*>(entry);
        // The type is the low four bits of st_info in either class.
        const unsigned char type = ELF64_ST_TYPE(symbol->st_info);
        return type == STT_FUNC || type == STT_GNU_IFUNC ? ZentExportKind::kFunction
                                                         : ZentExportKind::kData;
    }
    // Found under another name at that address (an alias, an indirect function's
    // implementation): executable memory is as close as the table gets.
    return IsBadCodePtr(proc) ? ZentExportKind::kData : ZentExportKind::kFunction;
}

BOOL FreeLibrary(HMODULE module) {
    if (!module) {
        return FALSE;
    }
    Registry& r = Modules();
    void* handle = reinterpret_cast<void*>(module);
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        if (r.builtins.count(module)) {
            return TRUE;  // built-in modules stay for the life of the process
        }
        auto it = r.loaded.find(handle);
        if (it == r.loaded.end()) {
            return FALSE;
        }
        if (--it->second == 0) {
            r.loaded.erase(it);
        }
    }
    return ::dlclose(handle) == 0 ? TRUE : FALSE;
}

namespace {

DWORD CopyModulePath(const std::string& path, LPSTR fileName, DWORD size) {
    if (path.empty()) {
        return 0;
    }
    if (path.size() >= size) {
        path.copy(fileName, size - 1);
        fileName[size - 1] = '\0';
        return size;
    }
    path.copy(fileName, path.size());
    fileName[path.size()] = '\0';
    return static_cast<DWORD>(path.size());
}

std::string ProgramPath() {
    std::string path(4096, '\0');
    ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<size_t>(length) >= path.size()) {
        return "";
    }
    path.resize(static_cast<size_t>(length));
    return path;
}

}  // namespace

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    if (!fileName || size == 0) {
        return 0;
    }
    if (!module) {
        return CopyModulePath(ProgramPath(), fileName, size);
    }
    Registry& r = Modules();
    std::lock_guard<std::mutex> lock(r.mutex);
    void* handle = reinterpret_cast<void*>(module);
    if (!r.loaded.count(handle)) {
        return 0;  // built-in, freed, or never given out
    }
    struct link_map* map = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) {
        return 0;
    }
    return CopyModulePath(map->l_name, fileName, size);
}

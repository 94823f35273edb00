// Loading modules (shared objects) by Windows path, and the built-in module registry.
//
// LoadLibraryA maps the name through the prefix (so g:\dir\mod.dll loads whatever shared
// object the g: drive holds at that place, whatever its suffix) and loads it with all
// symbols resolved and kept local to the module. A name registered with
// ZentRegisterBuiltinProc (case-insensitive, with or without ".dll") loads without
// touching the disk. Failures return NULL/FALSE and never crash: a file shorter than its
// own headers say (an interrupted copy) is refused before the loader maps it.
// Loading and freeing are reference counted like dlopen/dlclose. Thread-safe.
#pragma once

#include "platform/win32/windef.h"

#ifndef _WIN32
// The module's handle, or NULL when it cannot be loaded (the reason goes to the debugger
// output channel).
HMODULE LoadLibraryA(LPCSTR fileName);

#endif  // _WIN32

// Loads the shared object at an absolute host path (starting with '/'), for tools and tests
// that take a host path on their own command line; NULL for any other name. Everything
// else loads by Windows path through LoadLibraryA, which never reaches a host path.
HMODULE ZentLoadHostLibrary(const char* hostPath);

// Why the last LoadLibraryA or ZentLoadHostLibrary of the calling thread failed (the
// loader's own words, e.g. a missing library the module needs), or "" when it succeeded.
// The text stays valid until the thread's next load.
const char* ZentLastLoadError();

#ifndef _WIN32
// The exported procedure named `procName`, or NULL.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);

#endif  // _WIN32

// What a module's export is, by the type its own dynamic symbol table gives it: a
// console that binds a name and calls it needs a function there, and a table of the same
// name would be jumped into.
enum class ZentExportKind { kMissing, kFunction, kData };

// The kind of the export `procName` of a loaded module (kMissing where GetProcAddress finds
// nothing). The procedures of a built-in module are functions.
ZentExportKind ZentGetExportKind(HMODULE module, LPCSTR procName);

#ifndef _WIN32
// Copies the host path of the module's file into `fileName`: the running program's own file
// when `module` is NULL, else the file a LoadLibraryA handle was loaded from. Returns the
// length copied without the NUL; when `size` is too small the path is cut to size - 1
// characters, NUL-terminated, and `size` is returned. Returns 0 for a built-in module, a
// handle not given out by LoadLibraryA, or a null or empty buffer.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

// TRUE when the handle was valid. The handle must not be used after its last FreeLibrary.
BOOL FreeLibrary(HMODULE module);

// Linux-only: the stand-in's modules that live in the process itself.
// Makes `procName` of the built-in module `moduleName` available to LoadLibraryA and
// GetProcAddress. Registering the same name again replaces the procedure.
void ZentRegisterBuiltinProc(const char* moduleName, const char* procName, FARPROC proc);

#endif  // _WIN32

// Current directory, current drive and path splitting with Windows semantics over the
// prefix.
//
// The process has one Windows current directory (a drive letter and a directory, e.g.
// C:\work) and remembers a current directory per drive, like the command shell: changing
// to another drive and back finds the old directory again. The initial current
// directory is C:\.
#pragma once

#include "platform/win32/windef.h"

#ifdef _WIN32
// On Windows the system and its C run-time give all of these.
#include <direct.h>
#include <cstdlib>
#else

#define _MAX_PATH 260
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256

// The absolute form of `fileName`: relative and drive-relative paths are resolved against
// the current directory (of that drive), '/' becomes '\', "." and ".." are collapsed (".."
// stops at the root), trailing dots and blanks of each component are dropped, and
// \\server\share paths stay network paths. Returns the length without the NUL; when
// `size` is too small, the size needed including the NUL (the buffer is left untouched);
// 0 on failure (null or empty name). `filePart`, when not null, receives a pointer to the
// last component inside `buffer` (null when the path ends with a separator).
DWORD GetFullPathNameA(LPCSTR fileName, DWORD size, LPSTR buffer, LPSTR* filePart);

// Like GetFullPathNameA for the current directory.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);

// Makes `path` (resolved like GetFullPathNameA) the current directory and current drive,
// and changes the host process's directory to its host path. FALSE, and nothing changed,
// when it does not map to an existing directory.
BOOL SetCurrentDirectoryA(LPCSTR path);

// Current drive: 1 = A, ..., 26 = Z.
int _getdrive();
// Makes drive `drive` (1..26) current: 0 on success, -1 when the drive has no root.
int _chdrive(int drive);

// Splits `path` into drive ("C:"), directory (up to and including the last separator),
// file name and extension (from the last '.' of the name). Any output may be null; each
// is cut to its _MAX_* size.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);
// Joins the parts: a drive letter gets its ':', a directory its trailing '\', an
// extension its '.'. `path` must hold _MAX_PATH characters; the result is cut to fit.
void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext);

#endif  // _WIN32

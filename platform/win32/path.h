// Mapping of Windows paths onto the host file system through the prefix directory.
//
// The prefix (ZENT_PREFIX, default ~/.zent) stands for the Windows machine:
// <prefix>/dosdevices/<letter>: is the root of each drive (a directory or a symbolic link
// to one) and drive C: defaults to <prefix>/drive_c, with the Windows directory
// C:\WINDOWS at <prefix>/drive_c/windows.
#pragma once

#include <string>

#include "platform/win32/windef.h"

// The prefix directory, from ZENT_PREFIX as it is at this call (default ~/.zent).
// Creates it, dosdevices/c: -> ../drive_c and drive_c/windows when they are missing.
std::string ZentPrefixDir();

// The host directory that is the root of drive `letter` (either case), or "" when the
// drive has no root in the prefix (no dosdevices entry, or it names no directory).
std::string ZentDriveRoot(char letter);

// The host path of a Windows path, or "" when it has none. A Windows path is never a host
// path: every name is first made absolute as GetFullPathNameA does, so
//   C:\dir\file   -> <root of C:>/dir/file   (drive letter either case)
//   C:file        -> relative to the current directory of drive C:
//   \dir\file, /dir/file  -> on the current drive
//   dir\file      -> relative to the Windows current directory (initially C:\)
//   ..            -> stops at the drive's root
//   \\server\x, //server/x  -> "" (network paths have no host mapping)
//   a drive without a root -> ""
//   a name Windows refuses -> "" ('<', '>', ':' after the drive, '"', '|', '?', '*' or a
//                             control character anywhere in the path)
// Trailing dots and blanks of each component are dropped, as Windows drops them. Each
// component that does not exist under its exact name is matched case-insensitively against
// its directory, so ZENTGR.INI finds zentgr.ini; a component that matches nothing is kept
// as written (the file may be about to be made).
std::string ZentHostPath(const char* windowsPath);

#ifndef _WIN32
// Copies C:\WINDOWS into `buffer`. Returns its length without the NUL, or the size needed
// including the NUL when `size` is too small (the buffer then is left untouched).
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);
#endif  // _WIN32

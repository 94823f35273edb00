// Profile (INI) files with the Windows semantics callers rely on.
//
// A file name without a directory lives in the Windows directory (C:\WINDOWS); the
// Profile forms use WIN.INI there. Sections and keys match case-insensitively; blanks
// around keys and values are trimmed, and a value in matching quotes loses them.
//
// Reads (result = characters copied, without the NUL):
//   - a value longer than size-1 is cut to size-1 and the result is size-1;
//   - key == NULL copies the section's key names, each NUL-terminated, with an empty
//     name at the end; section == NULL does the same with the section names. When the
//     list does not fit it is cut and the result is size-2;
//   - a missing file, section or key gives `defaultValue` (NULL = "").
// Names given to these functions are trimmed of surrounding blanks, as names read from
// the file are. A UTF-8 byte-order mark at the start of a file is not part of its first
// line, and a rewrite keeps it.
// Writes return TRUE on success, FALSE when the file cannot be written (read-only file or
// directory, no such directory, another writer holding the file's directory longer than
// 5 seconds) or the text could not be read back (a line break in a name or value, ']' in
// a section name, '=' in a key, a key starting with '[' or ';'); then the file is left as
// it was. A NULL value deletes the
// key, a NULL key deletes the section. A write replaces the file atomically and holds an
// exclusive lock across its read-modify-write, so concurrent writers in other processes
// lose nothing. Comments, unknown lines and the case of existing names are kept.
#pragma once

#include "platform/win32/windef.h"

#ifndef _WIN32
// On Windows the profile functions are the system's.

// The largest profile file read or rewritten (this stand-in's own limit). A file in the
// profile's place that is larger, or that is no regular file (a FIFO, a device), is
// neither waited for nor read: reads give their defaults as for a missing file, and
// writes fail with the file left as it is.
#define ZENT_PROFILE_FILE_MAX_BYTES (4u * 1024u * 1024u)

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName);
// Every key of the first `section` of that name, in file order, as "name=value" with the
// name and value a look-up gives, each NUL-terminated, with an empty entry at the end; cut
// like a key list (result size-2) when it does not fit. A missing file or section gives
// an empty list. One read of the file, so a caller needing every value of a section does
// not pay a look-up per key.
DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
// The value read as a decimal number (leading blanks and sign allowed, reading stops at
// the first non-digit); `defaultValue` when the key is missing; 0 for a non-numeric value.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);

DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size);
BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value);
UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue);

#endif  // _WIN32

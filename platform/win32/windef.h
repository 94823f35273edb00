// Basic Windows types with their Windows widths.
//
// A Windows LONG is 32 bits wide on every Windows target, while a Linux `long` is 64 bits;
// code that stores or exchanges a LONG must use these types, never the plain C ones.
#pragma once

#ifdef _WIN32
// On Windows the real system headers give every type, macro and function of this folder;
// the headers here then add only the kit's own extras. WinSock 2 comes first, so that
// <windows.h> does not pull in the old WinSock 1 header beside it.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winsock2.h>

#include <cstddef>
#include <cstdint>

// A module's exports are listed by its .def file; nothing is marked in the source.
#define ZENT_EXPORT
// The calling convention of the kit's exported C entry points, the same on every
// architecture: __cdecl, so a 32-bit name carries no @N and callers clean the stack.
#define ZENTAPI __cdecl

#else

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using INT = std::int32_t;
using UINT = std::uint32_t;
using BOOL = std::int32_t;
using CHAR = char;
using UCHAR = unsigned char;

using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;

using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;

using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define MAKEWORD(lo, hi) \
    (static_cast<WORD>((static_cast<BYTE>(lo)) | (static_cast<WORD>(static_cast<BYTE>(hi)) << 8)))
#define LOBYTE(w) (static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xff))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<DWORD_PTR>(w) >> 8) & 0xff))
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))

// Opaque handles. Each is a distinct pointer type so that overloads cannot confuse them.
struct HWND__;
using HWND = HWND__*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
using HANDLE = void*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;

// A procedure found by GetProcAddress; callers cast it to its real signature.
using FARPROC = INT_PTR (*)();

#define MAX_PATH 260

// Marks a function or class as exported from the shared object that defines it; every
// other symbol of a module is hidden.
#define ZENT_EXPORT __attribute__((visibility("default")))

#define WINAPI
#define CALLBACK

// The calling convention of the kit's exported C entry points (the C default here).
#define ZENTAPI

#endif

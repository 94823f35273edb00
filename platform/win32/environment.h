// The process environment, as the Windows platform offers it.
#pragma once

#include "platform/win32/windef.h"

#ifndef _WIN32

// Copies the value of environment variable `name` into `buffer`. Returns its length without
// the NUL; when `size` is too small, the size needed including the NUL (the buffer is then
// left untouched); 0 when the variable is not set or `name` is null.
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);

#endif  // _WIN32

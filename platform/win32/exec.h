// The executable-address test.
#pragma once

#include "platform/win32/windef.h"

#ifndef _WIN32

// TRUE when `proc` does not point into memory mapped for execution in this process (a
// null pointer, a data or stack address, an unmapped address, code of an unloaded
// library); FALSE when calling it would at least land in code. It cannot tell whether the
// address is the start of a function.
BOOL IsBadCodePtr(FARPROC proc);

#endif  // _WIN32

// The calling process's identity.
#pragma once

#include "platform/win32/windef.h"

#ifdef _WIN32
#include <process.h>
#else
// The process id, as the C run-time's _getpid gives it.
int _getpid();

// The same id as a DWORD.
DWORD GetCurrentProcessId();
#endif  // _WIN32

// Raises this process's limit on open descriptors (sockets and files) towards `wanted`,
// as far as the hard limit allows, never lowering it. Returns the limit now in force.
unsigned long ZentRaiseDescriptorLimit(unsigned long wanted);

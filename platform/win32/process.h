// The calling process's identity.
#pragma once

#include "platform/win32/windef.h"

// The process id, as the C run-time's _getpid gives it.
int _getpid();

// The same id as a DWORD.
DWORD GetCurrentProcessId();

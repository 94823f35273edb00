#include "platform/win32/process.h"

#include <unistd.h>

int _getpid() {
    return static_cast<int>(getpid());
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(getpid());
}

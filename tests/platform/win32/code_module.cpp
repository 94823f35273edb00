// A tiny loadable module for the executable-address test: its code exists only while it
// is loaded.
#include "platform/win32/windef.h"

extern "C" ZENT_EXPORT int ZentCodeModuleAnswer() {
    return 42;
}

// A timer procedure whose code goes away with the module.
static int g_timerCalls = 0;

extern "C" ZENT_EXPORT void CALLBACK ZentCodeModuleTimerProc(HWND, UINT, UINT_PTR, DWORD) {
    ++g_timerCalls;
}

extern "C" ZENT_EXPORT int ZentCodeModuleTimerCalls() {
    return g_timerCalls;
}

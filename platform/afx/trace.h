// AfxTrace: printf-style output onto the debugger output channel (OutputDebugStringA).
#pragma once

#include "platform/win32/windef.h"

void AfxTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

#define TRACE AfxTrace
#define TRACE0(text) AfxTrace("%s", text)
#define TRACE1(format, a) AfxTrace(format, a)
#define TRACE2(format, a, b) AfxTrace(format, a, b)
#define TRACE3(format, a, b, c) AfxTrace(format, a, b, c)

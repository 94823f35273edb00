/*
 * Formats the arguments into a CString and sends it to the debugger output; a null format prints
 * nothing.
 */
#include "platform/afx/trace.h"

#include <cstdarg>

#include "platform/afx/cstring.h"
#include "platform/win32/debug.h"

void AfxTrace(const char* format, ...) {
    if (!format) {
        return;
    }
    CString text;
    va_list args;
    va_start(args, format);
    text.FormatV(format, args);
    va_end(args);
    OutputDebugStringA(text);
}

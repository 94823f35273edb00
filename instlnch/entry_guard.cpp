/*
 * Turns the exception being handled into short text by rethrowing it to typed handlers, and sends
 * text to the debugger.
 */
#include "instlnch/entry_guard.h"

#include <exception>

#include "platform/win32/debug.h"

namespace instlnch {

CString DescribeCurrentException() {
    try {
        // Without a current exception this would call std::terminate.
        throw;
    } catch (const std::exception& e) {
        return CString(e.what());
    } catch (CFileException* e) {
        e->Delete();
        return CString("file exception");
    } catch (...) {
        return CString("unknown exception");
    }
}

void Trace(const char* text) {
    OutputDebugStringA(text);
}

}  // namespace instlnch

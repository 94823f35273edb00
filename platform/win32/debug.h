// The debugger output channel.
//
// Text goes to standard error, or is appended to the file named by ZENT_DEBUG_LOG when
// that is set (read on every call). While a capture is active the text goes to the
// capture only. Never waits: what the channel cannot take at once (standard error is a
// pipe nobody drains) is dropped. Safe to call from any thread.
#pragma once

#include <string>

#include "platform/win32/windef.h"

#ifndef _WIN32
void OutputDebugStringA(LPCSTR text);
#endif

// Test hook: from Begin to End, the channel's text is collected in memory instead of being
// written out; End returns what was collected and restores normal output. Captures nest:
// an inner capture sees only its own text, which is also added to the outer one.
// On Windows the channel is the system's: OutputDebugStringA goes to a debugger, and a
// capture collects the text every module of the process writes (the system raises it as
// an exception to the process first, where the capture takes a copy and lets it go on).
void ZentDebugCaptureBegin();
std::string ZentDebugCaptureEnd();

// The debugger output channel.
//
// Text goes to standard error, or is appended to the file named by ZENT_DEBUG_LOG when
// that is set (read on every call). While a capture is active the text goes to the
// capture only. Never waits: what the channel cannot take at once (standard error is a
// pipe nobody drains) is dropped. Safe to call from any thread.
#pragma once

#include <string>

#include "platform/win32/windef.h"

void OutputDebugStringA(LPCSTR text);

// Test hook: from Begin to End, the channel's text is collected in memory instead of being
// written out; End returns what was collected and restores normal output. Captures nest:
// an inner capture sees only its own text, which is also added to the outer one.
void ZentDebugCaptureBegin();
std::string ZentDebugCaptureEnd();

// The system tick count: milliseconds since an arbitrary start, 32 bits wide, wrapping
// after about 49.7 days. Due times are compared as unsigned differences, so code that
// uses the tick count must never compare two tick values with a plain `<`.
#pragma once

#include "platform/win32/windef.h"

#ifndef _WIN32
// On Windows GetTickCount is the system's, and the clock cannot be frozen: the seam below
// is Linux-only, and so are the tests that use it.

// Milliseconds from the monotonic clock, cut to 32 bits, plus the test offset below.
// While the count is frozen, the frozen value is returned instead.
DWORD GetTickCount();

// Test seam: a clock the test controls. Timers, time-outs and the message queue all read
// GetTickCount, so a test can make a 10-minute interval pass in no time.
//   ZentFreezeTickCount(v)   GetTickCount returns v until changed or thawed.
//   ZentAdvanceTickCount(d)  adds d to the frozen value (or to the offset when not frozen).
//   ZentThawTickCount()      back to the running clock with no offset.
// Process-wide; safe to call from any thread.
void ZentFreezeTickCount(DWORD value);
void ZentAdvanceTickCount(DWORD delta);
void ZentThawTickCount();

#endif  // _WIN32

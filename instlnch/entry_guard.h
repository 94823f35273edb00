// What the exported entry points do with an exception that reaches them.
#pragma once

#include "platform/afx/afx.h"

namespace instlnch {

// Names the exception being handled, for one trace line, and releases it when it is a
// heap-allocated platform exception. REQUIRES: called inside a catch handler.
CString DescribeCurrentException();

// Writes one line on the debugger output channel.
void Trace(const char* text);

}  // namespace instlnch

// The process on Windows.
#include "platform/win32/process.h"

// A Windows process has no limit on its open sockets to raise: any number asked for is in
// force already.
unsigned long ZentRaiseDescriptorLimit(unsigned long wanted) {
    return wanted;
}

// A tiny loadable module for the executable-address test: its code exists only while it
// is loaded.
#include "platform/win32/windef.h"

extern "C" ZENT_EXPORT int ZentCodeModuleAnswer() {
    return 42;
}

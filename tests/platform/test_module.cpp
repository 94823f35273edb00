// A module for the loader tests: one exported procedure with a known result.
#include "platform/win32/windef.h"

extern "C" ZENT_EXPORT int ZentTestModuleAnswer() {
    return 42;
}

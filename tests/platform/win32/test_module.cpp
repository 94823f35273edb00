// A module for the loader tests: one exported procedure with a known result.
#include "platform/win32/windef.h"

extern "C" ZENT_EXPORT INT_PTR ZentTestModuleAnswer() {
    return 42;
}

// POSITION: an opaque cursor into a list or map. Null means "no more elements".
#pragma once

struct __POSITION {};
using POSITION = __POSITION*;

// MFC spells the "before the first element" cursor this way.
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(-1))

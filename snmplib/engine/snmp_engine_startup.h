// The count of socket-library start-ups done by endpoints (process-wide, unlocked: the
// engine runs on one thread).
#pragma once

#include "platform/win32/windef.h"

// Starts the socket library with the configured version and counts the start-up.
// NMS_SNMP_OK or NMS_SNMP_ERR_STARTUP (nothing counted).
LONG snmp_engine_startup() noexcept;

// After an interrupted wait: ends the socket-library use once for every counted start-up
// and resets the count.
void snmp_engine_cleanup_after_interruption() noexcept;

// Result codes of the management services (settings, sockets, timers).
#pragma once

#include "platform/win32/code_names.h"
#include "platform/win32/windef.h"

constexpr LONG NMS_OK = 0;
// Generic failure: null buffer, undefined setting, unknown protocol, host not resolvable,
// local address not obtainable, version not granted as requested.
constexpr LONG NMS_ERR_GENERIC = -2;
// The service name of an NmsSocket is not known for its protocol.
constexpr LONG NMS_ERR_UNKNOWN_SERVICE = -126;
// Binding an NmsSocket failed because the address is in use.
constexpr LONG NMS_ERR_ADDRESS_IN_USE = -186;

// nms_timer_cancel: the timer was marked cancelled / there is no such timer.
constexpr LONG NMS_TIMER_CANCELLED = 0;
constexpr LONG NMS_TIMER_NO_SUCH_HANDLE = 1;

// The name of each code of the management services, in the order above.
inline constexpr ZentCodeName kNmsCodeNames[] = {
    ZENT_CODE_NAME(NMS_OK),
    ZENT_CODE_NAME(NMS_ERR_GENERIC),
    ZENT_CODE_NAME(NMS_ERR_UNKNOWN_SERVICE),
    ZENT_CODE_NAME(NMS_ERR_ADDRESS_IN_USE),
    ZENT_CODE_NAME(NMS_TIMER_CANCELLED),
    ZENT_CODE_NAME(NMS_TIMER_NO_SUCH_HANDLE),
};

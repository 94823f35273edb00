// Internal to the event client: the steps that socket creation and connection share.
#pragma once

#include <cstddef>

#include "nms/settings/config.h"

// Clears sock->Address, picks the socket type for sock->Protocol (UDP takes the protocol
// number of setting 14) and sets the port from sock->PortSetting. Returns NMS_OK,
// NMS_ERR_GENERIC (protocol), NMS_ERR_UNKNOWN_SERVICE (setting unreadable) or
// NMS_ERR_PORT_ZERO.
LONG nms_event_prepare_socket(NmsSocket* sock, int* type);

// Copies a host text of at most `width` bytes (and at most 63 characters) with its NUL.
void nms_event_copy_host(char (&out)[65], const char* text, std::size_t width);

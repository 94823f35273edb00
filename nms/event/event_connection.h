// Internal to the event client: what ties queued messages and received bytes to the
// connection they belong to, and the receive with a deadline that the reply wait uses.
#pragma once

#include <chrono>

#include "nms/event/event_assembly.h"
#include "nms/event/event_client.h"

// The key of socket `s` as it is now (all zeros but the number when it is not an open
// socket).
NmsConnectionKey nms_connection_key(SOCKET s);

// Drops every message queued for socket `s`, whatever connection had that number.
void nms_queue_drop(SOCKET s);

// Drops the receive state when it belongs to socket `s`.
void nms_event_recv_forget(SOCKET s);

// nms_event_recv, waiting for the socket's bytes until `deadline` at most (each read
// waits only for what is left of it). NMS_EVENT_WOULD_BLOCK when the deadline passes with
// the message incomplete; its bytes stay buffered.
LONG nms_event_recv_until(NmsSocket* sock, void* destination, DWORD size, BOOL* another,
                          std::chrono::steady_clock::time_point deadline);

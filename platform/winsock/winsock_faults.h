// Test seam: makes chosen socket calls fail without reaching the system, so tests can
// show a failed send, an interrupted wait or a time-out at once.
#pragma once

enum class ZentSocketCall { Send, SendTo, Recv, RecvFrom, Select };

// The next `count` calls of `call` (on any thread) fail at once: they return
// SOCKET_ERROR and set WSAGetLastError to `wsaError`. For Select, `wsaError` 0 means
// "time-out": the call returns 0 with the sets cleared. A later injection for the same
// call replaces an earlier one.
void ZentInjectSocketFault(ZentSocketCall call, int wsaError, int count = 1);

// Forgets every pending injection.
void ZentClearSocketFaults();

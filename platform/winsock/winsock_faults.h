// Test seam: makes chosen socket calls fail without reaching the system, so tests can
// show a failed send, an interrupted wait or a time-out at once.
#pragma once

enum class ZentSocketCall { Send, SendTo, Recv, RecvFrom, Select };

#define ZENT_SELECT_ALL_READY (-1)

// The next `count` calls of `call` (on any thread) fail at once: they return
// SOCKET_ERROR and set WSAGetLastError to `wsaError`. For Select, `wsaError` 0 means
// "time-out": the call returns 0 with the sets cleared; ZENT_SELECT_ALL_READY means
// "everything is ready at once": the call returns the number of sockets in the sets and
// leaves them as they are (as for a datagram that is then dropped on reading). A later injection
// for the same call replaces an earlier one.
void ZentInjectSocketFault(ZentSocketCall call, int wsaError, int count = 1);

// Forgets every pending injection.
void ZentClearSocketFaults();

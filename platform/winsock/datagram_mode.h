// Internal to platform/winsock: the non-blocking mode of datagram sockets numbered below
// 8192, kept here rather than in the descriptor, so that turning it on costs no system
// call. Sends and receives on such a socket pass MSG_DONTWAIT instead. A datagram socket's
// connect never waits, so nothing else depends on the descriptor's own mode.
#pragma once

namespace zent_mode {

// A socket just made or accepted: blocking, as every new socket is.
void Opened(int fd, bool datagram);

// The socket is about to be closed; its descriptor number may come back as another socket.
void Closing(int fd);

// Turns non-blocking mode on or off. True when the mode is kept here and nothing else need
// be done; false when the caller must set the descriptor's own mode (not a datagram
// socket, a descriptor beyond the kept range, or turning the mode off, which must also
// undo a mode that WSAAsyncSelect set on the descriptor).
bool Keep(int fd, bool nonBlocking);

// True when sends and receives on `fd` must not wait.
bool DontWait(int fd);

}  // namespace zent_mode

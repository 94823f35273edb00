// Test support: makes chosen raw system calls of the platform fail, so that tests can
// show what a failed send, a full disk or a refused lock does without arranging one.
//
// An injected failure replaces the system call at the bottom of the platform: the call
// returns -1 with errno set to the chosen value, and everything above it (restart after
// EINTR, the errno mapping to WSAGetLastError, CFileException causes, clean-up after a
// failed step) runs exactly as for a real failure. So an injected EINTR is restarted like
// a real one; ECANCELED stands for a blocking call that was cancelled and reaches a
// WinSock caller as WSAEINTR.
//
// Nothing in the product arms a fault; with none armed each raw call costs one relaxed
// atomic load. Faults are process-wide and may be armed and cleared from any thread.
#pragma once

// The kinds of raw call that can be made to fail. Recv is every socket read (recv and
// recvfrom); Lock is every advisory file lock (flock).
enum class ZentRawCall {
    Socket,
    Bind,
    Connect,
    Accept,
    Close,
    Send,
    SendTo,
    Recv,
    Poll,
    Open,
    Read,
    Write,
    Fsync,
    Rename,
    Lock,
    Watch,  // starting the file-watch queue, or adding a watch to it
};

// Outcomes of Poll that are not errors: a wait that ends at once as if its time were up,
// and a wait where every descriptor reports everything it waits for (as for datagrams
// that are then dropped before they are read).
inline constexpr int kZentPollTimesOut = -1;
inline constexpr int kZentPollAllReady = -2;

// Counting from this call, calls number `nth` .. `nth + times - 1` of kind `call` (on any
// thread) fail with errno `error` (or, for Poll, take one of the outcomes above). Calls
// before `nth` run as usual. A later arming of the same kind replaces an earlier one.
void ZentFailRawCall(ZentRawCall call, int error, int nth = 1, int times = 1);

// How many calls of kind `call` were made since it was last armed (failed or not); 0 when
// it is not armed.
long ZentRawCallsSeen(ZentRawCall call);

// Disarms every kind.
void ZentClearRawFaults();

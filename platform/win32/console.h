// The console a command-line program runs in: whether a standard stream is a terminal, and
// the requests to stop (Ctrl-C, a termination request) that a long run must honour.
#pragma once

// The standard streams by number: 0 input, 1 output, 2 error.
constexpr int ZENT_STDIN = 0;
constexpr int ZENT_STDOUT = 1;
constexpr int ZENT_STDERR = 2;

// True when standard stream `stream` is an interactive terminal (a character device that a
// person types at and reads), false for files, pipes, /dev/null and unknown numbers.
bool ZentIsTerminal(int stream);

// From now on an interrupt (Ctrl-C) or a termination request no longer ends the process:
// it is only noted, for ZentStopRequested to report. Safe to call more than once.
void ZentCatchStopRequests();

// The number of the first stop request noted since ZentCatchStopRequests (the POSIX signal
// number, e.g. 2 for an interrupt), or 0 when none came. Safe from any thread.
int ZentStopRequested();

// zentctl run as a person at a terminal runs it: on a pseudo-terminal of its own, with what
// it draws there collected.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace zentctl_test {

// Waits for `pid` up to `limit`: its exit status, or -1 when it did not exit normally in
// time (it is then killed).
int WaitForChild(pid_t pid, std::chrono::seconds limit);

struct TerminalRun {
    int exitCode = -1;  // -1 when it did not exit normally within the limit
    std::string seen;   // everything written to the terminal
};

// Runs the program (args[0] is its host path) with a new pseudo-terminal as its standard
// input, output and error, in this process's environment. Reads the terminal until the
// program closes it or 10 s pass without output, then waits for the program up to `limit`.
TerminalRun RunOnTerminal(std::vector<std::string> args, std::chrono::seconds limit);

}  // namespace zentctl_test

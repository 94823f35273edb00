// Starting programs as child processes, the way a person or a script would: the kit's own
// tools, run to the end with their output collected, and the agents the tests talk to,
// left running. Every child of the test helpers starts here.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace zent_test {

// How to start a child.
struct ChildLaunch {
    std::vector<std::string> argv;  // argv[0] is the program's host path
    // Added to or replaced in this process's environment; an empty value removes the name.
    std::map<std::string, std::string> env;
    std::string outPath;  // standard output goes to this file (created or emptied)
    std::string errPath;  // standard error; empty: into the output file too
    // In a process group of its own, so that a terminal's signals to the test do not reach
    // it first.
    bool ownProcessGroup = false;
    // Killed when the process that started it ends.
    bool dieWithParent = false;
};

// Starts the child with standard input from /dev/null. Returns its process id, or -1 with
// *error set when no process can be made; a program that cannot be run exits with 127.
pid_t StartChild(const ChildLaunch& launch, std::string* error);

// Waits for a child of StartChild to end: its exit code, or -1 when it did not exit
// normally.
int WaitChild(pid_t pid);

struct ChildResult {
    int exitCode = -1;     // -1 when the child did not exit normally
    std::string out;       // standard output
    std::string err;       // standard error
    bool stopped = false;  // killed by RunChildWithin because it ran out of time
};

// Runs `program` with `args` (argv[1..]) and waits for it. The child inherits this
// process's environment, with `env` entries added or replaced (an empty value removes
// the variable). Its output is collected through files in `scratchDir`. Throws
// std::runtime_error when no process can be made.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const std::string& scratchDir,
                     const std::map<std::string, std::string>& env = {});

// As RunChild, for a program that might never end: a child still running after `limit` is
// killed (SIGKILL), and its result says so.
ChildResult RunChildWithin(std::chrono::milliseconds limit, const std::string& program,
                           const std::vector<std::string>& args, const std::string& scratchDir,
                           const std::map<std::string, std::string>& env = {});

// The host path of a program built into build/bin.
std::string BuiltProgram(const std::string& name);

}  // namespace zent_test

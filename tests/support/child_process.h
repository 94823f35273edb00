// Running a built program of the kit as a child process, the way a person or a script
// would, and collecting what it says.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace zent_test {

struct ChildResult {
    int exitCode = -1;  // -1 when the child did not exit normally
    std::string out;    // standard output
    std::string err;    // standard error
};

// Runs `program` with `args` (argv[1..]) and waits for it. The child inherits this
// process's environment, with `env` entries added or replaced (an empty value removes
// the variable). Its output is collected through files in `scratchDir`.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const std::string& scratchDir,
                     const std::map<std::string, std::string>& env = {});

// The host path of a program built into build/bin.
std::string BuiltProgram(const std::string& name);

}  // namespace zent_test

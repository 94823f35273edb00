// The zentctl commands. Each takes the parsed command line, writes its results to standard
// output and its messages to standard error, and returns an exit status of exit_codes.h.
#pragma once

#include <string>
#include <vector>

#include "tools/zentctl/command_line.h"

namespace zentctl {

struct Command {
    const char* name;
    const char* summary;  // one line for the overview
    const char* help;     // the whole `zentctl NAME --help` text
    std::vector<OptionDef> options;
    int (*run)(const CommandLine& line);
};

const std::vector<Command>& Commands();

int RunInit(const CommandLine& line);
int RunInstall(const CommandLine& line);
int RunDeinstall(const CommandLine& line);
int RunList(const CommandLine& line);
int RunSubtypes(const CommandLine& line);
int RunProbe(const CommandLine& line);
extern const char kProbeHelp[];
int RunRecord(const CommandLine& line);
extern const char kRecordHelp[];
int RunCheck(const CommandLine& line);
int RunServers(const CommandLine& line);
extern const char kServersHelp[];
int RunDiscover(const CommandLine& line);
extern const char kDiscoverHelp[];
extern const char kCheckHelp[];

// Prints "zentctl: <message>" on standard error.
void Complain(const std::string& message);

// Checks that the prefix holds a prepared console environment; when it does not, says so
// (suggesting `zentctl init`) and returns false.
struct ConsoleEnv;
bool RequireConsole(ConsoleEnv& env);

}  // namespace zentctl

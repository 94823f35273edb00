// Parsing of zentctl's command line: `zentctl [--prefix DIR] COMMAND [OPTIONS] [ARGS]`.
//
// Global options (--prefix, --help) are accepted before or after the command; each
// command declares the options it takes (some also in a one-letter form, "-c public"), and
// anything else is a usage error. "--" ends the options.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zentctl {

struct OptionDef {
    const char* name;  // with its dashes, e.g. "--json"
    bool takesValue;
    // The one-letter form people who use the usual SNMP command-line tools type ("-c" for
    // "--community"); the value follows as the next argument or joined ("-cpublic").
    // Recorded under `name`.
    const char* shortName = nullptr;
};

struct CommandLine {
    std::optional<std::string> prefix;
    bool help = false;
    bool version = false;
    std::string command;                         // empty when none was given
    std::vector<std::string> arguments;          // after the command, options removed
    std::map<std::string, std::string> options;  // command options; flags map to ""
    // Every command option in the order given, repeats included (for options that may be
    // given more than once; `options` keeps the last of each).
    std::vector<std::pair<std::string, std::string>> optionList;
};

// Splits argv into global options, the command and the rest. Command options are
// recognised against `commandOptions(command)`. On a usage error returns false and sets
// `error` to a one-line message.
bool ParseCommandLine(int argc, const char* const* argv,
                      const std::vector<OptionDef>& (*commandOptions)(const std::string&),
                      CommandLine& out, std::string& error);

}  // namespace zentctl

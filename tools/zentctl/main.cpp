// zentctl: the command-line front end for people who integrate applications with the
// console: prepares a console environment, registers and removes applications, and shows
// what is registered.
#include <iostream>

#include "tools/zentctl/command_line.h"
#include "tools/zentctl/commands.h"
#include "tools/zentctl/console_env.h"
#include "tools/zentctl/exit_codes.h"
#include "tools/zentctl/help_text.h"

namespace {

// The name must match exactly, case included. Null means that there is no such command, and both
// callers test for it.
const zentctl::Command* FindCommand(const std::string& name) {
    for (const auto& command : zentctl::Commands()) {
        if (name == command.name) {
            return &command;
        }
    }
    return nullptr;
}

// Handed to ParseCommandLine as its source of option definitions. An unknown command gets an empty
// list here and is reported by main's own lookup later. The list is static because a reference to
// it is returned.
const std::vector<zentctl::OptionDef>& OptionsOf(const std::string& name) {
    static const std::vector<zentctl::OptionDef> none;
    const zentctl::Command* command = FindCommand(name);
    return command != nullptr ? command->options : none;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zentctl;
    CommandLine line;
    std::string error;
    if (!ParseCommandLine(argc, argv, OptionsOf, line, error)) {
        Complain(error);
        std::cerr << "Try 'zentctl --help'.\n";
        return EXIT_USAGE;
    }
    if (line.version) {
        std::cout << "zentctl " << kVersion << "\n";
        return EXIT_OK;
    }
    // `zentctl help [COMMAND]` is another way to ask for --help.
    if (line.command == "help") {
        if (line.arguments.empty()) {
            std::cout << OverviewHelp();
            return EXIT_OK;
        }
        // Rewrites "help list" into what "list --help" would have given, so the lookup and the
        // help output below serve both; arguments after the command name are dropped.
        line.command = line.arguments.front();
        line.arguments.clear();
        line.help = true;
    }
    if (line.command.empty()) {
        if (line.help) {
            std::cout << OverviewHelp();
            return EXIT_OK;
        }
        // Help that was asked for goes to standard output with EXIT_OK; here it accompanies an
        // error, so it goes to standard error with EXIT_USAGE.
        Complain("no command given");
        std::cerr << OverviewHelp();
        return EXIT_USAGE;
    }
    const Command* command = FindCommand(line.command);
    if (command == nullptr) {
        Complain("unknown command '" + line.command + "'");
        std::cerr << "Try 'zentctl --help'.\n";
        return EXIT_USAGE;
    }
    // Answered before the prefix is applied and the command runs, so asking for help does none of
    // the command's work.
    if (line.help) {
        std::cout << command->help;
        return EXIT_OK;
    }
    if (line.prefix) {
        UsePrefix(*line.prefix);
    }
    return command->run(line);
}

/*
 * Holds the table that ties each command's name to its help, its options and the function that
 * runs it, together with two helpers the commands share. Complain is the common way to standard
 * error, and RequireConsole uses it to explain why a command cannot start. A new command needs its
 * row here and its declarations where this table can see them.
 */
#include "tools/zentctl/commands.h"

#include <iostream>

#include "platform/win32/host_files.h"
#include "tools/zentctl/console_env.h"
#include "tools/zentctl/help_text.h"
#include "tools/zentctl/text_util.h"

namespace zentctl {

// The table is built on the first call and lives until the program ends, so references to it and
// to its option lists stay valid. An option row gives the long name, whether it takes a value and,
// if there is one, the one-letter form; a row with two entries leaves shortName null. An option
// missing from its command's row is refused by the parser before the command runs, so a command
// that reads a new option needs it listed here as well.
const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"init",
         "prepare a console environment in the prefix (safe to repeat)",
         kInitHelp,
         {{"--subtypes", true}},
         RunInit},
        {"install",
         "register the application described by a request file",
         kInstallHelp,
         {},
         RunInstall},
        {"deinstall", "remove an application group by its tag", kDeinstallHelp, {}, RunDeinstall},
        {"list",
         "show registered groups, applications, group types and INI entries",
         kListHelp,
         {{"--json", false}},
         RunList},
        {"subtypes",
         "list the object-subtype table, or load one: subtypes load FILE",
         kSubtypesHelp,
         {{"--json", false}},
         RunSubtypes},
        {"probe",
         "ask a group-type probe plug-in whether a server belongs to its type",
         kProbeHelp,
         {{"--address", true},
          {"--community", true, "-c"},
          {"--set-community", true},
          {"--explain", false},
          {"--json", false},
          {"--csv", false},
          {"--hosts", true},
          {"--jobs", true, "-j"},
          {"--timeout", true, "-t"},
          {"--retries", true, "-r"}},
         RunProbe},
        {"record",
         "walk an agent and write what it answers as a .snmprec file for replay",
         kRecordHelp,
         {{"--community", true, "-c"},
          {"--subtree", true},
          {"--timeout", true, "-t"},
          {"--retries", true, "-r"},
          {"--max", true}},
         RunRecord},
        {"check",
         "check that a probe plug-in loads, exports ZENTIsMyType and answers",
         kCheckHelp,
         {{"--community", true, "-c"},
          {"--timeout", true, "-t"},
          {"--retries", true, "-r"},
          {"--limit", true}},
         RunCheck},
        {"servers",
         "keep the inventory of servers that discover asks about: add, remove, list",
         kServersHelp,
         {{"--type", true},
          {"--address", true},
          {"--oid", true},
          {"--community", true, "-c"},
          {"--set-community", true},
          {"--json", false}},
         RunServers},
        {"discover",
         "ask each group's plug-in about the inventory's servers and keep the members",
         kDiscoverHelp,
         {{"--group", true},
          {"--server", true},
          {"--dry-run", false},
          {"--json", false},
          {"--jobs", true, "-j"},
          {"--timeout", true, "-t"},
          {"--retries", true, "-r"},
          {"--community", true, "-c"}},
         RunDiscover},
    };
    return commands;
}

void Complain(const std::string& message) {
    // Messages quote request values and stored rows: their control bytes are shown, not
    // sent to the terminal.
    std::cerr << "zentctl: " << Printable(message) << "\n";
}

// On success env holds what FindConsole filled in. On failure the caller should just return its
// exit status, as the reason and the suggestion have already been printed.
bool RequireConsole(ConsoleEnv& env) {
    std::string problem;
    if (FindConsole(env, problem)) {
        return true;
    }
    // The full stop is added here because the problem texts of FindConsole end without one.
    Complain(problem + ".");
    // With a prefix given, the suggestion names it, so that it can be run as shown.
    if (ZentPrefixIsNamed()) {
        // env.prefix can be used even though the check failed: FindConsole sets it before its
        // first test.
        std::cerr << "Run 'zentctl --prefix " << env.prefix << " init' to prepare one.\n";
    } else {
        std::cerr << "Run 'zentctl init' to prepare one.\n";
    }
    return false;
}

}  // namespace zentctl

// The console environment inside a prefix: WIN.INI naming the console INI file, that file
// naming the database directory, and the database with its object-subtype table.
#pragma once

#include <string>
#include <vector>

namespace zentctl {

// Where `zentctl init` puts a new console environment. An existing WIN.INI entry naming
// another file is kept and used instead.
inline constexpr char kDefaultConsoleIni[] = "C:\\ZENT\\ZENTGR.INI";
inline constexpr char kDefaultDatabasePath[] = "C:\\ZENT\\DATABASE";

// The prefix directory in use, as the platform finds it (ZentPrefixPath); nothing is
// created.
std::string PrefixDirectory();

// The host path of the console database file, or "" when WIN.INI names no console INI.
std::string DatabaseFile();

// Makes `dir` (made absolute) the prefix for the rest of the process.
void UsePrefix(const std::string& dir);

struct ConsoleEnv {
    std::string prefix;      // host directory
    std::string consoleIni;  // Windows path named in WIN.INI
};

// Looks for a prepared console environment without creating anything in a prefix that
// does not exist. Returns true and fills `env` when WIN.INI names a console INI file that
// exists; otherwise false with `problem` saying what is missing, as a sentence.
bool FindConsole(ConsoleEnv& env, std::string& problem);

// One step of `zentctl init` and what became of it.
struct InitStep {
    std::string what;
    bool created;  // false: it was there already and was kept
};

// Prepares the console environment in the current prefix, creating only what is missing:
// the WIN.INI entry, the console INI file and its database path, the database, and (when
// the object-subtype table is empty) that table from `subtypeFile`, a host path.
// Fills `steps` in order; on failure sets `error`, leaving what was made so far (every step
// is safe to repeat), except a database this run created and could not finish (a full
// disk): it is removed with its journal files, and `error` says so, since a later run
// refuses an unfinished database as not a console database.
enum class InitOutcome { Ready, BadSubtypeFile, Failed };
InitOutcome InitConsole(const std::string& subtypeFile, std::vector<InitStep>& steps,
                        std::string& error);

}  // namespace zentctl

// zentctl subtypes [load FILE]: the console's object-subtype table.
#include <iostream>

#include "tools/zentctl/commands.h"
#include "tools/zentctl/console_env.h"
#include "tools/zentctl/database_view.h"
#include "tools/zentctl/exit_codes.h"
#include "tools/zentctl/json_writer.h"
#include "tools/zentctl/subtype_file.h"
#include "tools/zentctl/table_printer.h"

namespace zentctl {

namespace {

// Reads the whole table first and prints afterwards, so a failed read leaves standard output empty
// in both forms.
int ListSubtypes(bool asJson) {
    std::vector<SubtypeRow> rows;
    std::string error;
    if (!ReadSubtypes(rows, error)) {
        Complain(error);
        return EXIT_FAILED;
    }
    // Here the array is the outermost value, unlike the object that 'servers list' writes. An
    // empty table gives an empty array, as the sentence for people comes only after this branch.
    if (asJson) {
        JsonWriter json(std::cout);
        json.BeginArray();
        for (const auto& row : rows) {
            json.BeginObject();
            json.Field("type", row.type);
            json.Field("subtype", row.subType);
            json.Field("typeName", row.typeName);
            json.Field("subtypeName", row.subTypeName);
            json.EndObject();
        }
        json.EndArray();
        return EXIT_OK;
    }
    if (rows.empty()) {
        std::cout << "The object-subtype table is empty (load one with 'zentctl subtypes load "
                     "FILE').\n";
        return EXIT_OK;
    }
    TablePrinter table({"TYPE", "SUBTYPE", "TYPE NAME", "SUBTYPE NAME"});
    for (const auto& row : rows) {
        table.AddRow(
            {std::to_string(row.type), std::to_string(row.subType), row.typeName, row.subTypeName});
    }
    table.Print(std::cout);
    return EXIT_OK;
}

}  // namespace

int RunSubtypes(const CommandLine& line) {
    // "load" is the only action word; no argument at all means the listing.
    bool load = !line.arguments.empty() && line.arguments.front() == "load";
    if (!line.arguments.empty() && !load) {
        Complain("unknown subtypes action '" + line.arguments.front() + "' (only 'load FILE')");
        return EXIT_USAGE;
    }
    // The count includes "load" itself: one argument means the file is missing, three or more mean
    // too many files.
    if (load && line.arguments.size() != 2) {
        Complain(line.arguments.size() < 2 ? "subtypes load needs the subtype file"
                                           : "subtypes load takes one file");
        return EXIT_USAGE;
    }
    // This and the checks above need no console, so they come before RequireConsole and a usage
    // mistake is reported as such even in an unprepared prefix.
    if (load && line.options.count("--json") != 0) {
        Complain("--json applies to the listing, not to 'subtypes load'");
        return EXIT_USAGE;
    }
    ConsoleEnv env;
    if (!RequireConsole(env)) {
        return EXIT_NO_CONSOLE;
    }
    if (!load) {
        return ListSubtypes(line.options.count("--json") != 0);
    }
    const std::string& file = line.arguments[1];
    long loaded = 0;
    std::string error;
    // Loaded and BadFile return from inside the switch. DatabaseFailed leaves it for the shared
    // ending, which prints the message as it came.
    switch (LoadSubtypeFile(file, loaded, error)) {
        case LoadOutcome::Loaded:
            std::cout << "Loaded " << loaded << " object subtypes from " << file << "\n";
            return EXIT_OK;
        // With a start position of 0, rfind matches only at the very beginning, so it serves as a
        // "starts with" test. A message such as "types.txt: bad row" for the file types.txt is
        // left alone, while "bad row" gets the name put in front.
        case LoadOutcome::BadFile:
            // The reader's own messages already name the file and line.
            Complain((error.rfind(file, 0) == 0 ? error : file + ": " + error) +
                     "; the table was not changed");
            return EXIT_BAD_INPUT;
        case LoadOutcome::DatabaseFailed:
            break;
    }
    Complain(error);
    return EXIT_FAILED;
}

}  // namespace zentctl

// zentctl list: the registered groups, applications, group types and INI entries.
#include <iostream>
#include <optional>
#include <string>

#include "instlnch.h"
#include "tools/zentctl/commands.h"
#include "tools/zentctl/console_env.h"
#include "tools/zentctl/database_view.h"
#include "tools/zentctl/exit_codes.h"
#include "tools/zentctl/json_writer.h"
#include "tools/zentctl/table_printer.h"

namespace zentctl {

namespace {

// A titled table, or "(none)" under the title when it has no rows.
void PrintSection(const std::string& title, const TablePrinter& table) {
    // Titles after the first begin with a line break, which puts a blank line between sections.
    std::cout << title << "\n";
    if (table.Empty()) {
        std::cout << "(none)\n";
    } else {
        table.Print(std::cout);
    }
}

void PrintTables(const Registrations& r) {
    // One stray INI entry is enough to get the tables. With such entries but no group, the groups
    // section reads "(none)".
    if (r.groups.empty() && r.strayIniEntries.empty()) {
        std::cout << "No application groups are registered.\n";
        return;
    }
    // All five tables are filled in one pass over the groups and printed afterwards, because a
    // single group adds rows to several of them. The group id is repeated in the application, type
    // and member rows to tie them back to their group.
    TablePrinter groups({"GROUP", "TAG", "PLUG-IN"});
    TablePrinter apps({"APPID", "GROUP", "TAG", "MENU", "MENU TEXT", "HELP", "ARGS", "BITMAP"});
    TablePrinter types({"GROUP", "TYPE", "SUBTYPE", "NAME"});
    TablePrinter ini({"KEY", "APPLICATION", "PROGRAM"});
    TablePrinter members({"GROUP", "OID", "SERVER"});
    for (const auto& g : r.groups) {
        groups.AddRow({std::to_string(g.groupId), g.tag, g.integrationDll});
        for (const auto& a : g.applications) {
            apps.AddRow({std::to_string(a.appId), std::to_string(g.groupId), a.tag,
                         MenuName(a.menu), a.menuItem, a.menuHelp, a.args, a.bitmap});
            // Each application gets a row here as well as in the application table. One without an
            // INI entry still appears, with "(missing)" as its program.
            ini.AddRow({std::to_string(a.appId), a.tag, a.program.value_or("(missing)")});
        }
        for (const auto& t : g.groupTypes) {
            types.AddRow({std::to_string(g.groupId), std::to_string(t.type),
                          std::to_string(t.subtype), GroupTypeName(t)});
        }
        for (const auto& m : g.members) {
            // A member is stored by its oid; an empty server name is shown as not being in the
            // inventory.
            members.AddRow({std::to_string(g.groupId), std::to_string(m.oid),
                            m.server.empty() ? "(not in the inventory)" : m.server});
        }
    }
    // Entries that belong to no application share the INI table and follow the applications' own
    // rows, with "(none)" in the APPLICATION column.
    for (const auto& e : r.strayIniEntries) {
        ini.AddRow({e.key, "(none)", e.value});
    }
    // There is at least one group or entry here, so the groups table is never "(none)".
    PrintSection("Application groups", groups);
    PrintSection("\nApplications", apps);
    PrintSection("\nGroup types", types);
    PrintSection("\nMembers (zentctl discover)", members);
    PrintSection("\nINI entries: " + r.consoleIni + " [" + INI_SEC_INSTLNCH + "]", ini);
}

// An empty text is shown as null: the row has no such name.
std::optional<std::string> NullWhenEmpty(const std::string& text) {
    // The second branch has to be spelled as an optional, since nullopt and a plain string have no
    // common type for the conditional.
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

// Writes one element of the array that PrintJson has open at that moment. A missing INI entry
// becomes null here, where the table says "(missing)".
void PrintApplication(JsonWriter& json, const ApplicationRow& a) {
    json.BeginObject();
    json.Field("appId", a.appId);
    json.Field("tag", a.tag);
    json.Field("menu", MenuName(a.menu));
    json.Field("menuItem", a.menuItem);
    json.Field("menuHelp", a.menuHelp);
    json.Field("args", a.args);
    json.Field("bitmap", a.bitmap);
    json.Field("separator", a.separator);
    json.Field("tarnlinkVersion", a.tarnlinkVersion);
    json.Field("flags", a.flags);
    json.FieldOrNull("program", a.program);
    json.EndObject();
}

void PrintGroupType(JsonWriter& json, const GroupTypeRow& t) {
    json.BeginObject();
    json.Field("type", t.type);
    json.Field("subtype", t.subtype);
    json.FieldOrNull("typeName", NullWhenEmpty(t.typeName));
    // For subtype 0 the subtype name is null whatever the row holds in subtypeName.
    json.FieldOrNull("subtypeName", NullWhenEmpty(t.subtype == 0 ? std::string() : t.subtypeName));
    // The same text as the NAME column of the table, so both outputs agree.
    json.Field("name", GroupTypeName(t));
    json.EndObject();
}

// Output goes to standard output as the walk proceeds, so each Begin needs its End in the right
// order and each Key must come directly before its value. There is no special case for an empty
// database: both arrays are then written empty, and a reader of the JSON finds the same keys
// either way.
void PrintJson(const Registrations& r) {
    JsonWriter json(std::cout);
    json.BeginObject();
    json.Field("consoleIni", r.consoleIni);
    json.Key("groups");
    json.BeginArray();
    for (const auto& g : r.groups) {
        json.BeginObject();
        json.Field("groupId", g.groupId);
        json.Field("tag", g.tag);
        json.Field("integrationDll", g.integrationDll);
        json.Key("applications");
        json.BeginArray();
        for (const auto& a : g.applications) {
            PrintApplication(json, a);
        }
        json.EndArray();
        json.Key("groupTypes");
        json.BeginArray();
        for (const auto& t : g.groupTypes) {
            PrintGroupType(json, t);
        }
        json.EndArray();
        json.Key("members");
        json.BeginArray();
        for (const auto& m : g.members) {
            json.BeginObject();
            json.Field("oid", m.oid);
            // An unknown server is null, so a program need not recognise the table's "(not in the
            // inventory)".
            json.FieldOrNull("server", NullWhenEmpty(m.server));
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
    json.Key("strayIniEntries");
    json.BeginArray();
    for (const auto& e : r.strayIniEntries) {
        json.BeginObject();
        json.Field("key", e.key);
        json.Field("value", e.value);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

}  // namespace

int RunList(const CommandLine& line) {
    if (!line.arguments.empty()) {
        Complain("list takes no arguments (got '" + line.arguments.front() + "')");
        return EXIT_USAGE;
    }
    ConsoleEnv env;
    if (!RequireConsole(env)) {
        return EXIT_NO_CONSOLE;
    }
    Registrations registrations;
    std::string error;
    // Everything is read before anything is printed, so a failed read leaves standard output empty
    // instead of a half-finished JSON object.
    if (!ReadRegistrations(env.consoleIni, registrations, error)) {
        Complain(error);
        return EXIT_FAILED;
    }
    if (line.options.count("--json") != 0) {
        PrintJson(registrations);
    } else {
        PrintTables(registrations);
    }
    return EXIT_OK;
}

}  // namespace zentctl

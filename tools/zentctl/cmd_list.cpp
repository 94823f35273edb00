// zentctl list: the registered groups, applications, group types and INI entries.
#include <iostream>

#include "instlnch.h"
#include "tools/zentctl/commands.h"
#include "tools/zentctl/console_env.h"
#include "tools/zentctl/database_view.h"
#include "tools/zentctl/exit_codes.h"
#include "tools/zentctl/json_writer.h"
#include "tools/zentctl/table_printer.h"

namespace zentctl {

namespace {

void PrintTables(const Registrations& r) {
    if (r.groups.empty() && r.strayIniEntries.empty()) {
        std::cout << "No application groups are registered.\n";
        return;
    }
    TablePrinter groups({"GROUP", "TAG", "PLUG-IN"});
    TablePrinter apps({"APPID", "GROUP", "TAG", "MENU", "MENU TEXT", "HELP", "ARGS", "BITMAP"});
    TablePrinter types({"GROUP", "TYPE", "SUBTYPE", "NAME"});
    TablePrinter ini({"KEY", "APPLICATION", "PROGRAM"});
    for (const auto& g : r.groups) {
        groups.AddRow({std::to_string(g.groupId), g.tag, g.integrationDll});
        for (const auto& a : g.applications) {
            apps.AddRow({std::to_string(a.appId), std::to_string(g.groupId), a.tag,
                         MenuName(a.menu), a.menuItem, a.menuHelp, a.args, a.bitmap});
            ini.AddRow({std::to_string(a.appId), a.tag, a.program.value_or("(missing)")});
        }
        for (const auto& t : g.groupTypes) {
            types.AddRow({std::to_string(g.groupId), std::to_string(t.type),
                          std::to_string(t.subtype), GroupTypeName(t)});
        }
    }
    for (const auto& e : r.strayIniEntries) {
        ini.AddRow({e.key, "(none)", e.value});
    }
    std::cout << "Application groups\n";
    groups.Print(std::cout);
    std::cout << "\nApplications\n";
    if (apps.Empty()) {
        std::cout << "(none)\n";
    } else {
        apps.Print(std::cout);
    }
    std::cout << "\nGroup types\n";
    if (types.Empty()) {
        std::cout << "(none)\n";
    } else {
        types.Print(std::cout);
    }
    std::cout << "\nINI entries: " << r.consoleIni << " [" << INI_SEC_INSTLNCH << "]\n";
    if (ini.Empty()) {
        std::cout << "(none)\n";
    } else {
        ini.Print(std::cout);
    }
}

void OptionalString(JsonWriter& json, const char* key, const std::string& value) {
    json.Key(key);
    if (value.empty()) {
        json.Null();
    } else {
        json.String(value);
    }
}

void PrintJson(const Registrations& r) {
    JsonWriter json(std::cout);
    json.BeginObject();
    json.Key("consoleIni");
    json.String(r.consoleIni);
    json.Key("groups");
    json.BeginArray();
    for (const auto& g : r.groups) {
        json.BeginObject();
        json.Key("groupId");
        json.Number(g.groupId);
        json.Key("tag");
        json.String(g.tag);
        json.Key("integrationDll");
        json.String(g.integrationDll);
        json.Key("applications");
        json.BeginArray();
        for (const auto& a : g.applications) {
            json.BeginObject();
            json.Key("appId");
            json.Number(a.appId);
            json.Key("tag");
            json.String(a.tag);
            json.Key("menu");
            json.String(MenuName(a.menu));
            json.Key("menuItem");
            json.String(a.menuItem);
            json.Key("menuHelp");
            json.String(a.menuHelp);
            json.Key("args");
            json.String(a.args);
            json.Key("bitmap");
            json.String(a.bitmap);
            json.Key("separator");
            json.String(a.separator);
            json.Key("tarnlinkVersion");
            json.Number(a.tarnlinkVersion);
            json.Key("flags");
            json.Number(a.flags);
            json.Key("program");
            if (a.program) {
                json.String(*a.program);
            } else {
                json.Null();
            }
            json.EndObject();
        }
        json.EndArray();
        json.Key("groupTypes");
        json.BeginArray();
        for (const auto& t : g.groupTypes) {
            json.BeginObject();
            json.Key("type");
            json.Number(t.type);
            json.Key("subtype");
            json.Number(t.subtype);
            OptionalString(json, "typeName", t.typeName);
            OptionalString(json, "subtypeName", t.subtype == 0 ? std::string() : t.subtypeName);
            json.Key("name");
            json.String(GroupTypeName(t));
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
        json.Key("key");
        json.String(e.key);
        json.Key("value");
        json.String(e.value);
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

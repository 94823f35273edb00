// zentctl install FILE: registers an application through the library's install entry
// point and reports what it wrote.
#include <iostream>
#include <set>
#include <sstream>

#include "instlnch.h"
#include "platform/win32/debug.h"
#include "tools/zentctl/commands.h"
#include "tools/zentctl/console_env.h"
#include "tools/zentctl/database_view.h"
#include "tools/zentctl/exit_codes.h"
#include "tools/zentctl/request_file.h"
#include "tools/zentctl/text_util.h"
#include "tools/zentctl/trace_capture.h"

namespace zentctl {

namespace {

// The object-kind names the install will look for: the non-empty comma-separated tokens,
// as written (the install neither trims nor case-folds them).
std::set<std::string> ObjectTokens(const std::string& list) {
    // A set, so a name given twice is looked up and warned about once. "A, B,,A" yields two
    // tokens, "A" and " B" with its blank kept.
    std::set<std::string> tokens;
    std::stringstream in(list);
    std::string token;
    while (std::getline(in, token, ',')) {
        if (!token.empty()) {
            tokens.insert(token);
        }
    }
    return tokens;
}

// Tells about names that no row of the subtype table answers to: the install ignores
// them silently, which is rarely what the integrator meant.
void WarnUnmatchedTokens(const std::string& list) {
    std::vector<SubtypeRow> rows;
    std::string error;
    if (!ReadSubtypes(rows, error)) {
        return;  // the install itself will meet the same failure and report it
    }
    std::set<std::string> known;
    for (const auto& row : rows) {
        // Each row answers to two names, both entered in upper case: type Srv with subtype Web
        // adds SRV and SRV.WEB.
        known.insert(ToUpper(row.typeName));
        known.insert(ToUpper(row.typeName + "." + row.subTypeName));
    }
    for (const auto& token : ObjectTokens(list)) {
        if (known.count(token) == 0) {
            // The hint depends on whether trimming and upper-casing would change the token. " srv"
            // becomes "SRV", so the spelling is blamed; "FOO" stays as it is, so the reader is
            // sent to the table instead.
            std::string hint = ToUpper(Trim(token)) != token
                                   ? " (names are matched as written: upper case, no blanks)"
                                   : " (see 'zentctl subtypes')";
            Complain("warning: ObjectToLaunchFor names '" + token +
                     "', which matches no type or subtype" + hint);
        }
    }
}

void PrintReport(const InstallRequest& request, const ConsoleEnv& env, const GroupRow& group) {
    // The application is found by its tag among the rows read back from the database. When no row
    // carries the tag, the pointer stays null and the application lines are left out, while the
    // group lines are still printed.
    const ApplicationRow* app = nullptr;
    for (const auto& a : group.applications) {
        if (a.tag == request.appId) {
            app = &a;
        }
    }
    std::cout << "Installed " << Printable(request.appId) << " in group '" << Printable(group.tag)
              << "'\n";
    std::cout << "  group id        " << group.groupId << "\n";
    std::cout << "  plug-in         " << Printable(group.integrationDll) << "\n";
    if (app != nullptr) {
        std::cout << "  application id  " << app->appId << "\n";
        std::cout << "  menu            " << MenuName(app->menu) << ": " << Printable(app->menuItem)
                  << "\n";
        // An application row can exist without its INI entry, so program is optional and the gap
        // is shown as "(missing)".
        std::cout << "  INI entry       " << env.consoleIni << " [" << INI_SEC_INSTLNCH << "] "
                  << app->appId << "=" << Printable(app->program.value_or("(missing)")) << "\n";
    }
    std::cout << "  group types    ";
    if (group.groupTypes.empty()) {
        std::cout << " (none)";
    }
    for (const auto& type : group.groupTypes) {
        std::cout << " " << Printable(GroupTypeName(type)) << " (" << type.type << ","
                  << type.subtype << ")";
    }
    std::cout << "\n";
}

// After a failed install: the rows that the library wrote before it stopped stay (the
// install is not transactional). Says which, and the command that removes them.
void ReportLeftovers(const InstallRequest& request, const ConsoleEnv& env, bool groupBefore,
                     const GroupRow& before) {
    GroupRow after;
    bool groupAfter = false;
    std::string error;
    // Reads the group a second time, so that it can be compared with the state RunInstall took
    // before the install.
    if (!ReadGroup(env.consoleIni, request.attributeTag, groupAfter, after, error)) {
        Complain("what the failed install left cannot be read: " + error);
        return;
    }
    if (!groupAfter) {
        Complain("nothing was written");
        return;
    }
    // Whether the group is new comes from the earlier read, not from the row itself, which looks
    // the same either way.
    std::string left = "group '" + after.tag + "' (id " + std::to_string(after.groupId) +
                       (groupBefore ? ", registered before" : ", new") + ")";
    std::size_t others = 0;
    for (const auto& app : after.applications) {
        if (app.tag != request.appId) {
            // Applications under other tags are not described, only counted, because removing the
            // group would take them along.
            ++others;
            continue;
        }
        bool existed = false;
        for (const auto& old : before.applications) {
            // Rows are matched by id rather than tag: an application whose tag was there before
            // but now has another id is called new.
            existed = existed || old.appId == app.appId;
        }
        left += ", application '" + app.tag + "' (id " + std::to_string(app.appId) +
                (existed ? ", registered before" : ", new") +
                (app.program ? ", with its INI entry" : ", without an INI entry") + ")";
    }
    Complain("rows written before the failure remain: " + left);
    std::string removes = "'zentctl deinstall \"" + after.tag + "\"' removes the group";
    // The count is mentioned only when other applications would be lost too: 1 gives "its 1 other
    // application", 3 gives "its 3 other applications".
    if (others > 0) {
        removes += " together with its " + std::to_string(others) + " other application" +
                   (others == 1 ? "" : "s");
    }
    Complain(removes + "; or correct the cause and install again, which updates these rows");
}

}  // namespace

int RunInstall(const CommandLine& line) {
    if (line.arguments.size() != 1) {
        Complain(line.arguments.empty() ? "install needs the request file"
                                        : "install takes one request file");
        std::cerr << "Usage: zentctl install FILE (see 'zentctl install --help')\n";
        return EXIT_USAGE;
    }
    const std::string& file = line.arguments.front();
    InstallRequest request;
    // The request is read and judged before the console is looked at, and every problem found is
    // listed, not just the first.
    auto problems = ReadRequestFile(file, request);
    if (!problems.empty()) {
        for (const auto& p : problems) {
            Complain(file + (p.line > 0 ? ":" + std::to_string(p.line) : "") + ": " + p.message);
        }
        Complain("nothing was installed");
        return EXIT_BAD_INPUT;
    }
    ConsoleEnv env;
    if (!RequireConsole(env)) {
        return EXIT_NO_CONSOLE;
    }
    // This only warns; the install goes ahead with the list as written.
    WarnUnmatchedTokens(request.objectToLaunchFor);

    GroupRow before;
    bool groupBefore = false;
    std::string error;
    // The earlier state has to be read before the library runs, since afterwards old and new rows
    // can't be told apart. If it can't be read, the command stops while nothing has been written
    // yet.
    if (!ReadGroup(env.consoleIni, request.attributeTag, groupBefore, before, error)) {
        Complain(error);
        Complain("nothing was installed");
        return EXIT_FAILED;
    }

    // The empty braces initialise the whole structure, so a member that FillAppConfig doesn't set
    // has no leftover stack contents when the library reads it.
    ZENT_AppConfig config{};
    FillAppConfig(request, config);
    std::string trace;
    // The library's return value passes through CaptureTrace, with 0 as success. The text
    // collected in trace is what explains a failure to the user.
    int result = CaptureTrace([&] { return ZENTAppLaunchInstall(&config); }, trace);
    if (result != 0) {
        Complain("install of '" + request.appId + "' in group '" + request.attributeTag +
                 "' failed: " + (trace.empty() ? "the library gave no reason" : trace));
        ReportLeftovers(request, env, groupBefore, before);
        return EXIT_FAILED;
    }

    // The report is built from the group as the database now holds it, not from the request, so it
    // shows what was really stored.
    GroupRow group;
    bool found = false;
    if (!ReadGroup(env.consoleIni, request.attributeTag, found, group, error) || !found) {
        Complain("installed, but the result cannot be read back: " +
                 (found ? error : "the group is not in the database"));
        return EXIT_FAILED;
    }
    PrintReport(request, env, group);
    return EXIT_OK;
}

}  // namespace zentctl

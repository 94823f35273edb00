// zentctl deinstall GROUPTAG: removes an application group through the library's deinstall
// entry point and reports what went and what stayed.
#include <iostream>

#include <exception>

#include "dbstore/group_membership.h"
#include "instlnch.h"
#include "tools/zentctl/commands.h"
#include "tools/zentctl/console_env.h"
#include "tools/zentctl/database_view.h"
#include "tools/zentctl/exit_codes.h"
#include "tools/zentctl/text_util.h"
#include "tools/zentctl/trace_capture.h"

namespace zentctl {

namespace {

std::string IdList(const std::vector<ApplicationRow>& apps) {
    std::string ids;
    for (const auto& app : apps) {
        ids += (ids.empty() ? "" : ", ") + std::to_string(app.appId);
    }
    return ids;
}

// What of `before` is still stored, read again after the deinstall.
void ReportAfter(const ConsoleEnv& env, const GroupRow& before) {
    GroupRow after;
    bool groupLeft = false;
    std::string error;
    if (!ReadGroup(env.consoleIni, before.tag, groupLeft, after, error)) {
        Complain("the result cannot be read back: " + error);
        return;
    }
    std::cout << "Group '" << Printable(before.tag) << "' (id " << before.groupId << ")"
              << (groupLeft ? " is still registered" : " removed") << "\n";
    std::cout << "  group-type rows  " << before.groupTypes.size() << " before, "
              << after.groupTypes.size() << " left\n";
    std::cout << "  applications     " << before.applications.size() << " before ("
              << IdList(before.applications) << "), " << after.applications.size() << " left\n";
    for (const auto& app : before.applications) {
        if (!app.program.has_value()) {
            continue;
        }
        bool left = IniProgram(env.consoleIni, app.appId).has_value();
        std::cout << "  INI entry " << app.appId << (left ? " left in " : " removed from ")
                  << env.consoleIni << "\n";
    }
}

}  // namespace

int RunDeinstall(const CommandLine& line) {
    if (line.arguments.size() != 1) {
        Complain(line.arguments.empty()
                     ? "deinstall needs the group tag"
                     : "deinstall takes one group tag (quote a tag with blanks)");
        std::cerr << "Usage: zentctl deinstall GROUPTAG (see 'zentctl deinstall --help')\n";
        return EXIT_USAGE;
    }
    const std::string& tag = line.arguments.front();
    ConsoleEnv env;
    if (!RequireConsole(env)) {
        return EXIT_NO_CONSOLE;
    }
    // The database keeps 32 characters of a tag, so a longer one would be cut and might
    // name another group.
    if (tag.size() > kMaxGroupTag) {
        Complain("no application group is tagged '" + tag + "' (tags have at most " +
                 std::to_string(kMaxGroupTag) + " characters); nothing was removed");
        return EXIT_FAILED;
    }
    GroupRow before;
    bool found = false;
    std::string error;
    if (!ReadGroup(env.consoleIni, tag, found, before, error)) {
        Complain(error);
        return EXIT_FAILED;
    }
    if (!found) {
        Complain("no application group is tagged '" + tag +
                 "'; nothing was removed (see 'zentctl list')");
        return EXIT_FAILED;
    }

    std::string trace;
    int result = CaptureTrace([&] { return ZENTAppLaunchDeInstall(tag.c_str()); }, trace);
    ReportAfter(env, before);
    // The library leaves the group-object rows, which are the console's. Once the group row
    // is gone they belong to nothing: they go too (whatever else the deinstall managed),
    // in one statement that removes nothing while the group exists.
    try {
        CNmDb3Setup setup(1);
        const int rows = dbstore::DropMembershipIfGroupGone(before.groupId);
        std::cout << "  members          " << before.members.size() << " before, " << rows
                  << " removed\n";
    } catch (const std::exception& e) {
        Complain(std::string("the group's members cannot be removed: ") + e.what() +
                 " ('zentctl discover' drops them later)");
        return EXIT_FAILED;
    }
    if (result != 0) {
        Complain("deinstall of group '" + tag +
                 "' failed: " + (trace.empty() ? "the library gave no reason" : trace));
        return EXIT_FAILED;
    }
    return EXIT_OK;
}

}  // namespace zentctl

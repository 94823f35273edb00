// zentctl discover: does what the console does with the group-type plug-ins. For every
// server of the inventory and every application group whose group types cover the server's
// object kind, asks the group's plug-in, and keeps the answers as group-object rows.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <iomanip>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dbstore/group_membership.h"
#include "dbstore/server_inventory.h"
#include "instlnch.h"
#include "platform/win32/console.h"
#include "platform/win32/process.h"
#include "plugins/gtypeorvik/orvik_probe.h"
#include "plugins/gtypetessa/tessa_probe.h"
#include "tools/zentctl/commands.h"
#include "tools/zentctl/console_env.h"
#include "tools/zentctl/database_view.h"
#include "tools/zentctl/exit_codes.h"
#include "tools/zentctl/fleet_output.h"
#include "tools/zentctl/fleet_run.h"
#include "tools/zentctl/json_writer.h"
#include "tools/zentctl/object_kind.h"
#include "tools/zentctl/probe_fleet.h"
#include "tools/zentctl/probe_plugin.h"
#include "tools/zentctl/text_util.h"

namespace zentctl {

// Runs one discovery pass over a single Plan that each stage fills in for the next. ReadConsole
// loads groups, servers and the membership known before the run; PairUp turns covered pairs into
// questions; LoadPlugins opens the plug-ins those questions need; AskAll collects the answers
// concurrently. WriteGroups starts only once the answers are in, stores or simulates the changes
// and settles each question's outcome, which PrintText or PrintJson then reports. The stages refer
// to each other by index into the Plan's vectors, so their order matters. Plug-in modules stay
// loaded until the report is out.
const char kDiscoverHelp[] =
    "Usage: zentctl [--prefix DIR] discover [--group TAG]... [--server NAME]... [--dry-run]\n"
    "                                       [--json] [-j|--jobs N] [-t|--timeout S]\n"
    "                                       [-r|--retries N] [-c|--community C]\n"
    "\n"
    "Does what the console does with the group-type plug-ins, and remembers it: for every\n"
    "server of the inventory ('zentctl servers') and every application group whose\n"
    "group types cover the server's object kind, loads the group's plug-in from the path\n"
    "stored in the group row and asks it about the server. Each plug-in is loaded once;\n"
    "the questions run concurrently. A group type covers a server when it is the\n"
    "all-objects row (type 0, subtype 0), or names the server's type with subtype 0 (every\n"
    "subtype of the type) or with the server's own subtype. A server no group covers is\n"
    "never asked.\n"
    "\n"
    "The answers become group-object rows, one transaction per group: a server answered\n"
    "yes joins the group, one answered no leaves it, and one whose answer is an error\n"
    "keeps the membership it had (an unreachable server does not leave its groups).\n"
    "Nothing is written before every answer is in, and nothing for a group that was\n"
    "removed meanwhile. Rows of groups that no longer exist are dropped, and said so.\n"
    "\n"
    "The report gives, per group, each server asked: joined, left, unchanged (with its\n"
    "membership), or error with the reason and the membership kept. A summary follows on\n"
    "standard error; on a terminal, standard error shows the progress while the\n"
    "questions run. For gtypetessa and gtypeorvik zentctl runs the kit's own copy of the\n"
    "plug-in's decision, which gives the reason for each answer.\n"
    "\n"
    "Options:\n"
    "  --group TAG          ask for this group only (may be given several times)\n"
    "  --server NAME        ask about this server only (may be given several times)\n"
    "  --dry-run            show the changes without writing anything\n"
    "  --json               one JSON object: dryRun, droppedGroups [{groupId, rows}],\n"
    "                       groups [{groupId, tag, plugin, written, servers [{oid, name,\n"
    "                       answer, code, reason, change, member}]}]\n"
    "  -j, --jobs N         questions at a time, 1 to 4096 (default 64)\n"
    "  -t, --timeout S      seconds per send for the kit's decisions (gtypetessa 10,\n"
    "                       gtypeorvik 8); other plug-ins use their own\n"
    "  -r, --retries N      repeats per exchange for the kit's decisions (gtypetessa 3,\n"
    "                       gtypeorvik 1)\n"
    "  -c, --community C    read community of servers stored without one (default\n"
    "                       public)\n"
    "\n"
    "Exit status: 0 every server asked answered yes or no; 11 at least one answer was an\n"
    "error (or a group's plug-in could not be loaded); 1 a database failure or an unknown\n"
    "--group or --server; 2 usage error; 4 no console environment; 130 interrupted\n"
    "(nothing is written then).\n";

namespace {

// Wait handed to each turn of AskAll's loop, so it paces both the check for a stop request and the
// redrawing of the progress line.
constexpr auto kPollInterval = std::chrono::milliseconds(100);

enum class Change { kJoined, kLeft, kUnchanged, kError };

// These words go into the text report and into the JSON "change" field alike, so rewording one
// changes what scripts read. PrintText also fits them into a fixed column.
const char* ChangeText(Change change) {
    switch (change) {
        case Change::kJoined:
            return "joined";
        case Change::kLeft:
            return "left";
        case Change::kUnchanged:
            return "unchanged";
        case Change::kError:
            return "error";
    }
    // Reached only by a value outside the enumerators; without it such a value would run off the
    // end of the function.
    return "error";
}

// One entry per plug-in path, shared by the groups that store the same path. The module handle is
// a plain value that copies along with the struct, so nothing here releases it: RunDiscover frees
// it once, at the end. While usable is false, AskAll answers the plug-in's questions with an error
// and does not touch export_.
struct Plugin {
    HMODULE module = nullptr;
    ZENTIsMyTypeProc export_ = nullptr;
    KitDecision kit = KitDecision::kNone;
    ProbeSettings settings{0, 0};
    bool usable = false;
};

// One server asked about for one group. The two numbers are positions in plan.groups and
// plan.servers, and the question's own position in plan.questions is also its host index in the
// FleetRun. The change and memberAfter fields hold their starting values until WriteGroups settles
// them; in a dry run they tell what would happen.
struct Question {
    std::size_t group;
    std::size_t server;
    FleetResult result;
    Change change = Change::kError;
    bool memberAfter = false;
};

struct Group {
    GroupRow row;
    std::string plugin;              // key into the plug-ins
    std::set<std::int32_t> members;  // before the run
    // Positions in plan.questions, in server order. Empty when no chosen server is covered; the
    // group then loads no plug-in and has no answers to apply, but is still reported.
    std::vector<std::size_t> questions;
    // Set once ApplyMembership finds the group still there, even if no row had to change. It stays
    // false in a dry run and for a group without questions.
    bool written = false;
    bool gone = false;  // removed while the questions ran
};

// State of the whole run. Once PairUp has stored positions, groups, servers and questions must not
// be reordered or shortened, or answers would be credited to the wrong server or group.
struct Plan {
    bool dryRun = false;
    bool json = false;
    long jobs = kDefaultJobs;
    std::string community;
    const CommandLine* line = nullptr;
    std::vector<dbstore::SubtypeRow> subtypes;
    std::vector<dbstore::ServerEntry> servers;
    std::vector<Group> groups;
    std::map<std::int32_t, int> dropped;  // rows of groups that are gone, by group id
    std::vector<Question> questions;
    std::map<std::string, Plugin> plugins;
};

// Collects the values in the order they were given, repeats included. An option that was not given
// yields an empty list, which ReadConsole takes as "do not narrow".
std::vector<std::string> Repeated(const CommandLine& line, const char* name) {
    std::vector<std::string> values;
    for (const auto& [option, value] : line.optionList) {
        if (option == name) {
            values.push_back(value);
        }
    }
    return values;
}

// Reads what the run needs, narrowed by --group and --server. False after saying why.
bool ReadConsole(const ConsoleEnv& env, Plan& plan) {
    try {
        CNmDb3Setup setup(1);
        std::string error;
        Registrations registrations;
        if (!ReadSubtypes(plan.subtypes, error) ||
            !ReadRegistrations(env.consoleIni, registrations, error)) {
            Complain(error);
            return false;
        }
        plan.servers = dbstore::ListServers();
        const auto membership = dbstore::ReadMembership();

        const std::vector<std::string> tags = Repeated(*plan.line, "--group");
        // Each tag must match a registered group exactly. The first unknown one ends the run
        // before any server is asked, so a mistyped tag is not mistaken for a group with nothing
        // to do.
        for (const std::string& tag : tags) {
            bool known = false;
            for (const auto& g : registrations.groups) {
                known = known || g.tag == tag;
            }
            if (!known) {
                Complain("no application group is tagged '" + tag + "' (see 'zentctl list')");
                return false;
            }
        }
        const std::vector<std::string> names = Repeated(*plan.line, "--server");
        for (const std::string& name : names) {
            bool known = false;
            for (const auto& s : plan.servers) {
                known = known || s.name == name;
            }
            if (!known) {
                Complain("no server is named '" + name + "' (see 'zentctl servers list')");
                return false;
            }
        }
        // Walks the inventory rather than the names, so servers keep their inventory order and a
        // name given twice still selects its server once. Moving the entries out is fine because
        // plan.servers is replaced right after.
        if (!names.empty()) {
            std::vector<dbstore::ServerEntry> chosen;
            for (auto& s : plan.servers) {
                if (std::find(names.begin(), names.end(), s.name) != names.end()) {
                    chosen.push_back(std::move(s));
                }
            }
            plan.servers = std::move(chosen);
        }
        for (auto& g : registrations.groups) {
            if (!tags.empty() && std::find(tags.begin(), tags.end(), g.tag) == tags.end()) {
                continue;
            }
            Group group;
            // The plug-in path and the group id are read before g is moved into the row; after the
            // move its strings could no longer be relied on.
            group.plugin = g.integrationDll;
            // A group without stored rows has no entry in the map, and its member set stays empty.
            if (const auto m = membership.find(g.groupId); m != membership.end()) {
                group.members.insert(m->second.begin(), m->second.end());
            }
            group.row = std::move(g);
            plan.groups.push_back(std::move(group));
        }
        return true;
    } catch (const std::exception& e) {
        Complain(std::string("database failure: ") + e.what());
    } catch (...) {
        Complain("database failure");
    }
    return false;
}

// The questions: each server with each group whose group types cover its kind.
void PairUp(Plan& plan) {
    for (std::size_t g = 0; g < plan.groups.size(); ++g) {
        Group& group = plan.groups[g];
        for (std::size_t s = 0; s < plan.servers.size(); ++s) {
            const auto& server = plan.servers[s];
            bool covered = false;
            for (const auto& t : group.row.groupTypes) {
                // Several rows of a group may cover the same server, but they are folded into one
                // flag so the pair is asked once. With rows (0,0) and (3,0), a server of type 3
                // subtype 2 matches both and still gives a single question.
                covered =
                    covered || GroupTypeCovers(t.type, t.subtype, server.type, server.subType);
            }
            if (covered) {
                // The size before the append is the position the new question gets: with 5
                // questions stored, 5 is noted here and the next line fills slot 5. Swapping the
                // two lines would note 6.
                group.questions.push_back(plan.questions.size());
                plan.questions.push_back({g, s, {}, Change::kError, false});
            }
        }
    }
}

// Loads each plug-in that has a question, once; one that cannot be used says why here.
void LoadPlugins(Plan& plan) {
    for (const Group& group : plan.groups) {
        // Groups without questions are passed over, so a plug-in that nobody asks is not loaded
        // and cannot report a failure. The count check keeps a path shared by two groups from
        // being loaded twice.
        if (group.questions.empty() || plan.plugins.count(group.plugin) != 0) {
            continue;
        }
        Plugin plugin;
        plugin.kit = KitDecisionOf(group.plugin);
        // Defaults depend on the plug-in, which is why the options are read again for each one: a
        // value given on the command line replaces the default, and one left out keeps it.
        // Anything that is not kOrvik, kNone included, starts from kTessaSettings.
        plugin.settings = plugin.kit == KitDecision::kOrvik ? kOrvikSettings : kTessaSettings;
        ReadProbeSettings(*plan.line, plugin.settings);  // checked before the run
        plugin.usable = LoadProbePlugin(group.plugin, plugin.module, plugin.export_);
        // Stored even when loading failed. That keeps the next group with this path from trying
        // again, and the lookup with at() in AskAll relies on an entry for each question's
        // plug-in.
        plan.plugins.emplace(group.plugin, plugin);
    }
}

// Asks every question; false when stopped by Ctrl-C or a termination request.
bool AskAll(Plan& plan, FleetCounts& counts, double& seconds) {
    std::vector<FleetHost> hosts;
    hosts.reserve(plan.questions.size());
    for (const Question& q : plan.questions) {
        // One host per question, not per server, in question order, so a server covered by three
        // groups appears three times. The matching order is what lets the probe and ResultOf find
        // the question by index. A community stored with the server wins over --community.
        const auto& server = plan.servers[q.server];
        hosts.push_back({server.name, server.address,
                         server.getCommunity.empty() ? plan.community : server.getCommunity});
    }
    // Probes run concurrently and share the plan through this const reference, so they can look
    // things up but not insert or change anything. Their results stay in the FleetRun until the
    // loop below has ended.
    const Plan& fixed = plan;
    const FleetProbe probe = [&fixed](const FleetHost& host, std::size_t index) {
        const Question& q = fixed.questions[index];
        const Group& group = fixed.groups[q.group];
        const Plugin& plugin = fixed.plugins.at(group.plugin);
        // Becomes an ordinary error answer: the memberships of the group's servers are kept, the
        // other groups go on, and the exit status reports the error.
        if (!plugin.usable) {
            return FleetResult{
                ZENT_ERROR,
                "the group's plug-in " + group.plugin + " cannot be used (see the message above)",
                0};
        }
        const auto& server = fixed.servers[q.server];
        const ServerProbeInfo info =
            ProbeRecord(host.name, host.address, host.community,
                        server.setCommunity.empty() ? "private" : server.setCommunity, server.oid);
        return AskPlugin(plugin.kit, plugin.settings, plugin.export_, info);
    };
    // Progress uses carriage returns and erase sequences, which would clutter a log, so it is
    // drawn only when standard error is a terminal.
    const bool progress = ZentIsTerminal(ZENT_STDERR);
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // More workers than questions would be idle: 64 jobs for 5 questions become 5. The size has to
    // be taken here, before hosts is moved into the run.
    const long jobs = JobsWithinDescriptors(
        std::max<long>(1, std::min<long>(plan.jobs, static_cast<long>(hosts.size()))));
    FleetRun run(std::move(hosts), probe, static_cast<std::size_t>(jobs));
    while (!run.Over()) {
        run.WaitForChange(kPollInterval);
        // Checked after each wait, including the one in which the last answer arrives, so a
        // request seen then still prevents writing. This command reads the flag only in this loop;
        // once the loop is over, the run goes on to WriteGroups.
        if (ZentStopRequested() != 0) {
            run.Stop();
            if (progress) {
                std::cerr << "\r\x1b[K";
            }
            counts = run.Counts();
            Complain("interrupted: " + std::to_string(counts.done) + " of " +
                     std::to_string(run.Size()) + " questions answered; nothing was written");
            std::cerr.flush();
            // Questions still running may wait long for a silent agent: they are abandoned,
            // and the process ends without writing.
            std::_Exit(EXIT_INTERRUPTED);
        }
        if (progress) {
            // The new text is drawn over the old and the rest of the line erased afterwards, so a
            // shorter progress text leaves no tail of a longer one.
            std::cerr << "\r" << FleetProgress(run.Counts(), run.Size(), elapsed()) << "\x1b[K"
                      << std::flush;
        }
    }
    if (progress) {
        std::cerr << "\r\x1b[K" << std::flush;
    }
    for (std::size_t i = 0; i < plan.questions.size(); ++i) {
        plan.questions[i].result = run.ResultOf(i);
    }
    counts = run.Counts();
    seconds = elapsed();
    return true;
}

// Drops the rows of groups that are gone, writes each group's answers in its own
// transaction (or, dry, works out what they would change) and fills in each question's
// change.
bool WriteGroups(Plan& plan) {
    try {
        CNmDb3Setup setup(1);
        // Rows of groups that are gone belong to nothing; a dry run only counts them.
        plan.dropped = dbstore::DropMembershipOfMissingGroups(plan.dryRun);
        for (Group& group : plan.groups) {
            std::vector<std::int32_t> members;
            std::vector<std::int32_t> nonMembers;
            for (const std::size_t qi : group.questions) {
                const Question& q = plan.questions[qi];
                // Only a clear yes or no enters a list. A server whose answer is an error is in
                // neither, so ApplyMembership is not told about it.
                const std::int32_t answer = FleetAnswerCode(q.result.answer);
                if (answer == ZENT_YES) {
                    members.push_back(plan.servers[q.server].oid);
                } else if (answer == ZENT_NO) {
                    nonMembers.push_back(plan.servers[q.server].oid);
                }
            }
            std::set<std::int32_t> joined;
            std::set<std::int32_t> left;
            // Compares the answers with the members read before the run. With members {4, 7}, yes
            // from 4 and 9 and no from 7, joined becomes {9} and left {7}; 4 is in neither set and
            // counts as unchanged.
            if (plan.dryRun) {
                for (const std::int32_t oid : members) {
                    if (group.members.count(oid) == 0) {
                        joined.insert(oid);
                    }
                }
                for (const std::int32_t oid : nonMembers) {
                    if (group.members.count(oid) != 0) {
                        left.insert(oid);
                    }
                }
            } else if (!group.questions.empty()) {
                // What joined and left comes from the outcome, not from group.members, because the
                // stored rows may have changed while the questions ran.
                const dbstore::MembershipOutcome outcome =
                    dbstore::ApplyMembership(group.row.groupId, members, nonMembers);
                group.gone = !outcome.groupExists;
                group.written = outcome.groupExists;
                joined.insert(outcome.joined.begin(), outcome.joined.end());
                left.insert(outcome.left.begin(), outcome.left.end());
            }
            for (const std::size_t qi : group.questions) {
                Question& q = plan.questions[qi];
                const std::int32_t oid = plan.servers[q.server].oid;
                const std::int32_t answer = FleetAnswerCode(q.result.answer);
                const bool before = group.members.count(oid) != 0;
                // An error is settled first and reports the membership from before the run, since
                // no answer is there to replace it.
                if (answer == ZENT_ERROR) {
                    q.change = Change::kError;
                    q.memberAfter = before;
                } else if (joined.count(oid) != 0) {
                    q.change = Change::kJoined;
                    q.memberAfter = true;
                } else if (left.count(oid) != 0) {
                    q.change = Change::kLeft;
                    q.memberAfter = false;
                } else {
                    q.change = Change::kUnchanged;
                    q.memberAfter = answer == ZENT_YES;
                }
            }
        }
        return true;
    } catch (const std::exception& e) {
        Complain(std::string("database failure: ") + e.what() +
                 " (groups written before it keep their new rows)");
    } catch (...) {
        Complain("database failure");
    }
    return false;
}

// Joins the names of the group's types with commas for the report's heading, or gives "none" for a
// group without type rows.
std::string KindsOf(const Group& group) {
    std::string kinds;
    for (const auto& t : group.row.groupTypes) {
        kinds += (kinds.empty() ? "" : ", ") + GroupTypeName(t);
    }
    return kinds.empty() ? "none" : kinds;
}

void PrintText(const Plan& plan) {
    if (plan.dryRun) {
        std::cout << "Dry run: nothing is written. A run would make these changes.\n";
    }
    for (const auto& [groupId, rows] : plan.dropped) {
        std::cout << (plan.dryRun ? "Would drop " : "Dropped ") << rows
                  << (rows == 1 ? " group-object row" : " group-object rows") << " of group "
                  << groupId << ", which no longer exists\n";
    }
    if (plan.groups.empty()) {
        std::cout << "No application groups are registered.\n";
    }
    for (const Group& group : plan.groups) {
        // Changes that did not occur have no entry; reading them with operator[] below creates one
        // with 0, so the four counts can be printed without a check.
        std::map<Change, int> tally;
        for (const std::size_t qi : group.questions) {
            ++tally[plan.questions[qi].change];
        }
        std::cout << "Group '" << Printable(group.row.tag) << "' (id " << group.row.groupId << ", "
                  << Printable(KindsOf(group)) << "): ";
        if (group.questions.empty()) {
            std::cout << "no server of its types\n";
            continue;
        }
        std::cout << group.questions.size() << " asked, " << tally[Change::kJoined] << " joined, "
                  << tally[Change::kLeft] << " left, " << tally[Change::kUnchanged]
                  << " unchanged, " << tally[Change::kError] << " error"
                  << (group.gone ? "; the group was removed meanwhile: nothing written" : "")
                  << "\n";
        for (const std::size_t qi : group.questions) {
            const Question& q = plan.questions[qi];
            const auto& server = plan.servers[q.server];
            std::string line = std::string("  ") + ChangeText(q.change);
            // Pads the change to a column so the names line up. The longest word, "unchanged",
            // takes 2 + 9 = 11 places and leaves two blanks; a word of more than 11 letters would
            // be cut.
            line.resize(13, ' ');
            line += server.name + " (oid " + std::to_string(server.oid) + "): ";
            if (q.change == Change::kUnchanged) {
                line += q.memberAfter ? "member; " : "not a member; ";
            }
            line += q.result.reason;
            if (q.change == Change::kError) {
                line += q.memberAfter ? "; stays a member" : "; stays outside";
            }
            std::cout << Printable(line) << "\n";
        }
    }
}

// The key names are listed in kDiscoverHelp and must change together with it. Groups without
// questions are included with an empty servers array. Tags, names and reasons are passed on as
// stored, without the Printable step of the text report.
void PrintJson(const Plan& plan) {
    JsonWriter json(std::cout);
    json.BeginObject();
    json.Key("dryRun");
    json.Bool(plan.dryRun);
    json.Key("droppedGroups");
    json.BeginArray();
    for (const auto& [groupId, rows] : plan.dropped) {
        json.BeginObject();
        json.Field("groupId", groupId);
        json.Field("rows", rows);
        json.EndObject();
    }
    json.EndArray();
    json.Key("groups");
    json.BeginArray();
    for (const Group& group : plan.groups) {
        json.BeginObject();
        json.Field("groupId", group.row.groupId);
        json.Field("tag", group.row.tag);
        json.Field("plugin", group.plugin);
        json.Key("written");
        json.Bool(group.written);
        json.Key("servers");
        json.BeginArray();
        for (const std::size_t qi : group.questions) {
            const Question& q = plan.questions[qi];
            const auto& server = plan.servers[q.server];
            json.BeginObject();
            json.Field("oid", server.oid);
            json.Field("name", server.name);
            json.Field("answer", FleetAnswerText(q.result.answer));
            json.Field("code", FleetAnswerCode(q.result.answer));
            json.Field("reason", q.result.reason);
            json.Field("change", ChangeText(q.change));
            json.Key("member");
            json.Bool(q.memberAfter);
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

}  // namespace

int RunDiscover(const CommandLine& line) {
    if (!line.arguments.empty()) {
        Complain("discover takes no arguments (narrow a run with --group and --server)");
        return EXIT_USAGE;
    }
    Plan plan;
    plan.line = &line;
    plan.dryRun = line.options.count("--dry-run") != 0;
    plan.json = line.options.count("--json") != 0;
    plan.community = Option(line, "--community", "public");
    // Throwaway settings: reading the options here only rejects bad values as a usage error before
    // the console is opened. LoadPlugins reads them again over each plug-in's own defaults.
    ProbeSettings check{1, 0};
    if (!ReadWholeOption(line, "--jobs", 1, kMaxJobs, plan.jobs) ||
        !ReadProbeSettings(line, check)) {
        return EXIT_USAGE;
    }
    // Needed only for the size of its community field. One byte is kept for the terminating zero,
    // so a field of 32 bytes would accept 31 characters and refuse 32.
    const ServerProbeInfo record{};
    if (plan.community.size() >= sizeof record.szGetCommunity) {
        Complain("--community is too long for the record: at most " +
                 std::to_string(sizeof record.szGetCommunity - 1) + " characters");
        return EXIT_USAGE;
    }
    ConsoleEnv env;
    if (!RequireConsole(env)) {
        return EXIT_NO_CONSOLE;
    }
    if (!ReadConsole(env, plan)) {
        return EXIT_FAILED;
    }
    // Pairing comes first because LoadPlugins decides from the questions which plug-ins are
    // needed. Stop requests are caught before AskAll, whose loop looks for them.
    PairUp(plan);
    LoadPlugins(plan);
    ZentCatchStopRequests();
    FleetCounts counts;
    double seconds = 0;
    // With nothing to ask no run is started, but WriteGroups is still called below, because rows
    // of groups that no longer exist are dropped even then.
    if (!plan.questions.empty()) {
        AskAll(plan, counts, seconds);
    }
    const bool written = WriteGroups(plan);
    if (plan.json) {
        PrintJson(plan);
    } else {
        PrintText(plan);
        std::ostringstream summary;
        summary << plan.questions.size() << " questions: " << counts.yes << " yes, " << counts.no
                << " no, " << counts.error << " error in " << std::fixed << std::setprecision(1)
                << seconds << " s\n";
        // The summary goes to standard error, so redirected standard output holds the report
        // alone. With --json it is left out.
        std::cerr << summary.str();
    }
    // Modules can go now: AskAll returns only after its run is over, so no question is still
    // inside a plug-in's function. An entry whose load failed may have no module.
    for (auto& [path, plugin] : plan.plugins) {
        if (plugin.module != nullptr) {
            FreeLibrary(plugin.module);
        }
    }
    // A database failure outranks error answers: a run with both returns EXIT_FAILED, not
    // EXIT_PROBE_ERROR.
    if (!written) {
        return EXIT_FAILED;
    }
    return counts.error != 0 ? EXIT_PROBE_ERROR : EXIT_OK;
}

}  // namespace zentctl

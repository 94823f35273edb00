// zentctl servers add|remove|list: the inventory of servers that discovery asks about, kept
// in the console database so that it survives zentctl and every command sees the same.
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "dbstore/server_inventory.h"
#include "instlnch.h"
#include "plugins/common/server_probe_info.h"
#include "tools/zentctl/commands.h"
#include "tools/zentctl/console_env.h"
#include "tools/zentctl/database_view.h"
#include "tools/zentctl/exit_codes.h"
#include "tools/zentctl/json_writer.h"
#include "tools/zentctl/object_kind.h"
#include "tools/zentctl/probe_plugin.h"
#include "tools/zentctl/table_printer.h"
#include "tools/zentctl/text_util.h"

namespace zentctl {

// The lengths quoted here are the field widths of ServerProbeInfo less one, which FieldProblem
// takes from the struct itself. If a field changes its size the check follows by itself, but this
// text does not.
const char kServersHelp[] =
    "Usage: zentctl [--prefix DIR] servers add NAME --type KIND [--address A] [--oid N]\n"
    "                                      [-c|--community C] [--set-community C]\n"
    "       zentctl [--prefix DIR] servers remove NAME\n"
    "       zentctl [--prefix DIR] servers list [--json]\n"
    "\n"
    "The inventory of servers that 'zentctl discover' asks the groups' plug-ins about,\n"
    "kept in the console database (a table of the kit's own), so that it survives and\n"
    "every command shares it. Each server has what the console hands a plug-in: its\n"
    "object id (the record's Oid), its name, an optional address and its communities,\n"
    "and its object kind, which decides the groups that ask about it.\n"
    "\n"
    "add options:\n"
    "  --type KIND          object type, or type and subtype, by the names of the\n"
    "                       object-subtype table: SERVER, SERVER.KORVEX (any case)\n"
    "  --address A          dotted IPv4 address; without it the name is looked up\n"
    "  --oid N              object id, 1 to 2147483647 (default: one above the highest)\n"
    "  -c, --community C    community for reads (default: discover's -c, public)\n"
    "  --set-community C    community for writes (default private)\n"
    "A name, address or community is refused when it does not fit its field of the\n"
    "server record: name 49 characters, address 15, read community 255, write\n"
    "community 49. Names are unique, as are object ids.\n"
    "\n"
    "remove also removes the server's group memberships. list shows the servers in\n"
    "object-id order; --json gives one object with a 'servers' array.\n"
    "\n"
    "Exit status: 0 done; 1 no such server, a name or id taken, or a database failure;\n"
    "2 usage error (a value that does not fit included); 4 no console environment.\n";

namespace {

// A dotted IPv4 address: four decimal numbers of 0 to 255.
bool IsDottedAddress(const std::string& text) {
    int parts = 0;
    std::size_t at = 0;
    while (parts < 4) {
        const std::size_t end = text.find('.', at);
        const std::string part = text.substr(at, end == std::string::npos ? end : end - at);
        // The length and digit tests come before atoi, so it sees one to three digits and cannot
        // overflow. An empty part, as in "10..0.7", is refused here.
        if (part.empty() || part.size() > 3 ||
            part.find_first_not_of("0123456789") != std::string::npos ||
            std::atoi(part.c_str()) > 255) {
            return false;
        }
        ++parts;
        if (end == std::string::npos) {
            break;
        }
        at = end + 1;
    }
    // Counting the dots catches what follows the fourth part, which the loop does not look at:
    // "1.2.3.4.5" and "1.2.3.4." both give four good parts but have four dots. "1.2.3" fails on
    // the part count.
    return parts == 4 && std::count(text.begin(), text.end(), '.') == 3;
}

// Says what does not fit, or "" when everything does.
std::string FieldProblem(const dbstore::ServerEntry& entry) {
    // This record is never filled or passed on; it is here so that sizeof can read the widths of
    // its fields.
    const ServerProbeInfo info{};
    // The text members are references into entry, so nothing is copied. The order of the rows
    // decides which problem is named when several values are too long.
    const struct {
        const char* what;
        const std::string& text;
        std::size_t width;
    } fields[] = {
        {"the name", entry.name, sizeof info.szServerName},
        {"--address", entry.address, sizeof info.szIpAddr},
        {"--community", entry.getCommunity, sizeof info.szGetCommunity},
        {"--set-community", entry.setCommunity, sizeof info.szSetCommunity},
    };
    for (const auto& f : fields) {
        if (f.text.size() >= f.width) {
            return std::string(f.what) + " is too long for the server record: at most " +
                   std::to_string(f.width - 1) + " characters";
        }
    }
    if (entry.name.empty()) {
        return "the name is empty";
    }
    // An empty address is allowed and means that none was given; only the name has to be present.
    if (!entry.address.empty() && !IsDottedAddress(entry.address)) {
        return "--address takes a dotted IPv4 address (such as 192.0.2.7), not '" + entry.address +
               "'";
    }
    return "";
}

// Runs `body`, turning what the database layer throws into a message.
template <typename Body>
int WithInventory(Body body) {
    // The body's own exit status passes straight through, so it can still report a usage error.
    // Anything thrown ends as EXIT_FAILED after a message.
    try {
        // Built inside the try block, so that an exception from its constructor is caught too, and
        // kept alive until the body has returned. Database calls therefore belong in the body, not
        // before or after WithInventory.
        CNmDb3Setup setup(1);
        return body();
    } catch (const std::exception& e) {
        Complain(std::string("database failure: ") + e.what());
    } catch (...) {
        Complain("database failure");
    }
    return EXIT_FAILED;
}

int Add(const CommandLine& line) {
    // The first argument is the action word itself, so two arguments mean "add" and one name.
    if (line.arguments.size() != 2) {
        Complain("servers add takes one server name (see 'zentctl servers --help')");
        return EXIT_USAGE;
    }
    dbstore::ServerEntry entry;
    entry.name = line.arguments[1];
    // Options that were not given become empty strings. List later shows an empty community as
    // "(discover's)" or "(private)" instead of a blank.
    entry.address = Option(line, "--address", "");
    entry.getCommunity = Option(line, "--community", "");
    entry.setCommunity = Option(line, "--set-community", "");
    const std::string kind = Option(line, "--type", "");
    if (kind.empty()) {
        Complain("servers add needs --type, the server's object kind (such as SERVER.KORVEX)");
        return EXIT_USAGE;
    }
    // The lengths and the address are checked before the database is opened, so a value that does
    // not fit leaves it untouched.
    if (const std::string problem = FieldProblem(entry); !problem.empty()) {
        // The name may be the very value that is too long, so at most 60 characters of it are
        // quoted.
        Complain("server '" + entry.name.substr(0, 60) + "': " + problem);
        return EXIT_USAGE;
    }
    if (const auto oid = line.options.find("--oid"); oid != line.options.end()) {
        const std::string& text = oid->second;
        // Text that is empty, longer than ten characters or not all digits becomes 0, which the
        // range test below refuses, so one message serves every bad value. Ten digits are enough
        // for 2147483647 and always fit a long long: "9999999999" is read correctly and then
        // refused as too large.
        const long long value = text.size() <= 10 && !text.empty() &&
                                        text.find_first_not_of("0123456789") == std::string::npos
                                    ? std::atoll(text.c_str())
                                    : 0;
        if (value < 1 || value > 2147483647LL) {
            Complain("--oid takes a whole number from 1 to 2147483647, not '" + text + "'");
            return EXIT_USAGE;
        }
        entry.oid = static_cast<std::int32_t>(value);
    }
    return WithInventory([&] {
        std::vector<dbstore::SubtypeRow> table;
        std::string error;
        // The table is needed twice: to turn the kind into its two numbers, and to name it again
        // in the confirmation.
        if (!ReadSubtypes(table, error)) {
            Complain(error);
            return EXIT_FAILED;
        }
        int type = 0;
        int subtype = 0;
        // Kind names are matched against rows read from the database, so a wrong --type is found
        // only once the database is open. It still counts as a usage error, unlike a failure of
        // AddServer.
        if (!ParseObjectKind(kind, table, type, subtype, error)) {
            Complain("--type " + kind + ": " + error);
            return EXIT_USAGE;
        }
        entry.type = static_cast<SHORT>(type);
        entry.subType = static_cast<SHORT>(subtype);
        if (!dbstore::AddServer(entry, error)) {
            Complain(error);
            return EXIT_FAILED;
        }
        // Printable is applied by hand because this goes to standard output; messages sent through
        // Complain get the same treatment there. The id is read from entry after AddServer has
        // run.
        std::cout << "Server '" << Printable(entry.name) << "' added with object id " << entry.oid
                  << " (" << ObjectKindName(type, subtype, table) << ")\n";
        return EXIT_OK;
    });
}

int Remove(const CommandLine& line) {
    if (line.arguments.size() != 2) {
        Complain("servers remove takes one server name");
        return EXIT_USAGE;
    }
    // A reference into the parsed command line, which outlives the lambda below that captures it.
    const std::string& name = line.arguments[1];
    return WithInventory([&] {
        int memberships = 0;
        if (!dbstore::RemoveServer(name, memberships)) {
            Complain("no server is named '" + name + "'; nothing was removed");
            return EXIT_FAILED;
        }
        std::cout << "Server '" << Printable(name) << "' removed, with " << memberships
                  << (memberships == 1 ? " group membership\n" : " group memberships\n");
        return EXIT_OK;
    });
}

int List(const CommandLine& line) {
    if (line.arguments.size() != 1) {
        Complain("servers list takes no arguments");
        return EXIT_USAGE;
    }
    return WithInventory([&] {
        std::vector<dbstore::SubtypeRow> table;
        std::string error;
        if (!ReadSubtypes(table, error)) {
            Complain(error);
            return EXIT_FAILED;
        }
        const std::vector<dbstore::ServerEntry> servers = dbstore::ListServers();
        // The JSON form is handled before the test for an empty inventory, so a reader of it gets
        // an empty "servers" array and not a sentence.
        if (line.options.count("--json") != 0) {
            JsonWriter json(std::cout);
            json.BeginObject();
            json.Key("servers");
            json.BeginArray();
            for (const auto& s : servers) {
                json.BeginObject();
                json.Field("oid", s.oid);
                json.Field("name", s.name);
                json.Field("address", s.address);
                json.Field("type", s.type);
                json.Field("subtype", s.subType);
                // The kind is the readable name for the two numbers before it, looked up in the
                // table read above. Empty addresses and communities stay empty in this form.
                json.Field("kind", ObjectKindName(s.type, s.subType, table));
                json.Field("community", s.getCommunity);
                json.Field("setCommunity", s.setCommunity);
                json.EndObject();
            }
            json.EndArray();
            json.EndObject();
            return EXIT_OK;
        }
        if (servers.empty()) {
            std::cout << "No servers are in the inventory (add one with 'zentctl servers add').\n";
            return EXIT_OK;
        }
        TablePrinter printer({"OID", "NAME", "ADDRESS", "KIND", "COMMUNITY", "SET COMMUNITY"});
        for (const auto& s : servers) {
            // The placeholders exist only in this printed table. They mark a value that was not
            // set, so a script should read the JSON form, where "-" cannot be taken for an
            // address.
            printer.AddRow({std::to_string(s.oid), s.name, s.address.empty() ? "-" : s.address,
                            ObjectKindName(s.type, s.subType, table),
                            s.getCommunity.empty() ? "(discover's)" : s.getCommunity,
                            s.setCommunity.empty() ? "(private)" : s.setCommunity});
        }
        printer.Print(std::cout);
        return EXIT_OK;
    });
}

}  // namespace

int RunServers(const CommandLine& line) {
    const std::string action = line.arguments.empty() ? "" : line.arguments.front();
    ConsoleEnv env;
    // The console is required only for a known action, so a mistyped action gets the usage message
    // even without an environment. The check runs before Add, Remove and List count their
    // arguments, so without a console "servers add" alone returns EXIT_NO_CONSOLE.
    if (action == "add" || action == "remove" || action == "list") {
        if (!RequireConsole(env)) {
            return EXIT_NO_CONSOLE;
        }
    }
    if (action == "add") {
        return Add(line);
    }
    if (action == "remove") {
        return Remove(line);
    }
    if (action == "list") {
        return List(line);
    }
    Complain(action.empty() ? "servers needs add, remove or list"
                            : "servers takes add, remove or list, not '" + action + "'");
    std::cerr << "Usage: zentctl servers add|remove|list (see 'zentctl servers --help')\n";
    return EXIT_USAGE;
}

}  // namespace zentctl

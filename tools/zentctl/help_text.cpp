/*
 * Holds the command-line tool's help as string literals and builds the general help. The text of
 * each command stands complete on its own, while OverviewHelp joins the shared blocks with a table
 * made from Commands(), so a command added there is listed without an edit here. Limits, paths and
 * statuses in the literals are tied to no constant: when behaviour changes, the wording must be
 * changed by hand.
 */
#include "tools/zentctl/help_text.h"

#include "tools/zentctl/commands.h"

namespace zentctl {

namespace {

// The compiler joins adjacent literals without adding anything, so each line carries its own \n.
// The prefix is described in order of precedence: the option, then the environment variable, then
// the home directory.
constexpr char kGlobalOptions[] =
    "Global options:\n"
    "  --prefix DIR   use the console environment in DIR, a host directory (default:\n"
    "                 $ZENT_PREFIX, else ~/.zent)\n"
    "  -h, --help     show help (for a command: zentctl COMMAND --help)\n"
    "  --version      show the version\n";

// The numbers are right-aligned to the three digits of 130. The probe statuses 10 and 11 are not
// the codes in fleet records, where no is 1 and error is 2: as exit statuses, 1 and 2 already mean
// a failed operation and a usage error.
constexpr char kExitStatuses[] =
    "Exit status:\n"
    "  0  success\n"
    "  1  the operation failed (install, deinstall, unknown group, database); record:\n"
    "     the recording is incomplete (what was read is still written)\n"
    "  2  usage error: unknown command or option, missing or extra arguments\n"
    "  3  the request or subtype file is unreadable or invalid; nothing was changed\n"
    "  4  the prefix holds no console environment; run 'zentctl init'\n"
    "  5  probe: the plug-in cannot be loaded, lacks ZENTIsMyType or gave no valid answer;\n"
    "     check: the plug-in is not fit to ship\n"
    " 10  probe: the answer is no (0 is yes)\n"
    " 11  probe: the answer is error, the plug-in could not decide (over many hosts: at\n"
    "     least one host ended in error); record: the host is unknown or never answered\n"
    "130  probe over many hosts: interrupted (Ctrl-C or a termination request)\n";

}  // namespace

// Backslashes in Windows paths are doubled in the source, so C:\\ZENT is shown with one. The
// format of the --subtypes file is left to kSubtypesHelp, so that text must go on describing it.
const char kInitHelp[] =
    "Usage: zentctl [--prefix DIR] init [--subtypes FILE]\n"
    "\n"
    "Prepares a console environment in the prefix. Only what is missing is created;\n"
    "existing settings and data are kept, so running it again changes nothing:\n"
    "  - WIN.INI [Tarnlink user info] INI file = C:\\ZENT\\ZENTGR.INI\n"
    "    (an existing entry naming another file is kept and that file is used)\n"
    "  - the console INI file with [Setup] Database Path = C:\\ZENT\\DATABASE\n"
    "  - the database in that directory\n"
    "  - the object-subtype table, when it is empty, from FILE\n"
    "\n"
    "Options:\n"
    "  --subtypes FILE  subtype table to load, a host path (default: the sample table\n"
    "                   shipped in share/zentkit/subtypes.tsv, beside the program's bin/;\n"
    "                   format: see 'zentctl subtypes --help')\n";

// The Max column limits each value by itself, while the closing rule limits the joined path: an
// AppPath of 100 characters and a DllName of 40 each pass 127, yet together exceed 128. The
// example leaves AppPath out and therefore gives full paths. Its ObjectToLaunchFor shows both
// forms, SERVER as a bare type and NODE.KORVEX as a type with a subtype. Keep the table's columns
// lined up with blanks when a key is added.
const char kInstallHelp[] =
    "Usage: zentctl [--prefix DIR] install FILE\n"
    "\n"
    "Registers the application described by the request file FILE (a host path, a\n"
    "regular file of at most 64 KiB) with the console:\n"
    "the group row, the application row, the program path in the console INI file and\n"
    "the group-type rows. Installing the same AppId and AttributeTag again updates them.\n"
    "\n"
    "The request file has one [Application] section with one key per field:\n"
    "\n"
    "  Key                Required  Max  Meaning\n"
    "  AppId              yes        31  application tag, unique within its group\n"
    "  AttributeTag       yes        31  group tag\n"
    "  AppName            yes       127  program file\n"
    "  AppPath            no        127  directory put before AppName, DllName, BitmapFile\n"
    "  CommandLine        no        127  arguments of the program\n"
    "  ObjectToLaunchFor  no        255  comma-separated TYPE or TYPE.SUBTYPE names, upper\n"
    "                                    case, no blanks; empty: every object\n"
    "  DllName            yes       127  group-type probe plug-in\n"
    "  MenuItem           no             ACTIONS or 0 (the default), TOOLS or 1\n"
    "  MenuName           yes        49  menu item text\n"
    "  BitmapFile         yes       127  menu bitmap\n"
    "  HelpMsg            no        127  help text of the menu entry\n"
    "\n"
    "Example:\n"
    "  [Application]\n"
    "  AppId = MIRAVEL\n"
    "  AttributeTag = MIRAVEL Group\n"
    "  AppName = g:\\tldev\\tessa\\tessa.exe\n"
    "  ObjectToLaunchFor = SERVER,NODE.KORVEX\n"
    "  DllName = g:\\tldev\\bin\\w32id\\gtypetessa.dll\n"
    "  MenuItem = ACTIONS\n"
    "  MenuName = MIRAVEL ...\n"
    "  BitmapFile = g:\\tldev\\tessa\\tessa.bmp\n"
    "  HelpMsg = Help For MIRAVEL\n"
    "\n"
    "Keys are matched without regard to case; blanks around values are dropped, and a\n"
    "value in double quotes keeps its blanks. Lines starting with ';' or '#' are comments\n"
    "(a ';' after a value belongs to the value). Paths are Windows paths in the prefix.\n"
    "A missing required key, an unknown or repeated key, or a value longer than its\n"
    "field is refused with the line and the limit; nothing is ever cut to fit. With\n"
    "AppPath set, the joined DllName and BitmapFile must stay within 128 characters.\n"
    "The program, plug-in and bitmap files must exist.\n"
    "\n"
    "On success the group id, application id, INI entry and group-type rows are shown.\n"
    "Names in ObjectToLaunchFor that match no type or subtype are reported as warnings.\n"
    "On failure the library's reason is shown and the status is 1.\n";

// GROUPTAG is the AttributeTag, not the AppId. The tag in the install example, "MIRAVEL Group",
// holds a blank, so in a shell it has to be quoted to arrive as one argument.
const char kDeinstallHelp[] =
    "Usage: zentctl [--prefix DIR] deinstall GROUPTAG\n"
    "\n"
    "Removes the application group tagged GROUPTAG (the AttributeTag of its request):\n"
    "the group row, its group-type rows, all its application rows, and the INI entry of\n"
    "its first application. INI entries of further applications of the group stay and are\n"
    "reported. A tag that names no group is an error and removes nothing. Once the group\n"
    "row is gone, its members (the group-object rows 'zentctl discover' wrote) go too.\n";

// The doubled backslash before u00XX is needed: a single one would start a universal character
// name, and XX are not hexadecimal digits, so the literal would not compile. As the text has it,
// byte 0x7E is still written as itself, and byte 0xE9 appears as the escape for U+00E9.
const char kListHelp[] =
    "Usage: zentctl [--prefix DIR] list [--json]\n"
    "\n"
    "Shows the registered application groups, their applications, their group types\n"
    "(with type and subtype names), their members (the servers 'zentctl discover' found\n"
    "to belong to them, by object id and inventory name) and the console INI entries, as\n"
    "aligned tables. INI entries that belong to no application are listed separately.\n"
    "\n"
    "Options:\n"
    "  --json  one JSON document instead of tables; texts are single-byte and every byte\n"
    "          above 0x7E is written as the \\u00XX escape of that Latin-1 character\n";

// The two usage lines are two forms of one command: --json belongs to the listing form, and `load`
// takes the file. <TAB> is spelled out because a real tab would look like blanks on a terminal.
// The advice on upper case goes with kInstallHelp, which asks for upper-case names in
// ObjectToLaunchFor.
const char kSubtypesHelp[] =
    "Usage: zentctl [--prefix DIR] subtypes [--json]\n"
    "       zentctl [--prefix DIR] subtypes load FILE\n"
    "\n"
    "Lists the console's object-subtype table, or replaces it with the rows of FILE\n"
    "(a host path, a regular file of at most 16 MiB).\n"
    "The names are what ObjectToLaunchFor in a request file refers to.\n"
    "\n"
    "FILE has one row per line, four fields separated by tabs:\n"
    "  type<TAB>subtype<TAB>TypeName<TAB>SubtypeName\n"
    "with decimal 16-bit numbers and names of at most 24 characters; lines starting\n"
    "with '#' and empty lines are ignored. A bad line is reported with its number and\n"
    "the table is left as it was. Object-kind names are matched in upper case, so\n"
    "write them in upper case.\n"
    "\n"
    "Options:\n"
    "  --json  list as a JSON array\n";

std::string OverviewHelp() {
    std::string text =
        "Usage: zentctl [--prefix DIR] COMMAND [OPTIONS] [ARGS]\n"
        "\n"
        "Registers add-on applications with the management console and shows what is\n"
        "registered.\n"
        "\n"
        "Commands:\n";
    for (const auto& command : Commands()) {
        // A copy, because the padding below changes it.
        std::string name = command.name;
        // Pads the name to 11 characters so that the summaries line up: "install" gets four
        // blanks, "deinstall" two. resize also shortens, so a command name must stay within 10
        // characters to be shown whole with a blank after it.
        name.resize(11, ' ');
        text += "  " + name + command.summary + "\n";
    }
    // The shared blocks end with a line end but do not begin with one, so the blank lines between
    // sections are added here.
    text += "\n";
    text += kGlobalOptions;
    text += "\n";
    text += kExitStatuses;
    // The leading \n makes the blank line after the statuses. The hint names init first because
    // status 4 is what a prefix without a console environment leads to.
    text +=
        "\nStart with 'zentctl init', then 'zentctl install FILE' ('zentctl install --help'\n"
        "describes the request file).\n";
    return text;
}

}  // namespace zentctl

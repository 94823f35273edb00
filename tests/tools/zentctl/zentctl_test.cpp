// zentctl run as a child process against a temporary prefix, the way an integrator uses
// it: each command, its help, wrong arguments and bad input, checked for the message, the
// exit status, and for what is stored on disk afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "instlnch.h"
#include "platform/win32/profile.h"
#include "tests/support/child_process.h"
#include "tests/support/example_files.h"
#include "tests/support/install/install_request.h"
#include "tests/support/temp_prefix.h"
#include "tests/tools/zentctl/zentctl_fixture.h"

namespace {

using namespace zentctl_test;

// The path that init stores in WIN.INI when no other is named there; the profile calls in this
// process take it in the same form.
const char kConsoleIni[] = "C:\\ZENT\\ZENTGR.INI";

class ZentctlTest : public zentctl_test::ZentctlFixture {
  protected:
    // Prepare must come first: it makes the console and stages the files on g:, among them the
    // bitmaps that an install reads. A failed assertion here leaves this helper, not the test that
    // called it.
    void InstallExamples() {
        for (const char* file : {"examples/miravel.ini", "examples/orvik.ini"}) {
            ChildResult r = Run({"install", SharedFile(file)});
            ASSERT_EQ(r.exitCode, kOk) << r.err;
        }
    }

    // Reads through the profile functions rather than through zentctl, so the stored setting is
    // checked independently. The default "(none)" tells an absent key from one with an empty
    // value. A value longer than 511 characters would come back cut.
    std::string IniValue(const std::string& file, const char* section, const char* key) {
        char value[512] = {};
        GetPrivateProfileStringA(section, key, "(none)", value, sizeof value, file.c_str());
        return value;
    }
};

// Every path under `dir` with its size, one per line, in order.
std::string Listing(const std::string& dir) {
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        // The error-code overloads keep an entry that cannot be examined from throwing.
        // Directories count as size 0.
        std::error_code ec;
        auto size = entry.is_regular_file(ec) ? entry.file_size(ec) : 0;
        entries.push_back(entry.path().string() + " " + std::to_string(size));
    }
    // Directory iteration has no fixed order, so two listings can be compared only after sorting.
    std::sort(entries.begin(), entries.end());
    std::string text;
    for (const auto& e : entries) {
        text += e + "\n";
    }
    return text;
}

// A valid request; with `key` given, that key's line is replaced by `line`.
std::string Request(const std::string& key = "", const std::string& line = "") {
    // The line brings its own line feed. An empty line therefore removes the key altogether, and a
    // line with another key puts that key in the old one's place.
    return zent_test::RequestFileText(zent_test::ExampleRequestFields(), key, line);
}

// ---------------------------------------------------------------------------------------

TEST_F(ZentctlTest, HelpDescribesEveryCommandAndTheRequestFormat) {
    const std::string before = Listing(prefix_.Root());
    ChildResult overview = Run({"--help"});
    EXPECT_EQ(overview.exitCode, kOk);
    for (const char* command : {"init", "install", "deinstall", "list", "subtypes"}) {
        SCOPED_TRACE(command);
        // The two blanks match the indented entry in the command list, not a mention of the word
        // somewhere in the text.
        EXPECT_TRUE(Contains(overview.out, std::string("  ") + command)) << overview.out;
        // Help can be asked for in three ways, and each has to lead to the usage of the same
        // command.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{command, "--help"}, {"help", command}, {"-h", command}}) {
            ChildResult help = Run(args);
            EXPECT_EQ(help.exitCode, kOk);
            EXPECT_TRUE(Contains(help.out, std::string("Usage: zentctl [--prefix DIR] ") + command))
                << help.out;
            EXPECT_EQ(help.err, "");
        }
    }
    EXPECT_TRUE(Contains(overview.out, "Exit status"));

    ChildResult install = Run({"install", "--help"});
    for (const char* key :
         {"AppId", "AttributeTag", "AppName", "AppPath", "CommandLine", "ObjectToLaunchFor",
          "DllName", "MenuItem", "MenuName", "BitmapFile", "HelpMsg"}) {
        EXPECT_TRUE(Contains(install.out, key)) << key;
    }
    // Help never needs a console environment, and does not make one.
    EXPECT_EQ(Listing(prefix_.Root()), before);
}

TEST_F(ZentctlTest, WrongArgumentsAreUsageErrors) {
    const std::string before = Listing(prefix_.Root());
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The same unknown option is reported differently before and after the command, since after it
    // the message can name the command. ORVIK and Group as two arguments are what a shell passes
    // when the tag is not quoted.
    const Case cases[] = {
        {{}, "no command given"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"--frob", "list"}, "unknown option '--frob'"},
        {{"list", "--frob"}, "unknown option '--frob' for 'list'"},
        {{"list", "extra"}, "list takes no arguments"},
        {{"list", "--json=yes"}, "--json takes no value"},
        {{"install"}, "install needs the request file"},
        {{"install", "a.ini", "b.ini"}, "install takes one request file"},
        {{"deinstall"}, "deinstall needs the group tag"},
        {{"deinstall", "ORVIK", "Group"}, "deinstall takes one group tag"},
        {{"init", "now"}, "init takes no arguments"},
        {{"init", "--subtypes"}, "--subtypes needs a value"},
        {{"subtypes", "drop"}, "unknown subtypes action 'drop'"},
        {{"subtypes", "load"}, "subtypes load needs the subtype file"},
        {{"list", "--prefix"}, "--prefix needs a directory"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) {
            joined += a + " ";
        }
        SCOPED_TRACE(joined);
        ChildResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, kUsage);
        // The program's name in front lets a reader of a longer script output see where the
        // message came from.
        EXPECT_TRUE(Contains(r.err, "zentctl: " + c.message)) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(Listing(prefix_.Root()), before);
}

TEST_F(ZentctlTest, CommandsOnAPrefixWithoutConsoleSuggestInitAndCreateNothing) {
    // The request is valid, so the absent console is the one thing the install can be refused for.
    std::string request = WriteFile("request.ini", Request());
    std::string missing = prefix_.Path("not-yet");
    std::string empty = prefix_.MakeDir("empty");
    const std::vector<std::string> commands[] = {
        {"list"},
        {"list", "--json"},
        {"install", request},
        {"deinstall", "MIRAVEL Group"},
        {"subtypes"},
        {"subtypes", "load", SharedFile("subtypes.tsv")},
    };
    // One directory does not exist and the other exists but holds nothing; both count as having no
    // console.
    for (const std::string& dir : {missing, empty}) {
        for (const auto& command : commands) {
            SCOPED_TRACE(dir + " " + command.front());
            // This prefix takes the place of the fixture's own root for the run, so the messages
            // must name it.
            std::vector<std::string> args = {"--prefix", dir};
            args.insert(args.end(), command.begin(), command.end());
            ChildResult r = Run(args);
            EXPECT_EQ(r.exitCode, kNoConsole);
            EXPECT_TRUE(Contains(r.err, "no console environment at " + dir)) << r.err;
            // The suggested command repeats the prefix; without it, init would prepare a different
            // place.
            EXPECT_TRUE(Contains(r.err, "zentctl --prefix " + dir + " init")) << r.err;
            EXPECT_EQ(r.out, "");
        }
    }
    // Refused commands must not leave a directory or a file behind, not even one made while
    // looking for the console.
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_TRUE(fs::is_empty(empty));

    // A prefix that is a file is refused by init too, and the file is left alone.
    std::string file = WriteFile("a-file", "data\n");
    ChildResult init = Run({"--prefix", file, "init"});
    EXPECT_EQ(init.exitCode, kFailed);
    EXPECT_TRUE(Contains(init.err, "the prefix " + file + " exists and is not a directory"))
        << init.err;
    EXPECT_EQ(prefix_.ReadFile(file), "data\n");
}

TEST_F(ZentctlTest, InitPreparesTheConsoleAndASecondRunKeepsEverything) {
    ChildResult first = Run({"init"});
    ASSERT_EQ(first.exitCode, kOk) << first.err;
    EXPECT_EQ(IniValue("WIN.INI", WININI_SEC_TARNLINK, WININI_ENT_INIFILE), kConsoleIni);
    EXPECT_EQ(IniValue(kConsoleIni, "Setup", "Database Path"), "C:\\ZENT\\DATABASE");
    EXPECT_TRUE(fs::exists(prefix_.Path("drive_c/ZENT/DATABASE/zentdb.sqlite3")));
    EXPECT_TRUE(Contains(first.out, "created  WIN.INI")) << first.out;

    ChildResult subtypes = Run({"subtypes"});
    ASSERT_EQ(subtypes.exitCode, kOk) << subtypes.err;
    // The type name column is as wide as its heading, nine characters, with two blanks after it.
    // SERVER is thus followed by five blanks and NODE by seven.
    EXPECT_TRUE(Contains(subtypes.out, "SERVER     KORVEX")) << subtypes.out;
    EXPECT_TRUE(Contains(subtypes.out, "NODE       KORVEX")) << subtypes.out;

    // Settings and data written since are kept by a second init.
    WritePrivateProfileStringA("Setup", "Extra", "mine", kConsoleIni);
    std::string custom = WriteFile("custom.tsv", "7\t1\tSWITCH\tEDGE\n");
    ASSERT_EQ(Run({"subtypes", "load", custom}).exitCode, kOk);
    // Both files are read after the changes above, so the comparison covers those changes as well.
    std::string winIni = prefix_.ReadFile(prefix_.WinIni());
    std::string consoleIni = prefix_.ReadFile("drive_c/ZENT/ZENTGR.INI");

    ChildResult second = Run({"init"});
    EXPECT_EQ(second.exitCode, kOk) << second.err;
    EXPECT_FALSE(Contains(second.out, "created")) << second.out;
    EXPECT_EQ(prefix_.ReadFile(prefix_.WinIni()), winIni);
    EXPECT_EQ(prefix_.ReadFile("drive_c/ZENT/ZENTGR.INI"), consoleIni);
    ChildResult after = Run({"subtypes", "--json"});
    // One row in the whole output shows that the default subtypes were neither loaded over the
    // custom table nor added to it.
    EXPECT_EQ(after.out,
              "[{\"type\":7,\"subtype\":1,\"typeName\":\"SWITCH\",\"subtypeName\":\"EDGE\"}]\n");
}

TEST_F(ZentctlTest, InitUsesAConsoleIniThatWinIniAlreadyNames) {
    prefix_.LinkDrive('d', prefix_.MakeDir("ddrive"));
    // The database path is relative here. It is taken from the directory of the INI file, so DB
    // ends up as D:\CONSOLE\DB, which the link maps to ddrive/CONSOLE/DB.
    prefix_.SetConsoleIni("D:\\CONSOLE\\MY.INI", "[Setup]\nDatabase Path=DB\n[Other]\nx=1\n");
    std::string before = prefix_.ReadFile("ddrive/CONSOLE/MY.INI");
    ChildResult r = Run({"init"});
    ASSERT_EQ(r.exitCode, kOk) << r.err;
    EXPECT_EQ(IniValue("WIN.INI", WININI_SEC_TARNLINK, WININI_ENT_INIFILE), "D:\\CONSOLE\\MY.INI");
    EXPECT_EQ(prefix_.ReadFile("ddrive/CONSOLE/MY.INI"), before);
    EXPECT_TRUE(fs::exists(prefix_.Path("ddrive/CONSOLE/DB/zentdb.sqlite3")));
    // With an INI file named elsewhere, the default directory must not be made beside it.
    EXPECT_FALSE(fs::exists(prefix_.Path("drive_c/ZENT")));
}

TEST_F(ZentctlTest, InitFindsABareConsoleIniNameInTheWindowsDirectory) {
    // The name has no directory, and the profile functions look for such a name in the Windows
    // directory. Init has to write the file where they will later read it.
    prefix_.WriteFile(prefix_.WinIni(), "[Tarnlink user info]\nINI file=ZENTGR.INI\n");
    ChildResult r = Run({"init"});
    ASSERT_EQ(r.exitCode, kOk) << r.err;
    EXPECT_EQ(IniValue("ZENTGR.INI", "Setup", "Database Path"), "C:\\ZENT\\DATABASE");
    EXPECT_TRUE(fs::exists(prefix_.Path("drive_c/windows/ZENTGR.INI")));
    // A second command must find the console through the same bare name.
    ChildResult list = Run({"list"});
    EXPECT_EQ(list.exitCode, kOk) << list.err;
}

TEST_F(ZentctlTest, InitRefusesABadSubtypeFile) {
    std::string bad = WriteFile("bad.tsv", "1\t1\tSERVER\tGENERIC\n1\tx\tNODE\n");
    ChildResult r = Run({"init", "--subtypes", bad});
    EXPECT_EQ(r.exitCode, kBadInput);
    EXPECT_TRUE(Contains(r.err, "zentctl: init stopped: " + bad + ":2: ")) << r.err;
    // What was made is kept, and a later init with a good file completes it.
    ChildResult again = Run({"init"});
    EXPECT_EQ(again.exitCode, kOk) << again.err;
    // KORVEX does not occur in the bad file, so its presence shows that the later init loaded the
    // default subtypes.
    EXPECT_TRUE(Contains(Run({"subtypes"}).out, "KORVEX"));
}

TEST_F(ZentctlTest, InstallRegistersTheRequestAndReportsWhatItWrote) {
    Prepare();
    ChildResult r = Run({"install", SharedFile("examples/miravel.ini")});
    ASSERT_EQ(r.exitCode, kOk) << r.err;
    EXPECT_EQ(r.err, "");

    // The rows are read in this process through the record classes, so the check does not rest on
    // what zentctl prints.
    CNmDb3Setup setup(1);
    GroupRecord group;
    ASSERT_EQ(group.Get(CString("MIRAVEL Group")), 1);
    EXPECT_STREQ(group.IntegrationDll, "g:\\tldev\\bin\\w32id\\gtypetessa.dll");
    ApplicationRecord app;
    // The iterator is set to the application's tag first; IteratorGet then returns 1 when it has
    // delivered a row.
    app.IteratorReset(CString("MIRAVEL"));
    ASSERT_EQ(app.IteratorGet(), 1);
    EXPECT_EQ(static_cast<LONG>(app.GroupId), static_cast<LONG>(group.GroupId));
    EXPECT_EQ(app.Menu, ApplicationRecord::ACTIONS);
    EXPECT_STREQ(app.MenuItem, "MIRAVEL ...");
    EXPECT_STREQ(app.MenuHelp, "Help For MIRAVEL");
    EXPECT_STREQ(app.Bitmap, "g:\\tldev\\tessa\\tessa.bmp");
    // The INI entry is keyed by the application id in decimal, which ties the program path to the
    // database row.
    std::string key = std::to_string(static_cast<LONG>(app.AppId));
    EXPECT_EQ(IniValue(kConsoleIni, INI_SEC_INSTLNCH, key.c_str()), "g:\\tldev\\tessa\\tessa.exe");

    EXPECT_TRUE(
        Contains(r.out, "group id        " + std::to_string(static_cast<LONG>(group.GroupId))))
        << r.out;
    EXPECT_TRUE(Contains(r.out, "application id  " + key)) << r.out;
    EXPECT_TRUE(
        Contains(r.out, "[Third Party Applications] " + key + "=g:\\tldev\\tessa\\tessa.exe"))
        << r.out;
    // Each pair is the type and the subtype. A name without a dot, such as SERVER, has subtype 0,
    // while NODE.KORVEX gives type 2 and subtype 2.
    EXPECT_TRUE(Contains(r.out, "group types     SERVER (1,0) NODE.KORVEX (2,2)")) << r.out;

    // Installing again updates the same rows.
    std::string before = Snapshot();
    ChildResult again = Run({"install", SharedFile("examples/miravel.ini")});
    EXPECT_EQ(again.exitCode, kOk) << again.err;
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(ZentctlTest, InstallRefusesAnInvalidRequestAndChangesNothing) {
    Prepare();
    // Both examples are registered beforehand, so a refused request that still touched an existing
    // row would show in the snapshot.
    InstallExamples();
    const std::string before = Snapshot();
    struct Case {
        const char* name;
        std::string content;
        std::string message;  // expected after "zentctl: <file>"
    };
    // Many cases replace the HelpMsg line, the tenth, because that key is not required and the
    // rest stays valid. Messages about one line carry its number, while absent, empty or joined
    // values do not. In the joined case AppPath has 3 + 100 = 103 characters and the example's
    // DllName 33, so with the backslash between them they make 137, over the limit of 128.
    const Case cases[] = {
        {"missing AppId", Request("AppId", ""), ": AppId is missing (it is required)"},
        {"empty DllName", Request("DllName", "DllName =\n"), ": DllName is empty (it is required)"},
        {"AppId too long", Request("AppId", "AppId = " + std::string(32, 'A') + "\n"),
         ":2: AppId is 32 characters long; at most 31 fit"},
        {"MenuName too long", Request("MenuName", "MenuName = " + std::string(50, 'm') + "\n"),
         ":8: MenuName is 50 characters long; at most 49 fit"},
        {"object list too long",
         Request("ObjectToLaunchFor", "ObjectToLaunchFor = " + std::string(256, 'S') + "\n"),
         ":5: ObjectToLaunchFor is 256 characters long; at most 255 fit"},
        {"joined path too long",
         Request("HelpMsg", "AppPath = g:\\" + std::string(100, 'd') + "\n"),
         ": DllName joined to AppPath is 137 characters long; at most 128 are stored"},
        {"unknown key", Request("HelpMsg", "HelpMesage = x\n"), ":10: unknown key 'HelpMesage'"},
        {"repeated key", Request("HelpMsg", "AppId = OTHER\n"), ":10: AppId is given twice"},
        {"bad menu", Request("MenuItem", "MenuItem = FILE\n"),
         ":7: MenuItem must be ACTIONS, TOOLS, 0 or 1, not 'FILE'"},
        {"no section", "AppId = X\n", ":1: 'AppId' is outside the [Application] section"},
        {"other section", "[App]\n", ":1: unknown section [App]"},
        {"no equals sign", Request("HelpMsg", "HelpMsg\n"), ":10: expected 'Key = value'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = WriteFile("bad.ini", c.content);
        ChildResult r = Run({"install", file});
        EXPECT_EQ(r.exitCode, kBadInput);
        // The expected text must follow the file name directly, which also checks whether a line
        // number is given.
        EXPECT_TRUE(Contains(r.err, "zentctl: " + file + c.message)) << r.err;
        EXPECT_TRUE(Contains(r.err, "nothing was installed")) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // A file that cannot be opened counts as bad input, with the same exit status as a file with
    // wrong contents.
    ChildResult unreadable = Run({"install", prefix_.Path("no-such.ini")});
    EXPECT_EQ(unreadable.exitCode, kBadInput);
    EXPECT_TRUE(Contains(unreadable.err, "cannot open the request file")) << unreadable.err;
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(ZentctlTest, RequestValuesAtTheirLimitsAndInQuotesAreKeptWhole) {
    Prepare();
    // Two blanks and 47 letters make 49, the most a MenuName may have; the quotes are not counted.
    // They are needed here, as blanks at the start of an unquoted value are dropped.
    std::string content = Request("MenuName", "menuname = \"  " + std::string(47, 'm') + "\"\n");
    // The quotes in this command line do not enclose the whole value, so they belong to it and are
    // kept. The backslash at the end of AppPath must not be doubled when the names are joined.
    content += "AppPath = g:\\tldev\\tessa\\\nCommandLine = -x \"a b\"\n";
    // With AppPath set, the three names are relative to it.
    for (auto [from, to] :
         {std::pair<std::string, std::string>{"g:\\tldev\\tessa\\tessa.exe", "tessa.exe"},
          {"g:\\tldev\\tessa\\tessa.bmp", "tessa.bmp"},
          {"g:\\tldev\\bin\\w32id\\gtypetessa.dll", "..\\bin\\w32id\\gtypetessa.dll"}}) {
        // replace throws when find has found nothing, so an example request with other paths stops
        // the test here instead of passing unnoticed.
        content.replace(content.find(from), from.size(), to);
    }
    ChildResult r = Run({"install", WriteFile("limits.ini", content)});
    ASSERT_EQ(r.exitCode, kOk) << r.err;
    CNmDb3Setup setup(1);
    ApplicationRecord app;
    app.IteratorReset(CString("MIRAVEL"));
    ASSERT_EQ(app.IteratorGet(), 1);
    EXPECT_EQ(std::string(app.MenuItem), "  " + std::string(47, 'm'));
    EXPECT_STREQ(app.Args, "-x \"a b\"");
    EXPECT_STREQ(app.Bitmap, "g:\\tldev\\tessa\\tessa.bmp");
}

TEST_F(ZentctlTest, FailedInstallReportsTheLibrarysReason) {
    Prepare();
    InstallExamples();
    const std::string before = Snapshot();
    // The request is valid in form and its application is already registered; what fails is
    // reading the bitmap on g:, which happens during the install itself.
    fs::remove(zent_test::OnDriveG(gRoot_, "g:\\orvik_mgr\\orvik.bmp"));
    ChildResult r = Run({"install", SharedFile("examples/orvik.ini")});
    EXPECT_EQ(r.exitCode, kFailed);
    EXPECT_TRUE(Contains(r.err,
                         "zentctl: install of 'ORVIK' in group 'ORVIK Group' failed: "
                         "File exception for g:\\orvik_mgr\\orvik.bmp. Try again."))
        << r.err;
    EXPECT_EQ(r.out, "");
    // ORVIK was registered before, so its old entry must survive the failed update.
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(ZentctlTest, InstallWarnsAboutObjectNamesThatMatchNothing) {
    Prepare();
    // The list is split at commas and the names are compared exactly: 'server' fails by its case,
    // ' NODE' by its leading blank, and BOGUS.X is no known type. These are warnings, so the
    // install still succeeds with SERVER as the one type left.
    std::string file = WriteFile(
        "warn.ini",
        Request("ObjectToLaunchFor", "ObjectToLaunchFor = server,SERVER, NODE,BOGUS.X\n"));
    ChildResult r = Run({"install", file});
    EXPECT_EQ(r.exitCode, kOk) << r.err;
    EXPECT_TRUE(Contains(r.err, "warning: ObjectToLaunchFor names 'server', which matches no"))
        << r.err;
    EXPECT_TRUE(Contains(r.err, "' NODE'")) << r.err;
    EXPECT_TRUE(Contains(r.err, "'BOGUS.X'")) << r.err;
    // The name that does match must not appear in a warning; the quotes keep this apart from other
    // uses of the word.
    EXPECT_FALSE(Contains(r.err, "'SERVER'")) << r.err;
    EXPECT_TRUE(Contains(r.out, "group types     SERVER (1,0)\n")) << r.out;
}

TEST_F(ZentctlTest, DeinstallRemovesOneGroupAndKeepsTheOther) {
    Prepare();
    InstallExamples();
    CNmDb3Setup setup(1);
    GroupRecord orvik;
    ASSERT_EQ(orvik.Get(CString("ORVIK Group")), 1);
    ApplicationRecord app;
    // Going by group id finds the group's application without naming its tag.
    app.IteratorReset(GROUPID(orvik.GroupId), ApplicationRecord::SORT_BY_APPID);
    ASSERT_EQ(app.IteratorGet(), 1);
    // The key is noted now, because after the deinstall there is no row left to take it from.
    std::string key = std::to_string(static_cast<LONG>(app.AppId));

    ChildResult r = Run({"deinstall", "ORVIK Group"});
    ASSERT_EQ(r.exitCode, kOk) << r.err;
    EXPECT_TRUE(Contains(r.out, "Group 'ORVIK Group' (id " +
                                    std::to_string(static_cast<LONG>(orvik.GroupId)) + ") removed"))
        << r.out;
    EXPECT_TRUE(Contains(r.out, "INI entry " + key + " removed from")) << r.out;

    GroupRecord check;
    // Get returns 0 when no group has the tag and 1 when it has read one.
    EXPECT_EQ(check.Get(CString("ORVIK Group")), 0);
    EXPECT_EQ(check.Get(CString("MIRAVEL Group")), 1);
    EXPECT_EQ(IniValue(kConsoleIni, INI_SEC_INSTLNCH, key.c_str()), "(none)");

    // Unknown tags, and tags too long to be stored, remove nothing.
    const std::string before = Snapshot();
    // The first tag was removed just now, the second is an application id and not a group tag, and
    // the third has 13 + 30 = 43 characters. The message must repeat each tag whole, so a long one
    // may not be cut before the search.
    for (const std::string& tag : {std::string("ORVIK Group"), std::string("MIRAVEL"),
                                   std::string("MIRAVEL Group") + std::string(30, 'x')}) {
        SCOPED_TRACE(tag);
        ChildResult unknown = Run({"deinstall", tag});
        EXPECT_EQ(unknown.exitCode, kFailed);
        EXPECT_TRUE(Contains(unknown.err, "no application group is tagged '" + tag + "'"))
            << unknown.err;
        EXPECT_TRUE(Contains(unknown.err, "nothing was removed")) << unknown.err;
    }
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(ZentctlTest, DeinstallOfAGroupWithoutApplicationsReportsTheLibrarysReason) {
    Prepare();
    InstallExamples();
    {
        CNmDb3Setup setup(1);
        GroupRecord group;
        // The group row is written directly, because install would register an application along
        // with it.
        group.GroupTag = "EMPTY Group";
        group.IntegrationDll = "g:\\x.dll";
        ASSERT_EQ(group.Create(), 1);
    }
    ChildResult r = Run({"deinstall", "EMPTY Group"});
    EXPECT_EQ(r.exitCode, kFailed);
    EXPECT_TRUE(Contains(r.err, "failed: No application record for this tag. Try again.")) << r.err;
    // The group is shown on standard output although the removal fails, so both streams have to be
    // checked.
    EXPECT_TRUE(Contains(r.out, "Group 'EMPTY Group'")) << r.out;
    EXPECT_TRUE(Contains(Run({"list"}).out, "MIRAVEL Group"));
}

TEST_F(ZentctlTest, ListShowsAlignedTablesAndEscapedJson) {
    Prepare();
    ChildResult empty = Run({"list"});
    EXPECT_EQ(empty.exitCode, kOk);
    EXPECT_EQ(empty.out, "No application groups are registered.\n");
    // The whole output is compared, so the order of the keys and the empty lists are part of what
    // is checked.
    EXPECT_EQ(
        Run({"list", "--json"}).out,
        "{\"consoleIni\":\"C:\\\\ZENT\\\\ZENTGR.INI\",\"groups\":[],\"strayIniEntries\":[]}\n");

    InstallExamples();
    // A row with control bytes, as another program may store one (requests with them are
    // refused): one that would retitle and clear the terminal.
    {
        CNmDb3Setup setup(1);
        ApplicationRecord odd;
        // Group 1 is the one the first example made in this fresh database.
        odd.GroupId = 1;
        odd.AppTag = "ODD";
        odd.MenuItem = "\x1B]0;owned\x07\x1B[2J";
        odd.MenuHelp = "say \"hi\"\tthen\x01 \xE9t\xE9";
        ASSERT_EQ(odd.Create(), 1);
    }

    ChildResult table = Run({"list"});
    ASSERT_EQ(table.exitCode, kOk) << table.err;
    // A tab counts as a control byte here, since one inside a value would break the columns. The
    // line feed is not in the set because it ends the rows.
    EXPECT_EQ(table.out.find_first_of("\x01\x07\x09\x1B"), std::string::npos) << table.out;
    EXPECT_TRUE(Contains(table.out, "\\x1B]0;owned\\x07\\x1B[2J")) << table.out;
    EXPECT_TRUE(Contains(table.out, "say \"hi\"\\x09then\\x01 \xE9t\xE9")) << table.out;
    // The tag column is as wide as its longest entry: "MIRAVEL Group" has 13 characters, plus two
    // blanks, so the heading TAG is followed by 12 blanks.
    EXPECT_TRUE(Contains(table.out, "GROUP  TAG            PLUG-IN\n")) << table.out;
    EXPECT_TRUE(Contains(table.out, "MIRAVEL Group  g:\\tldev\\bin\\w32id\\gtypetessa.dll\n"))
        << table.out;
    EXPECT_TRUE(Contains(table.out, "NODE.KORVEX")) << table.out;
    EXPECT_TRUE(Contains(table.out, "SERVER.KORVEX")) << table.out;
    EXPECT_TRUE(Contains(table.out, "g:\\orvik_mgr\\orvik_mgr.exe")) << table.out;

    ChildResult json = Run({"list", "--json"});
    ASSERT_EQ(json.exitCode, kOk) << json.err;
    EXPECT_TRUE(Contains(json.out, "\"menuHelp\":\"say \\\"hi\\\"\\tthen\\u0001 \\u00e9t\\u00e9\""))
        << json.out;
    EXPECT_TRUE(Contains(json.out, "\"tag\":\"ORVIK Group\"")) << json.out;
    EXPECT_TRUE(Contains(json.out, "\"menu\":\"TOOLS\"")) << json.out;
    EXPECT_TRUE(Contains(json.out,
                         "{\"type\":1,\"subtype\":2,\"typeName\":\"SERVER\","
                         "\"subtypeName\":\"KORVEX\",\"name\":\"SERVER.KORVEX\"}"))
        << json.out;
    EXPECT_TRUE(Contains(json.out, "\"program\":\"g:\\\\orvik_mgr\\\\orvik_mgr.exe\"")) << json.out;
}

TEST_F(ZentctlTest, ListShowsIniEntriesThatBelongToNoApplication) {
    Prepare();
    InstallExamples();
    // No application has the id 999, so the entry has no row to go with and must be listed
    // separately rather than left out.
    WritePrivateProfileStringA(INI_SEC_INSTLNCH, "999", "c:\\left\\behind.exe", kConsoleIni);
    ChildResult r = Run({"list"});
    EXPECT_TRUE(Contains(r.out, "999  (none)       c:\\left\\behind.exe")) << r.out;
    ChildResult json = Run({"list", "--json"});
    EXPECT_TRUE(Contains(
        json.out, "\"strayIniEntries\":[{\"key\":\"999\",\"value\":\"c:\\\\left\\\\behind.exe\"}]"))
        << json.out;
}

TEST_F(ZentctlTest, SubtypesLoadReplacesTheTableOrRefusesABadFile) {
    Prepare();
    // The comment line is skipped and not counted, which is why two subtypes are reported for
    // three lines.
    std::string good = WriteFile("good.tsv", "# kinds\n9\t1\tSWITCH\tEDGE\n9\t2\tSWITCH\tCORE\n");
    ChildResult r = Run({"subtypes", "load", good});
    ASSERT_EQ(r.exitCode, kOk) << r.err;
    EXPECT_EQ(r.out, "Loaded 2 object subtypes from " + good + "\n");
    // This output is the reference for the refused files below, each of which must leave the table
    // exactly like this.
    const std::string loaded = Run({"subtypes"}).out;
    EXPECT_EQ(loaded,
              "TYPE  SUBTYPE  TYPE NAME  SUBTYPE NAME\n"
              "9     1        SWITCH     EDGE\n"
              "9     2        SWITCH     CORE\n");

    struct Case {
        const char* name;
        std::string content;
    };
    // Three of the files hold at least one field or row that is good on its own, so a load that
    // stored rows before checking the rest could change the table. The repeated row has the same
    // type and subtype numbers under another name.
    const Case bad[] = {
        {"not a number", "9\t1\tSWITCH\tEDGE\nnine\t1\tX\tY\n"},
        {"name too long", "9\t1\tSWITCH\t" + std::string(25, 'E') + "\n"},
        {"repeated row", "9\t1\tSWITCH\tEDGE\n9\t1\tSWITCH\tCORE\n"},
        {"no rows", "# nothing\n"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        std::string file = WriteFile("bad.tsv", c.content);
        ChildResult b = Run({"subtypes", "load", file});
        EXPECT_EQ(b.exitCode, kBadInput);
        EXPECT_TRUE(Contains(b.err, "zentctl: " + file + ":")) << b.err;
        // The second search starts one character after the first match, so finding nothing means
        // that the message names the file just once.
        EXPECT_EQ(b.err.find(file, b.err.find(file) + 1), std::string::npos) << b.err;
        EXPECT_TRUE(Contains(b.err, "; the table was not changed")) << b.err;
        EXPECT_EQ(Run({"subtypes"}).out, loaded);
    }
    // A file that does not exist is bad input too, and the table loaded before stays.
    ChildResult missing = Run({"subtypes", "load", prefix_.Path("none.tsv")});
    EXPECT_EQ(missing.exitCode, kBadInput);
    EXPECT_EQ(Run({"subtypes"}).out, loaded);
}

}  // namespace

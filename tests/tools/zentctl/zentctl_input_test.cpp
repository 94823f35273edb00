// zentctl against inputs and console files that it must refuse or read with care: control
// characters, files that are not request files, paths over the console's limit, settings
// with a byte-order mark, a database file that is empty or foreign, and an install that
// fails after it wrote rows.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dbstore/nmdb.h"
#include "platform/win32/profile.h"
#include "tests/support/child_process.h"
#include "tests/support/example_files.h"
#include "tests/support/install/install_request.h"
#include "tests/support/temp_prefix.h"
#include "tests/tools/zentctl/zentctl_fixture.h"

namespace {

using namespace zentctl_test;

// The path is relative to the prefix root, where drive_c stands for the C: drive.
const char kDatabase[] = "drive_c/ZENT/DATABASE/zentdb.sqlite3";

class ZentctlInputTest : public zentctl_test::ZentctlFixture {};

// A valid request; with `key` given, that key has `value`.
std::string Request(const std::string& key = "", const std::string& value = "") {
    return zent_test::RequestFileText(zent_test::ExampleRequestFields(), key,
                                      key + " = " + value + "\n");
}

TEST_F(ZentctlInputTest, ControlCharactersInValuesAreRefusedBeforeAnythingIsWritten) {
    Prepare();
    const std::string before = Snapshot();
    // Each value hides its control character in a different place: a lone carriage return in the
    // middle of a path, a tab before the dots, an escape sequence that sets a terminal's title,
    // and DEL at the very end. HelpMsg holds two control characters, and the message names the
    // first one, 0x1B.
    struct Case {
        const char* key;
        std::string value;
        const char* code;
    } cases[] = {
        {"DllName", "g:\\tldev\\bin\\w32id\\gtype\rtessa.dll", "0x0D"},
        {"MenuName", "MIRAVEL\t...", "0x09"},
        {"HelpMsg", "\x1B]0;owned\x07", "0x1B"},
        {"AttributeTag", std::string("MIRAVEL\x7F"), "0x7F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const std::string file = WriteFile("bad.ini", Request(c.key, c.value));
        ChildResult r = Run({"install", file});
        EXPECT_EQ(r.exitCode, kBadInput);
        EXPECT_TRUE(Contains(r.err, std::string(c.key) + " holds the control character " + c.code))
            << r.err;
        // The message may describe the value but must not repeat its bytes, or the terminal would
        // carry out the sequence.
        EXPECT_EQ(r.err.find('\x1B'), std::string::npos) << "raw control byte on the terminal";
        EXPECT_EQ(Snapshot(), before);
    }
}

TEST_F(ZentctlInputTest, RequestAndSubtypeFilesThatAreNotPlainFilesAreRefusedUnread) {
    Prepare();
    const std::string before = Snapshot();
    // Opening a FIFO for reading normally blocks until a writer appears, and /dev/zero has no end.
    // A command that simply read its argument would hang on either of them.
    const std::string fifo = prefix_.Path("request.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // The added line is 71680 semicolons, which is a comment, so the request itself stays valid
    // and its size over 65536 bytes is the reason for the refusal.
    const std::string big = WriteFile("big.ini", Request() + std::string(70 * 1024, ';') + "\n");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"install", fifo}, "not a regular file"},
        {{"install", "/dev/zero"}, "not a regular file"},
        {{"install", prefix_.Root()}, "not a regular file"},
        {{"install", big}, "larger than 65536 bytes"},
        {{"subtypes", "load", fifo}, "not a regular file"},
        {{"subtypes", "load", "/dev/zero"}, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        ChildResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, kBadInput) << r.err;
        EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
    }
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(ZentctlInputTest, FailedInstallSaysWhichRowsRemainAndHowToRemoveThem) {
    Prepare();
    // The console INI file is read-only: the rows are written, the INI entry cannot be.
    const std::string ini = prefix_.Path("drive_c/ZENT/ZENTGR.INI");
    ASSERT_EQ(::chmod(ini.c_str(), 0444), 0);
    ChildResult r = Run({"install", SharedFile("examples/miravel.ini")});
    EXPECT_EQ(r.exitCode, kFailed);
    EXPECT_TRUE(Contains(r.err, "failed: Error writing INI_SEC_INSTLNCH field of ZENTGR.INI"))
        << r.err;
    // Both ids are 1 because this is the first install into a fresh database. The message has to
    // name the group tag, since that is what deinstall takes.
    EXPECT_TRUE(Contains(r.err,
                         "rows written before the failure remain: group 'MIRAVEL Group' (id 1, "
                         "new), application 'MIRAVEL' (id 1, new, without an INI entry)"))
        << r.err;
    EXPECT_TRUE(Contains(r.err, "'zentctl deinstall \"MIRAVEL Group\"' removes the group"))
        << r.err;

    // The command it names removes them once the file can be written again.
    ASSERT_EQ(::chmod(ini.c_str(), 0644), 0);
    ChildResult removed = Run({"deinstall", "MIRAVEL Group"});
    EXPECT_EQ(removed.exitCode, kOk) << removed.err;
    EXPECT_EQ(Run({"list"}).out, "No application groups are registered.\n");
}

TEST_F(ZentctlInputTest, OnePathLimitForTheConsoleIniAndNothingCut) {
    // 258 characters fit; 259 are refused by every command, and nothing is made of a cut
    // name (ZENTGR.IN).
    const std::string dir = "C:\\" + std::string(244, 'd');
    for (std::size_t length : {258u, 259u}) {
        SCOPED_TRACE(length);
        // The 5 stands for the backslash and ".INI". For 258 this leaves 258 - 247 - 5 = 6
        // letters, for 259 it leaves 7.
        const std::string ini = dir + "\\" + std::string(length - dir.size() - 5, 'Z') + ".INI";
        ASSERT_EQ(ini.size(), length);
        prefix_.WriteFile(prefix_.WinIni(), "[Tarnlink user info]\nINI file=" + ini + "\n");
        ChildResult init = Run({"init"});
        ChildResult list = Run({"list"});
        if (length == 258) {
            EXPECT_EQ(init.exitCode, kOk) << init.err;
            EXPECT_EQ(list.exitCode, kOk) << list.err;
            continue;
        }
        // The same cause gives two exit statuses: init could not do its work, while list found no
        // console to read.
        EXPECT_EQ(init.exitCode, kFailed);
        EXPECT_TRUE(Contains(init.err, "is 259 characters long; at most 258 are accepted"))
            << init.err;
        EXPECT_EQ(list.exitCode, kNoConsole);
        EXPECT_TRUE(Contains(list.err, "is 259 characters long; at most 258 are accepted"))
            << list.err;
    }
    // Only the 258-character file was made there (the database goes to C:\ZENT\DATABASE).
    std::vector<std::string> made;
    // substr(3) drops the drive and root, because drive_c already stands for them on the host.
    for (const auto& entry : fs::directory_iterator(prefix_.Path("drive_c/" + dir.substr(3)))) {
        made.push_back(entry.path().filename().string());
    }
    std::sort(made.begin(), made.end());
    // A 259-character name cut to 258 would have shown up here as seven letters and ".IN".
    EXPECT_EQ(made, std::vector<std::string>{std::string(6, 'Z') + ".INI"});
}

TEST_F(ZentctlInputTest, ByteOrderMarkInTheSettingsHidesNothing) {
    Prepare();
    ASSERT_EQ(Run({"install", SharedFile("examples/miravel.ini")}).exitCode, kOk);
    const std::string bom = "\xEF\xBB\xBF";
    // The mark goes in front of the first section header of both files, so a reader that does not
    // skip it would not recognise that section.
    for (const std::string& file : {prefix_.WinIni(), prefix_.Path("drive_c/ZENT/ZENTGR.INI")}) {
        prefix_.WriteFile(file, bom + prefix_.ReadFile(file));
    }
    // Read back after the mark was added, so the comparison at the end also demands that init
    // leaves the mark in place.
    const std::string winIni = prefix_.ReadFile(prefix_.WinIni());
    ChildResult list = Run({"list"});
    EXPECT_EQ(list.exitCode, kOk) << list.err;
    EXPECT_TRUE(Contains(list.out, "MIRAVEL Group")) << list.out;
    EXPECT_TRUE(Contains(list.out, "g:\\tldev\\tessa\\tessa.exe")) << list.out;
    ChildResult init = Run({"init"});
    EXPECT_EQ(init.exitCode, kOk) << init.err;
    // Anything reported as created would mean that init had not seen a setting that is there.
    EXPECT_FALSE(Contains(init.out, "created")) << init.out;
    EXPECT_EQ(prefix_.ReadFile(prefix_.WinIni()), winIni);
}

TEST_F(ZentctlInputTest, EmptyForeignOrMissingDatabaseIsReportedNotReused) {
    Prepare();
    ASSERT_EQ(Run({"install", SharedFile("examples/miravel.ini")}).exitCode, kOk);
    const std::string database = prefix_.Path(kDatabase);
    const std::string saved = database + ".saved";
    // The database is moved rather than deleted, so that the last step can put it back and find
    // the group again.
    fs::rename(database, saved);

    // Gone: init does not put a fresh database under the INI entries of the old one.
    ChildResult init = Run({"init"});
    EXPECT_EQ(init.exitCode, kFailed);
    // The entry counted here is the one that installing the example wrote to the console INI file.
    EXPECT_TRUE(Contains(init.err, "holds 1 application entry")) << init.err;
    EXPECT_FALSE(fs::exists(database));

    // Empty.
    prefix_.WriteFile(database, "");
    // SQLite itself accepts a file of no bytes as a new, empty database, so zentctl has to notice
    // it on its own. The size check shows that nothing was written to the file. The first list
    // spells out its type because the type of the braced list is deduced from it.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"list"},
                                                 {"init"},
                                                 {"install", SharedFile("examples/orvik.ini")}}) {
        SCOPED_TRACE(args.front());
        ChildResult r = Run(args);
        EXPECT_EQ(r.exitCode, kFailed);
        EXPECT_TRUE(Contains(r.err, "is an empty file, not a console database")) << r.err;
        EXPECT_EQ(fs::file_size(database), 0u);
    }

    // Another program's database.
    fs::remove(database);
    // This is a sound SQLite file, so it opens without an error and can be told apart only by the
    // tables it holds.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE mine (x); INSERT INTO mine VALUES (1);", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    for (const char* command : {"list", "init"}) {
        SCOPED_TRACE(command);
        ChildResult r = Run({command});
        EXPECT_EQ(r.exitCode, kFailed);
        EXPECT_TRUE(Contains(r.err, "holds no console tables")) << r.err;
    }

    // The real one back: everything registered is there again.
    fs::remove(database);
    fs::rename(saved, database);
    EXPECT_TRUE(Contains(Run({"list"}).out, "MIRAVEL Group"));
}

TEST_F(ZentctlInputTest, DatabasePathTooLongForTheDatabaseIsNamedAsSuch) {
    // A prefix of 480 characters puts the database path beyond what the database opens.
    std::string longPrefix = prefix_.Root();
    // Parts of at most 100 characters keep each directory name within what file systems accept.
    // The slash is not counted in the subtraction, so the result has 480 or 481 characters; the
    // database path below it adds 37 more and passes 504.
    while (longPrefix.size() < 480) {
        longPrefix += "/" + std::string(std::min<std::size_t>(100, 480 - longPrefix.size()), 'p');
    }
    fs::create_directories(longPrefix);
    ChildResult init = Run({"--prefix", longPrefix, "init"});
    EXPECT_EQ(init.exitCode, kFailed);
    EXPECT_TRUE(Contains(init.err, "characters long; the database accepts at most 504"))
        << init.err;
    // The user is to read the reason and the limit, not a bare status number.
    EXPECT_FALSE(Contains(init.err, "status")) << init.err;
}

}  // namespace

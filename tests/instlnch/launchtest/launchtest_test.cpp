// launchtest run as a child process in a temporary prefix whose drive g: holds the example
// files and the library at its development path.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dbstore/nmdb.h"
#include "instlnch.h"
#include "platform/win32/profile.h"
#include "tests/support/temp_prefix.h"
#include "tests/support/child_process.h"
#include "tests/support/example_files.h"

namespace fs = std::filesystem;
using zent_test::ChildResult;

namespace {

const char kConsoleIni[] = "C:\\ZENT\\ZENTGR.INI";
// The path has to match the one launchtest loads from, as the tests pass it no arguments.
const char kLibrary[] = "g:\\tldev\\instlnch\\zentapp\\w32id\\zentapp.dll";

// The program under test runs in its own process and shares only the prefix directory with the
// fixture. The tests therefore judge it by its exit code, its output, the debug log, and the
// database and INI file it leaves behind.
class LaunchtestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The INI file comes first because its Database Path entry decides where the next line
        // creates the database.
        prefix_.SetConsoleIni(kConsoleIni, "[Setup]\nDatabase Path=.\\DATABASE\n");
        dbstore::CreateDefaultDatabase();
        CNmDb3Setup setup(1);
        dbstore::LoadSubtypes(dbstore::ReadSubtypeFile(zent_test::SharedFile("subtypes.tsv")),
                              true);
        gRoot_ = zent_test::StageExampleFiles(prefix_);
    }

    // Puts `target` at the library's fixed path.
    void PlaceLibrary(const std::string& target) {
        std::string host = zent_test::OnDriveG(gRoot_, kLibrary);
        fs::create_directories(fs::path(host).parent_path());
        // Creating a link fails if the name is taken, so an old one is removed first. This removes
        // the link and not the library it points to, and does nothing when no link exists.
        fs::remove(host);
        fs::create_symlink(target, host);
    }

    ChildResult Run() {
        // The child gets its log path through the environment, which is where DebugLog later
        // reads.
        return zent_test::RunChild(zent_test::BuiltProgram("launchtest"), {}, prefix_.Root(),
                                   {{"ZENT_DEBUG_LOG", prefix_.Path("debug.log")}});
    }

    std::string DebugLog() { return prefix_.ReadFile("debug.log"); }

    // The group's type rows as "type.subtype " in table order; "" when the group is missing.
    std::string GroupTypes(const char* tag) {
        CNmDb3Setup setup(1);
        GroupRecord group;
        // Get returns 1 when the tag is found. A group that exists without type rows also ends in
        // "", so an empty result alone does not prove that the group is missing.
        if (group.Get(CString(tag)) != 1) {
            return "";
        }
        GroupTypeRecord type;
        type.IteratorReset(GROUPID(group.GroupId), GroupTypeRecord::SORT_BY_GROUPID);
        std::string rows;
        while (type.IteratorGet()) {
            // Each pair ends in a space, the last one too: rows (1, 0) and (2, 2) give "1.0 2.2 ".
            rows += std::to_string(static_cast<SHORT>(type.Type)) + "." +
                    std::to_string(static_cast<SHORT>(type.Subtype)) + " ";
        }
        return rows;
    }

    // The group's one application row, and its program path in the console INI file.
    void ExpectApplication(const char* groupTag, const char* appTag, int menu, const char* menuText,
                           const char* program) {
        SCOPED_TRACE(appTag);
        CNmDb3Setup setup(1);
        GroupRecord group;
        ASSERT_EQ(group.Get(CString(groupTag)), 1);
        ApplicationRecord app;
        app.IteratorReset(GROUPID(group.GroupId), ApplicationRecord::SORT_BY_APPID);
        // One row here and none at the second IteratorGet below prove that the group has exactly
        // one application. The column checks stand between the two calls because the record holds
        // the row last read.
        ASSERT_EQ(app.IteratorGet(), 1);
        EXPECT_STREQ(app.AppTag, appTag);
        EXPECT_EQ(static_cast<int>(app.Menu), menu);
        EXPECT_STREQ(app.MenuItem, menuText);
        EXPECT_STREQ(app.Args, "");
        EXPECT_EQ(app.IteratorGet(), 0);
        char value[260] = {};
        std::string key = std::to_string(static_cast<LONG>(app.AppId));
        // The empty default makes a missing key fail the comparison with the program path.
        GetPrivateProfileStringA(INI_SEC_INSTLNCH, key.c_str(), "", value, sizeof value,
                                 kConsoleIni);
        EXPECT_STREQ(value, program);
    }

    zent_test::TempPrefix prefix_;
    std::string gRoot_;
};

TEST_F(LaunchtestTest, RegistersBothExamplesAndReportsSuccess) {
    PlaceLibrary(std::string(ZENT_BINARY_DIR) + "/lib/libzentapp.so");
    ChildResult r = Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The text has no line end and the log is appended to, so two runs read "successsuccess".
    EXPECT_EQ(DebugLog(), "success");
    EXPECT_EQ(r.out, "");

    EXPECT_EQ(GroupTypes("MIRAVEL Group"), "1.0 2.2 ");
    EXPECT_EQ(GroupTypes("ORVIK Group"), "1.2 ");
    ExpectApplication("MIRAVEL Group", "MIRAVEL", 0, "MIRAVEL ...", "g:\\tldev\\tessa\\tessa.exe");
    ExpectApplication("ORVIK Group", "ORVIK", 1, "ORVIK ...", "g:\\orvik_mgr\\orvik_mgr.exe");

    // A second run updates the same rows and succeeds again.
    ChildResult again = Run();
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(DebugLog(), "successsuccess");
    EXPECT_EQ(GroupTypes("ORVIK Group"), "1.2 ");
    ExpectApplication("ORVIK Group", "ORVIK", 1, "ORVIK ...", "g:\\orvik_mgr\\orvik_mgr.exe");
}

// The exit code follows the second install. The first has already finished by then, and its group
// stays in the database.
TEST_F(LaunchtestTest, AMissingSecondProgramIsReportedAsFailure) {
    PlaceLibrary(std::string(ZENT_BINARY_DIR) + "/lib/libzentapp.so");
    fs::remove(zent_test::OnDriveG(gRoot_, "g:\\orvik_mgr\\orvik_mgr.exe"));
    ChildResult r = Run();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(DebugLog(), "File exception for g:\\orvik_mgr\\orvik_mgr.exe. Try again.\nfailure");
    EXPECT_EQ(GroupTypes("MIRAVEL Group"), "1.0 2.2 ");
    EXPECT_EQ(GroupTypes("ORVIK Group"), "");
}

// The first install's result does not reach the exit code or stop the second. Its only sign is the
// exception text in the log, ahead of "success".
TEST_F(LaunchtestTest, AFailedFirstInstallIsNotReported) {
    PlaceLibrary(std::string(ZENT_BINARY_DIR) + "/lib/libzentapp.so");
    fs::remove(zent_test::OnDriveG(gRoot_, "g:\\tldev\\tessa\\tessa.bmp"));
    ChildResult r = Run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(DebugLog(), "File exception for g:\\tldev\\tessa\\tessa.bmp. Try again.\nsuccess");
    EXPECT_EQ(GroupTypes("MIRAVEL Group"), "");
    EXPECT_EQ(GroupTypes("ORVIK Group"), "1.2 ");
}

TEST_F(LaunchtestTest, WithoutTheLibraryOrItsEntryPointItSaysNothingAndExitsZero) {
    // PlaceLibrary has not been called yet, so nothing stands at the library's path for this run.
    ChildResult none = Run();
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(DebugLog(), "");
    EXPECT_EQ(none.out + none.err, "");

    // A loadable library without the install entry point counts as no library.
    PlaceLibrary(std::string(ZENT_BINARY_DIR) + "/lib/libzentplatform.so");
    ChildResult wrong = Run();
    EXPECT_EQ(wrong.exitCode, 0);
    EXPECT_EQ(DebugLog(), "");
    EXPECT_EQ(wrong.out + wrong.err, "");
    // The install never ran, so no group was written.
    EXPECT_EQ(GroupTypes("MIRAVEL Group"), "");
}

}  // namespace

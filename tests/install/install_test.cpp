// The kit installed with cmake --install into a temporary directory and then moved: what
// runs from the moved tree must find its libraries and data there and nowhere else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "instlnch.h"
#include "tests/support/child_process.h"
#include "tests/support/example_files.h"
#include "tests/support/temp_prefix.h"

namespace fs = std::filesystem;
using zent_test::ChildResult;
using zent_test::RunChild;

namespace {

// Installs the build tree into a temporary prefix, renames the result, and then runs its programs
// and a CMake consumer project against the renamed copy, so a path fixed at install time points at
// a directory that is gone. The fixture repeats the install and the move before each test and
// hands on the kit's final path. Child processes answer through exit code and captured output,
// which the tests compare with that path. The constant here is the drive G place where one test
// links the moved library.
const char kLibrary[] = "g:\\tldev\\instlnch\\zentapp\\w32id\\zentapp.dll";

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A file that cannot be opened gives an empty string, which would pass the absence checks below.
// The list of required files names the same two files, so a missing one still fails that test.
std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class InstallTest : public ::testing::Test {
  protected:
    void SetUp() override {
        scratch_ = prefix_.MakeDir("scratch");
        std::string first = prefix_.Path("kit-as-installed");
        ChildResult r = RunChild(ZENT_CMAKE_COMMAND,
                                 {"--install", ZENT_BINARY_DIR, "--prefix", first}, scratch_);
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs against
        // a kit that was not installed.
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        kit_ = prefix_.Path("elsewhere/kit");
        // rename does not create missing parent directories.
        fs::create_directories(fs::path(kit_).parent_path());
        fs::rename(first, kit_);
    }

    // The program is named by its full path inside the moved kit, so no search path decides which
    // copy runs.
    ChildResult RunKit(const std::string& program, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env = {}) {
        return RunChild(kit_ + "/bin/" + program, args, scratch_, env);
    }

    zent_test::TempPrefix prefix_;
    std::string scratch_;
    std::string kit_;
};

TEST_F(InstallTest, TheTreeHoldsTheKitAndNamesNeitherTheSourceNorTheBuild) {
    for (const char* file :
         {"bin/zentctl", "bin/launchtest", "lib/libzentapp.so", "lib/libdbstore.so",
          "lib/libzentplatform.so", "lib/gtypetessa.so", "lib/gtypeorvik.so", "include/instlnch.h",
          "include/filepath.h", "include/platform/win32/windef.h", "include/platform/afx/afx.h",
          "include/dbstore/nmdb.h", "share/zentkit/subtypes.tsv",
          "share/zentkit/examples/miravel.ini", "share/zentkit/examples/orvik.ini",
          "lib/cmake/zentkit/zentkitConfig.cmake", "lib/cmake/zentkit/zentkitConfigVersion.cmake",
          "lib/cmake/zentkit/zentkitTargets.cmake"}) {
        EXPECT_TRUE(fs::is_regular_file(kit_ + "/" + file)) << file;
    }
    for (const char* file :
         {"lib/cmake/zentkit/zentkitConfig.cmake", "lib/cmake/zentkit/zentkitTargets.cmake"}) {
        // Source and build directories still exist on this machine, so a stray reference to them
        // would work unnoticed. Only a search of the text shows it.
        std::string text = Slurp(kit_ + "/" + file);
        EXPECT_FALSE(Contains(text, ZENT_SOURCE_DIR)) << file;
        EXPECT_FALSE(Contains(text, ZENT_BINARY_DIR)) << file;
    }
}

TEST_F(InstallTest, ZentctlFindsItsDataInTheMovedTree) {
    ChildResult init = RunKit("zentctl", {"init"});
    ASSERT_EQ(init.exitCode, 0) << init.out << init.err;
    EXPECT_TRUE(Contains(init.out, "from " + kit_ + "/share/zentkit/subtypes.tsv")) << init.out;

    ChildResult subtypes = RunKit("zentctl", {"subtypes"});
    EXPECT_EQ(subtypes.exitCode, 0) << subtypes.err;
    EXPECT_TRUE(Contains(subtypes.out, "KORVEX")) << subtypes.out;
}

TEST_F(InstallTest, LaunchtestRegistersThroughTheMovedLibrary) {
    // Each test has its own fixture and prefix, so this one runs init itself.
    ASSERT_EQ(RunKit("zentctl", {"init"}).exitCode, 0);
    std::string gRoot = zent_test::StageExampleFiles(prefix_);
    std::string library = zent_test::OnDriveG(gRoot, kLibrary);
    fs::create_directories(fs::path(library).parent_path());
    // A link, not a copy, so the code that gets loaded is the moved kit's own library file.
    fs::create_symlink(kit_ + "/lib/libzentapp.so", library);

    ChildResult r = RunKit("launchtest", {}, {{"ZENT_DEBUG_LOG", prefix_.Path("debug.log")}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(prefix_.ReadFile("debug.log"), "success");
}

TEST_F(InstallTest, AProjectBuildsAgainstTheMovedKitWithFindPackage) {
    std::string build = scratch_ + "/consumer-build";
    std::string flags = ZENT_CONSUMER_FLAGS;
    ChildResult configure =
        RunChild(ZENT_CMAKE_COMMAND,
                 {"-S", ZENT_CONSUMER_SOURCE, "-B", build, "-DCMAKE_PREFIX_PATH=" + kit_,
                  "-DCMAKE_CXX_COMPILER=" + std::string(ZENT_CXX_COMPILER),
                  "-DCMAKE_CXX_FLAGS=" + flags, "-DCMAKE_EXE_LINKER_FLAGS=" + flags},
                 scratch_);
    ASSERT_EQ(configure.exitCode, 0) << configure.out << configure.err;
    ChildResult compile = RunChild(ZENT_CMAKE_COMMAND, {"--build", build}, scratch_);
    ASSERT_EQ(compile.exitCode, 0) << compile.out << compile.err;

    ChildResult run = RunChild(build + "/consumer", {}, scratch_);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The consumer prints the request size from the installed header, and the expected number
    // comes from the header this test was built with, so equal sizes show that the two agree.
    EXPECT_EQ(run.out, "windows=C:\\WINDOWS request=" + std::to_string(sizeof(ZENT_AppConfig)) +
                           " entry=linked data=" + kit_ + "/share/zentkit\n");
}

}  // namespace

// zentctl finds its prefix by the platform's rule: trailing slashes dropped, and without
// HOME the home directory of the user database.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/child_process.h"
#include "tests/tools/zentctl/zentctl_fixture.h"
#include "tools/zentctl/console_env.h"

namespace {

using namespace zentctl_test;
using zent_test::ChildResult;
using zent_test::RunChild;

class ZentctlPrefixTest : public ZentctlFixture {
  protected:
    ChildResult RunWith(const std::map<std::string, std::string>& env,
                        const std::vector<std::string>& args) {
        return RunChild(zent_test::BuiltProgram("zentctl"), args, prefix_.Root(), env);
    }
};

TEST_F(ZentctlPrefixTest, APrefixWithTrailingSlashesIsThePrefixWithout) {
    const std::string dir = prefix_.Path("console");
    // Named in the environment: nothing there yet, and the messages name it plainly.
    ChildResult list = RunWith({{"ZENT_PREFIX", dir + "//"}}, {"list"});
    EXPECT_EQ(list.exitCode, kNoConsole);
    EXPECT_TRUE(Contains(list.err, "no console environment at " + dir + " (")) << list.err;
    EXPECT_TRUE(Contains(list.err, "zentctl --prefix " + dir + " init")) << list.err;

    ChildResult init = RunWith({{"ZENT_PREFIX", dir + "/"}}, {"init"});
    ASSERT_EQ(init.exitCode, kOk) << init.err;
    EXPECT_TRUE(Contains(init.out, "The console environment in " + dir + " is ready.\n"))
        << init.out;
    // Every spelling reaches the same console.
    for (const std::string& spelling : {dir, dir + "/", dir + "/./"}) {
        SCOPED_TRACE(spelling);
        ChildResult r = Run({"--prefix", spelling, "list"});
        EXPECT_EQ(r.exitCode, kOk) << r.err;
        ChildResult byEnv = RunWith({{"ZENT_PREFIX", spelling}}, {"list"});
        EXPECT_EQ(byEnv.exitCode, kOk) << byEnv.err;
    }
}

TEST_F(ZentctlPrefixTest, WithoutHomeThePrefixIsInTheUsersHomeDirectory) {
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    const std::string expected = std::string(user->pw_dir) + "/.zent";

    const std::string savedHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    ::unsetenv("HOME");
    ::unsetenv("ZENT_PREFIX");  // the fixture's prefix restores it
    const std::string found = zentctl::PrefixDirectory();
    ::setenv("HOME", savedHome.c_str(), 1);
    EXPECT_EQ(found, expected);

    // The program looks there too: it names that prefix when it finds no console in it.
    ChildResult r = RunWith({{"HOME", ""}, {"ZENT_PREFIX", ""}}, {"list"});
    if (r.exitCode == kOk) {
        GTEST_SKIP() << expected << " holds a prepared console of this user";
    }
    EXPECT_EQ(r.exitCode, kNoConsole) << r.err;
    EXPECT_TRUE(Contains(r.err, "console environment at " + expected + " ")) << r.err;
    EXPECT_TRUE(Contains(r.err, "Run 'zentctl init'")) << r.err;
}

}  // namespace

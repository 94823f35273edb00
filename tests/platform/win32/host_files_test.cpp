// The prefix rule, and the host-file services the system uses instead of calling the host.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/environment.h"
#include "platform/win32/host_files.h"
#include "platform/win32/path.h"
#include "tests/support/temp_prefix.h"

namespace {

using zent_test::TempPrefix;

// Sets (or with nullptr removes) an environment variable for one scope.
class EnvScope {
  public:
    // The old value is copied, because changing the variable can invalidate the pointer getenv
    // returned. had_ keeps "set to empty" apart from "not set", which old_ alone could not do.
    // Only the pointer to the name is kept, so the name must outlive the scope.
    EnvScope(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        old_ = had_ ? old : "";
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~EnvScope() {
        if (had_) {
            ::setenv(name_, old_.c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    const char* name_;
    bool had_;
    std::string old_;
};

// Works out the home directory from the user database, so the expected paths hold for whichever
// user runs the test.
std::string PasswdHome() {
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "/tmp";
}

TEST(HostFilesTest, ThePrefixFollowsOneRule) {
    struct Case {
        const char* name;
        const char* prefix;  // ZENT_PREFIX, nullptr = unset
        const char* home;    // HOME, nullptr = unset
        std::string expected;
    };
    // A prefix that is not empty wins, then HOME with /.zent added, then the user database with
    // the same ending. An empty variable counts as unset at both steps. Trailing slashes go, but
    // "/" keeps its one slash.
    const Case cases[] = {
        {"named", "/srv/zent", "/home/u", "/srv/zent"},
        {"trailing slashes dropped", "/srv/zent//", "/home/u", "/srv/zent"},
        {"root stays root", "/", "/home/u", "/"},
        {"empty means unset", "", "/home/u", "/home/u/.zent"},
        {"home", nullptr, "/home/u", "/home/u/.zent"},
        {"no HOME: the user database", nullptr, nullptr, PasswdHome() + "/.zent"},
        {"empty HOME: the user database", nullptr, "", PasswdHome() + "/.zent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnvScope prefix("ZENT_PREFIX", c.prefix);
        EnvScope home("HOME", c.home);
        EXPECT_EQ(ZentPrefixPath(), c.expected);
        // The prefix counts as named only when ZENT_PREFIX supplied it, not when it was derived
        // from a home directory.
        EXPECT_EQ(ZentPrefixIsNamed(), c.prefix != nullptr && *c.prefix != '\0');
    }
}

TEST(HostFilesTest, UsingAPrefixMakesItAbsoluteAndPlain) {
    TempPrefix scratch;  // restores ZENT_PREFIX afterwards
    const std::string root = scratch.Root();
    const std::string saved = ZentPrefixPath();
    // Relative prefixes resolve against the host directory, so the test moves to a known root and
    // must remember where it was.
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(::chdir(root.c_str()), 0);
    // The paths are worked out as text, and the folders need not exist: ./a//b/../c becomes a/c
    // under the root although nothing made a or b. Going above "/" stays at "/", so /x/../../y
    // gives /y.
    const std::pair<std::string, std::string> cases[] = {
        {"console/", root + "/console"},
        {"./a//b/../c", root + "/a/c"},
        {root, root},
        {root + "///", root},
        {"/x/../../y", "/y"},
        {"..", root.substr(0, root.rfind('/'))},
    };
    for (const auto& [given, expected] : cases) {
        SCOPED_TRACE(given);
        EXPECT_EQ(ZentUsePrefix(given), expected);
        EXPECT_EQ(ZentPrefixPath(), expected);
    }
    ASSERT_EQ(::chdir(here), 0);
    ZentUsePrefix(saved);
}

TEST(HostFilesTest, LookingAtHostPaths) {
    TempPrefix prefix;
    prefix.WriteFile("file", "12345");
    prefix.MakeDir("dir");
    ASSERT_EQ(::mkfifo(prefix.Path("fifo").c_str(), 0600), 0);
    // The target is relative to the link's own folder. The link is followed: size 5 is that of the
    // file's contents, whereas the link itself holds the 4 characters of "file".
    ASSERT_EQ(::symlink("file", prefix.Path("link").c_str()), 0);
    struct Case {
        const char* name;
        ZentHostKind kind;
        std::uint64_t size;
    };
    const Case cases[] = {
        {"file", ZentHostKind::kFile, 5},       {"link", ZentHostKind::kFile, 5},
        {"dir", ZentHostKind::kDirectory, 0},   {"fifo", ZentHostKind::kOther, 0},
        {"missing", ZentHostKind::kMissing, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZentHostEntry entry = ZentLookAtHostPath(prefix.Path(c.name));
        EXPECT_EQ(entry.kind, c.kind);
        EXPECT_EQ(entry.size, c.size);
    }
    EXPECT_EQ(ZentLookAtHostPath("").kind, ZentHostKind::kMissing);
}

TEST(HostFilesTest, ParentsOfHostPaths) {
    // A trailing slash belongs to the last name, so /a/b/ has the parent /a. A bare name gives an
    // empty parent, not ".", and doubled slashes do not leave one behind.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/c.db", "/a/b"}, {"/a/b/", "/a"}, {"/c.db", "/"},
        {"c.db", ""},          {"a/c.db", "a"}, {"/a//b", "/a"},
    };
    for (const auto& [path, parent] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(ZentHostParent(path), parent);
    }
}

TEST(HostFilesTest, CreatingDirectories) {
    TempPrefix prefix;
    std::string why;
    EXPECT_TRUE(ZentCreateHostDirectories(prefix.Path("a/b/c"), &why)) << why;
    EXPECT_EQ(ZentLookAtHostPath(prefix.Path("a/b/c")).kind, ZentHostKind::kDirectory);
    // Creating what already exists succeeds, and the trailing slash makes no difference.
    EXPECT_TRUE(ZentCreateHostDirectories(prefix.Path("a/b/c/"), &why)) << "already there";
    // A file in the way, at the end or on the way, is a failure with the reason.
    prefix.WriteFile("plain", "x");
    // The reason names a path only when an earlier folder failed rather than the one asked for:
    // plain/below/more stops while making plain/below, so that path is added.
    const std::pair<const char*, std::string> cases[] = {
        {"plain", std::strerror(ENOTDIR)},
        {"plain/below", std::strerror(ENOTDIR)},
        {"plain/below/more",
         std::string(std::strerror(ENOTDIR)) + " (making " + prefix.Path("plain/below") + ")"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        // Cleared so that the reason from the previous row cannot satisfy this one.
        why.clear();
        EXPECT_FALSE(ZentCreateHostDirectories(prefix.Path(path), &why));
        EXPECT_EQ(why, reason);
    }
    // The failed attempts must not have replaced or emptied the file in the way.
    EXPECT_EQ(prefix.ReadFile("plain"), "x");
}

TEST(HostFilesTest, EnvironmentValues) {
    EnvScope set("ZENT_TEST_VALUE", "12345");
    EnvScope unset("ZENT_TEST_UNSET", nullptr);
    char buffer[8] = "keep";
    EXPECT_EQ(GetEnvironmentVariableA("ZENT_TEST_UNSET", buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetEnvironmentVariableA(nullptr, buffer, sizeof buffer), 0u);
    // The value has 5 characters. A size of 5 leaves no room for the NUL, so the call returns 6,
    // the size needed. With 6 it fits, and the call returns 5, the length without the NUL.
    EXPECT_EQ(GetEnvironmentVariableA("ZENT_TEST_VALUE", buffer, 5), 6u) << "size with the NUL";
    EXPECT_STREQ(buffer, "keep") << "a buffer too small is left untouched";
    EXPECT_EQ(GetEnvironmentVariableA("ZENT_TEST_VALUE", buffer, 6), 5u);
    EXPECT_STREQ(buffer, "12345");
}

}  // namespace

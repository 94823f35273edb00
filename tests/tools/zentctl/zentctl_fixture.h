// zentctl run as a child process against a temporary prefix, for the suites that check its
// commands, messages and exit statuses.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/example_files.h"
#include "tests/support/temp_prefix.h"

namespace zentctl_test {

// What the suites use of the shared helpers, under the names they use.
namespace fs = std::filesystem;
using zent_test::BuiltProgram;
using zent_test::ChildResult;
using zent_test::RunChild;
using zent_test::SharedFile;
using zent_test::TempPrefix;

// The documented exit statuses, written out as numbers: scripts rely on the numbers, so the
// tests check them rather than the program's own constants.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr int kBadInput = 3;
constexpr int kNoConsole = 4;

inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A run the table case expects to be refused: its exit status, its message on standard
// error, and nothing on standard output.
inline void ExpectRefused(const ChildResult& r, int exitCode, const std::string& message) {
    EXPECT_EQ(r.exitCode, exitCode) << r.err;
    EXPECT_TRUE(Contains(r.err, message)) << r.err;
    EXPECT_EQ(r.out, "");
}

// A run the table case expects to answer: its exit status, the text on standard output, and
// nothing on standard error.
inline void ExpectAnswered(const ChildResult& r, int exitCode, const std::string& output) {
    EXPECT_EQ(r.exitCode, exitCode) << r.err;
    EXPECT_TRUE(Contains(r.out, output)) << r.out;
    EXPECT_EQ(r.err, "");
}

class ZentctlFixture : public ::testing::Test {
  protected:
    zent_test::ChildResult Run(const std::vector<std::string>& args) {
        return zent_test::RunChild(zent_test::BuiltProgram("zentctl"), args, prefix_.Root());
    }

    // init, with the example files staged on g:.
    void Prepare() {
        zent_test::ChildResult init = Run({"init"});
        ASSERT_EQ(init.exitCode, kOk) << init.err;
        gRoot_ = zent_test::StageExampleFiles(prefix_);
    }

    // Everything stored, as zentctl shows it: compared before and after a failing command.
    std::string Snapshot() {
        zent_test::ChildResult r = Run({"list", "--json"});
        EXPECT_EQ(r.exitCode, kOk) << r.err;
        return r.out;
    }

    // Writes `content` to `name` under the prefix root; returns the host path.
    std::string WriteFile(const std::string& name, const std::string& content) {
        const std::string path = prefix_.Path(name);
        prefix_.WriteFile(path, content);
        return path;
    }

    zent_test::TempPrefix prefix_;
    std::string gRoot_;
};

}  // namespace zentctl_test

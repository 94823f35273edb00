// Profile writes whose system calls fail: each step of the update (lock, read, temporary
// file, write, fsync, close, rename) reports the failure and leaves the file as it was,
// with nothing beside it.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sys/fault_injection.h"
#include "platform/win32/profile.h"
#include "tests/support/temp_prefix.h"

namespace {

using zent_test::TempPrefix;

constexpr char kFile[] = "C:\\ZENT\\ZENTGR.INI";
constexpr char kOriginal[] = "[Setup]\r\nDatabase Path=.\\DATABASE\r\n";

std::vector<std::string> NamesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

class ProfileFaultTest : public ::testing::Test {
  protected:
    void SetUp() override { prefix_.WriteFile("drive_c/zent/zentgr.ini", kOriginal); }
    void TearDown() override { ZentClearRawFaults(); }
    bool Write(const char* value) {
        return WritePrivateProfileStringA("Setup", "Database Path", value, kFile) != FALSE;
    }
    TempPrefix prefix_;
};

TEST_F(ProfileFaultTest, AFailedStepReportsFailureAndLeavesTheFileAsItWas) {
    struct Case {
        const char* step;
        ZentRawCall call;
        int error;
        int nth;  // which call of its kind the update makes fail
    };
    // The update opens the directory (its lock), then the file, then the temporary file.
    const Case cases[] = {
        {"lock refused", ZentRawCall::Lock, ENOLCK, 1},
        {"directory not opened", ZentRawCall::Open, EMFILE, 1},
        {"file not opened", ZentRawCall::Open, EACCES, 2},
        {"file not read", ZentRawCall::Read, EIO, 1},
        {"no temporary file", ZentRawCall::Open, ENOSPC, 3},
        {"disk full while writing", ZentRawCall::Write, ENOSPC, 1},
        {"disk full at fsync", ZentRawCall::Fsync, ENOSPC, 1},
        {"fsync fails", ZentRawCall::Fsync, EIO, 1},
        {"temporary file not closed", ZentRawCall::Close, EIO, 2},
        {"rename fails", ZentRawCall::Rename, EXDEV, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        ZentFailRawCall(c.call, c.error, c.nth);
        EXPECT_FALSE(Write("D:\\ELSEWHERE"));
        EXPECT_GE(ZentRawCallsSeen(c.call), c.nth) << "the update never made that call";
        ZentClearRawFaults();
        EXPECT_EQ(prefix_.ReadFile("drive_c/zent/zentgr.ini"), kOriginal);
        EXPECT_EQ(NamesIn(prefix_.Path("drive_c/zent")), std::vector<std::string>{"zentgr.ini"})
            << "no temporary file is left";
    }
    // Nothing stays held: the next update goes through.
    ASSERT_TRUE(Write("E:\\DB"));
    EXPECT_EQ(prefix_.ReadFile("drive_c/zent/zentgr.ini"), "[Setup]\r\nDatabase Path=E:\\DB\r\n");
}

TEST_F(ProfileFaultTest, InterruptedCallsAreMadeAgain) {
    // Interrupted by a signal, or a lock held for a moment by another writer: the update
    // goes on.
    for (ZentRawCall call : {ZentRawCall::Read, ZentRawCall::Write, ZentRawCall::Lock}) {
        SCOPED_TRACE(static_cast<int>(call));
        ZentFailRawCall(call, call == ZentRawCall::Lock ? EWOULDBLOCK : EINTR, 1, 3);
        ASSERT_TRUE(Write("F:\\DB"));
        EXPECT_GE(ZentRawCallsSeen(call), 4);
        ZentClearRawFaults();
        EXPECT_EQ(prefix_.ReadFile("drive_c/zent/zentgr.ini"),
                  "[Setup]\r\nDatabase Path=F:\\DB\r\n");
        ASSERT_TRUE(Write(".\\DATABASE"));
    }
}

TEST_F(ProfileFaultTest, AFileThatCannotBeReadReadsAsTheDefault) {
    ZentFailRawCall(ZentRawCall::Read, EIO);
    char buffer[64];
    EXPECT_EQ(
        GetPrivateProfileStringA("Setup", "Database Path", "none", buffer, sizeof buffer, kFile),
        4u);
    EXPECT_STREQ(buffer, "none");
}

}  // namespace

// CFile when its system calls fail: Open returns FALSE with the cause and the system error,
// Read, Write and Flush throw a CFileException* with them, and a file that could not be
// opened is left untouched.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/afx/afx.h"
#include "platform/sys/fault_injection.h"
#include "tests/support/temp_prefix.h"

namespace {

using zent_test::TempPrefix;

constexpr char kName[] = "C:\\DATA.BIN";

class FileFaultTest : public ::testing::Test {
  protected:
    void SetUp() override { prefix_.WriteFile("drive_c/data.bin", "0123456789"); }
    void TearDown() override { ZentClearRawFaults(); }
    std::string Content() const { return prefix_.ReadFile("drive_c/data.bin"); }
    TempPrefix prefix_;
};

// A system call that fails, and the CFileException cause it must give.
struct Case {
    const char* what;
    ZentRawCall call;
    int error;
    int cause;
};

// Runs `step` and returns the exception it threw (cause, system error), released.
template <typename Step>
std::pair<int, LONG> Thrown(Step step) {
    try {
        step();
    } catch (CFileException* error) {
        const std::pair<int, LONG> got{error->m_cause, error->m_lOsError};
        EXPECT_EQ(error->m_strFileName, kName);
        error->Delete();
        return got;
    }
    ADD_FAILURE() << "nothing was thrown";
    return {CFileException::none, 0};
}

TEST_F(FileFaultTest, OpenFailuresGiveTheirCauseAndLeaveTheFileAlone) {
    const Case cases[] = {
        {"too many open files", ZentRawCall::Open, EMFILE, CFileException::tooManyOpenFiles},
        {"access denied", ZentRawCall::Open, EACCES, CFileException::accessDenied},
        {"no space", ZentRawCall::Open, ENOSPC, CFileException::diskFull},
        {"shared lock held", ZentRawCall::Lock, EWOULDBLOCK, CFileException::sharingViolation},
        {"no locks left", ZentRawCall::Lock, ENOLCK, CFileException::genericException},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZentFailRawCall(c.call, c.error);
        CFile file;
        CFileException error;
        // modeCreate truncates only once the file is open and locked.
        EXPECT_FALSE(file.Open(kName, CFile::modeCreate | CFile::modeWrite, &error));
        EXPECT_EQ(error.m_cause, c.cause);
        EXPECT_EQ(error.m_lOsError, c.error);
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(Content(), "0123456789");
        ZentClearRawFaults();
    }
    // The opening constructor throws the same.
    ZentFailRawCall(ZentRawCall::Open, EACCES);
    EXPECT_EQ(Thrown([] { CFile file(kName, CFile::modeRead); }),
              std::make_pair(static_cast<int>(CFileException::accessDenied), LONG{EACCES}));
    // A lock interrupted by a signal is taken again.
    ZentFailRawCall(ZentRawCall::Lock, EINTR, 1, 2);
    CFile file;
    EXPECT_TRUE(file.Open(kName, CFile::modeRead));
}

TEST_F(FileFaultTest, ReadWriteAndFlushFailuresThrowTheirCause) {
    CFile file(kName, CFile::modeReadWrite);
    char buffer[4];
    const Case cases[] = {
        {"read error", ZentRawCall::Read, EIO, CFileException::hardIO},
        {"disk full", ZentRawCall::Write, ENOSPC, CFileException::diskFull},
        {"quota", ZentRawCall::Write, EDQUOT, CFileException::diskFull},
        {"flush error", ZentRawCall::Fsync, EIO, CFileException::hardIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZentFailRawCall(c.call, c.error);
        const auto thrown = Thrown([&] {
            if (c.call == ZentRawCall::Read) {
                file.Read(buffer, sizeof buffer);
            } else if (c.call == ZentRawCall::Write) {
                file.Write("abcd", 4);
            } else {
                file.Flush();
            }
        });
        EXPECT_EQ(thrown, std::make_pair(c.cause, LONG{c.error}));
        ZentClearRawFaults();
        EXPECT_TRUE(file.IsOpen()) << "a failed call keeps the file open";
    }
    // Interrupted reads and writes are made again.
    file.SeekToBegin();
    ZentFailRawCall(ZentRawCall::Read, EINTR, 1, 2);
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    ZentFailRawCall(ZentRawCall::Write, EINTR);
    file.Write("wxyz", 4);
    file.Close();
    EXPECT_EQ(Content(), "0123wxyz89");
}

TEST_F(FileFaultTest, ACloseThatFailsThrowsAndTheFileIsClosed) {
    CFile file(kName, CFile::modeRead | CFile::shareDenyNone);
    ZentFailRawCall(ZentRawCall::Close, EIO);
    EXPECT_EQ(Thrown([&] { file.Close(); }),
              std::make_pair(static_cast<int>(CFileException::hardIO), LONG{EIO}));
    EXPECT_FALSE(file.IsOpen());
}

}  // namespace

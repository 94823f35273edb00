/*
 * Checks where debug text ends up: on standard error, in the file named by ZENT_DEBUG_LOG, or in
 * an active DebugCapture. OutputDebugStringA, AfxTrace and TRACE feed the same channel. The
 * variable belongs to the whole process, so a test that sets it must unset it again for the tests
 * that expect standard error.
 */
#include "platform/win32/debug.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/afx/trace.h"
#include "tests/support/temp_prefix.h"

namespace {

using zent_test::DebugCapture;
using zent_test::TempPrefix;

TEST(DebugOutputTest, GoesToStandardErrorByDefault) {
    ::unsetenv("ZENT_DEBUG_LOG");
    testing::internal::CaptureStderr();
    OutputDebugStringA("to stderr\n");
    AfxTrace("trace %d\n", 7);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\ntrace 7\n");
}

TEST(DebugOutputTest, AppendsToTheLogFileNamedAtEachCall) {
    TempPrefix prefix;
    const std::string first = prefix.Path("first.log");
    const std::string second = prefix.Path("second.log");
    prefix.WriteFile(first, "earlier\n");
    ::setenv("ZENT_DEBUG_LOG", first.c_str(), 1);
    OutputDebugStringA("one\n");
    ::setenv("ZENT_DEBUG_LOG", second.c_str(), 1);
    // The new file is used from the next call on, with no reopening step, and is created if
    // absent.
    TRACE("%s=%d\n", "two", 2);
    ::unsetenv("ZENT_DEBUG_LOG");
    EXPECT_EQ(prefix.ReadFile(first), "earlier\none\n");
    EXPECT_EQ(prefix.ReadFile(second), "two=2\n");

    // A log that cannot be opened falls back to standard error rather than losing text.
    ::setenv("ZENT_DEBUG_LOG", prefix.Path("no/such/dir/x.log").c_str(), 1);
    testing::internal::CaptureStderr();
    OutputDebugStringA("fallback\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "fallback\n");
    ::unsetenv("ZENT_DEBUG_LOG");
}

TEST(DebugOutputTest, CapturesNestAndReleaseTheChannel) {
    // Catches whatever escapes the debug captures; only the text sent after they end may appear
    // here.
    testing::internal::CaptureStderr();
    {
        DebugCapture outer;
        OutputDebugStringA("a");
        {
            DebugCapture inner;
            AfxTrace("%s", "b");
            OutputDebugStringA(nullptr);
            OutputDebugStringA("");
            EXPECT_EQ(inner.Text(), "b");
        }
        OutputDebugStringA("c");
        // The inner capture does not take "b" away from the outer one: both receive it.
        EXPECT_EQ(outer.Text(), "abc");
        OutputDebugStringA("after\n");  // capture ended by Text()
    }
    EXPECT_EQ(ZentDebugCaptureEnd(), "") << "no capture should be left active";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "after\n");
}

TEST(DebugOutputTest, LongTraceLinesAreWhole) {
    DebugCapture capture;
    // Long enough to show any cut made by a fixed-size formatting buffer.
    std::string big(10000, 'x');
    AfxTrace("[%s]\n", big.c_str());
    EXPECT_EQ(capture.Text(), "[" + big + "]\n");
}

}  // namespace

// The tick count and its test clock, and the executable-address test.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/win32/exec.h"
#include "platform/win32/module.h"
#include "platform/win32/tick.h"

namespace {

// Checks the tick counter and IsBadCodePtr separately. The tick test first compares two real
// readings, then takes the clock through freeze, advance and thaw, and thaws again at the end so
// that no offset stays for later tests. The pointer tests judge addresses by what is mapped there
// at the time of the call, so one address can pass and later fail.
TEST(TickCountTest, RunsInMillisecondsAndCanBeFrozenAdvancedAndThawed) {
    const DWORD before = GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const DWORD after = GetTickCount();
    // Unsigned subtraction holds even if the counter wraps between the readings: 0x0C - 0xFFFFFFF8
    // is 20.
    EXPECT_GE(after - before, 20u);
    EXPECT_LT(after - before, 5000u);

    ZentFreezeTickCount(0xFFFFFFF0u);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
    // Advancing also moves a frozen clock: 0xFFFFFFF0 + 0x20 is 0x100000010, of which a DWORD
    // keeps 0x10.
    ZentAdvanceTickCount(0x20);
    EXPECT_EQ(GetTickCount(), 0x10u);  // wrapped

    ZentThawTickCount();
    const DWORD running = GetTickCount();
    EXPECT_LT(running - after, 5000u);
    // An offset on the running clock moves it forward by that much.
    ZentAdvanceTickCount(100000);
    EXPECT_GE(GetTickCount() - running, 100000u);
    ZentThawTickCount();
}

int SomeFunction() {
    return 42;
}

template <typename F>
FARPROC AsProc(F* function) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(function));
}
int g_someData = 7;

TEST(IsBadCodePtrTest, OnlyExecutableAddressesPass) {
    auto heap = std::make_unique<int>(1);
    int onStack = 0;
    struct Case {
        const char* name;
        FARPROC address;
        BOOL bad;
    } cases[] = {
        {"function of this program", AsProc(&SomeFunction), FALSE},
        {"function of the platform library", AsProc(&GetTickCount), FALSE},
        {"null", nullptr, TRUE},
        {"global data", reinterpret_cast<FARPROC>(&g_someData), TRUE},
        {"heap", reinterpret_cast<FARPROC>(heap.get()), TRUE},
        {"stack", reinterpret_cast<FARPROC>(&onStack), TRUE},
        {"unmapped", reinterpret_cast<FARPROC>(static_cast<std::uintptr_t>(0x10)), TRUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsBadCodePtr(c.address), c.bad);
    }
    EXPECT_EQ(SomeFunction(), 42);
}

TEST(IsBadCodePtrTest, CodeOfAnUnloadedModuleIsBad) {
    HMODULE module = ZentLoadHostLibrary(ZENT_CODE_MODULE);
    ASSERT_NE(module, nullptr);
    FARPROC answer = GetProcAddress(module, "ZentCodeModuleAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_FALSE(IsBadCodePtr(answer));
    ASSERT_TRUE(FreeLibrary(module));
    // The pointer dangles after the unload, so it is only tested here and must not be called.
    EXPECT_TRUE(IsBadCodePtr(answer));
}

}  // namespace

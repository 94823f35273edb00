// A library with its own copy of the engine is unloaded after its requests: nothing it
// armed may call into its code afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "platform/win32/exec.h"
#include "platform/win32/message.h"
#include "platform/win32/module.h"
#include "snmplib/engine/snmp_request.h"
#include "tests/snmplib/engine/engine_responder_fixture.h"

namespace engine_test {
namespace {

using namespace zent_test::script;

// Dispatches this thread's messages for a while, as a console's loop does.
void PumpFor(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

template <typename F>
F Export(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

TEST_F(EngineResponderTest, ALibraryUnloadedAfterItsRequestLeavesNothingThatCallsIntoIt) {
    SERVE(([](const BerPacket& request, int) { return Answer(request); }));
    struct Case {
        const char* name;
        bool leaveATimer;  // the library also leaves a timer of its own armed
    } cases[] = {{"answered request", false}, {"timer left armed", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HMODULE module = ZentLoadHostLibrary(ZENT_REQUEST_MODULE);
        ASSERT_NE(module, nullptr);
        auto get = Export<LONG (*)(const char*)>(module, "ZentModuleAnsweredGet");
        auto leave = Export<LONG (*)()>(module, "ZentModuleLeaveATimer");
        ASSERT_NE(get, nullptr);
        ASSERT_NE(leave, nullptr);
        EXPECT_EQ(get(kResponderAddress), 0);
        if (c.leaveATimer) {
            EXPECT_NE(leave(), 0);
        }
        ASSERT_TRUE(FreeLibrary(module));
        ASSERT_TRUE(IsBadCodePtr(reinterpret_cast<FARPROC>(reinterpret_cast<void*>(get))))
            << "the library really is gone";
        // More than two ticks of the timer service: a timer left with a procedure in the
        // library would be dispatched into unmapped code here.
        PumpFor(std::chrono::milliseconds(1200));
    }
    EXPECT_EQ(responder_.RequestCount(), 2);
}

// Each module that links the engine has its own request counter. Two copies in one process
// must not hand out the same ids: an answer arriving late on a port that the system has
// since given to the other copy's socket would otherwise match its request.
TEST(RequestIdCopies, TwoCopiesOfTheEngineInOneProcessDrawDifferentIds) {
    HMODULE module = ZentLoadHostLibrary(ZENT_REQUEST_MODULE);
    ASSERT_NE(module, nullptr);
    auto theirs = Export<LONG (*)()>(module, "ZentModuleNextRequestId");
    ASSERT_NE(theirs, nullptr);
    nms_snmp_set_request_id_counter(0);
    std::set<LONG> ours;
    for (int i = 0; i < 1000; ++i) {
        ours.insert(nms_snmp_next_request_id());
    }
    int shared = 0;
    for (int i = 0; i < 1000; ++i) {
        shared += static_cast<int>(ours.count(theirs()));
    }
    EXPECT_EQ(shared, 0) << "the module's copy drew ids this copy also drew";
    FreeLibrary(module);
}

}  // namespace
}  // namespace engine_test

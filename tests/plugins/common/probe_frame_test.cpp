// The shared calling frame and the exported-entry guard: the HostMgt handed to a plug-in's
// questions, the answers that can come out, and the extension start-up.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "plugins/common/extension_startup.h"
#include "plugins/common/probe_frame.h"
#include "tests/support/temp_prefix.h"

namespace {

// What the questions saw of the HostMgt.
struct Seen {
    // Runs a probe's question inside the shared calling frame and checks what surrounds it.
    // RunProbeFrame builds a HostMgt from the request and hands it to Record, which copies what it
    // sees into g_seen for the test to compare once the frame has returned. The later tests drive
    // ZentAnswerProbe with fixed or throwing decisions, and the extension entry with each attach
    // and detach reason.
    std::string name, address, getCommunity, setCommunity;
    // The transport starts at -1 because 0 is the value expected later; a default of 0 would pass
    // even if nothing had been recorded.
    int objectNumber = 0, timeout = 0, retries = 0, cleanup = 0, transport = -1;
    bool endpointOpen = false;
    DWORD targetAddress = 0;
    int startups = 0;
};
// Record receives nothing but the host, so its findings leave through this global. It holds copies
// because the HostMgt no longer exists when the test reads them.
Seen g_seen;

ProbeOutcome Record(HostMgt& host) {
    g_seen.name = host.Name().str();
    g_seen.address = host.Address().str();
    g_seen.getCommunity = host.ReadCommunity().str();
    g_seen.setCommunity = host.WriteCommunity().str();
    g_seen.objectNumber = host.ObjectNumber();
    g_seen.timeout = host.ReadTarget()->timeout;
    g_seen.retries = static_cast<int>(host.ReadTarget()->retries);
    g_seen.cleanup = host.CleanupOnDelete();
    g_seen.transport = host.Transport();
    g_seen.endpointOpen = host.Endpoint() != nullptr && host.Endpoint()->socket != 0;
    g_seen.targetAddress = host.ReadTarget()->address;
    // Read while the HostMgt is alive, so the count includes the start-up it holds.
    g_seen.startups = ZentWinsockStartupCount();
    return {ZENT_NO, "recorded"};
}

TEST(ProbeFrameTest, QuestionsGetAHostMgtSetUpFromTheRequest) {
    zent_test::TempPrefix prefix;
    const int before = ZentWinsockStartupCount();
    ProbeRequest request;
    request.serverName = "10.1.2.30";
    request.ipAddr = "127.0.0.1";
    request.getCommunity = "reader";
    request.setCommunity = "writer";
    request.oid = 1234;
    // Cleared before each run, so that values left by an earlier run cannot satisfy the checks.
    g_seen = {};
    const ProbeOutcome outcome = RunProbeFrame(request, {10, 3}, &Record);
    EXPECT_EQ(outcome.answer, ZENT_NO);
    EXPECT_EQ(outcome.reason, "recorded");
    EXPECT_EQ(g_seen.name, "10.1.2.30");
    EXPECT_EQ(g_seen.address, "10.1.2.30") << "a name beginning with a digit is the address";
    EXPECT_EQ(g_seen.targetAddress, inet_addr("10.1.2.30"));
    EXPECT_EQ(g_seen.getCommunity, "reader");
    EXPECT_EQ(g_seen.setCommunity, "writer");
    EXPECT_EQ(g_seen.objectNumber, 1234);
    // The pair {10, 3} given to the frame is timeout first, then retries.
    EXPECT_EQ(g_seen.timeout, 10);
    EXPECT_EQ(g_seen.retries, 3);
    EXPECT_EQ(g_seen.cleanup, 1);
    EXPECT_EQ(g_seen.transport, 0);
    EXPECT_TRUE(g_seen.endpointOpen);
    EXPECT_EQ(g_seen.startups, before + 1);
    EXPECT_EQ(ZentWinsockStartupCount(), before) << "the HostMgt is gone, its start-up undone";

    // A host that does not resolve still reaches the questions, with no address.
    request.serverName = "no-such-host.invalid";
    request.ipAddr = "";
    g_seen = {};
    RunProbeFrame(request, {8, 1}, &Record);
    // The first run left a real address and a timeout of 10; the zeros here show that neither was
    // set for the unresolved name.
    EXPECT_EQ(g_seen.targetAddress, 0u);
    EXPECT_EQ(g_seen.timeout, 0) << "SetHost stopped before filling the targets";
}

ProbeOutcome Answer(int answer) {
    return {answer, "fixed"};
}
ProbeOutcome Yes(const ProbeRequest&) {
    return Answer(ZENT_YES);
}
ProbeOutcome No(const ProbeRequest&) {
    return Answer(ZENT_NO);
}
ProbeOutcome Error(const ProbeRequest&) {
    return Answer(ZENT_ERROR);
}
// Stands for a failure code that leaks out as an answer; the export must turn it into ZENT_ERROR,
// not pass -114 to its caller.
ProbeOutcome OutOfRange(const ProbeRequest&) {
    return Answer(-114);
}
ProbeOutcome Throws(const ProbeRequest&) {
    throw std::runtime_error("escaped");
}
ProbeOutcome ThrowsBadAlloc(const ProbeRequest&) {
    throw std::bad_alloc();
}

TEST(ProbeFrameTest, TheExportAnswersOnlyZeroOneOrTwo) {
    ServerProbeInfo info{};
    std::strcpy(info.szServerName, "host");
    struct Case {
        const char* what;
        ProbeOutcome (*decide)(const ProbeRequest&);
        const ServerProbeInfo* record;
        std::int32_t answer;
    } cases[] = {
        {"yes", &Yes, &info, ZENT_YES},
        {"no", &No, &info, ZENT_NO},
        {"error", &Error, &info, ZENT_ERROR},
        {"a failure code is no answer", &OutOfRange, &info, ZENT_ERROR},
        {"an exception stays inside", &Throws, &info, ZENT_ERROR},
        {"so does running out of memory", &ThrowsBadAlloc, &info, ZENT_ERROR},
        {"no record", &Yes, nullptr, ZENT_ERROR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case without a record is paired with Yes on purpose: had the decision's answer been
        // used, the result would be ZENT_YES and not ZENT_ERROR.
        EXPECT_EQ(ZentAnswerProbe(c.record, c.decide), c.answer);
    }
}

TEST(ExtensionStartupTest, OnlyProcessAttachInitialisesTheModule) {
    for (DWORD reason : {ZENT_DLL_PROCESS_DETACH, ZENT_DLL_THREAD_ATTACH, ZENT_DLL_THREAD_DETACH}) {
        SCOPED_TRACE(reason);
        AFX_EXTENSION_MODULE module;
        // The entry reports success for these reasons as well; only the module's flag tells them
        // apart from a process attach.
        EXPECT_EQ(ZentExtensionEntry(module, nullptr, reason), TRUE);
        EXPECT_EQ(module.bInitialized, FALSE);
    }
    // A fresh module, so the flag can only have been set by the attach call below.
    AFX_EXTENSION_MODULE module;
    EXPECT_EQ(ZentExtensionEntry(module, nullptr, ZENT_DLL_PROCESS_ATTACH), TRUE);
    EXPECT_EQ(module.bInitialized, TRUE);
}

}  // namespace

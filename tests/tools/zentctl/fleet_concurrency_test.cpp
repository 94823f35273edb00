// Many probes at once in one process, against real agents: each gives the answer and the
// reason it gives alone. Covers the kit's decisions called from many threads, a plug-in's
// export called from many threads, and zentctl's fleet runner. Also built with
// ThreadSanitizer (the "concurrency" label).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/module.h"
#include "plugins/common/probe_request.h"
#include "plugins/common/server_probe_info.h"
#include "plugins/gtypeorvik/orvik_probe.h"
#include "plugins/gtypetessa/tessa_probe.h"
#include "tests/support/agent_environment.h"
#include "tools/zentctl/fleet_run.h"

namespace {

constexpr const char* kSim = "127.0.0.53";     // snmpsimd with the data files below
constexpr const char* kSilent = "127.0.0.54";  // nothing listens

auto* const kAgents = ::testing::AddGlobalTestEnvironment(new zent_test::AgentEnvironment(
    {{zent_test::AgentPeer::kSnmpsim,
      kSim,
      {ZENT_SNMP_FIXTURE("tessa-yes.snmprec"), ZENT_SNMP_FIXTURE("tessa-forty.snmprec"),
       ZENT_SNMP_FIXTURE("tessa-nomib-stratobox.snmprec"),
       ZENT_SNMP_FIXTURE("tessa-nomib-other.snmprec"), ZENT_SNMP_FIXTURE("tessa-nothing.snmprec"),
       ZENT_SNMP_FIXTURE("orvik-one.snmprec"), ZENT_SNMP_FIXTURE("orvik-two.snmprec"),
       ZENT_SNMP_FIXTURE("orvik-elsewhere.snmprec"), ZENT_SNMP_FIXTURE("emptytable.snmprec")}}}));

// Short waits: the silent host's probes end after a second or two.
constexpr ProbeSettings kQuick{1, 0};

struct Server {
    std::string name;
    std::string address;
    std::string community;
};

// Servers that take every path of both decisions: yes and no by each rule, no answer at
// all, an unknown name.
const std::vector<Server>& Servers() {
    static const std::vector<Server> servers = {
        {kSim, "", "tessa-yes"},
        {kSim, "", "tessa-forty"},
        {kSim, "", "tessa-nomib-stratobox"},
        {kSim, "", "tessa-nomib-other"},
        {kSim, "", "tessa-nothing"},
        {kSim, "", "orvik-one"},
        {kSim, "", "orvik-two"},
        {kSim, "", "orvik-elsewhere"},
        {kSim, "", "emptytable"},
        {kSilent, "", "public"},
        {"no-such-host.invalid", "", "public"},
        {"named", kSim, "tessa-yes"},
    };
    return servers;
}

ServerProbeInfo Record(const Server& server) {
    ServerProbeInfo info{};
    std::strncpy(info.szServerName, server.name.c_str(), sizeof info.szServerName - 1);
    std::strncpy(info.szIpAddr, server.address.c_str(), sizeof info.szIpAddr - 1);
    std::strncpy(info.szGetCommunity, server.community.c_str(), sizeof info.szGetCommunity - 1);
    std::strncpy(info.szSetCommunity, "private", sizeof info.szSetCommunity - 1);
    return info;
}

using Decide = ProbeOutcome (*)(const Server& server);

ProbeOutcome DecideTessa(const Server& server) {
    return TessaProbe(ReadProbeRequest(Record(server)), kQuick);
}

ProbeOutcome DecideOrvik(const Server& server) {
    return OrvikProbe(ReadProbeRequest(Record(server)), kQuick, nullptr);
}

// Runs `rounds` copies of every server's probe on one thread each, all at once.
std::vector<ProbeOutcome> AllAtOnce(Decide decide, int rounds) {
    const std::vector<Server>& servers = Servers();
    std::vector<ProbeOutcome> outcomes(servers.size() * rounds);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        threads.emplace_back([&, i] { outcomes[i] = decide(servers[i % servers.size()]); });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    return outcomes;
}

class ConcurrentProbeTest : public ::testing::Test {
  protected:
    void SetUp() override { ZENT_REQUIRE_AGENTS(); }

    // The answers one at a time, then many at once: the same, reasons included.
    void ExpectSameTogether(Decide decide) {
        std::vector<ProbeOutcome> alone;
        for (const Server& server : Servers()) {
            alone.push_back(decide(server));
        }
        constexpr int kRounds = 3;
        const std::vector<ProbeOutcome> together = AllAtOnce(decide, kRounds);
        for (std::size_t i = 0; i < together.size(); ++i) {
            const std::size_t s = i % alone.size();
            SCOPED_TRACE(Servers()[s].name + " " + Servers()[s].community);
            EXPECT_EQ(together[i].answer, alone[s].answer);
            EXPECT_EQ(together[i].reason, alone[s].reason);
        }
        // The table spans every answer, so equality above is not a matter of one outcome.
        int answers[3] = {0, 0, 0};
        for (const ProbeOutcome& o : alone) {
            ++answers[o.answer];
        }
        EXPECT_GT(answers[ZENT_YES], 0);
        EXPECT_GT(answers[ZENT_NO], 0);
    }
};

TEST_F(ConcurrentProbeTest, TessaDecisionsTogetherAnswerAsAlone) {
    ExpectSameTogether(&DecideTessa);
}

TEST_F(ConcurrentProbeTest, OrvikDecisionsTogetherAnswerAsAlone) {
    ExpectSameTogether(&DecideOrvik);
}

// The plug-in as the console loads it, its export called from many threads at once.
TEST_F(ConcurrentProbeTest, ThePluginExportTogetherAnswersAsAlone) {
    const HMODULE module = ZentLoadHostLibrary(ZENT_TESSA_PLUGIN);
    ASSERT_NE(module, nullptr);
    const auto probe = reinterpret_cast<ZENTIsMyTypeProc>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "ZENTIsMyType")));
    ASSERT_NE(probe, nullptr);
    // Only answering servers: the export's own settings wait 80 s on a silent one.
    std::vector<Server> servers;
    for (const Server& s : Servers()) {
        if (s.name == kSim) {
            servers.push_back(s);
        }
    }
    std::vector<std::int32_t> alone;
    for (const Server& server : servers) {
        ServerProbeInfo info = Record(server);
        alone.push_back(probe(&info));
    }
    constexpr int kRounds = 3;
    std::vector<std::int32_t> together(servers.size() * kRounds, -1);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < together.size(); ++i) {
        threads.emplace_back([&, i] {
            ServerProbeInfo info = Record(servers[i % servers.size()]);
            together[i] = probe(&info);
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (std::size_t i = 0; i < together.size(); ++i) {
        SCOPED_TRACE(servers[i % servers.size()].community);
        EXPECT_EQ(together[i], alone[i % servers.size()]);
    }
    FreeLibrary(module);
}

// zentctl's runner: every host's result lands in its own slot, whatever the order in which
// the probes end, and the counts add up.
TEST_F(ConcurrentProbeTest, TheFleetRunnerKeepsEachResultWithItsHost) {
    std::vector<zentctl::FleetHost> hosts;
    std::vector<ProbeOutcome> alone;
    for (const Server& server : Servers()) {
        hosts.push_back({server.name, server.address, server.community});
        alone.push_back(DecideTessa(server));
    }
    const zentctl::FleetProbe probe = [](const zentctl::FleetHost& host, std::size_t) {
        const ProbeOutcome o = DecideTessa({host.name, host.address, host.community});
        return zentctl::FleetResult{o.answer, o.reason, 0};
    };
    for (const std::size_t jobs : {std::size_t{4}, hosts.size()}) {
        SCOPED_TRACE(jobs);
        zentctl::FleetRun run(hosts, probe, jobs);
        while (!run.Over()) {
            run.WaitForChange(std::chrono::milliseconds(50));
        }
        const zentctl::FleetCounts counts = run.Counts();
        EXPECT_EQ(counts.done, hosts.size());
        EXPECT_EQ(counts.running, 0u);
        EXPECT_EQ(counts.yes + counts.no + counts.error, hosts.size());
        for (std::size_t i = 0; i < hosts.size(); ++i) {
            ASSERT_EQ(run.StateOf(i), zentctl::FleetRun::State::kDone);
            EXPECT_EQ(run.ResultOf(i).answer, alone[i].answer) << hosts[i].community;
            EXPECT_EQ(run.ResultOf(i).reason, alone[i].reason) << hosts[i].community;
        }
    }
}

// Stopped at once: nothing new starts, the running probes end, and the rest stay waiting.
TEST_F(ConcurrentProbeTest, AStoppedRunStartsNothingMore) {
    std::vector<zentctl::FleetHost> hosts(6, {kSilent, "", "public"});
    const zentctl::FleetProbe probe = [](const zentctl::FleetHost& host, std::size_t) {
        const ProbeOutcome o = DecideTessa({host.name, host.address, host.community});
        return zentctl::FleetResult{o.answer, o.reason, 0};
    };
    zentctl::FleetRun run(hosts, probe, 2);
    run.Stop();
    while (!run.Over()) {
        run.WaitForChange(std::chrono::milliseconds(50));
    }
    const zentctl::FleetCounts counts = run.Counts();
    EXPECT_LE(counts.done, 2u);
    std::size_t waiting = 0;
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        waiting += run.StateOf(i) == zentctl::FleetRun::State::kWaiting ? 1 : 0;
    }
    EXPECT_EQ(waiting + counts.done, hosts.size());
    EXPECT_GE(waiting, 4u);
}

// A run without hosts is over at once, whichever form it takes.
TEST(FleetRunTest, ARunWithoutHostsIsOverAtOnce) {
    const zentctl::FleetProbe probe = [](const zentctl::FleetHost&, std::size_t) {
        return zentctl::FleetResult{0, "", 0};
    };
    zentctl::FleetRun given({}, probe, 4);
    zentctl::FleetRun streamed([](zentctl::FleetHost&) { return false; }, probe, 4, 8);
    for (zentctl::FleetRun* run : {&given, &streamed}) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!run->Over() && std::chrono::steady_clock::now() < deadline) {
            run->WaitForChange(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(run->Over());
        EXPECT_EQ(run->Size(), 0u);
        EXPECT_EQ(run->Counts().done, 0u);
        EXPECT_FALSE(run->TakeNext());
    }
}

// A source over `hosts` that counts what it gave (read by the test while workers run).
struct CountingSource {
    std::vector<zentctl::FleetHost> hosts;
    std::atomic<std::size_t> given{0};

    zentctl::FleetSource Source() {
        return [this](zentctl::FleetHost& host) {
            if (given == hosts.size()) {
                return false;
            }
            host = hosts[given++];
            return true;
        };
    }
};

zentctl::FleetResult ProbeTessa(const zentctl::FleetHost& host, std::size_t) {
    const ProbeOutcome o = DecideTessa({host.name, host.address, host.community});
    return zentctl::FleetResult{o.answer, o.reason, 0};
}

// Hosts taken from a source: handed over in input order, each with its own answer, while
// a silent host at the front holds back no more than the window of hosts behind it.
TEST_F(ConcurrentProbeTest, AStreamedRunHandsOverInOrderWithinItsWindow) {
    CountingSource source;
    std::vector<ProbeOutcome> alone;
    const auto add = [&](const Server& server) {
        source.hosts.push_back({server.name, server.address, server.community});
        alone.push_back(DecideTessa(server));
    };
    add({kSilent, "", "public"});
    for (int round = 0; round < 4; ++round) {
        for (const Server& server : Servers()) {
            if (server.name != kSilent) {
                add(server);
            }
        }
    }
    struct Case {
        std::size_t jobs;
        std::size_t window;
    } cases[] = {{3, 6}, {4, 4}, {2, source.hosts.size() + 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.jobs) + " jobs, window " + std::to_string(c.window));
        source.given = 0;
        zentctl::FleetRun run(source.Source(), &ProbeTessa, c.jobs, c.window);
        std::vector<zentctl::FleetFinished> finished;
        const auto takeAll = [&] {
            while (std::optional<zentctl::FleetFinished> next = run.TakeNext()) {
                finished.push_back(std::move(*next));
            }
        };
        while (!run.Over()) {
            run.WaitForChange(std::chrono::milliseconds(50));
            takeAll();
            // Nothing is read ahead of the window, whatever the silent host holds up.
            EXPECT_LE(source.given.load(), finished.size() + c.window);
        }
        takeAll();
        ASSERT_EQ(finished.size(), source.hosts.size());
        for (std::size_t i = 0; i < finished.size(); ++i) {
            EXPECT_EQ(finished[i].host.name, source.hosts[i].name) << i;
            EXPECT_EQ(finished[i].host.community, source.hosts[i].community) << i;
            EXPECT_EQ(finished[i].result.answer, alone[i].answer) << source.hosts[i].community;
            EXPECT_EQ(finished[i].result.reason, alone[i].reason) << source.hosts[i].community;
        }
        EXPECT_EQ(finished.front().result.answer, ZENT_ERROR);
        // The silent host takes a second or more, the others milliseconds: behind it the
        // workers fill the window, and stop there.
        const std::size_t bound = std::min(c.window, source.hosts.size());
        EXPECT_EQ(run.MostHeld(), bound);
        EXPECT_EQ(run.Size(), source.hosts.size());
        const zentctl::FleetCounts counts = run.Counts();
        EXPECT_EQ(counts.done, source.hosts.size());
        EXPECT_EQ(counts.running, 0u);
        EXPECT_TRUE(run.Held().empty());
    }
}

// Stopped while silent hosts run: nothing more is read to be probed; the held hosts are
// there in order, the ended ones with their results, and the rest of the source is handed
// out unprobed.
TEST_F(ConcurrentProbeTest, AStoppedStreamedRunGivesTheRestUnprobed) {
    CountingSource source;
    source.hosts = {{kSim, "", "tessa-yes"},    {kSilent, "", "public"}, {kSim, "", "tessa-forty"},
                    {kSilent, "", "public"},    {"after", kSim, "x"},    {"later", kSim, "x"},
                    {"last", kSilent, "public"}};
    zentctl::FleetRun run(source.Source(), &ProbeTessa, 2, 8);
    // Until both workers hold a silent host.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (source.given.load() < 4 && std::chrono::steady_clock::now() < deadline) {
        run.WaitForChange(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(source.given.load(), 4u);
    EXPECT_FALSE(run.SkipNext());  // a running run gives nothing away
    run.Stop();
    const std::vector<zentctl::FleetHeld> held = run.Held();
    ASSERT_EQ(held.size(), 4u);
    ASSERT_TRUE(held[0].result);
    EXPECT_EQ(held[0].result->answer, ZENT_YES);
    ASSERT_TRUE(held[2].result);
    EXPECT_EQ(held[2].result->answer, ZENT_NO);
    EXPECT_FALSE(held[1].result);
    EXPECT_FALSE(held[3].result);
    std::vector<std::string> rest;
    while (std::optional<zentctl::FleetHost> host = run.SkipNext()) {
        rest.push_back(host->name);
    }
    EXPECT_EQ(rest, (std::vector<std::string>{"after", "later", "last"}));
    while (!run.Over()) {
        run.WaitForChange(std::chrono::milliseconds(50));
    }
    const zentctl::FleetCounts counts = run.Counts();
    EXPECT_EQ(counts.done, 4u);
    EXPECT_EQ(counts.error, 2u);
    EXPECT_EQ(run.Size(), 4u);
}

}  // namespace

// The fleet benchmark: simulated agents on many loopback addresses (some answer yes, some
// no, some slowly, some never), all probed by one `zentctl probe --hosts FILE --jobs N` run
// of the TESSA plug-in. Prints the fleet's wall time beside its longest single probe and
// beside the sum of all single probes (sequential probing), and against the larger of the
// longest probe and that sum over the jobs (no run can be quicker); the run's peak resident
// size, with --flat-at N beside the peak of the first N hosts at the same jobs; and the
// answers by kind; then, against the promptly answering agents only, the same probe
// beside braa doing one GET of the private type value on every host.
//
// Needs root (the agents listen on port 161). Exit status 0 when every answer was right,
// 1 when an answer was wrong or the benchmark could not run, 77 when port 161 may not be
// bound outside CI; a missed target is reported, not failed.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/fleet/agent_group.h"
#include "bench/fleet/braa_run.h"
#include "bench/fleet/delaying_responder.h"
#include "bench/fleet/fleet_plan.h"
#include "bench/fleet/measured_run.h"
#include "bench/fleet/probe_lines.h"
#include "tests/support/agent_peers.h"
#include "tests/support/temp_prefix.h"

namespace fleetbench {
namespace {

// What CTest takes as "skipped": a local run without the privilege to bind port 161.
constexpr int kExitSkipped = 77;

// One agent process serves at most this many addresses, so that the answering agents
// spread over a few processes (and cores) like servers that work independently, and stay
// well below the descriptor count that a select() loop can watch.
constexpr std::size_t kAddressesPerAgent = 250;

constexpr const char* kStratobox = "TESSA Stratobox 9000";
const std::map<std::string, std::string> kYesValues = {{kPrivateTypeOid, "4"},
                                                       {kSysDescrOid, kStratobox}};
// The description says Stratobox, but the private value is read first and decides.
const std::map<std::string, std::string> kNoValues = {{kPrivateTypeOid, "40"},
                                                      {kSysDescrOid, kStratobox}};

struct Options {
    int hosts = 1000;
    int jobs = 0;  // 0: half the hosts, enough to have every slow or silent host in flight
    int timeout = 2;
    int retries = 0;
    int slowMs = 1000;
    int rounds = 5;
    int sample = 3;  // hosts of each kind probed one at a time for the sequential estimate
    int flatAt = 0;  // > 0: the first this many hosts probed again, their peak beside the fleet's
    bool braa = true;
    bool fallback = false;
    AgentProgram agent = AgentProgram::kSnmpd;
    std::string zentctl = ZENT_ZENTCTL;
    std::string plugin = ZENT_TESSA_PLUGIN;
};

const char kUsage[] =
    "usage: fleet_bench [--hosts N] [--jobs N] [--timeout S] [--retries R] [--slow-ms MS]\n"
    "                   [--rounds K] [--sample K] [--flat-at N] [--no-braa]\n"
    "                   [--single-host-processes]\n"
    "                   [--agent snmpd|snmpsimd]\n"
    "                   [--zentctl PATH] [--plugin PATH]\n";

bool ParseOptions(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const bool hasValue = i + 1 < argc;
        const auto number = [&](int* slot, int least) {
            if (!hasValue)
                return false;
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || value < least || value > 64000)
                return false;
            *slot = static_cast<int>(value);
            return true;
        };
        bool ok = true;
        if (name == "--hosts")
            ok = number(&options->hosts, 1);
        else if (name == "--jobs")
            ok = number(&options->jobs, 1);
        else if (name == "--timeout")
            ok = number(&options->timeout, 1);
        else if (name == "--retries")
            ok = number(&options->retries, 0);
        else if (name == "--slow-ms")
            ok = number(&options->slowMs, 0);
        else if (name == "--rounds")
            ok = number(&options->rounds, 1);
        else if (name == "--sample")
            ok = number(&options->sample, 0);
        else if (name == "--flat-at")
            ok = number(&options->flatAt, 1);
        else if (name == "--no-braa")
            options->braa = false;
        else if (name == "--single-host-processes")
            options->fallback = true;
        else if (name == "--agent" && hasValue) {
            const std::string program = argv[++i];
            options->agent = program == "snmpsimd" ? AgentProgram::kSnmpsimd : AgentProgram::kSnmpd;
            ok = program == "snmpd" || program == "snmpsimd";
        } else if (name == "--zentctl" && hasValue)
            options->zentctl = argv[++i];
        else if (name == "--plugin" && hasValue)
            options->plugin = argv[++i];
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "fleet_bench: bad option %s\n%s", name.c_str(), kUsage);
            return false;
        }
    }
    // zentctl takes at most 4,096 jobs.
    if (options->jobs == 0)
        options->jobs = std::clamp(options->hosts / 2, 1, 4096);
    return true;
}

// Every agent socket, every probe's socket and every child's pipes need descriptors.
void RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

const char* Verdict(bool met) {
    return met ? "PASS" : "MISS";
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The agents of the fleet: snmpd or snmpsimd processes for the prompt ones, the scripted
// slow ones.
class FleetAgents {
  public:
    bool Start(AgentProgram program, const std::vector<FleetHost>& fleet, int slowMs,
               std::string* why) {
        const auto serve = [&](HostKind kind, const std::map<std::string, std::string>& values) {
            const std::vector<std::string> all = AddressesOf(fleet, kind);
            for (std::size_t at = 0; at < all.size(); at += kAddressesPerAgent) {
                const std::vector<std::string> part(
                    all.begin() + static_cast<long>(at),
                    all.begin() + static_cast<long>(std::min(all.size(), at + kAddressesPerAgent)));
                groups_.push_back(std::make_unique<AgentGroup>());
                if (!groups_.back()->Start(program, part, values, why))
                    return false;
            }
            return true;
        };
        if (!serve(HostKind::kYes, kYesValues) || !serve(HostKind::kNo, kNoValues))
            return false;
        return slow_.Start(AddressesOf(fleet, HostKind::kSlow), std::chrono::milliseconds(slowMs),
                           kYesValues, why);
    }

    // Waits until every answering address has answered once.
    bool AwaitReady(const std::vector<FleetHost>& fleet, std::string* why) {
        std::vector<std::string> answering;
        for (const FleetHost& host : fleet) {
            if (host.kind != HostKind::kSilent)
                answering.push_back(host.address);
        }
        const std::vector<std::string> missing = AwaitAnswers(answering, 60000);
        if (missing.empty())
            return true;
        *why = std::to_string(missing.size()) + " agents did not answer within 60 s (first " +
               missing.front() + ")";
        for (auto& group : groups_) {
            if (!group->Running())
                *why += "; an agent process ended: " + group->LogTail();
        }
        return false;
    }

    std::size_t ProcessCount() const { return groups_.size(); }

    void Stop() {
        slow_.Stop();
        for (auto& group : groups_)
            group->Stop();
    }

  private:
    std::vector<std::unique_ptr<AgentGroup>> groups_;
    DelayingResponder slow_;
};

void WriteHostsFile(const std::string& path, const std::vector<std::string>& addresses) {
    std::ofstream out(path);
    for (const std::string& address : addresses)
        out << address << "\n";
}

// Whether this zentctl has the fleet form of probe (--hosts and --jobs).
bool HasFleetForm(const std::string& zentctl, const std::string& scratch) {
    const MeasuredRun help = RunMeasured({zentctl, "help", "probe"}, scratch);
    return help.out.find("--hosts") != std::string::npos &&
           help.out.find("--jobs") != std::string::npos;
}

// One probe run over a host list, by the fleet form or by one single-host process per host.
struct ProbeRun {
    double wallSeconds = 0;
    long peakRssKb = 0;  // the fleet process; with single-host processes the largest one
    long sumRssKb = 0;   // single-host processes: the sum of their peaks
    int exitCode = 0;
    std::string errText;
    std::vector<ProbeLine> lines;
    int malformed = 0;
};

ProbeRun RunProbe(const Options& options, const std::vector<std::string>& addresses,
                  const std::string& scratch) {
    ProbeRun result;
    if (!options.fallback) {
        const std::string hostsFile = scratch + "/hosts.txt";
        WriteHostsFile(hostsFile, addresses);
        const MeasuredRun run = RunMeasured(
            {options.zentctl, "probe", options.plugin, "--hosts", hostsFile, "--jobs",
             std::to_string(options.jobs), "--json", "--timeout", std::to_string(options.timeout),
             "--retries", std::to_string(options.retries)},
            scratch);
        result.wallSeconds = run.wallSeconds;
        result.peakRssKb = run.maxRssKb;
        result.exitCode = run.signal != 0 ? 128 + run.signal : run.exitCode;
        result.errText = run.err;
        result.lines = ParseProbeOutput(run.out, &result.malformed);
        return result;
    }
    std::vector<std::vector<std::string>> argvs;
    for (const std::string& address : addresses)
        argvs.push_back({options.zentctl, "probe", options.plugin, address, "--json"});
    const ManyRuns many = RunMany(argvs, options.jobs, scratch);
    result.wallSeconds = many.wallSeconds;
    result.peakRssKb = many.largestRssKb;
    result.sumRssKb = many.sumRssKb;
    for (const MeasuredRun& run : many.runs) {
        int malformed = 0;
        for (ProbeLine& line : ParseProbeOutput(run.out, &malformed))
            result.lines.push_back(std::move(line));
        result.malformed += malformed;
        if (run.exitCode != 0 && run.exitCode != 10 && run.exitCode != 11)
            result.errText += run.err;
    }
    return result;
}

std::string ReasonOf(const ProbeLine& line) {
    const auto found = line.fields.find("reason");
    return found == line.fields.end() ? std::string("(none given)") : found->second;
}

// Checks every host's answer against its kind; prints the counts and each wrong answer
// (the first few). Returns the number of hosts answered wrongly or not at all.
int CheckAnswers(const std::vector<FleetHost>& expected, const ProbeRun& run) {
    std::map<std::string, const ProbeLine*> byHost;
    for (const ProbeLine& line : run.lines)
        byHost[line.host] = &line;
    std::map<std::string, int> counts;
    for (const ProbeLine& line : run.lines)
        ++counts[line.answer];
    std::map<std::string, int> expectedCounts;
    int wrong = 0;
    for (const FleetHost& host : expected) {
        ++expectedCounts[ExpectedAnswer(host.kind)];
        const auto found = byHost.find(host.address);
        const std::string got = found == byHost.end() ? "(no line)" : found->second->answer;
        if (got != ExpectedAnswer(host.kind)) {
            if (++wrong <= 5) {
                std::printf("  WRONG: %s (%s) answered %s, expected %s%s%s\n", host.address.c_str(),
                            KindName(host.kind), got.c_str(), ExpectedAnswer(host.kind),
                            found == byHost.end() ? "" : "; reason: ",
                            found == byHost.end() ? "" : ReasonOf(*found->second).c_str());
            }
        }
    }
    std::printf("  answers: yes %d, no %d, error %d (expected yes %d, no %d, error %d)",
                counts["yes"], counts["no"], counts["error"], expectedCounts["yes"],
                expectedCounts["no"], expectedCounts["error"]);
    if (run.malformed > 0)
        std::printf(", %d malformed lines", run.malformed);
    if (run.lines.size() != expected.size())
        std::printf(", %zu lines for %zu hosts", run.lines.size(), expected.size());
    std::printf("\n");
    if (wrong > 0 || run.malformed > 0) {
        std::printf("  FAIL: %d hosts answered wrongly or not at all; zentctl exit status %d%s%s\n",
                    wrong, run.exitCode,
                    run.errText.empty() ? "" : "; it said: ", run.errText.c_str());
    }
    return wrong + run.malformed;
}

std::string Label(const Options& options) {
    if (!options.fallback)
        return "zentctl probe --hosts --jobs " + std::to_string(options.jobs) + " --timeout " +
               std::to_string(options.timeout) + " --retries " + std::to_string(options.retries);
    return "FALLBACK: one single-host zentctl probe process per host, " +
           std::to_string(options.jobs) +
           " at a time (this form has no --timeout/--retries: every probe has the plug-in's "
           "own budget)";
}

// Sequential probing measured rather than computed: the first `options.sample` hosts of
// each kind probed one at a time (--jobs 1), their mean time per kind scaled to the fleet's
// mix. The fleet run's own elapsed_ms include the waits of hundreds of probes sharing the
// processors, so their sum overstates what one probe at a time would take. Returns the
// number of wrong answers in the sample.
int MeasureSequentialSample(const Options& options, const std::vector<FleetHost>& fleet,
                            double fleetSeconds, const std::string& scratch) {
    const HostKind kinds[] = {HostKind::kYes, HostKind::kNo, HostKind::kSlow, HostKind::kSilent};
    std::vector<FleetHost> sample;
    std::vector<std::string> addresses;
    std::map<std::string, HostKind> kindOf;
    for (HostKind kind : kinds) {
        int taken = 0;
        for (const FleetHost& host : fleet) {
            if (host.kind == kind && taken < options.sample) {
                sample.push_back(host);
                addresses.push_back(host.address);
                kindOf[host.address] = kind;
                ++taken;
            }
        }
    }
    Options oneAtATime = options;
    oneAtATime.jobs = 1;
    const ProbeRun run = RunProbe(oneAtATime, addresses, scratch);
    std::map<HostKind, long long> sumMs;
    std::map<HostKind, int> probes;
    for (const ProbeLine& line : run.lines) {
        const auto found = kindOf.find(line.host);
        if (found == kindOf.end())
            continue;
        sumMs[found->second] += std::max(0L, line.elapsedMs);
        ++probes[found->second];
    }
    double estimate = 0;
    std::printf("  sequential probing measured on a sample (%d of each kind, --jobs 1, %.1f s):",
                options.sample, run.wallSeconds);
    for (HostKind kind : kinds) {
        if (probes[kind] == 0)
            continue;
        const double meanMs = static_cast<double>(sumMs[kind]) / probes[kind];
        estimate += meanMs / 1000 * static_cast<double>(AddressesOf(fleet, kind).size());
        std::printf(" %s %.0f ms", KindName(kind), meanMs);
    }
    std::printf(
        "\n  sequential probing estimated from the sample %.1f s; sequential / fleet %.1fx "
        "(target >= 50x) %s\n",
        estimate, estimate / fleetSeconds, Verdict(estimate / fleetSeconds >= 50));
    return CheckAnswers(sample, run);
}

// The first `options.flatAt` hosts of the fleet probed with the same jobs: their peak beside
// the whole fleet's, which should not grow with the hosts. Returns the number of wrong
// answers.
int MeasureFlatness(const Options& options, const std::vector<FleetHost>& fleet, long fleetPeakKb,
                    const std::string& scratch) {
    // Fewer hosts than jobs would start fewer workers: the peaks would differ by threads.
    const int jobs = std::min(options.jobs, options.flatAt);
    const std::vector<FleetHost> part(fleet.begin(), fleet.begin() + options.flatAt);
    std::vector<std::string> addresses;
    for (const FleetHost& host : part)
        addresses.push_back(host.address);
    Options same = options;
    same.jobs = jobs;
    const ProbeRun run = RunProbe(same, addresses, scratch);
    const double small = static_cast<double>(run.peakRssKb) / 1024;
    const double large = static_cast<double>(fleetPeakKb) / 1024;
    const double perHost = static_cast<double>(fleetPeakKb - run.peakRssKb) * 1024 /
                           static_cast<double>(fleet.size() - part.size());
    // Within a mebibyte: what the allocator and the kernel's accounting vary by between
    // runs of the same size.
    constexpr double kToleranceMiB = 1.0;
    std::printf(
        "  peak resident size by hosts, --jobs %d: %.1f MiB at %zu hosts, %.1f MiB at %zu hosts; "
        "difference %+.1f MiB (%+.0f bytes per added host; target: flat, within %.0f MiB) %s%s\n",
        jobs, small, part.size(), large, fleet.size(), large - small, perHost, kToleranceMiB,
        Verdict(large - small <= kToleranceMiB),
        jobs < options.jobs ? " (fewer hosts than --jobs: not the same workers)" : "");
    return CheckAnswers(part, run);
}

// The whole fleet, probed once. Returns the number of wrong answers.
int MeasureFleet(const Options& options, const std::vector<FleetHost>& fleet,
                 const std::string& scratch) {
    std::vector<std::string> addresses;
    for (const FleetHost& host : fleet)
        addresses.push_back(host.address);
    const ProbeRun run = RunProbe(options, addresses, scratch);
    long longestMs = 0;
    long long sumMs = 0;
    for (const ProbeLine& line : run.lines) {
        longestMs = std::max(longestMs, line.elapsedMs);
        sumMs += std::max(0L, line.elapsedMs);
    }
    const double longest = static_cast<double>(longestMs) / 1000;
    const double sequential = static_cast<double>(sumMs) / 1000;
    // No schedule of `jobs` probes at a time ends before the longest probe, nor before
    // the probes' total time shared out over the jobs.
    const double work = sequential / options.jobs;
    const double bound = std::max(longest, work);
    std::printf("\nwhole fleet: %s\n", Label(options).c_str());
    std::printf("  fleet wall time %.2f s; longest single probe %.2f s (max elapsed_ms)\n",
                run.wallSeconds, longest);
    std::printf("  sequential probing %.1f s (computed: the sum of the %zu probes' elapsed_ms)\n",
                sequential, run.lines.size());
    if (longest > 0) {
        const double ratio = run.wallSeconds / longest;
        std::printf("  fleet / longest single probe %.2fx (target <= 1.50x) %s\n", ratio,
                    Verdict(ratio <= 1.5));
    }
    if (bound > 0) {
        const double ratio = run.wallSeconds / bound;
        std::printf(
            "  work bound %.2f s (sequential / %d jobs); fleet / max(longest, work bound) "
            "%.2fx (target <= 1.50x) %s\n",
            work, options.jobs, ratio, Verdict(ratio <= 1.5));
    }
    if (run.wallSeconds > 0) {
        const double speedup = sequential / run.wallSeconds;
        std::printf("  sequential / fleet %.1fx (target >= 50x) %s\n", speedup,
                    Verdict(speedup >= 50));
    }
    if (!options.fallback) {
        std::printf("  peak resident size of the zentctl run %.1f MiB (wait4 ru_maxrss)\n",
                    static_cast<double>(run.peakRssKb) / 1024);
    } else {
        std::printf(
            "  peak resident size: %.1f MiB the largest single-host process, %.1f MiB the sum of "
            "all their peaks\n",
            static_cast<double>(run.peakRssKb) / 1024, static_cast<double>(run.sumRssKb) / 1024);
    }
    int wrong = CheckAnswers(fleet, run);
    if (!options.fallback && options.flatAt > 0 && options.flatAt < static_cast<int>(fleet.size()))
        wrong += MeasureFlatness(options, fleet, run.peakRssKb, scratch);
    if (options.sample > 0 && run.wallSeconds > 0)
        wrong += MeasureSequentialSample(options, fleet, run.wallSeconds, scratch);
    return wrong;
}

// The prompt agents only: the probe against braa's GET of the private value, best of
// `rounds` runs each. Returns the number of wrong answers (of either tool).
int MeasureAgainstBraa(const Options& options, const std::vector<FleetHost>& fleet,
                       const std::string& scratch) {
    std::vector<FleetHost> prompt;
    std::vector<std::string> addresses;
    for (const FleetHost& host : fleet) {
        if (host.kind == HostKind::kYes || host.kind == HostKind::kNo) {
            prompt.push_back(host);
            addresses.push_back(host.address);
        }
    }
    std::printf("\n%zu promptly answering agents: %s beside braa (one GET each)\n", prompt.size(),
                Label(options).c_str());
    std::vector<double> oursTimes;
    std::vector<double> braaTimes;
    int wrong = 0;
    for (int round = 0; round < options.rounds; ++round) {
        const ProbeRun ours = RunProbe(options, addresses, scratch);
        const BraaResult braa = RunBraa(addresses, kPrivateTypeOid, options.timeout, scratch);
        int braaWrong = 0;
        for (const FleetHost& host : prompt) {
            const auto found = braa.values.find(host.address);
            const std::string want = host.kind == HostKind::kYes ? "4" : "40";
            if (found == braa.values.end() || found->second != want)
                ++braaWrong;
        }
        std::printf(
            "  round %d: zentctl %.3f s (%.1f MiB), braa %.3f s, braa answered %zu of %zu\n",
            round + 1, ours.wallSeconds, static_cast<double>(ours.peakRssKb) / 1024,
            braa.run.wallSeconds, braa.values.size(), prompt.size());
        if (braaWrong > 0) {
            std::printf("  FAIL: braa got %d answers missing or wrong (exit status %d)%s%s\n",
                        braaWrong, braa.run.exitCode, braa.run.err.empty() ? "" : ": ",
                        braa.run.err.c_str());
        }
        const int oursWrong = round == 0 ? CheckAnswers(prompt, ours) : 0;
        wrong += braaWrong + oursWrong;
        oursTimes.push_back(ours.wallSeconds);
        braaTimes.push_back(braa.run.wallSeconds);
    }
    std::sort(oursTimes.begin(), oursTimes.end());
    std::sort(braaTimes.begin(), braaTimes.end());
    const double bestOurs = oursTimes.front();
    const double bestBraa = braaTimes.front();
    const double medianOurs = oursTimes[oursTimes.size() / 2];
    const double medianBraa = braaTimes[braaTimes.size() / 2];
    if (bestBraa > 0 && medianBraa > 0) {
        const double ratio = bestOurs / bestBraa;
        std::printf(
            "  best of %d: zentctl %.3f s, braa %.3f s; zentctl / braa %.2fx (target <= 2.00x) "
            "%s\n",
            options.rounds, bestOurs, bestBraa, ratio, Verdict(ratio <= 2.0));
        std::printf("  median: zentctl %.3f s, braa %.3f s; zentctl / braa %.2fx\n", medianOurs,
                    medianBraa, medianOurs / medianBraa);
    }
    return wrong;
}

int Run(const Options& options) {
    RaiseDescriptorLimit();
    const std::vector<FleetHost> fleet = PlanFleet(options.hosts);
    std::string why;
    bool denied = false;
    if (!zent_test::AgentPortAvailable(fleet.front().address, &why, &denied)) {
        std::fprintf(stderr, "fleet_bench: %s\n", why.c_str());
        return denied && !zent_test::AgentRunningInCi() ? kExitSkipped : 1;
    }
    // A console environment as the plug-in meets it in the console: WIN.INI naming the
    // console INI file, which the plug-in reads on every call. zentctl inherits the prefix.
    zent_test::TempPrefix prefix;
    prefix.SetConsoleIni("C:\\ZENT\\ZENTGR.INI",
                         "[Setup]\nDatabase Path=C:\\ZENT\\DATABASE\n[SNMP Setup]\n");
    const std::string scratch = prefix.MakeDir("fleet-bench");

    Options effective = options;
    if (!effective.fallback && !HasFleetForm(options.zentctl, scratch)) {
        std::printf("this zentctl has no fleet form of probe (--hosts, --jobs): falling back\n");
        effective.fallback = true;
    }
    // One at a time, a silent host costs the plug-in's whole budget (80 s) in that form.
    if (effective.fallback)
        effective.sample = std::min(effective.sample, 1);

    std::printf("fleet of %d hosts on 127.1.0.1 and up:", options.hosts);
    for (HostKind kind : {HostKind::kYes, HostKind::kNo, HostKind::kSlow, HostKind::kSilent})
        std::printf(" %s %zu", KindName(kind), AddressesOf(fleet, kind).size());
    std::printf(" (slow ones answer after %d ms; silent ones have nothing listening)\n",
                options.slowMs);

    FleetAgents agents;
    const auto startAt = std::chrono::steady_clock::now();
    if (!agents.Start(options.agent, fleet, options.slowMs, &why)) {
        std::fprintf(stderr, "fleet_bench: %s\n", why.c_str());
        return 1;
    }
    const auto launchedAt = std::chrono::steady_clock::now();
    if (!agents.AwaitReady(fleet, &why)) {
        std::fprintf(stderr, "fleet_bench: %s\n", why.c_str());
        return 1;
    }
    const auto readyAt = std::chrono::steady_clock::now();
    std::printf(
        "agents: %zu %s processes and one scripted slow responder; launched in %.2f s, "
        "all answering after %.2f s\n",
        agents.ProcessCount(), options.agent == AgentProgram::kSnmpd ? "snmpd" : "snmpsimd",
        Seconds(launchedAt - startAt), Seconds(readyAt - startAt));
    std::printf("jobs: %d, time-out %d s, retries %d\n", effective.jobs, effective.timeout,
                effective.retries);

    int wrong = MeasureFleet(effective, fleet, scratch);
    if (options.braa) {
        if (access(kBraaProgram, X_OK) != 0) {
            std::printf("\nbraa is not installed (scripts/setup.sh installs it): no comparison\n");
            ++wrong;
        } else {
            wrong += MeasureAgainstBraa(effective, fleet, scratch);
        }
    }
    agents.Stop();
    if (wrong > 0) {
        std::printf("\nFAIL: %d wrong or missing answers; the figures above are not valid\n",
                    wrong);
        return 1;
    }
    std::printf("\nevery answer matched the fleet's mix\n");
    return 0;
}

}  // namespace
}  // namespace fleetbench

int main(int argc, char** argv) {
    fleetbench::Options options;
    if (!fleetbench::ParseOptions(argc, argv, &options))
        return 1;
    return fleetbench::Run(options);
}

#include "tools/zentctl/probe_fleet.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/win32/console.h"
#include "platform/win32/process.h"
#include "plugins/gtypeorvik/orvik_probe.h"
#include "plugins/gtypetessa/tessa_probe.h"
#include "tools/zentctl/commands.h"
#include "tools/zentctl/exit_codes.h"
#include "tools/zentctl/fleet_hosts.h"
#include "tools/zentctl/fleet_output.h"
#include "tools/zentctl/fleet_run.h"
#include "tools/zentctl/probe_plugin.h"

namespace zentctl {

namespace {

// Each probe holds at most two sockets (the UDP endpoint and, for other transports, the
// plain one); the rest is for the program itself.
constexpr unsigned long kDescriptorsPerProbe = 2;
constexpr unsigned long kDescriptorsReserved = 64;
constexpr auto kPollInterval = std::chrono::milliseconds(100);

// A whole decimal number within [min, max]; nothing else is accepted.
bool ParseWhole(const std::string& text, long min, long max, long& value) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    value = std::strtol(text.c_str(), nullptr, 10);
    return value >= min && value <= max;
}

}  // namespace

bool ReadWholeOption(const CommandLine& line, const char* name, long min, long max, long& value) {
    const auto it = line.options.find(name);
    if (it == line.options.end()) {
        return true;
    }
    if (!ParseWhole(it->second, min, max, value)) {
        Complain(std::string(name) + " takes a whole number from " + std::to_string(min) + " to " +
                 std::to_string(max) + ", not '" + it->second + "'");
        return false;
    }
    return true;
}

namespace {

struct FleetPlan {
    std::vector<FleetHost> hosts;
    std::string setCommunity;
    KitDecision kit = KitDecision::kNone;
    ProbeSettings settings{0, 0};
    long jobs = kDefaultJobs;
    FleetFormat format = FleetFormat::kText;
};

// The hosts from the arguments, then from each --hosts list in turn, or from standard input
// when neither names one and standard input is not a terminal.
bool CollectHosts(const CommandLine& line, std::vector<FleetHost>& hosts) {
    const std::string community = Option(line, "--community", "public");
    for (std::size_t i = 1; i < line.arguments.size(); ++i) {
        FleetHost host{line.arguments[i], "", ""};
        std::string why;
        if (!HostFitsRecord(host, why)) {
            Complain("HOST " + host.name.substr(0, 60) + ": " + why);
            return false;
        }
        hosts.push_back(host);
    }
    // Every --hosts list in the order given; standard input can be named once only.
    std::vector<std::string> lists;
    for (const auto& [name, value] : line.optionList) {
        if (name == "--hosts") {
            lists.push_back(value);
        }
    }
    if (std::count(lists.begin(), lists.end(), "-") > 1) {
        Complain("--hosts -: standard input can be read only once");
        return false;
    }
    if (lists.empty() && hosts.empty() && !ZentIsTerminal(ZENT_STDIN)) {
        lists.push_back("-");
    }
    for (const std::string& list : lists) {
        std::string error;
        const bool read = list == "-" ? ReadHostList(std::cin, "standard input", hosts, error)
                                      : ReadHostListFile(list, hosts, error);
        if (!read) {
            Complain(error);
            return false;
        }
    }
    if (hosts.empty()) {
        Complain(
            "probe needs a plug-in and a host: zentctl probe PLUGIN HOST..., or hosts from "
            "--hosts FILE or standard input");
        return false;
    }
    const auto address = line.options.find("--address");
    if (address != line.options.end()) {
        // One address for several servers would send every probe to the same agent.
        if (hosts.size() != 1) {
            Complain(
                "--address names the address of one host; give addresses of several in "
                "the second column of a host list");
            return false;
        }
        if (hosts[0].address.empty()) {
            hosts[0].address = address->second;
        }
    }
    for (FleetHost& host : hosts) {
        if (host.community.empty()) {
            host.community = community;
        }
        std::string why;
        if (!HostFitsRecord(host, why)) {
            Complain("host " + host.name + ": " + why);
            return false;
        }
    }
    return true;
}

bool MakePlan(const CommandLine& line, FleetPlan& plan) {
    if (line.arguments.empty()) {
        Complain("probe needs a plug-in and a host: zentctl probe PLUGIN HOST");
        return false;
    }
    const bool json = line.options.count("--json") != 0;
    const bool csv = line.options.count("--csv") != 0;
    if (json && csv) {
        Complain("--json and --csv exclude each other");
        return false;
    }
    plan.format = json ? FleetFormat::kJson : csv ? FleetFormat::kCsv : FleetFormat::kText;
    plan.kit = KitDecisionOf(line.arguments[0]);
    plan.settings = plan.kit == KitDecision::kOrvik ? kOrvikSettings : kTessaSettings;
    const bool tuned = line.options.count("--timeout") != 0 || line.options.count("--retries") != 0;
    if (plan.kit == KitDecision::kNone && (tuned || line.options.count("--explain") != 0)) {
        Complain(
            "--explain, --timeout and --retries know the decisions of gtypetessa and "
            "gtypeorvik only");
        return false;
    }
    const std::string setCommunity = Option(line, "--set-community", "private");
    const ServerProbeInfo info{};
    if (setCommunity.size() >= sizeof info.szSetCommunity) {
        Complain("--set-community is too long for the record: at most " +
                 std::to_string(sizeof info.szSetCommunity - 1) + " characters");
        return false;
    }
    plan.setCommunity = setCommunity;
    return ReadProbeSettings(line, plan.settings) &&
           ReadWholeOption(line, "--jobs", 1, kMaxJobs, plan.jobs) &&
           CollectHosts(line, plan.hosts);
}

// What each worker runs for a host (see AskPlugin).
FleetProbe MakeProbe(const FleetPlan& plan, ZENTIsMyTypeProc export_) {
    const std::string setCommunity = plan.setCommunity;
    const ProbeSettings settings = plan.settings;
    const KitDecision kit = plan.kit;
    return [=](const FleetHost& host, std::size_t) {
        // Every text was checked against its field before the run.
        const ServerProbeInfo info =
            ProbeRecord(host.name, host.address, host.community, setCommunity, 0);
        return AskPlugin(kit, settings, export_, info);
    };
}

}  // namespace

long JobsWithinDescriptors(long jobs) {
    const unsigned long wanted =
        static_cast<unsigned long>(jobs) * kDescriptorsPerProbe + kDescriptorsReserved;
    const unsigned long limit = ZentRaiseDescriptorLimit(wanted);
    if (limit >= wanted) {
        return jobs;
    }
    const long fit = limit > kDescriptorsReserved + kDescriptorsPerProbe
                         ? static_cast<long>((limit - kDescriptorsReserved) / kDescriptorsPerProbe)
                         : 1;
    Complain("the descriptor limit (" + std::to_string(limit) + ") allows " + std::to_string(fit) +
             " concurrent probes, not " + std::to_string(jobs));
    return fit;
}

namespace {

// Writes the records in input order as they become available, and the progress line on a
// terminal. All output comes from the calling thread.
class FleetReporter {
  public:
    FleetReporter(const FleetPlan& plan, FleetRun& run)
        : plan_(plan),
          run_(run),
          progress_(ZentIsTerminal(ZENT_STDERR)),
          start_(std::chrono::steady_clock::now()) {
        std::cout << FleetHeader(plan.format);
    }

    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

    // Writes the records that are next in input order and redraws the progress line.
    void Update() {
        std::string records;
        for (; next_ < run_.Size() && run_.StateOf(next_) == FleetRun::State::kDone; ++next_) {
            records += FleetRecord(plan_.format, plan_.hosts[next_], run_.TakeResult(next_));
        }
        Write(records);
        if (progress_) {
            std::cerr << "\r" << FleetProgress(run_.Counts(), run_.Size(), Seconds()) << "\x1b[K"
                      << std::flush;
        }
    }

    // After a stop: writes every record there is, in input order, and returns the hosts
    // that have none.
    std::vector<std::size_t> Flush() {
        std::string records;
        std::vector<std::size_t> missing;
        for (; next_ < run_.Size(); ++next_) {
            if (run_.StateOf(next_) == FleetRun::State::kDone) {
                records += FleetRecord(plan_.format, plan_.hosts[next_], run_.TakeResult(next_));
            } else {
                missing.push_back(next_);
            }
        }
        Write(records);
        ClearProgress();
        return missing;
    }

    void ClearProgress() {
        if (progress_) {
            std::cerr << "\r\x1b[K" << std::flush;
        }
    }

  private:
    void Write(const std::string& records) {
        if (records.empty()) {
            return;
        }
        // The progress line goes first, so that records never land in the middle of it
        // when both streams show on the same terminal.
        ClearProgress();
        std::cout << records << std::flush;
    }

    const FleetPlan& plan_;
    FleetRun& run_;
    const bool progress_;
    const std::chrono::steady_clock::time_point start_;
    std::size_t next_ = 0;
};

std::string NotProbed(const FleetPlan& plan, const std::vector<std::size_t>& missing,
                      std::size_t running) {
    constexpr std::size_t kNamesShown = 20;
    std::string text = "interrupted: " + std::to_string(missing.size()) + " of " +
                       std::to_string(plan.hosts.size()) + " hosts not probed";
    if (running != 0) {
        text += " (" + std::to_string(running) + " abandoned while running)";
    }
    if (!missing.empty()) {
        text += ":";
    }
    for (std::size_t i = 0; i < missing.size() && i < kNamesShown; ++i) {
        text += " " + plan.hosts[missing[i]].name;
    }
    if (missing.size() > kNamesShown) {
        text += " and " + std::to_string(missing.size() - kNamesShown) + " more";
    }
    return text;
}

}  // namespace

bool IsFleetProbe(const CommandLine& line) {
    return line.arguments.size() != 2 || line.options.count("--hosts") != 0 ||
           line.options.count("--jobs") != 0 || line.options.count("--csv") != 0;
}

bool ReadProbeSettings(const CommandLine& line, ProbeSettings& settings) {
    long timeout = settings.timeoutSeconds;
    long retries = settings.retries;
    if (!ReadWholeOption(line, "--timeout", 1, 3600, timeout) ||
        !ReadWholeOption(line, "--retries", 0, 100, retries)) {
        return false;
    }
    settings = {static_cast<int>(timeout), static_cast<int>(retries)};
    return true;
}

int RunFleetProbe(const CommandLine& line) {
    FleetPlan plan;
    if (!MakePlan(line, plan)) {
        return EXIT_USAGE;
    }
    // Loaded first, as the console would, even when the kit's own decision answers: a
    // plug-in that cannot be used stops the run before any host is asked.
    HMODULE module = nullptr;
    ZENTIsMyTypeProc export_ = nullptr;
    if (!LoadProbePlugin(line.arguments[0], module, export_)) {
        return EXIT_BAD_PLUGIN;
    }
    ZentCatchStopRequests();
    const std::size_t total = plan.hosts.size();
    const long jobs = JobsWithinDescriptors(std::min<long>(plan.jobs, static_cast<long>(total)));

    FleetCounts counts;
    bool misbehaved = false;
    double seconds = 0;
    {
        FleetRun run(plan.hosts, MakeProbe(plan, export_), static_cast<std::size_t>(jobs));
        FleetReporter reporter(plan, run);
        while (!run.Over()) {
            run.WaitForChange(kPollInterval);
            if (ZentStopRequested() != 0) {
                run.Stop();
                const std::vector<std::size_t> missing = reporter.Flush();
                counts = run.Counts();
                if (plan.format == FleetFormat::kText) {
                    std::cerr << FleetSummary(counts, reporter.Seconds()) << "\n";
                }
                Complain(NotProbed(plan, missing, counts.running));
                std::cout.flush();
                std::cerr.flush();
                // Probes still running may wait many seconds for a silent agent: they are
                // abandoned rather than awaited, and nothing is torn down under them.
                std::_Exit(EXIT_INTERRUPTED);
            }
            reporter.Update();
        }
        reporter.Flush();
        counts = run.Counts();
        seconds = reporter.Seconds();
        for (std::size_t i = 0; i < total; ++i) {
            const std::int32_t answer = run.ResultOf(i).answer;
            misbehaved =
                misbehaved || (answer != ZENT_YES && answer != ZENT_NO && answer != ZENT_ERROR);
        }
    }
    FreeLibrary(module);
    if (plan.format == FleetFormat::kText) {
        std::cerr << FleetSummary(counts, seconds) << "\n";
    }
    if (misbehaved) {
        Complain("the plug-in answered outside 0, 1 and 2");
        return EXIT_BAD_PLUGIN;
    }
    return counts.error != 0 ? EXIT_PROBE_ERROR : EXIT_OK;
}

}  // namespace zentctl

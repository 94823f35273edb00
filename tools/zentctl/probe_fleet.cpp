#include "tools/zentctl/probe_fleet.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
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
// Hosts held per worker: the one it probes, and ones ended behind a slower host before.
constexpr std::size_t kWindowPerJob = 4;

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
    // The hosts named on the command line, then the host lists (a path, or "-" for standard
    // input) in the order given. The lists are read twice: once to check them whole before
    // any host is asked, and again as the probes need their hosts, so that a long list is
    // never held.
    std::vector<FleetHost> arguments;
    std::vector<std::string> lists;
    std::string input;  // standard input, when a list: it can be read once only
    std::string community;
    std::string address;  // --address, for the only host
    std::size_t total = 0;
    std::string setCommunity;
    KitDecision kit = KitDecision::kNone;
    ProbeSettings settings{0, 0};
    long jobs = kDefaultJobs;
    FleetFormat format = FleetFormat::kText;
};

// Standard input as a list reads it: its limits are kept by reading no more than one byte
// past the largest list.
std::string ReadStandardInput() {
    std::string text;
    std::streambuf* buffer = std::cin.rdbuf();
    char chunk[65536];
    while (text.size() <= kMaxHostListBytes) {
        const std::streamsize got =
            buffer->sgetn(chunk, static_cast<std::streamsize>(
                                     std::min(sizeof chunk, kMaxHostListBytes + 1 - text.size())));
        if (got <= 0) {
            break;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    return text;
}

// The plan's hosts in order, each with the community and address the command line gives
// it; reads each list as it goes.
class HostStream {
  public:
    explicit HostStream(const FleetPlan& plan) : plan_(plan) {}

    // The next host; false at the end or at a list that fails (see Error).
    bool Next(FleetHost& host) {
        if (!Raw(host)) {
            return false;
        }
        if (host.community.empty()) {
            host.community = plan_.community;
        }
        if (!plan_.address.empty() && plan_.total == 1 && host.address.empty()) {
            host.address = plan_.address;
        }
        return true;
    }

    const std::string& Error() const { return error_; }

  private:
    bool Raw(FleetHost& host) {
        if (argument_ < plan_.arguments.size()) {
            host = plan_.arguments[argument_++];
            return true;
        }
        for (;;) {
            if (!reader_) {
                if (list_ == plan_.lists.size() || !error_.empty() || !Open(plan_.lists[list_])) {
                    return false;
                }
            }
            switch (reader_->Read(host, error_)) {
                case HostListReader::Next::kHost:
                    return true;
                case HostListReader::Next::kError:
                    return false;
                case HostListReader::Next::kEnd:
                    reader_.reset();
                    ++list_;
                    break;
            }
        }
    }

    bool Open(const std::string& list) {
        if (list == "-") {
            stream_ = std::make_unique<std::istringstream>(plan_.input);
            reader_ = std::make_unique<HostListReader>(*stream_, "standard input");
            return true;
        }
        auto file = std::make_unique<std::ifstream>();
        if (!OpenHostListFile(list, *file, error_)) {
            return false;
        }
        stream_ = std::move(file);
        reader_ = std::make_unique<HostListReader>(*stream_, list);
        return true;
    }

    const FleetPlan& plan_;
    std::size_t argument_ = 0;
    std::size_t list_ = 0;
    std::unique_ptr<std::istream> stream_;
    std::unique_ptr<HostListReader> reader_;
    std::string error_;
};

// The hosts from the arguments, then from each --hosts list in turn, or from standard input
// when neither names one and standard input is not a terminal. Checks every host as the run
// will see it and counts them, keeping none.
bool CollectHosts(const CommandLine& line, FleetPlan& plan) {
    plan.community = Option(line, "--community", "public");
    for (std::size_t i = 1; i < line.arguments.size(); ++i) {
        FleetHost host{line.arguments[i], "", ""};
        std::string why;
        if (!HostFitsRecord(host, why)) {
            Complain("HOST " + host.name.substr(0, 60) + ": " + why);
            return false;
        }
        plan.arguments.push_back(host);
    }
    // Every --hosts list in the order given; standard input can be named once only.
    for (const auto& [name, value] : line.optionList) {
        if (name == "--hosts") {
            plan.lists.push_back(value);
        }
    }
    if (std::count(plan.lists.begin(), plan.lists.end(), "-") > 1) {
        Complain("--hosts -: standard input can be read only once");
        return false;
    }
    if (plan.lists.empty() && plan.arguments.empty() && !ZentIsTerminal(ZENT_STDIN)) {
        plan.lists.push_back("-");
    }
    if (std::count(plan.lists.begin(), plan.lists.end(), "-") != 0) {
        plan.input = ReadStandardInput();
    }
    // The first pass: every host counted and checked, the first one kept for --address.
    HostStream check(plan);
    FleetHost first;
    std::string unfit;
    for (FleetHost host; check.Next(host);) {
        std::string why;
        if (unfit.empty() && !HostFitsRecord(host, why)) {
            unfit = "host " + host.name + ": " + why;
        }
        if (plan.total++ == 0) {
            first = host;
        }
    }
    if (!check.Error().empty()) {
        Complain(check.Error());
        return false;
    }
    if (plan.total == 0) {
        Complain(
            "probe needs a plug-in and a host: zentctl probe PLUGIN HOST..., or hosts from "
            "--hosts FILE or standard input");
        return false;
    }
    const auto address = line.options.find("--address");
    if (address != line.options.end()) {
        // One address for several servers would send every probe to the same agent.
        if (plan.total != 1) {
            Complain(
                "--address names the address of one host; give addresses of several in "
                "the second column of a host list");
            return false;
        }
        plan.address = address->second;
        if (first.address.empty()) {
            first.address = plan.address;
        }
        std::string why;
        unfit = HostFitsRecord(first, why) ? "" : "host " + first.name + ": " + why;
    }
    if (!unfit.empty()) {
        Complain(unfit);
        return false;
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
           ReadWholeOption(line, "--jobs", 1, kMaxJobs, plan.jobs) && CollectHosts(line, plan);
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

    // True when a record held an answer outside 0, 1 and 2.
    bool Misbehaved() const { return misbehaved_; }

    // Writes the records that are next in input order and redraws the progress line.
    void Update() {
        std::string records;
        while (std::optional<FleetFinished> finished = run_.TakeNext()) {
            records += Record(finished->host, finished->result);
        }
        Write(records);
        if (progress_) {
            std::cerr << "\r" << FleetProgress(run_.Counts(), plan_.total, Seconds()) << "\x1b[K"
                      << std::flush;
        }
    }

    // After a stop: writes every record there is, in input order, and says which hosts
    // have none.
    std::string Flush() {
        std::string records;
        std::vector<std::string> missing;
        for (const FleetHeld& held : run_.Held()) {
            if (held.result) {
                records += Record(held.host, *held.result);
            } else if (missing.size() < kNamesShown) {
                missing.push_back(held.host.name);
            }
        }
        while (missing.size() < kNamesShown) {
            const std::optional<FleetHost> skipped = run_.SkipNext();
            if (!skipped) {
                break;
            }
            missing.push_back(skipped->name);
        }
        Write(records);
        ClearProgress();
        return NotProbed(missing, run_.Counts().running);
    }

    void ClearProgress() {
        if (progress_) {
            std::cerr << "\r\x1b[K" << std::flush;
        }
    }

  private:
    static constexpr std::size_t kNamesShown = 20;

    std::string Record(const FleetHost& host, const FleetResult& result) {
        ++written_;
        misbehaved_ = misbehaved_ || (result.answer != ZENT_YES && result.answer != ZENT_NO &&
                                      result.answer != ZENT_ERROR);
        return FleetRecord(plan_.format, host, result);
    }

    void Write(const std::string& records) {
        if (records.empty()) {
            return;
        }
        // The progress line goes first, so that records never land in the middle of it
        // when both streams show on the same terminal.
        ClearProgress();
        std::cout << records << std::flush;
    }

    // `names`: the first of the hosts without a record.
    std::string NotProbed(const std::vector<std::string>& names, std::size_t running) const {
        const std::size_t missing = plan_.total - written_;
        std::string text = "interrupted: " + std::to_string(missing) + " of " +
                           std::to_string(plan_.total) + " hosts not probed";
        if (running != 0) {
            text += " (" + std::to_string(running) + " abandoned while running)";
        }
        if (missing != 0) {
            text += ":";
        }
        for (const std::string& name : names) {
            text += " " + name;
        }
        if (missing > names.size()) {
            text += " and " + std::to_string(missing - names.size()) + " more";
        }
        return text;
    }

    const FleetPlan& plan_;
    FleetRun& run_;
    const bool progress_;
    const std::chrono::steady_clock::time_point start_;
    std::size_t written_ = 0;
    bool misbehaved_ = false;
};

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
    const long jobs =
        JobsWithinDescriptors(std::min<long>(plan.jobs, static_cast<long>(plan.total)));
    // Enough look-ahead that a slow host holds up no worker while the ones behind it end;
    // bounded, so that the memory of a run does not grow with its hosts.
    const std::size_t window = static_cast<std::size_t>(jobs) * kWindowPerJob;

    FleetCounts counts;
    bool misbehaved = false;
    double seconds = 0;
    std::string listError;
    {
        HostStream hosts(plan);
        FleetRun run([&hosts](FleetHost& host) { return hosts.Next(host); },
                     MakeProbe(plan, export_), static_cast<std::size_t>(jobs), window);
        FleetReporter reporter(plan, run);
        while (!run.Over()) {
            run.WaitForChange(kPollInterval);
            if (ZentStopRequested() != 0) {
                run.Stop();
                const std::string notProbed = reporter.Flush();
                counts = run.Counts();
                if (plan.format == FleetFormat::kText) {
                    std::cerr << FleetSummary(counts, reporter.Seconds()) << "\n";
                }
                Complain(notProbed);
                std::cout.flush();
                std::cerr.flush();
                // Probes still running may wait many seconds for a silent agent: they are
                // abandoned rather than awaited, and nothing is torn down under them.
                std::_Exit(EXIT_INTERRUPTED);
            }
            reporter.Update();
        }
        reporter.Update();
        reporter.ClearProgress();
        counts = run.Counts();
        seconds = reporter.Seconds();
        misbehaved = reporter.Misbehaved();
        listError = hosts.Error();
    }
    FreeLibrary(module);
    if (plan.format == FleetFormat::kText) {
        std::cerr << FleetSummary(counts, seconds) << "\n";
    }
    if (misbehaved) {
        Complain("the plug-in answered outside 0, 1 and 2");
        return EXIT_BAD_PLUGIN;
    }
    if (!listError.empty() || counts.done != plan.total) {
        // A list changed between its check and the run.
        Complain(listError.empty() ? "the host lists changed while they were probed" : listError);
        return EXIT_USAGE;
    }
    return counts.error != 0 ? EXIT_PROBE_ERROR : EXIT_OK;
}

}  // namespace zentctl

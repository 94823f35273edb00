// The discovery benchmark: an inventory of servers (1,000 by default) of the kind both
// example groups list (SERVER.KORVEX, so every server is asked by the TESSA group and by the
// ORVIK group), served by agents that answer yes to both, no to both, or nothing at all.
// Times `zentctl discover` beside the matching fleet probes, `zentctl probe` of each
// group's plug-in over the same servers one after the other, and prints both peaks.
//
// Needs root (the agents listen on port 161). Exit status 0 when every answer was right,
// 1 when an answer was wrong or the benchmark could not run, 77 when port 161 may not be
// bound outside CI; a missed target is reported, not failed.
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/fleet/agent_group.h"
#include "bench/fleet/fleet_plan.h"
#include "bench/fleet/measured_run.h"
#include "tests/support/agent_peers.h"
#include "tests/support/example_files.h"
#include "tests/support/temp_prefix.h"

namespace fleetbench {
namespace {

constexpr int kExitSkipped = 77;
constexpr std::size_t kAddressesPerAgent = 250;
constexpr double kTarget = 1.2;  // discover against the fleet probes it stands for

constexpr const char* kOrvikTable = "1.3.6.1.4.1.59081.2.18.22.1.2.10.1";
// Yes to both plug-ins: TESSA's private type value, and an ORVIK table row naming the
// product.
const std::map<std::string, std::string> kYesValues = {
    {kPrivateTypeOid, "4"},
    {kSysDescrOid, "bench agent"},
    {std::string(kOrvikTable) + ".1.1", "mgr-1"},
    {std::string(kOrvikTable) + ".2.1", "Korvex ORVIK"},
    {std::string(kOrvikTable) + ".3.1", "7.1"}};
// No to both: another private value, and no ORVIK table.
const std::map<std::string, std::string> kNoValues = {{kPrivateTypeOid, "40"},
                                                      {kSysDescrOid, "bench agent"}};

struct Options {
    int servers = 1000;
    int jobs = 500;
    int timeout = 2;
    int retries = 0;
    int rounds = 3;
    std::string zentctl = ZENT_ZENTCTL;
    std::string tessa = ZENT_TESSA_PLUGIN;
    std::string orvik = ZENT_ORVIK_PLUGIN;
};

bool ParseOptions(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        int* slot = name == "--servers"   ? &options->servers
                    : name == "--jobs"    ? &options->jobs
                    : name == "--timeout" ? &options->timeout
                    : name == "--retries" ? &options->retries
                    : name == "--rounds"  ? &options->rounds
                                          : nullptr;
        char* end = nullptr;
        const long value = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : -1;
        if (slot == nullptr || end == nullptr || *end != '\0' || value < 0 || value > 64000) {
            std::fprintf(stderr,
                         "usage: discover_bench [--servers N] [--jobs N] [--timeout S] "
                         "[--retries R] [--rounds K]\n");
            return false;
        }
        *slot = static_cast<int>(value);
        ++i;
    }
    return options->servers > 0 && options->jobs > 0 && options->timeout > 0 && options->rounds > 0;
}

// Every agent socket, every probe's socket and every child's pipes need descriptors.
void RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Runs zentctl; false after saying why when it fails.
bool Zentctl(const Options& options, const std::vector<std::string>& args,
             const std::string& scratch) {
    std::vector<std::string> argv = {options.zentctl};
    argv.insert(argv.end(), args.begin(), args.end());
    const MeasuredRun run = RunMeasured(argv, scratch);
    if (run.exitCode != 0) {
        std::fprintf(stderr, "discover_bench: zentctl %s failed (%d): %s\n", args.front().c_str(),
                     run.exitCode, run.err.c_str());
        return false;
    }
    return true;
}

// A console with both example groups, their plug-ins the built ones, and the servers in
// the inventory, written straight into the database (one transaction, not a thousand runs).
bool PrepareConsole(const Options& options, const zent_test::TempPrefix& prefix,
                    const std::vector<FleetHost>& fleet, const std::string& scratch) {
    if (!Zentctl(options, {"init"}, scratch)) {
        return false;
    }
    const std::string g = zent_test::StageExampleFiles(prefix);
    for (const auto& [windows, built] :
         {std::pair<std::string, std::string>{"g:\\tldev\\bin\\w32id\\gtypetessa.dll",
                                              options.tessa},
          {"g:\\tldev\\bin\\w32id\\gtypeorvik.dll", options.orvik}}) {
        const std::string staged = zent_test::OnDriveG(g, windows);
        std::filesystem::remove(staged);
        std::filesystem::create_symlink(built, staged);
    }
    for (const char* request : {"examples/miravel.ini", "examples/orvik.ini"}) {
        if (!Zentctl(options, {"install", zent_test::SharedFile(request)}, scratch)) {
            return false;
        }
    }
    const std::string db = prefix.Path("drive_c/ZENT/DATABASE/zentdb.sqlite3");
    sqlite3* handle = nullptr;
    bool ok = sqlite3_open(db.c_str(), &handle) == SQLITE_OK &&
              sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(handle,
                                  "INSERT INTO zent_server (oId, name, address, type, subType, "
                                  "getCommunity, setCommunity) VALUES (?1, ?2, ?3, 1, 2, "
                                  "'public', 'private')",
                                  -1, &insert, nullptr) == SQLITE_OK;
    for (std::size_t i = 0; ok && i < fleet.size(); ++i) {
        const std::string name = "srv-" + std::to_string(i + 1);
        sqlite3_bind_int(insert, 1, static_cast<int>(i + 1));
        sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, fleet[i].address.c_str(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
    }
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) {
        std::fprintf(stderr, "discover_bench: cannot fill the inventory: %s\n",
                     sqlite3_errmsg(handle));
    }
    sqlite3_close(handle);
    return ok;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int Run(const Options& options) {
    RaiseDescriptorLimit();
    const std::vector<FleetHost> fleet = PlanFleet(options.servers);
    std::string why;
    bool denied = false;
    if (!zent_test::AgentPortAvailable(fleet.front().address, &why, &denied)) {
        std::fprintf(stderr, "discover_bench: %s\n", why.c_str());
        return denied && !zent_test::AgentRunningInCi() ? kExitSkipped : 1;
    }
    zent_test::TempPrefix prefix;
    const std::string scratch = prefix.MakeDir("discover-bench");
    if (!PrepareConsole(options, prefix, fleet, scratch)) {
        return 1;
    }

    // The fleet's slow hosts answer promptly here: yes, no and silent only.
    std::vector<std::string> yes = AddressesOf(fleet, HostKind::kYes);
    const std::vector<std::string> slow = AddressesOf(fleet, HostKind::kSlow);
    yes.insert(yes.end(), slow.begin(), slow.end());
    std::vector<std::string> no = AddressesOf(fleet, HostKind::kNo);
    const std::size_t silent = AddressesOf(fleet, HostKind::kSilent).size();
    std::printf("%d servers (SERVER.KORVEX, asked by both groups): yes %zu, no %zu, silent %zu\n",
                options.servers, yes.size(), no.size(), silent);
    std::vector<std::unique_ptr<AgentGroup>> agents;
    for (const auto& [addresses, values] : {std::pair{&yes, &kYesValues}, {&no, &kNoValues}}) {
        for (std::size_t at = 0; at < addresses->size(); at += kAddressesPerAgent) {
            const std::vector<std::string> part(
                addresses->begin() + static_cast<long>(at),
                addresses->begin() +
                    static_cast<long>(std::min(addresses->size(), at + kAddressesPerAgent)));
            agents.push_back(std::make_unique<AgentGroup>());
            if (!agents.back()->Start(AgentProgram::kSnmpd, part, *values, &why)) {
                std::fprintf(stderr, "discover_bench: %s\n", why.c_str());
                return 1;
            }
        }
    }
    std::vector<std::string> answering = yes;
    answering.insert(answering.end(), no.begin(), no.end());
    if (const auto missing = AwaitAnswers(answering, 60000); !missing.empty()) {
        std::fprintf(stderr, "discover_bench: %zu agents never answered (first %s)\n",
                     missing.size(), missing.front().c_str());
        return 1;
    }

    const std::string hosts = prefix.Path("discover-bench/hosts.txt");
    {
        std::ofstream out(hosts);
        for (std::size_t i = 0; i < fleet.size(); ++i) {
            out << "srv-" << i + 1 << " " << fleet[i].address << "\n";
        }
    }
    const std::string jobs = std::to_string(options.jobs);
    const std::string timeout = std::to_string(options.timeout);
    const std::string retries = std::to_string(options.retries);
    // TESSA: yes, no, error; ORVIK: yes, no, and no for a silent server (a table it cannot
    // read is no).
    char expected[160];
    std::snprintf(expected, sizeof expected, "%zu questions: %zu yes, %zu no, %zu error",
                  2 * fleet.size(), 2 * yes.size(), 2 * no.size() + silent, silent);

    std::vector<double> discoverWall, probeWall;
    long discoverRss = 0, probeRss = 0;
    bool right = true;
    for (int round = 0; round < options.rounds; ++round) {
        const MeasuredRun discover = RunMeasured(
            {options.zentctl, "discover", "-j", jobs, "-t", timeout, "-r", retries}, scratch);
        if (discover.err.find(expected) == std::string::npos) {
            std::fprintf(stderr, "discover_bench: discover said \"%s\", expected \"%s\"\n",
                         discover.err.c_str(), expected);
            right = false;
        }
        double probes = 0;
        for (const std::string& plugin : {options.tessa, options.orvik}) {
            const MeasuredRun probe = RunMeasured({options.zentctl, "probe", plugin, "--hosts",
                                                   hosts, "-j", jobs, "-t", timeout, "-r", retries},
                                                  scratch);
            probes += probe.wallSeconds;
            probeRss = std::max(probeRss, probe.maxRssKb);
        }
        discoverWall.push_back(discover.wallSeconds);
        discoverRss = std::max(discoverRss, discover.maxRssKb);
        probeWall.push_back(probes);
        std::printf("round %d: discover %.2f s, probe tessa + probe orvik %.2f s\n", round + 1,
                    discover.wallSeconds, probes);
    }
    const double d = Median(discoverWall);
    const double p = Median(probeWall);
    // The floor: TESSA asks a silent server two questions, each its whole time-out on every
    // send, whatever the tool.
    const double floor = 2.0 * options.timeout * (options.retries + 1);
    std::printf(
        "discover median %.2f s; fleet probes of both plug-ins median %.2f s; ratio %.2f "
        "(target <= %.1f: %s); floor (TESSA's two questions of a silent server) %.1f s\n",
        d, p, d / p, kTarget, d / p <= kTarget ? "PASS" : "MISS", floor);
    std::printf("peak memory: discover %.1f MiB, probe %.1f MiB\n", discoverRss / 1024.0,
                probeRss / 1024.0);
    return right ? 0 : 1;
}

}  // namespace
}  // namespace fleetbench

int main(int argc, char** argv) {
    fleetbench::Options options;
    if (!fleetbench::ParseOptions(argc, argv, &options)) {
        return 1;
    }
    return fleetbench::Run(options);
}

// Installs one application into console databases that already hold 10, 1,000 and 10,000
// applications (each in its own group), and prints the median cost per install for each
// size and the ratio of the largest to the smallest. Every look-up of the install goes
// through an index, so the ratio should stay close to 1.
//
// Each size gets its own temporary prefix, filled once in a single transaction per table.
// The application installed by an iteration is removed again outside the timed part, so
// every iteration sees the same database.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "dbstore/nmdb.h"
#include "instlnch.h"
#include "platform/win32/debug.h"
#include "platform/win32/fixed_text.h"
#include "platform/win32/path.h"
#include "platform/win32/profile.h"
#include "tests/support/install/install_request.h"

namespace {

namespace fs = std::filesystem;

constexpr char kIniFile[] = "C:\\ZENT\\ZENTGR.INI";

// A temporary Windows machine with `apps` applications already registered.
class BenchPrefix {
  public:
    explicit BenchPrefix(int apps) {
        char pattern[] = "/tmp/zent-install-bench-XXXXXX";
        root_ = mkdtemp(pattern);
        setenv("ZENT_PREFIX", root_.c_str(), 1);
        dbstore::ResetDefaultConnection();
        fs::create_directories(ZentHostPath("C:\\ZENT"));
        WriteProfileStringA(WININI_SEC_TARNLINK, WININI_ENT_INIFILE, kIniFile);
        dbstore::CreateDefaultDatabase();
        dbstore::LoadSubtypes(
            {{1, 1, "Server", "Generic"}, {1, 2, "Server", "Korvex"}, {2, 1, "Node", "Korvex"}},
            true);
        for (const char* file :
             {"C:\\APPS\\tool.exe", "C:\\APPS\\probe.dll", "C:\\APPS\\tool.bmp"}) {
            fs::path host = ZentHostPath(file);
            fs::create_directories(host.parent_path());
            std::ofstream(host) << "staged\n";
        }
        Populate(apps);
    }
    ~BenchPrefix() {
        dbstore::ResetDefaultConnection();
        fs::remove_all(root_);
    }

  private:
    // One group per application, each group with a SERVER group-type row, added in one
    // transaction per table.
    static void Populate(int apps) {
        CNmDb3Setup setup(1);
        CNmDb2ApplicationGroup groups;
        CNmDb2Application applications;
        CNmDb2ApplicationType types;
        groups.SetPartitionMain(nullptr);
        applications.SetPartitionMain(nullptr);
        types.SetPartitionMain(nullptr);
        auto* group = static_cast<SNmDbApplicationGroupMain*>(groups.GetData());
        auto* app = static_cast<SNmDbApplicationMain*>(applications.GetData());
        auto* type = static_cast<SNmDbApplicationTypeMain*>(types.GetData());

        std::vector<LONG> groupIds;
        groups.AddOneStart();
        for (int i = 0; i < apps; ++i) {
            group->applGroupId = 0;
            std::snprintf(group->applGroupTag, sizeof group->applGroupTag, "GROUP%06d", i);
            zent_text::PutFixed(group->integrationDll, "C:\\APPS\\probe.dll");
            groups.AddOne();
            groupIds.push_back(group->applGroupId);
        }
        groups.AddOneFinish();

        applications.AddOneStart();
        types.AddOneStart();
        for (int i = 0; i < apps; ++i) {
            std::memset(app, 0, sizeof *app);
            app->applGroupId = groupIds[i];
            app->tarnlinkVersion = 300;
            std::snprintf(app->applTag, sizeof app->applTag, "APP%06d", i);
            zent_text::PutFixed(app->bitMap, "C:\\APPS\\tool.bmp");
            zent_text::PutFixed(app->menuItemStr, "Populated");
            applications.AddOne();
            type->applGroupId = groupIds[i];
            type->type = 1;
            type->subType = 0;
            types.AddOne();
        }
        types.AddOneFinish();
        applications.AddOneFinish();
    }

    std::string root_;
};

ZENT_AppConfig BenchRequest() {
    return zent_test::AppConfigOf({
        {"AppId", "BENCHAPP"},
        {"AttributeTag", "BENCHGRP"},
        {"AppName", "tool.exe"},
        {"AppPath", "C:\\APPS"},
        {"ObjectToLaunchFor", "SERVER,NODE.KORVEX"},
        {"DllName", "probe.dll"},
        {"MenuName", "Bench"},
        {"BitmapFile", "tool.bmp"},
    });
}

void BM_Install(benchmark::State& state) {
    BenchPrefix prefix(static_cast<int>(state.range(0)));
    const ZENT_AppConfig config = BenchRequest();
    for (auto _ : state) {
        if (ZENTAppLaunchInstall(&config) != 0) {
            state.SkipWithError("install failed");
            break;
        }
        state.PauseTiming();
        if (ZENTAppLaunchDeInstall("BENCHGRP") != 0) {
            state.SkipWithError("deinstall failed");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Install)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Keeps the median of each size while reporting as usual.
class MedianReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.aggregate_name == "median") {
                medians[run.run_name.args] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;  // by argument text
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [size, median] : reporter.medians) {
        std::printf("median install with %s applications stored: %.1f us\n", size.c_str(), median);
    }
    if (reporter.medians.count("10") && reporter.medians.count("10000")) {
        std::printf("ratio 10000 : 10 = %.2f (target: within 1.5)\n",
                    reporter.medians["10000"] / reporter.medians["10"]);
    }
    benchmark::Shutdown();
    return 0;
}

#include "bench/support/bench_run.h"

#include <cstdio>

#include "bench/support/settled_settings.h"

namespace benchsupport {

bool StartAgent(const char* program, const char* address,
                const std::vector<std::string>& extraConfig, zent_test::NetSnmpAgent& agent) {
    std::string why;
    bool denied = false;
    if (!zent_test::AgentPortAvailable(address, &why, &denied) ||
        !agent.Start(address, extraConfig, &why)) {
        std::fprintf(stderr, "%s: %s\n", program, why.c_str());
        return false;
    }
    return true;
}

ZENTIsMyTypeProc LoadProbe(const char* program, const char* path, HMODULE* module) {
    *module = ZentLoadHostLibrary(path);
    const FARPROC proc = *module != nullptr ? GetProcAddress(*module, "ZENTIsMyType") : nullptr;
    if (proc == nullptr) {
        std::fprintf(stderr, "%s: cannot load %s\n", program, path);
        if (*module != nullptr) {
            FreeLibrary(*module);
            *module = nullptr;
        }
        return nullptr;
    }
    // FARPROC stands for any procedure; the export's real signature is known here.
    return reinterpret_cast<ZENTIsMyTypeProc>(reinterpret_cast<void (*)()>(proc));
}

void RunBenchmarks(int* argc, char** argv, RatioReporter& reporter) {
    wait_until_settings_are_old();
    benchmark::Initialize(argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
}

}  // namespace benchsupport

// zentctl check: what an integrator needs to know before shipping a probe plug-in — does it
// load as the console loads it, does it export ZENTIsMyType by its plain name, what else
// does it export, and (given a host) what does one call answer and how long does it take.
#include <chrono>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/module.h"
#include "platform/win32/module_exports.h"
#include "platform/win32/path.h"
#include "plugins/common/probe_request.h"
#include "plugins/common/server_probe_info.h"
#include "plugins/gtypeorvik/orvik_probe.h"
#include "plugins/gtypetessa/tessa_probe.h"
#include "tools/zentctl/commands.h"
#include "tools/zentctl/exit_codes.h"
#include "tools/zentctl/probe_plugin.h"
#include "tools/zentctl/text_util.h"

namespace zentctl {

const char kCheckHelp[] =
    "Usage: zentctl [--prefix DIR] check PLUGIN [HOST] [--community C] [--timeout S]\n"
    "                                    [--retries N]\n"
    "\n"
    "Checks a probe plug-in before it ships: loads PLUGIN as the console does and says\n"
    "whether it loads (with the loader's reason when it does not, e.g. a library it needs\n"
    "is missing), whether it exports ZENTIsMyType by its plain name (the console binds\n"
    "that name; a C++ name without extern \"C\" is not found), and every other name it\n"
    "exports, read from the file's dynamic symbol table. With HOST it also calls\n"
    "ZENTIsMyType once, as the console does, and shows the answer and the time taken;\n"
    "for gtypetessa and gtypeorvik the kit's own copy of the decision then asks the agent\n"
    "again and says how the answer was reached (the second ORVIK question writes no\n"
    "trace). PLUGIN is a host path (starting with '/') or a Windows path in the prefix.\n"
    "\n"
    "Options:\n"
    "  --community C  community for reads in the server record (default public)\n"
    "  --timeout S    seconds per send for the second question, 1 to 60 (default: the\n"
    "                 plug-in's own, 10 for gtypetessa, 8 for gtypeorvik); the plug-in's\n"
    "                 own call always uses its built-in settings\n"
    "  --retries N    sends after the first for the second question, 0 to 10 (default:\n"
    "                 the plug-in's own, 3 for gtypetessa, 1 for gtypeorvik)\n"
    "\n"
    "Exit status: 0 the plug-in is fit to ship (it loads, exports ZENTIsMyType and, with\n"
    "HOST, answers 0, 1 or 2); 5 it is not (see the output); 2 usage error.\n";

namespace {

const char* AnswerText(std::int32_t answer) {
    switch (answer) {
        case ZENT_YES:
            return "yes";
        case ZENT_NO:
            return "no";
        case ZENT_ERROR:
            return "error";
        default:
            return "not a valid answer";
    }
}

bool ParseBounded(const std::string& text, int low, int high, int* out) {
    if (text.empty() || text.size() > 6 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const int value = std::stoi(text);
    if (value < low || value > high) {
        return false;
    }
    *out = value;
    return true;
}

// A decorated (C++) name that decodes to ZENTIsMyType: the console will not find it.
const ZentModuleExport* DecoratedProbe(const std::vector<ZentModuleExport>& exports) {
    for (const ZentModuleExport& e : exports) {
        if (e.name != e.readable && e.readable.rfind("ZENTIsMyType(", 0) == 0) {
            return &e;
        }
    }
    return nullptr;
}

struct Settings {
    int timeout = 0;
    int retries = 0;
    bool timeoutGiven = false;
    bool retriesGiven = false;
};

// How the kit's own decision answers now, for the plug-ins whose decision the kit has.
bool KitReason(const std::string& pluginPath, const ServerProbeInfo& info, const Settings& given,
               ProbeOutcome* outcome) {
    const KitDecision decision = KitDecisionOf(pluginPath);
    if (decision == KitDecision::kNone) {
        return false;
    }
    const bool orvik = decision == KitDecision::kOrvik;
    ProbeSettings settings = orvik ? kOrvikSettings : kTessaSettings;
    if (given.timeoutGiven) {
        settings.timeoutSeconds = given.timeout;
    }
    if (given.retriesGiven) {
        settings.retries = given.retries;
    }
    *outcome = orvik ? OrvikProbe(ReadProbeRequest(info), settings, nullptr)
                     : TessaProbe(ReadProbeRequest(info), settings);
    return true;
}

}  // namespace

int RunCheck(const CommandLine& line) {
    if (line.arguments.empty() || line.arguments.size() > 2) {
        Complain("check needs a plug-in and at most one host: zentctl check PLUGIN [HOST]");
        return EXIT_USAGE;
    }
    const std::string& pluginPath = line.arguments[0];
    const bool withHost = line.arguments.size() == 2;
    Settings settings;
    const struct {
        const char* name;
        int high;
        int* target;
        bool* given;
    } numbers[] = {{"--timeout", 60, &settings.timeout, &settings.timeoutGiven},
                   {"--retries", 10, &settings.retries, &settings.retriesGiven}};
    for (const auto& number : numbers) {
        const auto it = line.options.find(number.name);
        if (it == line.options.end()) {
            continue;
        }
        const int low = number.target == &settings.timeout ? 1 : 0;
        if (!ParseBounded(it->second, low, number.high, number.target)) {
            Complain(std::string(number.name) + " needs a whole number from " +
                     std::to_string(low) + " to " + std::to_string(number.high) + ", not '" +
                     it->second + "'");
            return EXIT_USAGE;
        }
        *number.given = true;
    }
    ServerProbeInfo info{};
    if (withHost) {
        const auto community = line.options.find("--community");
        const std::string get = community != line.options.end() ? community->second : "public";
        if (!FillSlot(info.szServerName, sizeof info.szServerName, line.arguments[1]) ||
            !FillSlot(info.szGetCommunity, sizeof info.szGetCommunity, get) ||
            !FillSlot(info.szSetCommunity, sizeof info.szSetCommunity, "private")) {
            Complain("HOST or --community is too long for the server record (at most " +
                     std::to_string(sizeof info.szServerName - 1) + " and " +
                     std::to_string(sizeof info.szGetCommunity - 1) + " characters)");
            return EXIT_USAGE;
        }
    }

    // A path starting with '/' is a host path given on this command line; anything else is
    // a Windows path, which the platform never lets out of the prefix.
    const bool hostPath = pluginPath.rfind('/', 0) == 0;
    const std::string file = hostPath ? pluginPath : ZentHostPath(pluginPath.c_str());
    std::vector<std::string> unfit;
    std::cout << "plug-in: " << Printable(pluginPath);
    if (!hostPath) {
        std::cout << " (" << (file.empty() ? "no host path" : Printable(file)) << ")";
    }
    std::cout << "\n";

    const HMODULE module =
        hostPath ? ZentLoadHostLibrary(pluginPath.c_str()) : LoadLibraryA(pluginPath.c_str());
    if (module != nullptr) {
        std::cout << "loads: yes\n";
    } else {
        std::cout << "loads: no: " << Printable(ZentLastLoadError()) << "\n";
        unfit.push_back("it does not load");
    }

    std::vector<ZentModuleExport> exports;
    std::string exportsError;
    const bool listed = !file.empty() && ZentReadModuleExports(file, &exports, &exportsError);
    bool plainProbe = false;
    if (module != nullptr) {
        plainProbe = GetProcAddress(module, "ZENTIsMyType") != nullptr;
    } else if (listed) {
        for (const ZentModuleExport& e : exports) {
            plainProbe = plainProbe || e.name == "ZENTIsMyType";
        }
    }
    if (plainProbe) {
        std::cout << "ZENTIsMyType: exported by its plain name\n";
    } else if (module == nullptr && !listed) {
        std::cout << "ZENTIsMyType: unknown (the file can neither be loaded nor read)\n";
    } else {
        std::cout << "ZENTIsMyType: not exported by its plain name";
        if (const ZentModuleExport* decorated = listed ? DecoratedProbe(exports) : nullptr) {
            std::cout << " (only as the C++ name " << decorated->name
                      << ": declare it extern \"C\")";
        }
        std::cout << "\n";
        unfit.push_back("ZENTIsMyType is not exported by its plain name");
    }
    if (!listed) {
        std::cout << "other exports: unknown: "
                  << Printable(file.empty() ? "no host path for the plug-in" : exportsError)
                  << "\n";
    } else {
        std::vector<const ZentModuleExport*> others;
        for (const ZentModuleExport& e : exports) {
            if (e.name != "ZENTIsMyType") {
                others.push_back(&e);
            }
        }
        std::cout << "other exports: " << (others.empty() ? "none" : std::to_string(others.size()))
                  << "\n";
        for (const ZentModuleExport* e : others) {
            std::cout << "  " << Printable(e->name) << (e->function ? " (function" : " (data");
            if (e->readable != e->name) {
                std::cout << ": " << Printable(e->readable);
            }
            std::cout << ")\n";
        }
    }

    if (withHost && module != nullptr && plainProbe) {
        const FARPROC proc = GetProcAddress(module, "ZENTIsMyType");
        const auto probe = reinterpret_cast<ZENTIsMyTypeProc>(reinterpret_cast<void (*)()>(proc));
        const auto start = std::chrono::steady_clock::now();
        const std::int32_t answer = probe(&info);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
        std::ostringstream seconds;
        seconds << std::fixed << std::setprecision(3) << static_cast<double>(us) / 1e6;
        std::cout << "call: " << Printable(line.arguments[1]) << ": " << AnswerText(answer)
                  << " (answered " << answer << " in " << seconds.str() << " s)\n";
        if (answer != ZENT_YES && answer != ZENT_NO && answer != ZENT_ERROR) {
            unfit.push_back("it answered " + std::to_string(answer) + ", not 0, 1 or 2");
        } else if (ProbeOutcome outcome; KitReason(pluginPath, info, settings, &outcome)) {
            std::cout << "reason: " << Printable(outcome.reason);
            if (outcome.answer != answer) {
                std::cout << " (asked again, the agent now gives " << AnswerText(outcome.answer)
                          << ")";
            }
            std::cout << "\n";
        }
    } else if (withHost) {
        std::cout << "call: not made (no ZENTIsMyType to call)\n";
    }
    // Timers the plug-in left with the thread may come due while the second question
    // waits, so the plug-in stays loaded until here.
    if (module != nullptr) {
        FreeLibrary(module);
    }

    if (unfit.empty()) {
        std::cout << "verdict: fit to ship\n";
        return EXIT_OK;
    }
    std::cout << "verdict: not fit to ship:";
    for (std::size_t n = 0; n < unfit.size(); ++n) {
        std::cout << (n == 0 ? " " : "; ") << unfit[n];
    }
    std::cout << "\n";
    return EXIT_BAD_PLUGIN;
}

}  // namespace zentctl

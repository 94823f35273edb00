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
#include "platform/win32/module_trial.h"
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
    "Usage: zentctl [--prefix DIR] check PLUGIN [HOST] [-c|--community C]\n"
    "                                    [-t|--timeout S] [-r|--retries N] [--limit S]\n"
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
    "The plug-in is loaded and called in a process of its own: one that crashes, never\n"
    "returns or ends the process is not fit to ship, and check says so.\n"
    "\n"
    "Options:\n"
    "  -c, --community C  community for reads in the server record (default public)\n"
    "  -t, --timeout S    seconds per send for the second question, 1 to 60 (default:\n"
    "                     the plug-in's own, 10 for gtypetessa, 8 for gtypeorvik); the\n"
    "                     plug-in's own call always uses its built-in settings\n"
    "  -r, --retries N    sends after the first for the second question, 0 to 10\n"
    "                     (default: the plug-in's own, 3 for gtypetessa, 1 for gtypeorvik)\n"
    "  --limit S          seconds the plug-in may take to load, and again to answer the\n"
    "                     call, 1 to 3600 (default 120: three times the longest\n"
    "                     unanswered question of the kit's plug-ins, 4 sends of 10 s); a\n"
    "                     plug-in still busy then is stopped and not fit to ship\n"
    "\n"
    "Exit status: 0 the plug-in is fit to ship (it loads, exports ZENTIsMyType and, with\n"
    "HOST, answers 0, 1 or 2); 5 it is not (see the output); 2 usage error.\n";

namespace {

// A plug-in may return any 32-bit number, so the default is a real case; RunCheck then counts the
// answer against the plug-in.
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

// Accepts digits only, so signs, blanks and fractions are refused, and at most six of them, so
// std::stoi can neither throw nor overflow. Leading zeros pass: "007" is 7. The target is written
// only on success and keeps its default otherwise.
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
    // The opening parenthesis belongs to the match: ZENTIsMyType(int) is found,
    // ZENTIsMyTypeEx(int) is not. The result points into the caller's vector and holds only while
    // that is unchanged.
    for (const ZentModuleExport& e : exports) {
        if (e.name != e.readable && e.readable.rfind("ZENTIsMyType(", 0) == 0) {
            return &e;
        }
    }
    return nullptr;
}

// How long the plug-in may take to load, and again to answer: three times the longest
// question the kit's plug-ins leave unanswered (TESSA: 4 sends of 10 s), so that a slow
// agent never makes a sound plug-in look stuck.
constexpr int kDefaultLimitSeconds = 120;
// At this bound the limit in milliseconds is 3,600,000, which fits a DWORD with ample room.
constexpr int kMostLimitSeconds = 3600;

// The given flags tell a number from the command line from a default. Zero could not do that for
// retries, where it is a valid choice meaning a single send. The limit needs no such care, as it
// starts at its own default.
struct Settings {
    int timeout = 0;
    int retries = 0;
    int limit = kDefaultLimitSeconds;
    bool timeoutGiven = false;
    bool retriesGiven = false;
    bool limitGiven = false;
};

// What the load and the call, tried in a process of their own, came to.
struct Trial {
    // Filled from the records that reached this process, so it shows the furthest step completed
    // even when the child died later. With loadEnded false the child ended during the load; with
    // loaded true and answered false no answer came back, because no call was made or because it
    // did not return properly.
    bool loadEnded = false;  // the load returned, with or without a module
    bool loaded = false;
    std::string loadError;
    ZentExportKind probeKind = ZentExportKind::kMissing;
    bool answered = false;
    std::int32_t answer = 0;
    long long answerUs = 0;
    ZentTrialEnd end;
};

// The records the trial's child sends: one when the load returned, one when the call did.
constexpr char kLoadedRecord = 'L';
constexpr char kNotLoadedRecord = 'N';
constexpr char kAnsweredRecord = 'A';

char KindLetter(ZentExportKind kind) {
    return kind == ZentExportKind::kFunction ? 'f' : kind == ZentExportKind::kData ? 'd' : 'm';
}

// The inverse of KindLetter. A letter it does not know counts as missing, so a damaged record
// never leads to a claim that the function exists.
ZentExportKind KindOfLetter(char letter) {
    return letter == 'f'   ? ZentExportKind::kFunction
           : letter == 'd' ? ZentExportKind::kData
                           : ZentExportKind::kMissing;
}

// Loads the plug-in as the console does and, with a host, calls ZENTIsMyType once, in a
// child process, telling this one how far it got.
Trial TryPlugIn(const std::string& pluginPath, bool hostPath, ServerProbeInfo* info, bool withHost,
                int limitSeconds) {
    // Runs in the child, so what it learns reaches this process only through report.Send; setting
    // a captured variable here would not be a way to return a result.
    const auto work = [&](ZentTrialReport& report) {
        const HMODULE module =
            hostPath ? ZentLoadHostLibrary(pluginPath.c_str()) : LoadLibraryA(pluginPath.c_str());
        if (module == nullptr) {
            // The loader's reason is fetched at once, before another call could replace it. There
            // is no module to free on this path.
            report.Send(std::string(1, kNotLoadedRecord) + ZentLastLoadError());
            return;
        }
        const ZentExportKind kind = ZentGetExportKind(module, "ZENTIsMyType");
        // Sent before the call, so that a crash or hang inside ZENTIsMyType still leaves the
        // parent knowing that the load worked and what the export is.
        report.Send(std::string(1, kLoadedRecord) + KindLetter(kind));
        // RunCheck repeats this condition to decide whether a call was made; the two must change
        // together, or a call never attempted would be reported as one that failed.
        if (withHost && kind == ZentExportKind::kFunction) {
            const FARPROC proc = GetProcAddress(module, "ZENTIsMyType");
            const auto probe =
                reinterpret_cast<ZENTIsMyTypeProc>(reinterpret_cast<void (*)()>(proc));
            // Only the call is timed, not the load. The steady clock keeps the figure right when
            // the system time is set meanwhile.
            const auto start = std::chrono::steady_clock::now();
            const std::int32_t answer = probe(info);
            const auto elapsed = std::chrono::steady_clock::now() - start;
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(elapsed);
            // Sent before the module is freed, so a plug-in that answers and then crashes while
            // unloading keeps its answer, and RunCheck can blame the unloading instead of the
            // call.
            report.Send(std::string(1, kAnsweredRecord) + std::to_string(answer) + " " +
                        std::to_string(us.count()));
        }
        FreeLibrary(module);
    };
    // Shows the lines printed so far before a wait that may last minutes, and leaves no buffered
    // text that a child starting as a copy of this process could print a second time.
    std::cout.flush();
    Trial trial;
    trial.end = ZentRunTrial(work, static_cast<DWORD>(limitSeconds) * 1000);
    // Read however the trial ended: the records sent before a crash or time-out are what tell
    // which step it was in.
    for (const std::string& record : trial.end.records) {
        if (record.empty()) {
            continue;
        }
        const std::string body = record.substr(1);
        switch (record[0]) {
            case kNotLoadedRecord:
                trial.loadEnded = true;
                trial.loadError = body;
                break;
            case kLoadedRecord:
                trial.loadEnded = trial.loaded = true;
                trial.probeKind = KindOfLetter(body.empty() ? 'm' : body[0]);
                break;
            case kAnsweredRecord: {
                std::istringstream fields(body);
                // Both numbers must be read for the call to count as answered; a cut-off record
                // leaves answered false and the call is reported as failed.
                trial.answered = static_cast<bool>(fields >> trial.answer >> trial.answerUs);
                break;
            }
            default:
                break;
        }
    }
    return trial;
}

// How the trial's process ended early, for the step it was in ("while loading").
std::string HowItEnded(const ZentTrialEnd& end, const std::string& step, int limitSeconds) {
    // No default case, so a compiler that warns about unhandled enumerators points here when a new
    // way of ending is added. kFinished leaves the switch for the last sentence: the process ended
    // in order, but without the record the caller was waiting for.
    switch (end.how) {
        case ZentTrialEnd::How::kSignalled:
            return "it crashed " + step + ": signal " + ZentSignalName(end.code) + " (" +
                   ZentSignalDescription(end.code) + ")";
        case ZentTrialEnd::How::kExited:
            return "it ended the process " + step + " (exit status " + std::to_string(end.code) +
                   ")";
        case ZentTrialEnd::How::kTimedOut:
            return "it did not end " + step + " within " + std::to_string(limitSeconds) +
                   " s (stopped)";
        case ZentTrialEnd::How::kNotStarted:
            return "it could not be tried: " + end.error;
        case ZentTrialEnd::How::kFinished:
            break;
    }
    return "it stopped " + step + " for no known reason";
}

// The same, short, for the verdict line.
std::string WhyUnfit(const ZentTrialEnd& end, const std::string& what, int limitSeconds) {
    // Here the caller names the culprit ("the call", "unloading it") as the subject of the
    // sentence, whereas HowItEnded takes the step as a phrase of time.
    switch (end.how) {
        case ZentTrialEnd::How::kSignalled:
            return what + " crashed with signal " + ZentSignalName(end.code);
        case ZentTrialEnd::How::kExited:
            return what + " ended the process (exit status " + std::to_string(end.code) + ")";
        case ZentTrialEnd::How::kTimedOut:
            return what + " did not end within " + std::to_string(limitSeconds) + " s";
        case ZentTrialEnd::How::kNotStarted:
            return "it could not be tried: " + end.error;
        case ZentTrialEnd::How::kFinished:
            break;
    }
    return what + " stopped for no known reason";
}

// How the kit's own decision answers now, for the plug-ins whose decision the kit has.
bool KitReason(const std::string& pluginPath, const ServerProbeInfo& info, const Settings& given,
               ProbeOutcome* outcome) {
    const KitDecision decision = KitDecisionOf(pluginPath);
    // For a plug-in the kit has no decision for, the outcome is left untouched and RunCheck prints
    // no reason line.
    if (decision == KitDecision::kNone) {
        return false;
    }
    const bool orvik = decision == KitDecision::kOrvik;
    // A copy of the plug-in's own settings, changed one by one: --timeout 5 alone for gtypetessa
    // asks with 5 seconds and keeps its 3 retries. The plug-in's own call has already been made by
    // then and is not affected.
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
    // One row per numeric option, with its bounds and where to store the result, so the loop below
    // treats them alike. The bounds also appear in the help text and must be kept in step with it.
    const struct {
        const char* name;
        int low;
        int high;
        int* target;
        bool* given;
    } numbers[] = {{"--timeout", 1, 60, &settings.timeout, &settings.timeoutGiven},
                   {"--retries", 0, 10, &settings.retries, &settings.retriesGiven},
                   {"--limit", 1, kMostLimitSeconds, &settings.limit, &settings.limitGiven}};
    for (const auto& number : numbers) {
        const auto it = line.options.find(number.name);
        if (it == line.options.end()) {
            continue;
        }
        const int low = number.low;
        if (!ParseBounded(it->second, low, number.high, number.target)) {
            Complain(std::string(number.name) + " needs a whole number from " +
                     std::to_string(low) + " to " + std::to_string(number.high) + ", not '" +
                     it->second + "'");
            return EXIT_USAGE;
        }
        *number.given = true;
    }
    // Starts all zero, so a field not filled below reaches the plug-in as zero. Without a host the
    // record stays empty, and the child never passes it on.
    ServerProbeInfo info{};
    if (withHost) {
        const auto community = line.options.find("--community");
        const std::string get = community != line.options.end() ? community->second : "public";
        // A text too long for its slot is refused, not cut, since a shortened host or community
        // would ask a different question. The message gives one less than each slot's size because
        // the terminating zero takes a place.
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
    // Empty when a Windows path has no place on the host. The exports then cannot be listed, but
    // the load is still tried, so the loader gives its own reason.
    const std::string file = hostPath ? pluginPath : ZentHostPath(pluginPath.c_str());
    // Every finding that speaks against the plug-in is added here. The verdict and the exit status
    // come from this list alone, so a new check that should fail a plug-in has to add to it.
    std::vector<std::string> unfit;
    std::cout << "plug-in: " << Printable(pluginPath);
    if (!hostPath) {
        std::cout << " (" << (file.empty() ? "no host path" : Printable(file)) << ")";
    }
    std::cout << "\n";

    std::vector<ZentModuleExport> exports;
    std::string exportsError;
    // Read from the file, not from a loaded module, so the names can be shown for a plug-in that
    // does not load.
    const bool listed = !file.empty() && ZentReadModuleExports(file, &exports, &exportsError);

    const Trial trial = TryPlugIn(pluginPath, hostPath, &info, withHost, settings.limit);
    if (trial.loaded) {
        std::cout << "loads: yes\n";
    } else {
        // If the load returned, the loader's message explains the failure; if not, the child ended
        // before its first record, and how it ended is the explanation.
        const std::string why = trial.loadEnded
                                    ? trial.loadError
                                    : HowItEnded(trial.end, "while loading", settings.limit);
        std::cout << "loads: no: " << Printable(why) << "\n";
        unfit.push_back("it does not load");
    }

    // Loaded, the module says what its export is; otherwise its file does, if it can be read.
    ZentExportKind probeKind = trial.probeKind;
    // The file is consulted only when the load failed. A plug-in that lacks a library can so still
    // be told that its export is right, and is then unfit for one reason, not two.
    if (!trial.loaded && listed) {
        for (const ZentModuleExport& e : exports) {
            if (e.name == "ZENTIsMyType") {
                probeKind = e.function ? ZentExportKind::kFunction : ZentExportKind::kData;
            }
        }
    }
    if (probeKind == ZentExportKind::kFunction) {
        std::cout << "ZENTIsMyType: exported by its plain name\n";
    } else if (probeKind == ZentExportKind::kData) {
        std::cout << "ZENTIsMyType: exported by its plain name, but as data, not as a function\n";
        unfit.push_back("ZENTIsMyType is not a function");
    } else if (!trial.loaded && !listed) {
        // Nothing is added to the unfit list here: the failed load is already on it, and an export
        // nobody could look at is not known to be absent.
        std::cout << "ZENTIsMyType: unknown (the file can neither be loaded nor read)\n";
    } else {
        std::cout << "ZENTIsMyType: not exported by its plain name";
        // Searched only if the table was read. When a C++ name is found, the line tells the
        // integrator the likely cause and its cure; the finding against the plug-in is the same
        // either way.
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
        // Pointers into exports, which does not change from here on. These names are for
        // information and have no bearing on the verdict.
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
            // The readable form is added only where it differs from the raw name, so plain C names
            // are not printed twice.
            if (e->readable != e->name) {
                std::cout << ": " << Printable(e->readable);
            }
            std::cout << ")\n";
        }
    }

    const bool called = withHost && trial.loaded && probeKind == ZentExportKind::kFunction;
    if (called && trial.answered) {
        const std::int32_t answer = trial.answer;
        std::ostringstream seconds;
        // Microseconds to seconds with three places: 1532000 prints as 1.532, and 400 as 0.000.
        seconds << std::fixed << std::setprecision(3) << static_cast<double>(trial.answerUs) / 1e6;
        std::cout << "call: " << Printable(line.arguments[1]) << ": " << AnswerText(answer)
                  << " (answered " << answer << " in " << seconds.str() << " s)\n";
        // Yes, no and error are all valid answers, so a plug-in is not held unfit because its
        // agent is silent. An invalid answer skips the second question, as there is no decision to
        // explain.
        if (answer != ZENT_YES && answer != ZENT_NO && answer != ZENT_ERROR) {
            unfit.push_back("it answered " + std::to_string(answer) + ", not 0, 1 or 2");
        } else if (ProbeOutcome outcome; KitReason(pluginPath, info, settings, &outcome)) {
            std::cout << "reason: " << Printable(outcome.reason);
            // A difference is reported but does not count against the plug-in: the two questions
            // are asked at different times, perhaps with other settings, and the agent may have
            // changed in between.
            if (outcome.answer != answer) {
                std::cout << " (asked again, the agent now gives " << AnswerText(outcome.answer)
                          << ")";
            }
            std::cout << "\n";
        }
    } else if (called) {
        // The call was begun but no complete answer came back, so the way the child ended takes
        // the place of the answer.
        const ZentTrialEnd& end = trial.end;
        std::cout << "call: " << Printable(line.arguments[1]) << ": ";
        if (end.how == ZentTrialEnd::How::kSignalled) {
            std::cout << "crashed: signal " << ZentSignalName(end.code) << " ("
                      << ZentSignalDescription(end.code) << ")\n";
        } else if (end.how == ZentTrialEnd::How::kTimedOut) {
            std::cout << "no answer within " << settings.limit << " s (stopped)\n";
        } else {
            std::cout << Printable(HowItEnded(end, "during the call", settings.limit)) << "\n";
        }
        unfit.push_back(WhyUnfit(end, "the call", settings.limit));
    } else if (withHost) {
        // A host was named, so its line is printed even without a call. The load is tested first
        // because without a module the export's kind may come from the file alone.
        std::cout << "call: not made ("
                  << (!trial.loaded                        ? "it does not load"
                      : probeKind == ZentExportKind::kData ? "ZENTIsMyType is not a function"
                                                           : "no ZENTIsMyType to call")
                  << ")\n";
    }
    // Loaded and done with, the plug-in must also let go: a crash or a hang when it is
    // freed would take the console down when it unloads it.
    if (trial.loaded && (!called || trial.answered) &&
        trial.end.how != ZentTrialEnd::How::kFinished) {
        const std::string why = WhyUnfit(trial.end, "unloading it", settings.limit);
        std::cout << "unload: " << Printable(why) << "\n";
        unfit.push_back(why);
    }

    if (unfit.empty()) {
        std::cout << "verdict: fit to ship\n";
        return EXIT_OK;
    }
    std::cout << "verdict: not fit to ship:";
    // Joins the reasons in the order they were found: a file that neither loads nor has the export
    // gives "it does not load; ZENTIsMyType is not exported by its plain name".
    for (std::size_t n = 0; n < unfit.size(); ++n) {
        std::cout << (n == 0 ? " " : "; ") << unfit[n];
    }
    std::cout << "\n";
    return EXIT_BAD_PLUGIN;
}

}  // namespace zentctl

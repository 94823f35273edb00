// zentctl probe: asks a group-type probe plug-in about one server, as the console does,
// and says the answer, how long it took and (with --explain) how it was reached.
#include <chrono>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/win32/module.h"
#include "platform/win32/path.h"
#include "plugins/common/probe_request.h"
#include "plugins/common/server_probe_info.h"
#include "plugins/gtypeorvik/orvik_probe.h"
#include "plugins/gtypetessa/tessa_probe.h"
#include "tools/zentctl/commands.h"
#include "tools/zentctl/exit_codes.h"
#include "tools/zentctl/json_writer.h"
#include "tools/zentctl/probe_fleet.h"
#include "tools/zentctl/probe_plugin.h"
#include "tools/zentctl/text_util.h"

namespace zentctl {

// Asks a plug-in about one host, or hands the command line to RunFleetProbe when IsFleetProbe
// claims it, and holds the help text for both forms. In the single form, the host and options are
// copied into one ServerProbeInfo, the plug-in is loaded and called once with it, and its answer
// decides the printed text and the exit status. With --explain, the kit's own decision is then
// asked from the same record, which adds a reason but never changes the answer. Usage errors are
// settled before the plug-in is loaded, so they cost no load and no network traffic.
const char kProbeHelp[] =
    "Usage: zentctl [--prefix DIR] probe PLUGIN HOST [--address A] [-c|--community C]\n"
    "                                    [--set-community C] [--explain] [--json]\n"
    "       zentctl [--prefix DIR] probe PLUGIN [HOST...] [--hosts FILE] [-j|--jobs N]\n"
    "                                    [--json | --csv] [-t|--timeout S]\n"
    "                                    [-r|--retries N] [-c|--community C]\n"
    "                                    [--set-community C]\n"
    "\n"
    "Loads the probe plug-in PLUGIN, calls its ZENTIsMyType with a server record built\n"
    "from HOST and the options, as the console does, and prints the answer (yes, no or\n"
    "error) with the time the call took. PLUGIN is a host path (starting with '/') or a\n"
    "Windows path in the prefix (g:\\tldev\\bin\\w32id\\gtypetessa.dll). HOST is the\n"
    "server's name, looked up in the prefix's C:\\WINDOWS\\system32\\drivers\\etc\\hosts\n"
    "and then the system's resolver, or a dotted address; a HOST that begins with a digit\n"
    "is always taken as the address.\n"
    "\n"
    "Options:\n"
    "  --address A          the record's address text (used when HOST is a name)\n"
    "  -c, --community C    community for reads (default public)\n"
    "  --set-community C    community for writes (default private)\n"
    "  --explain            also say how the answer was reached (asks the agent again\n"
    "                       through the kit's own copy of the plug-in's decision;\n"
    "                       gtypetessa and gtypeorvik; the second ORVIK question\n"
    "                       writes no trace)\n"
    "  --json               one JSON object: plugin, host, answer, code, elapsed_ms\n"
    "                       (and reason with --explain)\n"
    "\n"
    "gtypeorvik writes a trace of every call to g:\\Quillmark\\orviktrace.txt in the\n"
    "prefix (when drive g: and that folder exist); zentctl says where it went.\n"
    "\n"
    "Exit status: 0 yes, 10 no, 11 error (the plug-in could not decide); 5 when the\n"
    "plug-in cannot be loaded, lacks ZENTIsMyType or answers outside 0..2; 2 for a usage\n"
    "error (a text longer than its field in the record included).\n"
    "\n"
    "Many hosts (the fleet form: any number of hosts other than one, or --hosts, --jobs\n"
    "or --csv): the hosts come from the arguments, from --hosts FILE (- for standard\n"
    "input), or from standard input when no host is named and it is not a terminal. A\n"
    "host list has one host per line, `HOST [ADDRESS [COMMUNITY]]` separated by blanks;\n"
    "'#' starts a comment; a community column overrides --community. The hosts are\n"
    "probed concurrently, each on its own, so a silent host costs its own time-out only.\n"
    "For gtypetessa and gtypeorvik zentctl runs the kit's own copy of the plug-in's\n"
    "decision, which gives the reason for each answer (ORVIK then writes no trace); the\n"
    "plug-in is still loaded first and must export ZENTIsMyType. Any other plug-in's\n"
    "ZENTIsMyType is called from several threads at once. -c, -t, -r and -j are taken\n"
    "as the usual SNMP tools take them (-c public, -cpublic).\n"
    "  --hosts FILE         read hosts from FILE (- for standard input); may be given\n"
    "                       several times, the lists are probed in the order given.\n"
    "                       A list is a regular file of at most 8 MiB, 100,000 lines\n"
    "                       and 4096 bytes a line\n"
    "  -j, --jobs N         probes at a time, 1 to 4096 (default 64, never more than\n"
    "                       there are hosts)\n"
    "  --json               one JSON object per line: host, address, answer (yes, no,\n"
    "                       error), code (0, 1, 2), reason, elapsed_ms\n"
    "  --csv                a header line host,address,answer,code,elapsed_ms,reason\n"
    "                       and one RFC 4180 row per host\n"
    "  -t, --timeout S      seconds per send for the kit's decision (gtypetessa 10,\n"
    "                       gtypeorvik 8); the console always uses the plug-in's own\n"
    "  -r, --retries N      repeats per exchange for the kit's decision (gtypetessa 3,\n"
    "                       gtypeorvik 1); the console always uses the plug-in's own\n"
    "Records come in the order the hosts were given, each as soon as it and those before\n"
    "it are done: `HOST: yes|no|error (1.234 s) REASON`. A summary `N hosts: Y yes,\n"
    "N no, E error in T s` follows on standard error (text only). On a terminal,\n"
    "standard error shows the progress while the probes run. Ctrl-C stops starting\n"
    "probes, abandons the running ones, prints every answer obtained and names the\n"
    "hosts not probed.\n"
    "Exit status: 0 every host answered yes or no; 11 at least one host ended in error;\n"
    "5 the plug-in cannot be used; 2 usage error; 130 interrupted.\n";

namespace {

// The default branch also takes values outside the three known answers. RunProbe refuses such
// values from the plug-in before it gets here, so for the plug-in's own answer "error" means
// ZENT_ERROR.
const char* AnswerText(std::int32_t answer) {
    switch (answer) {
        case ZENT_YES:
            return "yes";
        case ZENT_NO:
            return "no";
        default:
            return "error";
    }
}

// The exit status differs from the answer's own number, which the JSON gives as code. As in
// AnswerText, the default branch relies on RunProbe having refused unknown answers.
int ExitFor(std::int32_t answer) {
    switch (answer) {
        case ZENT_YES:
            return EXIT_PROBE_YES;
        case ZENT_NO:
            return EXIT_PROBE_NO;
        default:
            return EXIT_PROBE_ERROR;
    }
}

}  // namespace

int RunProbe(const CommandLine& line) {
    // This has to come before the argument count is checked, because a fleet line may name no host
    // or many and would be refused below.
    if (IsFleetProbe(line)) {
        return RunFleetProbe(line);
    }
    if (line.arguments.size() != 2) {
        Complain("probe needs a plug-in and a host: zentctl probe PLUGIN HOST");
        return EXIT_USAGE;
    }
    const std::string& pluginPath = line.arguments[0];
    const std::string& host = line.arguments[1];
    // Starts with every byte field zeroed, so whatever the table below doesn't fill is empty when
    // the plug-in reads it.
    ServerProbeInfo info{};
    // Each entry pairs a text with its place in info and with the name used in the error message.
    // The sizes are taken from the members themselves, so a changed record needs no change here.
    // The defaults public and private are also stated in kProbeHelp and have to be kept in step
    // with it.
    struct Field {
        const char* what;
        char* slot;
        std::size_t width;
        std::string text;
    } fields[] = {
        {"HOST", info.szServerName, sizeof info.szServerName, host},
        {"--address", info.szIpAddr, sizeof info.szIpAddr, Option(line, "--address", "")},
        {"--community", info.szGetCommunity, sizeof info.szGetCommunity,
         Option(line, "--community", "public")},
        {"--set-community", info.szSetCommunity, sizeof info.szSetCommunity,
         Option(line, "--set-community", "private")},
    };
    for (auto& f : fields) {
        // A text that doesn't fit is refused rather than cut, as a shortened name or address could
        // point at another server. The limit leaves room for the closing zero: a 16-byte field
        // takes at most 15 characters.
        if (!FillSlot(f.slot, f.width, f.text)) {
            Complain(std::string(f.what) + " is too long for the record: at most " +
                     std::to_string(f.width - 1) + " characters");
            return EXIT_USAGE;
        }
    }
    const bool explain = line.options.count("--explain") != 0;
    // The kind of plug-in is judged from the path alone, so options that don't suit it can be
    // refused before anything is loaded.
    const KitDecision kit = KitDecisionOf(pluginPath);
    const bool orvik = kit == KitDecision::kOrvik;
    // Without a copy of the decision in the kit there is nothing to ask for a reason; the
    // plug-in's own call returns just a number.
    if (explain && kit == KitDecision::kNone) {
        Complain("--explain knows the decisions of gtypetessa and gtypeorvik only");
        return EXIT_USAGE;
    }
    // Any plug-in other than ORVIK gets the Tessa settings, unknown ones included. For those the
    // value goes unused, since settings matter only with --explain, which has just been refused
    // for them.
    ProbeSettings settings = orvik ? kOrvikSettings : kTessaSettings;
    if (line.options.count("--timeout") != 0 || line.options.count("--retries") != 0) {
        // The plug-in's own call always uses its own settings, as in the console.
        if (!explain) {
            Complain(
                "--timeout and --retries apply to the kit's own decision: use them with "
                "--explain, or probe in the fleet form (--jobs)");
            return EXIT_USAGE;
        }
        // Runs on top of the defaults chosen above, so the right set must already be in place.
        if (!ReadProbeSettings(line, settings)) {
            return EXIT_USAGE;
        }
    }

    HMODULE module = nullptr;
    ZENTIsMyTypeProc probe = nullptr;
    // Fills in both the module and the entry point. From here on, every way out has to release the
    // module itself.
    if (!LoadProbePlugin(pluginPath, module, probe)) {
        return EXIT_BAD_PLUGIN;
    }
    // The steady clock doesn't jump when the system time is set. Only the call is timed; loading
    // the plug-in is not included.
    const auto start = std::chrono::steady_clock::now();
    const std::int32_t answer = probe(&info);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The plug-in stays loaded until zentctl is done: timers it left with the thread may
    // still come due while --explain waits for the agent.
    const auto elapsedUs = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
    // Whole milliseconds for the JSON, rounded down: 1234567 microseconds give 1234, while the
    // text form shows 1.235 s.
    const auto elapsedMs = elapsedUs / 1000;
    // Past this check the answer is one of the three known values, which AnswerText and ExitFor
    // depend on.
    if (answer != ZENT_YES && answer != ZENT_NO && answer != ZENT_ERROR) {
        Complain("the plug-in answered " + std::to_string(answer) + ", which is not 0, 1 or 2");
        FreeLibrary(module);
        return EXIT_BAD_PLUGIN;
    }

    std::string reason;
    // Both decisions build their request from info as it stands after the plug-in's call, so they
    // use the same host, address and communities that were copied in above. This is a second
    // exchange, outside the measured time.
    if (explain) {
        // The second ORVIK question leaves the trace of the plug-in's own call alone.
        const ProbeOutcome outcome = orvik ? OrvikProbe(ReadProbeRequest(info), settings, nullptr)
                                           : TessaProbe(ReadProbeRequest(info), settings);
        reason = outcome.reason;
        // The agent can answer differently the second time. The plug-in's answer then still stands
        // for the output and the exit status, and the difference is only noted in the reason.
        if (outcome.answer != answer) {
            reason += " (asked again, the agent now gives " +
                      std::string(AnswerText(outcome.answer)) + ")";
        }
    }

    if (line.options.count("--json") != 0) {
        JsonWriter json(std::cout);
        json.BeginObject();
        json.Key("plugin");
        json.String(pluginPath);
        json.Key("host");
        json.String(host);
        json.Key("answer");
        json.String(AnswerText(answer));
        json.Key("code");
        // The plug-in's number as it came, next to the word for it.
        json.Number(answer);
        json.Key("elapsed_ms");
        json.Number(elapsedMs);
        // The key is absent without --explain, not null or empty, so a reader has to allow for
        // that.
        if (explain) {
            json.Key("reason");
            json.String(reason);
        }
        json.EndObject();
    } else {
        // A stream of its own keeps the fixed three-decimal format from sticking to std::cout.
        std::ostringstream seconds;
        seconds << std::fixed << std::setprecision(3) << static_cast<double>(elapsedUs) / 1e6;
        // The host and the agent's own texts in the reason are shown with their control
        // bytes escaped: a line break in them must not start a line of its own.
        std::cout << Printable(host) << ": " << AnswerText(answer) << " (" << PluginStem(pluginPath)
                  << " answered " << answer << " in " << seconds.str() << " s)\n";
        // Comes after the answer line, so the first line has the same shape with and without
        // --explain.
        if (explain) {
            std::cout << "how: " << Printable(reason) << "\n";
        }
        // Depends on the plug-in and not on --explain, since the trace belongs to the plug-in's
        // own call. The JSON form doesn't mention it.
        if (orvik) {
            // An empty host path means that g: isn't mapped in this prefix, and the line then says
            // so in place of a file name.
            const std::string trace = ZentHostPath(OrvikTrace::kPath);
            std::cout << "trace: " << OrvikTrace::kPath << " ("
                      << (trace.empty() ? "no drive g:" : trace) << ")\n";
        }
    }
    // Released only once all output is written, which covers the time --explain spent waiting.
    FreeLibrary(module);
    return ExitFor(answer);
}

}  // namespace zentctl

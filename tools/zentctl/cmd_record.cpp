// zentctl record: walks an agent through the kit's own SNMP library and writes what it
// answered as a .snmprec data file on standard output, for an agent simulator to replay.
#include <climits>
#include <cstdlib>
#include <iostream>
#include <string>

#include "tools/zentctl/agent_recorder.h"
#include "tools/zentctl/commands.h"
#include "tools/zentctl/exit_codes.h"
#include "tools/zentctl/record_subtree.h"

namespace zentctl {

// The ranges quoted here repeat the numbers table in RunRecord, and the exit statuses repeat
// ExitFor and the checks after the walk, so a change on either side has to be made on both. The
// extern declaration in commands.h gives this const array external linkage; without it the command
// table could not refer to it.
const char kRecordHelp[] =
    "Usage: zentctl record HOST [-c|--community C] [--subtree OID]... [-t|--timeout S]\n"
    "                           [-r|--retries N] [--max N] > FILE.snmprec\n"
    "\n"
    "Walks the SNMP agent of HOST with SNMPv1 GETNEXT requests and writes every variable\n"
    "it answers on standard output as a .snmprec data file, one 'OID|TAG|VALUE' line per\n"
    "variable in OID order, the form snmpsimd serves. Serve the file as COMMUNITY.snmprec\n"
    "and the simulator answers the community COMMUNITY with what the agent answered.\n"
    "HOST is a name (looked up in the prefix's C:\\WINDOWS\\system32\\drivers\\etc\\hosts,\n"
    "then the system's resolver) or a dotted address.\n"
    "\n"
    "Tags: 2 Integer, 4 OctetString (printable text as it is, anything else in the hex\n"
    "form 4x), 5 Null, 6 ObjectIdentifier, 64 IpAddress, 65 Counter32, 66 Gauge32,\n"
    "67 TimeTicks, 68x Opaque (hex). Counter64 does not exist in SNMPv1.\n"
    "\n"
    "Options:\n"
    "  -c, --community C  community for reads, at most 255 bytes (default public)\n"
    "  --subtree OID      walk this subtree; may be given several times (default: the\n"
    "                     system group 1.3.6.1.2.1.1 and 1.3.6.1.4.1.59081.2.18.22.1.2,\n"
    "                     which holds the TESSA type value and the ORVIK table the\n"
    "                     plug-ins read). An OID SNMP can carry: decimal arcs up to\n"
    "                     4294967295, the first 0, 1 or 2, at most 128 arcs. Subtrees\n"
    "                     are walked in OID order, one inside another once\n"
    "  -t, --timeout S    seconds to wait for each answer, 1 to 60 (default 3)\n"
    "  -r, --retries N    sends after the first one, 0 to 10 (default 1)\n"
    "  --max N            stop after N variables, 1 to 10000000 (default 100000)\n"
    "\n"
    "A walk stops early when the agent answers a name that does not come after the one\n"
    "asked for (a looping agent), answers with an error status, sends an answer that\n"
    "cannot be decoded or one without a variable, or when --max is reached; what was\n"
    "recorded until then is still written. Each variable is written as it arrives.\n"
    "Variables whose values have no record form are named on standard error.\n"
    "\n"
    "Exit status: 0 every subtree recorded whole; 1 the recording is incomplete (stopped\n"
    "early or values left out, see standard error); 2 usage error (an invalid OID or\n"
    "number included); 11 unknown host or no answer from the agent.\n";

namespace {

// A whole decimal number within [low, high].
bool ParseBounded(const std::string& text, long long low, long long high, long long* out) {
    // Twelve digits at most keep strtoll far from overflow, so its errno needs no check. The
    // digits-only test also refuses what strtoll would accept by itself: a sign, leading blanks or
    // trailing text, as in "-1", " 5" or "3s".
    if (text.empty() || text.size() > 12 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // Both bounds are inclusive: with 1 to 60, "60" passes and "61" does not. The target is
    // written only after this test, so a refused value leaves the caller's number as it was.
    if (value < low || value > high) {
        return false;
    }
    *out = value;
    return true;
}

// One numeric option with its inclusive range. The target points at a local variable of RunRecord,
// so a row must not outlive that call.
struct NumberOption {
    const char* name;
    long long low;
    long long high;
    long long* target;
};

// Looks only at why the walk stopped. A walk that ran to its end but left values out still gives
// EXIT_OK here, and RunRecord lowers that afterwards.
int ExitFor(RecordStop stop) {
    switch (stop) {
        case RecordStop::kComplete:
            return EXIT_OK;
        case RecordStop::kUnknownHost:
        case RecordStop::kNoAnswer:
            return EXIT_UNREACHABLE;
        case RecordStop::kBadAddress:
            return EXIT_USAGE;
        // Each stop without a case of its own counts as an incomplete recording, and so would a
        // new RecordStop value until it is given one.
        default:
            return EXIT_FAILED;
    }
}

}  // namespace

int RunRecord(const CommandLine& line) {
    if (line.arguments.size() != 1) {
        Complain("record needs one host: zentctl record HOST > FILE.snmprec");
        return EXIT_USAGE;
    }
    RecordOptions options;
    options.host = line.arguments[0];
    if (const auto it = line.options.find("--community"); it != line.options.end()) {
        std::string why;
        if (!CheckRecordCommunity("--community", it->second, why)) {
            Complain(why);
            return EXIT_USAGE;
        }
        options.community = it->second;
    }
    // The locals start from the defaults in RecordOptions, so an option that was not given writes
    // its default back unchanged below. They are long long because that is the type ParseBounded
    // stores.
    long long timeout = options.timeoutSeconds;
    long long retries = options.retries;
    long long max = static_cast<long long>(options.maxVariables);
    const NumberOption numbers[] = {{"--timeout", 1, 60, &timeout},
                                    {"--retries", 0, 10, &retries},
                                    {"--max", 1, 10000000, &max}};
    // The table order decides which complaint comes first: with both --timeout and --max out of
    // range, only --timeout is named.
    for (const NumberOption& number : numbers) {
        const auto it = line.options.find(number.name);
        if (it != line.options.end() &&
            !ParseBounded(it->second, number.low, number.high, number.target)) {
            Complain(std::string(number.name) + " needs a whole number from " +
                     std::to_string(number.low) + " to " + std::to_string(number.high) + ", not '" +
                     it->second + "'");
            return EXIT_USAGE;
        }
    }
    // The narrowing casts lose nothing for values from the command line: the table limits them to
    // 60, 10 and 10000000, and none can be negative.
    options.timeoutSeconds = static_cast<int>(timeout);
    options.retries = static_cast<int>(retries);
    options.maxVariables = static_cast<std::size_t>(max);
    // The repeats are needed here, and the options map keeps only the last value of each name.
    // "--subtree A --subtree B" therefore has to be read from optionList to get both.
    for (const auto& [name, value] : line.optionList) {
        if (name != "--subtree") {
            continue;
        }
        std::string oid;
        std::string why;
        if (!CheckRecordSubtree("--subtree", value, oid, why)) {
            Complain(why);
            return EXIT_USAGE;
        }
        // What is kept is the text CheckRecordSubtree put in oid, not the argument as it was
        // typed.
        options.subtrees.push_back(oid);
    }
    // The defaults stand in only when no subtree was named. A single --subtree replaces them
    // instead of adding to them.
    if (options.subtrees.empty()) {
        options.subtrees = DefaultRecordSubtrees();
    }

    // Each line goes out as it arrives (through the stream's buffer), so memory stays flat
    // however long the walk.
    RecordOutput output;
    // The result is the stream's state after the line, so it turns false once a write has failed.
    // Because of the buffer, a failure may show up some lines after the one that caused it.
    output.line = [](const std::string& text) {
        std::cout << text << '\n';
        return static_cast<bool>(std::cout);
    };
    output.leftOut = [](const std::string& text) { Complain("left out " + text); };
    const Recording recording = RecordAgent(options, output);
    // Flushing comes before the test because the last lines may still be in the buffer, and a full
    // disk would show only when they are written out. A failure here decides the exit status
    // whatever the walk reported.
    std::cout.flush();
    if (!std::cout) {
        Complain("cannot write the recording to standard output");
        return EXIT_FAILED;
    }
    for (const std::string& text : recording.problems) {
        Complain(text);
    }
    int status = ExitFor(recording.stop);
    // A walk that reached its end with, say, two values left out exits with EXIT_FAILED, so a
    // script can tell it from a whole recording.
    if (status == EXIT_OK && recording.leftOut != 0) {
        status = EXIT_FAILED;
    }
    // The summary goes to standard error, as standard output holds only data lines. It is skipped
    // for an unreachable host or a usage error, where the problems printed above have to explain
    // the result.
    if (status == EXIT_OK || status == EXIT_FAILED) {
        Complain("recorded " + std::to_string(recording.recorded) +
                 (recording.recorded == 1 ? " variable" : " variables") + " from " + options.host +
                 (status == EXIT_OK ? "" : " (incomplete)"));
    }
    return status;
}

}  // namespace zentctl

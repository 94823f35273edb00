// Recording an agent: GETNEXT walks of chosen subtrees through the kit's own SNMP library,
// handed on as .snmprec lines in OID order, each as it arrives.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/windef.h"

namespace zentctl {

struct RecordOptions {
    std::string host;  // a name, or a dotted address when it begins with a digit
    std::string community = "public";
    std::vector<std::string> subtrees;  // dotted OIDs, checked by the caller
    int timeoutSeconds = 3;
    int retries = 1;
    std::size_t maxVariables = 100000;  // over all subtrees
};

// Why a recording ended. Only kComplete means that every subtree was walked to its end.
enum class RecordStop {
    kComplete,
    kUnknownHost,    // the name did not resolve
    kBadAddress,     // the dotted address is not an IPv4 address
    kNoSocket,       // no UDP socket could be opened
    kNoAnswer,       // the agent stopped answering (or never did)
    kNotIncreasing,  // the agent answered a name not after the one asked for: a looping agent
    kLimit,          // maxVariables reached
    kAgentError,     // the agent answered with an error status
    kUnreadable,     // an answer the library could not decode, or another engine failure
    kNoVariable,     // the agent answered GETNEXT without a variable and without an error
    kOutputFailed,   // the line receiver refused a line (its output failed)
};

// Where the recorded variables go, as they arrive: nothing is kept in between, so a walk
// of any length costs the memory of one answer.
struct RecordOutput {
    // One line "OID|TAG|VALUE", in OID order, each OID once; false ends the recording.
    std::function<bool(const std::string& line)> line;
    // A variable that was answered but has no record form, one message each.
    std::function<void(const std::string& message)> leftOut;
};

struct Recording {
    std::size_t recorded = 0;                 // lines handed on
    std::size_t leftOut = 0;                  // variables left out
    RecordStop stop = RecordStop::kComplete;  // the first stop
    // For people: where and why each stopped subtree (or the whole recording) stopped.
    std::vector<std::string> problems;
};

// The subtrees in the order they are walked: in OID order, each given once, and none that
// lies inside another given one (the outer walk covers it). Walked in this order, subtrees
// that do not overlap give every name once and in OID order overall, since each walk only
// goes forward (an answer that does not is a stop). Texts that do not parse are left out.
std::vector<std::string> RecordWalkOrder(const std::vector<std::string>& subtrees);

// Walks each subtree of RecordWalkOrder(options.subtrees) in turn (a subtree the agent has
// nothing under adds nothing). A subtree ends at the first name outside it, at the end of
// the agent's view, or early on a stop; a looping, failing or undecodable subtree does not
// keep the next ones from being walked, while no answer, the limit and a failed output end
// the whole recording. Runs on the caller's thread and blocks it, at most
// (retries + 1) * timeout seconds per request.
Recording RecordAgent(const RecordOptions& options, const RecordOutput& output);

// The subtrees recorded when none is named: the system group and the private subtree that
// holds both the TESSA type value and the ORVIK table.
const std::vector<std::string>& DefaultRecordSubtrees();

}  // namespace zentctl

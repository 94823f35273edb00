// Recording an agent: GETNEXT walks of chosen subtrees through the kit's own SNMP library,
// kept as .snmprec lines in OID order.
#pragma once

#include <cstddef>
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
};

struct Recording {
    std::vector<std::string> lines;  // "OID|TAG|VALUE", in OID order, each OID once
    // Variables that were answered but have no record form, one message each.
    std::vector<std::string> leftOut;
    RecordStop stop = RecordStop::kComplete;  // the first stop
    // For people: where and why each stopped subtree (or the whole recording) stopped.
    std::vector<std::string> problems;
};

// Walks each subtree in turn (a subtree the agent has nothing under adds nothing). A subtree
// ends at the first name outside it, at the end of the agent's view, or early on a
// stop; a looping, failing or undecodable subtree does not keep the next ones from being
// walked, while no answer and the limit end the whole recording. Runs on the caller's
// thread and blocks it, at most (retries + 1) * timeout seconds per request.
Recording RecordAgent(const RecordOptions& options);

// The subtrees recorded when none is named: the system group and the private subtree that
// holds both the TESSA type value and the ORVIK table.
const std::vector<std::string>& DefaultRecordSubtrees();

}  // namespace zentctl

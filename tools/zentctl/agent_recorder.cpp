/*
 * Walks an agent's subtrees with GETNEXT and hands each variable on as a record line. RecordAgent
 * sets up one host, then runs WalkSubtree for each entry of RecordWalkOrder; the query there calls
 * back into a SubtreeWalk, which judges each answer and either ends the query or passes the
 * response back so the walk goes on. One Recording is shared by all the walks, so its counts run
 * on from subtree to subtree. A walk that ends normally leaves its stop at kComplete; any other
 * stop carries a text for people.
 */
#include "tools/zentctl/agent_recorder.h"

#include <algorithm>
#include <memory>
#include <new>

#include "snmplib/engine/snmp_request.h"
#include "snmplib/host/host_mgt.h"
#include "snmplib/query/snmp_query.h"
#include "snmplib/text/oid_text.h"
#include "snmplib/text/snmp_engine_status.h"
#include "tools/zentctl/snmprec_writer.h"

namespace zentctl {

namespace {

using Name = std::vector<DWORD>;

std::string NameText(const Name& name) {
    char text[NMS_OID_TEXT_MAX];
    if (nms_snmp_oid_to_text(name.data(), static_cast<WORD>(name.size()), text, sizeof text) != 0) {
        return "?";
    }
    return text;
}

// A null or empty OID gives an empty name, which lies inside no subtree whose root has a
// component, so OnAnswer takes it for the subtree's end.
Name NameOf(const SnmpOid* oid) {
    return oid == nullptr || oid->count == 0 ? Name{}
                                             : Name(oid->components, oid->components + oid->count);
}

// Compares whole components, not text: 1.3.6.1.2.1.10 is not inside 1.3.6.1.2.1.1 although its
// text begins the same. A name counts as inside itself, which is how RecordWalkOrder drops
// duplicates.
bool StartsWith(const Name& name, const Name& prefix) {
    return name.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), name.begin());
}

const char* ErrorStatusText(LONG status) {
    switch (status) {
        case SNMP_ERR_TOOBIG:
            return "tooBig";
        case SNMP_ERR_BADVALUE:
            return "badValue";
        case SNMP_ERR_READONLY:
            return "readOnly";
        case SNMP_ERR_GENERR:
            return "genErr";
        default:
            return "an unknown error";
    }
}

// One subtree's walk; the query's callback sees it through its user value.
struct SubtreeWalk {
    SnmpQuery* query = nullptr;
    Name root;
    Name last;  // the name asked about next: every answer must come after it
    const RecordOutput* output = nullptr;
    Recording* recording = nullptr;
    std::size_t maxVariables = 0;
    RecordStop stop = RecordStop::kComplete;
    std::string detail;
    LONG engineStatus = NMS_SNMP_OK;  // the last failure the engine reported

    // Used for abnormal ends only. A normal end calls Finish alone and leaves stop at kComplete,
    // which is how WalkSubtree tells the two apart.
    void End(RecordStop why, std::string text) {
        stop = why;
        detail = std::move(text);
        query->Finish();
    }

    // REQUIRES: status 0 and a response this walk now owns.
    void OnAnswer(SnmpPdu* response) {
        // Points into the response, so every use of binding must come before the response is freed
        // or handed to the query. The checks below also run in a needed order: the null test has
        // to precede the first unconditional read of the binding.
        const SnmpVarBind* binding = response->first;
        if (response->errorStatus != SNMP_ERR_NOERROR &&
            response->errorStatus != SNMP_ERR_NOSUCHNAME) {
            End(RecordStop::kAgentError,
                "the agent answered " + std::string(ErrorStatusText(response->errorStatus)) +
                    " (error status " + std::to_string(response->errorStatus) + ") to GETNEXT " +
                    NameText(last));
            nms_snmp_free_pdu(response);
            return;
        }
        // noSuchName to a GETNEXT: nothing after the name asked for, the end of the view.
        if (response->errorStatus == SNMP_ERR_NOSUCHNAME ||
            (binding != nullptr && binding->value.type == SNMP_TYPE_NO_SUCH_NAME)) {
            query->Finish();
            nms_snmp_free_pdu(response);
            return;
        }
        // Without a variable and without an error the answer says nothing: neither a next
        // name nor the end of the view.
        if (binding == nullptr) {
            End(RecordStop::kNoVariable, "the agent answered GETNEXT " + NameText(last) +
                                             " with no variable and no error status");
            nms_snmp_free_pdu(response);
            return;
        }
        // A copy, so the name stays usable in messages after the response is gone.
        const Name name = NameOf(binding->name);
        if (!StartsWith(name, root)) {
            query->Finish();  // past the subtree: its normal end
            nms_snmp_free_pdu(response);
            return;
        }
        // Vectors compare component by component as numbers, which is OID order: 2 comes before
        // 10, and a name before its own extensions. An equal name is refused as well, or an agent
        // repeating itself would keep the walk going without end.
        if (!(last < name)) {
            End(RecordStop::kNotIncreasing, "the agent answered GETNEXT " + NameText(last) +
                                                " with " + NameText(name) +
                                                ", which does not come after it (a looping agent)");
            nms_snmp_free_pdu(response);
            return;
        }
        // Tested only once a further variable inside the subtree has arrived, so a recording of
        // exactly maxVariables that then ends is still complete. With a limit of 2, the third such
        // answer stops it. Variables left out do not count towards the limit.
        if (recording->recorded >= maxVariables) {
            End(RecordStop::kLimit, "stopped at " + std::to_string(maxVariables) +
                                        " variables (--max), before " + NameText(name));
            nms_snmp_free_pdu(response);
            return;
        }
        std::string field;
        if (SnmprecField(binding->value, &field)) {
            if (!output->line(SnmprecLine(NameText(name), field))) {
                End(RecordStop::kOutputFailed,
                    "cannot write the recording, stopped before " + NameText(name));
                nms_snmp_free_pdu(response);
                return;
            }
            // Counted only after the receiver took the line, so recorded matches the lines
            // accepted.
            ++recording->recorded;
        } else {
            ++recording->leftOut;
            output->leftOut(NameText(name) + ": a value of type " +
                            std::to_string(binding->value.type) + " has no .snmprec form");
        }
        // Moved on for left-out variables too, since the next answer must come after this one
        // whether or not it was recorded.
        last = name;
        // The one path that does not free the response: it goes to the query, which continues the
        // walk from it.
        query->StoreResponse(response);
    }

    static void Callback(LONG status, SnmpTarget*, SnmpRequestContext*, SnmpPdu* response,
                         DWORD_PTR user) {
        // The user value is the address of the walk on WalkSubtree's stack, put there when the
        // callback was set up.
        auto* walk = reinterpret_cast<SubtreeWalk*>(user);
        if (status == NMS_SNMP_OK) {
            if (response != nullptr) {
                walk->OnAnswer(response);
            } else {
                walk->End(RecordStop::kUnreadable,
                          "the engine delivered no answer to GETNEXT " + NameText(walk->last));
            }
            return;
        }
        // The three notices report progress and leave the query running. Any other status is a
        // failure: it is kept for WalkSubtree to explain, and the query is finished.
        if (status != NMS_SNMP_NOTICE_RESEND && status != NMS_SNMP_NOTICE_NEXT_BATCH &&
            status != NMS_SNMP_NOTICE_WAITING) {
            walk->engineStatus = status;
            walk->query->Finish();
        }
        if (response != nullptr) {
            nms_snmp_free_pdu(response);
        }
    }
};

// The check counts the dots first so that the buffer is large enough before parsing writes into
// it: 1.3.6 has 2 dots and gets 3 slots. On false the name may already have been overwritten.
bool ParseName(const std::string& text, Name* name) {
    LONG dots = 0;
    if (nms_snmp_oid_check(text.c_str(), &dots) != 0) {
        return false;
    }
    name->assign(static_cast<std::size_t>(dots) + 1, 0);
    WORD count = 0;
    if (nms_snmp_oid_parse(name->data(), &count, text.c_str()) != 0) {
        return false;
    }
    name->resize(count);
    return true;
}

// Walks one subtree into `recording`; the stop of the subtree (kComplete when it ended).
RecordStop WalkSubtree(HostMgt& host, const RecordOptions& options, const std::string& subtree,
                       const RecordOutput& output, Recording& recording, std::string& problem) {
    // Declared before the query, so it is destroyed after it and the address held by the callback
    // stays valid for the query's whole life.
    SubtreeWalk walk;
    if (!ParseName(subtree, &walk.root)) {
        problem = "not a dotted OID: " + subtree;
        return RecordStop::kUnreadable;
    }
    std::unique_ptr<SnmpQuery> query(new (std::nothrow) SnmpQuery(&host));
    if (!query) {
        problem = "out of memory";
        return RecordStop::kUnreadable;
    }
    walk.query = query.get();
    // The first GETNEXT asks about the root itself, so the first answer must already come after
    // the root.
    walk.last = walk.root;
    walk.output = &output;
    walk.recording = &recording;
    walk.maxVariables = options.maxVariables;
    const SnmpCallback callback{&SubtreeWalk::Callback, reinterpret_cast<DWORD_PTR>(&walk)};
    CStringList start(10);
    start.AddTail(CString(subtree.c_str()));
    const int walked = query->Walk(&start, &callback);
    // Looked at first because End recorded the exact cause; the query's result and the engine's
    // status are consulted only when the walk itself raised no objection.
    if (walk.stop != RecordStop::kComplete) {
        problem = walk.detail;
        return walk.stop;
    }
    if (walked == QUERY_ERR_NO_ANSWER || walk.engineStatus == NMS_SNMP_ERR_NO_ANSWER) {
        // Retries are sends after the first: 1 retry at 3 seconds reads "after 2 sends of 3 s".
        const int sends = options.retries + 1;
        problem = "no answer from " + options.host + " to GETNEXT " + NameText(walk.last) +
                  " after " + std::to_string(sends) + (sends == 1 ? " send" : " sends") + " of " +
                  std::to_string(options.timeoutSeconds) + " s (community \"" + options.community +
                  "\")";
        return RecordStop::kNoAnswer;
    }
    // The engine keeps a failed exchange's cause from the callback (the query reports it
    // as QUERY_ERR_FAILED): an undecodable answer is by far the likeliest.
    if (walked != QUERY_OK || walk.engineStatus != NMS_SNMP_OK) {
        problem = "GETNEXT " + NameText(walk.last) +
                  " failed without a usable answer (query result " + std::to_string(walked) +
                  "): most likely an answer that could not be decoded, such as a Counter64 "
                  "value, which SNMPv1 does not have; the rest of subtree " +
                  subtree + " is not recorded";
        return RecordStop::kUnreadable;
    }
    return RecordStop::kComplete;
}

}  // namespace

const std::vector<std::string>& DefaultRecordSubtrees() {
    static const std::vector<std::string> subtrees = {
        "1.3.6.1.2.1.1",                  // the system group: the TESSA fallback reads it
        "1.3.6.1.4.1.59081.2.18.22.1.2",  // the TESSA type value (.1.0) and ORVIK table (.10)
    };
    return subtrees;
}

std::vector<std::string> RecordWalkOrder(const std::vector<std::string>& subtrees) {
    std::vector<std::pair<Name, std::string>> named;
    for (const std::string& subtree : subtrees) {
        Name name;
        if (ParseName(subtree, &name)) {
            named.emplace_back(std::move(name), subtree);
        }
    }
    // Pairs sort by name first, so equal subtrees end up side by side. Given 1.3.6.1.4,
    // 1.3.6.1.2.1.1 and 1.3.6.1.2.1, the sorted list starts with 1.3.6.1.2.1, the next entry is
    // skipped as lying inside it, and 1.3.6.1.4 follows.
    std::sort(named.begin(), named.end());
    // Sorted, a subtree's inner subtrees follow it at once: a name after it that does not
    // lie inside it comes after all that do.
    std::vector<std::string> order;
    const Name* outer = nullptr;
    for (const auto& [name, text] : named) {
        if (outer != nullptr && StartsWith(name, *outer)) {
            continue;
        }
        // Points at the element inside the vector, not at a copy; the vector no longer changes, so
        // the pointer holds.
        outer = &name;
        order.push_back(text);
    }
    return order;
}

Recording RecordAgent(const RecordOptions& options, const RecordOutput& output) {
    Recording recording;
    HostMgt host(1);
    const CString community(options.community.c_str());
    const int set = host.SetHost(CString(options.host.c_str()), CString(), 0, community, community,
                                 0, options.timeoutSeconds, options.retries, 1);
    switch (set) {
        case HOST_OK:
            break;
        case HOST_ERR_NOT_FOUND:
            recording.stop = RecordStop::kUnknownHost;
            recording.problems.push_back("unknown host " + options.host);
            return recording;
        case HOST_ERR_BAD_ADDRESS:
            recording.stop = RecordStop::kBadAddress;
            recording.problems.push_back("not an IPv4 address: " + options.host);
            return recording;
        default:
            recording.stop = RecordStop::kNoSocket;
            recording.problems.push_back("no UDP socket could be opened");
            return recording;
    }
    for (const std::string& subtree : RecordWalkOrder(options.subtrees)) {
        std::string problem;
        const RecordStop stop = WalkSubtree(host, options, subtree, output, recording, problem);
        if (stop == RecordStop::kComplete) {
            continue;
        }
        // Keeps the first stop as the overall result, while the problem texts of later subtrees
        // are still added.
        if (recording.stop == RecordStop::kComplete) {
            recording.stop = stop;
        }
        recording.problems.push_back(problem);
        // These three would meet the next subtree as well: a silent agent would cost the full
        // time-out again, the limit counts over all subtrees, and a failed output takes no more
        // lines. The other stops concern one subtree only.
        if (stop == RecordStop::kNoAnswer || stop == RecordStop::kLimit ||
            stop == RecordStop::kOutputFailed) {
            break;
        }
    }
    return recording;
}

}  // namespace zentctl

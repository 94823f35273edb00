// Ready-made scripts for the scripted responder: the hostile and broken answers that the
// probe and table suites replay. Each builder returns a ResponderScript for
// UdpResponder::Start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/udp_responder.h"

namespace zent_test {

// How an answer departs from the plain one (ResponderAnswer).
struct AnswerShape {
    std::int32_t errorStatus = 0;  // any value, also outside 1 to 5 or negative
    std::int32_t errorIndex = 0;
    // The octet string every variable carries (it may hold NUL bytes); unset keeps
    // "value of <name>".
    std::optional<std::string> value;
    // When not empty, every variable is answered under this dotted name instead of the one
    // asked for (a foreign variable).
    std::string renameTo;
    // A GETNEXT's names move one level down (name.1), as into a table's first instance.
    bool intoFirstInstance = false;
    bool withoutVariables = false;
};

BerPacket ShapedAnswer(const BerPacket& request, const AnswerShape& shape);
// Every request, whatever its community, gets ShapedAnswer(request, shape).
ResponderScript ShapedAnswerScript(AnswerShape shape);

// A conceptual table of `columns` columns under tableOid ("<tableOid>.1.<column>.<row>"),
// answered to GETNEXT in lexicographic order as an agent does: after the last row of a
// column comes the first row of the next, after the last column a name outside the table.
// Column c of every row holds values[c - 1] (the last entry for columns beyond the list).
struct ScriptedTable {
    std::string tableOid;
    int columns = 3;
    // Rows 1 to rows. kEndlessRows: every GETNEXT inside a column is answered with the
    // next row, instance + 1, for ever (up to endAfter requests, see below).
    std::int64_t rows = 1;
    std::vector<std::string> values;
    // The number of requests after which even an endless table ends (every name then
    // answered outside the table), so that a walk without a bound of its own fails a test
    // instead of hanging it. 0: never.
    std::int64_t endAfter = 0;
};
constexpr std::int64_t kEndlessRows = -1;

ResponderScript TableScript(ScriptedTable table);

}  // namespace zent_test

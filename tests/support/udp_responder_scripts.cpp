/*
 * Each script here starts from the plain ResponderAnswer to a request, rewrites its variables and
 * returns it as a single action. ShapedAnswer treats all variables by the same settings, while
 * TableScript looks up a successor for each asked name through NextInTable. The scripts own a copy
 * of their settings and change nothing between calls; the end of a table depends on the index
 * passed in.
 */
#include "tests/support/udp_responder_scripts.h"

#include <algorithm>
#include <utility>

namespace zent_test {
namespace {

constexpr std::uint8_t kGetNext = 0xA1;

// A name that comes after every table of the private enterprise subtree.
const char* const kBeyondTables = "1.3.6.1.6.3.1.1.4.1.0";

bool StartsWith(const std::vector<std::uint32_t>& name, const std::vector<std::uint32_t>& prefix) {
    return name.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), name.begin());
}

// The name a GETNEXT of `asked` gets from the table, or empty for "outside the table".
std::vector<std::uint32_t> NextInTable(const ScriptedTable& table,
                                       const std::vector<std::uint32_t>& entry,
                                       const std::vector<std::uint32_t>& asked) {
    std::vector<std::uint32_t> first = entry;
    first.insert(first.end(), {1, 1});
    if (table.rows == 0 || table.columns < 1) {
        return {};
    }
    // Vectors compare lexicographically and a prefix comes before its extensions, so the entry
    // itself sorts before first. A name past the table gets nothing.
    if (!StartsWith(asked, entry) || asked.size() == entry.size()) {
        // Before the table (or its entry itself): its first cell.
        return asked < first ? first : std::vector<std::uint32_t>{};
    }
    const std::uint32_t column = asked[entry.size()];
    if (column < 1) {
        return first;
    }
    if (column > static_cast<std::uint32_t>(table.columns)) {
        return {};
    }
    std::vector<std::uint32_t> next = entry;
    next.push_back(column);
    if (asked.size() == entry.size() + 1) {
        next.push_back(1);  // the column itself: its first row
        return next;
    }
    // Components after the row are ignored. With two rows and three columns, 1.1.7 below the entry
    // leads to 1.2, then 1.2 to 2.1, and 3.2 to nothing. The row is held in 64 bits so that
    // 4294967295 + 1 does not wrap to 0 and pass as a row of a finite table.
    const std::uint64_t row = asked[entry.size() + 1];
    const bool endless = table.rows == kEndlessRows;
    if (endless || row + 1 <= static_cast<std::uint64_t>(table.rows)) {
        next.push_back(static_cast<std::uint32_t>(row + 1));
        return next;
    }
    if (column < static_cast<std::uint32_t>(table.columns)) {
        next.back() = column + 1;
        next.push_back(1);
        return next;
    }
    return {};
}

}  // namespace

BerPacket ShapedAnswer(const BerPacket& request, const AnswerShape& shape) {
    BerPacket answer = ResponderAnswer(request, shape.errorStatus, shape.errorIndex);
    if (shape.withoutVariables) {
        answer.vars.clear();
        return answer;
    }
    for (BerVarBind& bind : answer.vars) {
        std::vector<std::uint32_t> name = bind.name;
        // A rename wins over the step one level down. The default value is built from the name
        // that is sent, not the one asked for, and a value set to an empty string still counts as
        // set.
        if (!shape.renameTo.empty()) {
            name = BerOid(shape.renameTo);
        } else if (shape.intoFirstInstance && request.pduType == kGetNext) {
            name.push_back(1);
        }
        bind = BerOctets(name, shape.value ? *shape.value : "value of " + BerOidText(name));
    }
    return answer;
}

ResponderScript ShapedAnswerScript(AnswerShape shape) {
    return [shape = std::move(shape)](const BerPacket& request, int) {
        return std::vector<ResponderAction>{ResponderSend(ShapedAnswer(request, shape))};
    };
}

ResponderScript TableScript(ScriptedTable table) {
    return [table = std::move(table)](const BerPacket& request, int index) {
        std::vector<std::uint32_t> entry = BerOid(table.tableOid);
        entry.push_back(1);
        // index starts at 0: with endAfter 5, datagrams 0 to 4 are answered from the table and 5
        // is the first outside it.
        const bool ended = table.endAfter > 0 && index >= table.endAfter;
        BerPacket answer = ResponderAnswer(request);
        for (BerVarBind& bind : answer.vars) {
            const std::vector<std::uint32_t> next =
                ended ? std::vector<std::uint32_t>{} : NextInTable(table, entry, bind.name);
            if (next.empty()) {
                bind = BerOctets(BerOid(kBeyondTables), "beyond the table");
                continue;
            }
            // NextInTable never returns a column below 1, so column - 1 cannot wrap. With two
            // values, columns 2 and 3 both get the second.
            const std::size_t column = next[entry.size()];
            const std::string value = table.values.empty()            ? "row value"
                                      : column <= table.values.size() ? table.values[column - 1]
                                                                      : table.values.back();
            bind = BerOctets(next, value);
        }
        return std::vector<ResponderAction>{ResponderSend(answer)};
    };
}

}  // namespace zent_test

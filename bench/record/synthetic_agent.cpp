/*
 * Each answer is worked out from the asked name alone: Start stores the root, the row count and
 * one value shared by every row, and Answer turns the asked name into the number of the next row.
 * Those fields are set before the responder starts because its callback reads them through `this`,
 * so the agent must stay where it is while it serves.
 */
#include "bench/record/synthetic_agent.h"

#include <algorithm>

namespace recordbench {

bool SyntheticAgent::Start(const std::string& address, std::size_t count, std::size_t valueBytes,
                           std::string* why, bool* denied) {
    root_ = zent_test::BerOid(kSyntheticRoot);
    count_ = count;
    value_.assign(valueBytes, 'v');
    return responder_.Start(
        address, "", [this](const zent_test::BerPacket& request, int) { return Answer(request); },
        why, denied);
}

std::vector<zent_test::ResponderAction> SyntheticAgent::Answer(
    const zent_test::BerPacket& request) const {
    if (request.pduType != 0xA1 || request.vars.size() != 1) {
        return {};
    }
    const std::vector<std::uint32_t>& asked = request.vars[0].name;
    // The index that comes next: 1 before the table, i + 1 after row i or anything under
    // it, none past the table.
    std::size_t next = 0;
    // Strictly longer than the root, so asked[root_.size()] exists. With 100 rows, root.7 and
    // root.7.3 both lead to row 8, and root.100 leads to 101, past the end.
    const bool under =
        asked.size() > root_.size() && std::equal(root_.begin(), root_.end(), asked.begin());
    if (under) {
        next = static_cast<std::size_t>(asked[root_.size()]) + 1;
    } else if (asked <= root_) {
        next = 1;
    }
    zent_test::BerPacket answer = zent_test::ResponderAnswer(request);
    if (next == 0 || next > count_) {
        answer.errorStatus = 2;  // noSuchName: the end of the agent's view
        answer.errorIndex = 1;
        return {zent_test::ResponderSend(answer)};
    }
    std::vector<std::uint32_t> name = root_;
    name.push_back(static_cast<std::uint32_t>(next));
    answer.vars = {zent_test::BerOctets(std::move(name), value_)};
    return {zent_test::ResponderSend(answer)};
}

}  // namespace recordbench

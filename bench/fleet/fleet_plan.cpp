/*
 * Derives the whole simulated fleet from host positions, so the same count gives the same
 * addresses and kinds on each call. A host's kind is fixed from its index while the plan is built.
 * The other functions work from that stored kind, to select addresses or to give the expected
 * answer or a printable name.
 */
#include "bench/fleet/fleet_plan.h"

namespace fleetbench {

namespace {

// Nine yes, four no, two slow, five silent in every twenty hosts.
HostKind KindAt(int index) {
    const int slot = index % 20;
    if (slot < 9)
        return HostKind::kYes;
    if (slot < 13)
        return HostKind::kNo;
    if (slot < 15)
        return HostKind::kSlow;
    return HostKind::kSilent;
}

}  // namespace

std::vector<FleetHost> PlanFleet(int count) {
    std::vector<FleetHost> fleet;
    fleet.reserve(static_cast<std::size_t>(count));
    for (int third = 0; third < 256 && static_cast<int>(fleet.size()) < count; ++third) {
        for (int fourth = 1; fourth < 255 && static_cast<int>(fleet.size()) < count; ++fourth) {
            const int index = static_cast<int>(fleet.size());
            fleet.push_back(
                {"127.1." + std::to_string(third) + "." + std::to_string(fourth), KindAt(index)});
        }
    }
    return fleet;
}

std::vector<std::string> AddressesOf(const std::vector<FleetHost>& fleet, HostKind kind) {
    std::vector<std::string> addresses;
    for (const FleetHost& host : fleet) {
        if (host.kind == kind)
            addresses.push_back(host.address);
    }
    return addresses;
}

const char* ExpectedAnswer(HostKind kind) {
    switch (kind) {
        case HostKind::kYes:
        // The delay does not change the value a slow host returns.
        case HostKind::kSlow:
            return "yes";
        case HostKind::kNo:
            return "no";
        case HostKind::kSilent:
            break;
    }
    return "error";
}

const char* KindName(HostKind kind) {
    switch (kind) {
        case HostKind::kYes:
            return "yes";
        case HostKind::kNo:
            return "no";
        case HostKind::kSlow:
            return "slow";
        case HostKind::kSilent:
            break;
    }
    return "silent";
}

}  // namespace fleetbench

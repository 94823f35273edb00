// The simulated fleet: which loopback address plays which kind of server.
//
// Addresses run 127.1.0.1, 127.1.0.2, ... (skipping .0 and .255 of every /24 so that no
// address looks like a network or broadcast address to a reader). The kinds repeat in a
// fixed pattern of twenty, so any prefix of the fleet holds every kind and the kinds are
// spread over the host file instead of coming in blocks.
#pragma once

#include <string>
#include <vector>

namespace fleetbench {

enum class HostKind {
    kYes,     // the private type value is "4"
    kNo,      // the private type value is "40"
    kSlow,    // answers "4", but only after a delay
    kSilent,  // nothing listens on the address
};

struct FleetHost {
    std::string address;
    HostKind kind;
};

constexpr const char* kCommunity = "public";
constexpr const char* kPrivateTypeOid = "1.3.6.1.4.1.59081.2.18.22.1.2.1.0";
constexpr const char* kSysDescrOid = "1.3.6.1.2.1.1.1.0";

// The first `count` hosts of the fleet (count at most 64,000).
std::vector<FleetHost> PlanFleet(int count);

// The addresses of the hosts of one kind, in fleet order.
std::vector<std::string> AddressesOf(const std::vector<FleetHost>& fleet, HostKind kind);

// What the TESSA probe must answer for a host of this kind: "yes", "no" or "error".
const char* ExpectedAnswer(HostKind kind);
const char* KindName(HostKind kind);

}  // namespace fleetbench

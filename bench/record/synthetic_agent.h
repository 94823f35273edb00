// A synthetic agent for the recording benchmark: a table of `count` variables under one
// subtree, each an octet string of `valueBytes` bytes, answered to GETNEXT in order, with
// noSuchName after the last. Computed per request, so the agent itself holds no table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/udp_responder.h"

namespace recordbench {

// Where the variables live: kSyntheticRoot.1 to kSyntheticRoot.count.
inline constexpr const char* kSyntheticRoot = "1.3.6.1.4.1.59081.99.1";

class SyntheticAgent {
  public:
    // Serves the table on address:161; on false *why says why (*denied: no privilege).
    bool Start(const std::string& address, std::size_t count, std::size_t valueBytes,
               std::string* why, bool* denied);

  private:
    std::vector<zent_test::ResponderAction> Answer(const zent_test::BerPacket& request) const;

    std::vector<std::uint32_t> root_;
    std::size_t count_ = 0;
    std::string value_;
    zent_test::UdpResponder responder_;
};

}  // namespace recordbench

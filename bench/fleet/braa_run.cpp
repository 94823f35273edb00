/*
 * Queries many hosts with one braa process: addresses go out through a query file, and the
 * captured output comes back as a map from address to value, with lines of any other shape only
 * counted.
 */
#include "bench/fleet/braa_run.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "bench/fleet/fleet_plan.h"

namespace fleetbench {

BraaResult RunBraa(const std::vector<std::string>& addresses, const std::string& oid,
                   int timeoutSeconds, const std::string& scratchDir) {
    const std::string queries = scratchDir + "/braa.queries";
    {
        // The inner block closes the stream, so the file is fully written before braa opens it.
        std::ofstream out(queries);
        for (const std::string& address : addresses)
            out << kCommunity << "@" << address << ":161:." << oid << "\n";
    }
    // One retry is braa's least; the agents answer at once, so none is sent.
    BraaResult result;
    result.run = RunMeasured(
        {kBraaProgram, "-t", std::to_string(timeoutSeconds), "-r", "1", "-f", queries}, scratchDir);
    // An answer reads "ADDRESS:TIMEms:OID:VALUE".
    std::istringstream in(result.run.out);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        const std::size_t third = second == std::string::npos ? second : line.find(':', second + 1);
        if (third == std::string::npos || second < 2 || line.compare(second - 2, 2, "ms") != 0) {
            ++result.unparsed;
            continue;
        }
        result.values[line.substr(0, first)] = line.substr(third + 1);
    }
    return result;
}

}  // namespace fleetbench

// braa, the mass SNMP scanner, doing one GET per host: the reference that the fleet probe
// of answering hosts is measured against.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "bench/fleet/measured_run.h"

namespace fleetbench {

constexpr const char* kBraaProgram = "/usr/bin/braa";

struct BraaResult {
    MeasuredRun run;
    std::map<std::string, std::string> values;  // address -> the value braa printed
    int unparsed = 0;                           // output lines that were not an answer
};

// GETs `oid` with community "public" from port 161 of every address in one braa run
// (queries from a file), waiting up to timeoutSeconds (at least ten) for answers.
BraaResult RunBraa(const std::vector<std::string>& addresses, const std::string& oid,
                   int timeoutSeconds, const std::string& scratchDir);

}  // namespace fleetbench

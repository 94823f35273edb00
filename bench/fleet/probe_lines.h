// Reading what `zentctl probe --json` prints: one flat JSON object per line.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace fleetbench {

// One host's line: the fields the benchmark checks, and every field as text.
struct ProbeLine {
    std::string host;
    std::string answer;   // "yes", "no" or "error"
    long elapsedMs = -1;  // -1 when the line had none
    std::map<std::string, std::string> fields;
};

// Parses one flat object (string, number, true/false/null values); false for anything
// else, so that a malformed line is counted rather than half read.
bool ParseProbeLine(const std::string& line, ProbeLine* out);

// Every non-empty line of `text`; lines that do not parse are counted in *malformed.
std::vector<ProbeLine> ParseProbeOutput(const std::string& text, int* malformed);

}  // namespace fleetbench

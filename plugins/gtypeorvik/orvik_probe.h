// The ORVIK decision: does the server run the ORVIK server manager? Asked of one table of
// its agent: yes when at least one row holds "Korvex ORVIK" in column 2. Every call writes
// a short trace (see OrvikTrace).
#pragma once

#include "plugins/common/probe_frame.h"
#include "plugins/gtypeorvik/orvik_trace.h"

// The settings the plug-in's export uses: 8 seconds per send, 1 repeat.
constexpr ProbeSettings kOrvikSettings{8, 1};

// The table, its width, the compared column and the value looked for.
constexpr const char* kOrvikTable = "1.3.6.1.4.1.59081.2.18.22.1.2.10";
constexpr int kOrvikColumns = 3;
constexpr const char* kOrvikRowpos = "2";
constexpr const char* kOrvikType = "Korvex ORVIK";

// The whole probe of one server: the trace opened at tracePath (the export passes the
// fixed path; null writes no trace), a HostMgt with the given settings, the table read and the
// matching rows counted. ZENT_YES for one or more rows, ZENT_NO for none and for every failed read
// (the reason names the failure), ZENT_ERROR when the host manager or the table object
// cannot be created. The answer never depends on whether the trace could be written.
ProbeOutcome OrvikProbe(const ProbeRequest& request, const ProbeSettings& settings,
                        const char* tracePath = OrvikTrace::kPath);

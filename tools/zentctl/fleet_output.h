// How a fleet probe reports: one record per host as text, JSON lines or CSV, the progress
// line redrawn on a terminal, and the closing summary.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "tools/zentctl/fleet_hosts.h"
#include "tools/zentctl/fleet_run.h"

namespace zentctl {

enum class FleetFormat { kText, kJson, kCsv };

// "yes", "no" or "error" (answers outside 0..2 are errors).
const char* FleetAnswerText(std::int32_t answer);
// 0, 1 or 2 (answers outside 0..2 are 2).
std::int32_t FleetAnswerCode(std::int32_t answer);

// The header the format starts with (CSV only; empty for the others).
std::string FleetHeader(FleetFormat format);

// One host's record, with its line end:
//   text  `HOST: yes (1.234 s) REASON`
//   JSON  {"host":..,"address":..,"answer":..,"code":..,"reason":..,"elapsed_ms":..}
//   CSV   host,address,answer,code,elapsed_ms,reason  (RFC 4180 quoting, CRLF)
std::string FleetRecord(FleetFormat format, const FleetHost& host, const FleetResult& result);

// A CSV field as RFC 4180 writes it: quoted when it holds a comma, a quote, CR or LF.
std::string CsvField(const std::string& text);

// `done/total  yes Y  no N  error E  elapsed 12.3 s`
std::string FleetProgress(const FleetCounts& counts, std::size_t total, double seconds);

// `N hosts: Y yes, N no, E error in T s`
std::string FleetSummary(const FleetCounts& counts, double seconds);

}  // namespace zentctl

// The bounds of the GETNEXT walks, beside the codes they end with (QUERY_ERR_WALK_LIMIT in
// query_status.h). A walk is driven by the agent: every bound here is what keeps an agent
// that never stops answering from holding the caller, its memory or its time.
#pragma once

#include <cstdint>

// The bound of an SnmpQuery walk whose user sets none (SnmpQuery::SetWalkBound): more
// exchanges than any walk a caller asks for (a recording of ten million variables walks
// fewer), so that a walk whose callback never stops it still ends. No time budget.
inline constexpr std::uint32_t QUERY_WALK_MAX_STEPS{16777216};
inline constexpr std::uint32_t QUERY_WALK_NO_TIME_BUDGET{0};

// The most rows a table walk reads: far above any table the probes ask for (a handful of
// product rows), small enough that a table that never ends costs megabytes and seconds,
// not all the memory there is. A further row ends the walk with QUERY_ERR_WALK_LIMIT.
inline constexpr int FIRM_TABLE_MAX_ROWS{10000};
// A table walk's time budget, counted in the host's own worst case of one exchange
// (time-out times sends): an agent that answers every step just before the time-out holds
// the caller no longer than this many unanswered exchanges would. ORVIK's 8 seconds and
// two sends give 256 seconds.
inline constexpr int FIRM_TABLE_WALK_BUDGET_EXCHANGES{16};

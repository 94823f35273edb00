// Settings that change how values are shown.
#pragma once

// True when "SNMP RAW_MODE" in section "SNMP Setup" of the console INI file (whose name
// setting 16 gives) is a non-zero integer. Default false. A change to either profile file
// takes effect on the next call: the answer is worked out afresh whenever WIN.INI or the
// console INI file no longer holds what it held at the last look-up, or the prefix or the
// current directory have changed; otherwise the last answer stands. A check reads the two
// small files by their host paths and compares, which spares a table walk thousands of
// name mappings and profile parses. Safe from several threads.
bool nms_snmp_text_raw_mode() noexcept;

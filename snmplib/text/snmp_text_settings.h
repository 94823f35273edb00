// Settings that change how values are shown.
#pragma once

// True when "SNMP RAW_MODE" in section "SNMP Setup" of the console INI file (whose name
// setting 16 gives) is a non-zero integer; read afresh on each call. Default false.
bool nms_snmp_text_raw_mode() noexcept;

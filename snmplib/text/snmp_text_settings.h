// Settings that change how values are shown.
#pragma once

// True when "SNMP RAW_MODE" in section "SNMP Setup" of the console INI file (whose name
// setting 16 gives) is a non-zero integer. Default false. Read through the profile files
// on every call, so a change takes effect on the next one; the profile functions keep each
// file parsed while it is unchanged, which makes a call cheap enough for every cell of a
// table walk. Safe from several threads.
bool nms_snmp_text_raw_mode() noexcept;

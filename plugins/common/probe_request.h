// What a probe takes from a ServerProbeInfo: copies of its texts, each read within its
// slot, and the object number.
#pragma once

#include "platform/afx/afx.h"
#include "plugins/common/server_probe_info.h"

struct ProbeRequest {
    CString serverName;
    CString ipAddr;
    CString getCommunity;
    CString setCommunity;
    int oid = 0;
};

// Copies what the probes use from `info`. A text slot without its NUL is read up to its
// width and never past it; the get community is read up to its NUL, at most
// ZENT_GET_COMMUNITY_MAX bytes. REQUIRES: info points to a readable record.
ProbeRequest ReadProbeRequest(const ServerProbeInfo& info);

// The text in `slot` up to its first NUL or `width` bytes, whichever comes first.
CString ReadTextSlot(const char* slot, std::size_t width);

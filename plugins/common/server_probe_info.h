// The record the console hands to a probe plug-in's ZENTIsMyType, and the plug-in's
// answers. The layout is fixed by byte offset; the console fills the record and owns it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/windef.h"

// Answers of ZENTIsMyType; nothing else is ever returned.
constexpr std::int32_t ZENT_YES = 0;    // the server belongs to the plug-in's group type
constexpr std::int32_t ZENT_NO = 1;     // it does not
constexpr std::int32_t ZENT_ERROR = 2;  // the plug-in could not decide

// Slot widths of the text fields. The get community's slot belongs to the console and has
// no fixed width; a plug-in reads it up to its terminator and never beyond
// ZENT_GET_COMMUNITY_MAX bytes (see ProbeRequest).
constexpr std::size_t ZENT_IP_ADDR_WIDTH = 16;
constexpr std::size_t ZENT_SERVER_NAME_WIDTH = 50;
constexpr std::size_t ZENT_SET_COMMUNITY_WIDTH = 50;
constexpr std::size_t ZENT_GET_COMMUNITY_MAX = 256;

// Texts are single-byte strings, NUL-terminated inside their slot; integers little-endian.
// Bytes 0-7 and 12-71 belong to the console and are never read. The size of the record
// beyond offset 188 belongs to the console too: this declaration gives the get community
// ZENT_GET_COMMUNITY_MAX bytes, which is what the kit's own callers (zentctl, the tests)
// allocate.
struct ServerProbeInfo {
    std::uint8_t consoleHeader[8];
    std::int32_t Oid;  // the console's id of the server object
    std::uint8_t consoleFields[60];
    char szIpAddr[ZENT_IP_ADDR_WIDTH];  // dotted IPv4 text; may be empty
    char szServerName[ZENT_SERVER_NAME_WIDTH];
    char szSetCommunity[ZENT_SET_COMMUNITY_WIDTH];
    char szGetCommunity[ZENT_GET_COMMUNITY_MAX];
};

static_assert(offsetof(ServerProbeInfo, Oid) == 8);
static_assert(offsetof(ServerProbeInfo, szIpAddr) == 72);
static_assert(offsetof(ServerProbeInfo, szServerName) == 88);
static_assert(offsetof(ServerProbeInfo, szSetCommunity) == 138);
static_assert(offsetof(ServerProbeInfo, szGetCommunity) == 188);
static_assert(sizeof(ServerProbeInfo) == 188 + ZENT_GET_COMMUNITY_MAX);

// The plug-ins' one export, bound by the console by its plain name.
using ZENTIsMyTypeProc = std::int32_t(ZENTAPI*)(ServerProbeInfo* info);

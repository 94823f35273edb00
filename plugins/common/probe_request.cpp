/*
 * Turns the console's fixed-width record into a ProbeRequest, measuring each text slot before its
 * string is built.
 */
#include "plugins/common/probe_request.h"

#include <cstring>

CString ReadTextSlot(const char* slot, std::size_t width) {
    const void* nul = std::memchr(slot, '\0', width);
    const std::size_t length =
        nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - slot) : width;
    // The length is passed explicitly because a full slot has no NUL to stop at: 16 address bytes
    // without one give 16 characters.
    return CString(slot, static_cast<int>(length));
}

ProbeRequest ReadProbeRequest(const ServerProbeInfo& info) {
    ProbeRequest request;
    request.oid = info.Oid;
    request.ipAddr = ReadTextSlot(info.szIpAddr, ZENT_IP_ADDR_WIDTH);
    request.serverName = ReadTextSlot(info.szServerName, ZENT_SERVER_NAME_WIDTH);
    request.setCommunity = ReadTextSlot(info.szSetCommunity, ZENT_SET_COMMUNITY_WIDTH);
    request.getCommunity = ReadTextSlot(info.szGetCommunity, ZENT_GET_COMMUNITY_MAX);
    return request;
}

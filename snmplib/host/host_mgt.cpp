/*
 * Turns a host description into what the request engine needs: an open endpoint and two targets
 * with address, timing and community. Both SetHost forms store their arguments first and then run
 * Apply, which picks the endpoint, resolves the address and fills the targets, stopping at the
 * first step that fails. An endpoint is opened once and kept, so changing the transport back and
 * forth only moves the endpoint pointer. The destructor closes whatever was opened.
 */
#include "snmplib/host/host_mgt.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "snmplib/text/snmp_engine_status.h"

namespace {

// Endpoints of a HostMgt always run blocking exchanges.
constexpr LONG kEndpointMode = SNMP_MODE_BLOCKING;

// What the targets carry: a community given as text.
constexpr DWORD kCommunityKindText = 2;

// An empty text is no digit and never reaches GetAt(0). The cast matters because isdigit is
// undefined for negative char values.
bool StartsWithDigit(const CString& text) {
    return !text.IsEmpty() && std::isdigit(static_cast<unsigned char>(text.GetAt(0))) != 0;
}

// The multibyte-aware digit test of the second form. Single-byte text is all this system
// holds, where it agrees with the plain test.
bool StartsWithMbcDigit(const CString& text) {
    return StartsWithDigit(text);
}

}  // namespace

HostMgt::HostMgt(int openNow) : getTarget(new SnmpTarget{}), setTarget(new SnmpTarget{}) {
    if (openNow != 0) {
        OpenEndpoint(&udpEndpoint, SNMP_ENDPOINT_UDP, 1);
    }
}

HostMgt::~HostMgt() {
    if (plainEndpoint != nullptr) {
        nms_snmp_close(plainEndpoint);
        delete plainEndpoint;
    }
    if (udpEndpoint != nullptr) {
        nms_snmp_close(udpEndpoint);
        delete udpEndpoint;
        if (cleanupOnDelete != 0) {
            WSACleanup();
        }
    }
    ReleaseTarget(getTarget);
    ReleaseTarget(setTarget);
}

bool HostMgt::OpenEndpoint(SnmpEndpoint** slot, LONG kind, SHORT startup) {
    if (*slot != nullptr) {
        return true;
    }
    auto* opened = new SnmpEndpoint{};
    opened->mode = kEndpointMode;
    opened->kind = kind;
    opened->startup = startup;
    // The slot is filled only after a successful open, so a non-null slot means an endpoint the
    // destructor has to close.
    if (nms_snmp_open(opened) != NMS_SNMP_OK) {
        delete opened;
        return false;
    }
    *slot = opened;
    return true;
}

int HostMgt::ChooseEndpoint() {
    if (transport != 0) {
        if (!OpenEndpoint(&plainEndpoint, SNMP_ENDPOINT_PLAIN, 0)) {
            return HOST_ERR_OPEN;
        }
        endpoint = plainEndpoint;
        return HOST_OK;
    }
    if (!OpenEndpoint(&udpEndpoint, SNMP_ENDPOINT_UDP, cleanupOnDelete != 0 ? 1 : 0)) {
        return HOST_ERR_OPEN;
    }
    endpoint = udpEndpoint;
    return HOST_OK;
}

int HostMgt::Resolve(AddressSource source) {
    if (source == AddressSource::kText) {
        ipAddress = inet_addr(address);
    } else {
        hostEntry = gethostbyname(name);
        if (hostEntry == nullptr || hostEntry->h_addr_list[0] == nullptr) {
            return HOST_ERR_NOT_FOUND;
        }
        // The entry lies in storage that a later look-up may overwrite, so the address is copied
        // out at once. Its bytes are in network order, which makes octets[0] the first number of
        // the text.
        std::memcpy(&ipAddress, hostEntry->h_addr_list[0], sizeof ipAddress);
        const auto* octets = reinterpret_cast<const BYTE*>(&ipAddress);
        address.Format("%02u.%02u.%02u.%02u", octets[0], octets[1], octets[2], octets[3]);
    }
    // inet_addr returns INADDR_NONE for text it cannot convert. By now ipAddress holds that value,
    // but the targets have not been touched.
    if (ipAddress == INADDR_NONE) {
        return HOST_ERR_BAD_ADDRESS;
    }
    getTarget->address = ipAddress;
    setTarget->address = ipAddress;
    return HOST_OK;
}

void HostMgt::CopyCommunity(SnmpTarget* target, const CString& community) {
    const auto length = static_cast<std::size_t>(community.GetLength());
    auto* copy = new BYTE[length + 1];
    // The extra byte takes the terminating NUL along, while communityLength leaves it out:
    // "public" occupies 7 bytes and counts as 6.
    std::memcpy(copy, static_cast<const char*>(community), length + 1);
    // The old copy goes only after the new one exists, so a throwing allocation leaves the target
    // with its previous community.
    delete[] target->community;
    target->community = copy;
    target->communityLength = static_cast<SHORT>(length);
}

void HostMgt::FillTargets() {
    for (SnmpTarget* target : {getTarget, setTarget}) {
        target->timeout = timeout;
        target->retries = static_cast<DWORD>(retries);
        target->communityKind = kCommunityKindText;
    }
    CopyCommunity(getTarget, getCommunity);
    CopyCommunity(setTarget, setCommunity);
}

void HostMgt::ReleaseTarget(SnmpTarget* target) {
    if (target != nullptr) {
        delete[] target->community;
        delete target;
    }
}

int HostMgt::Apply(AddressSource source) {
    // The endpoint comes before the address because opening the UDP endpoint may start the socket
    // library, which gethostbyname needs.
    if (const int opened = ChooseEndpoint(); opened != HOST_OK) {
        return opened;
    }
    if (transport == 0) {
        if (const int resolved = Resolve(source); resolved != HOST_OK) {
            return resolved;
        }
    }
    FillTargets();
    return HOST_OK;
}

int HostMgt::SetHost(const CString& hostName, CString addressText, int objectNumberIn,
                     CString getCommunityIn, CString setCommunityIn, int transportIn,
                     int timeoutSeconds, int retriesIn, int cleanup) {
    name = hostName;
    AddressSource source = AddressSource::kText;
    // Only the first character decides: "7host" is taken as address text, is not looked up, and
    // ends as HOST_ERR_BAD_ADDRESS.
    if (StartsWithDigit(name)) {
        address = name;
    } else {
        address = addressText;
        source = address.IsEmpty() ? AddressSource::kLookup : AddressSource::kText;
    }
    objectNumber = objectNumberIn;
    transport = transportIn;
    getCommunity = getCommunityIn;
    setCommunity = setCommunityIn;
    timeout = timeoutSeconds;
    retries = retriesIn;
    cleanupOnDelete = cleanup;

    return Apply(source);
}

int HostMgt::SetHost(const CString& hostName, CString getCommunityIn, CString setCommunityIn,
                     int transportIn, int timeoutSeconds, int retriesIn, int cleanup) {
    name = hostName;
    AddressSource source = AddressSource::kLookup;
    if (StartsWithMbcDigit(name)) {
        address = name;
        source = AddressSource::kText;
    }
    transport = transportIn;
    getCommunity = getCommunityIn;
    setCommunity = setCommunityIn;
    timeout = timeoutSeconds;
    retries = retriesIn;
    cleanupOnDelete = cleanup;

    return Apply(source);
}

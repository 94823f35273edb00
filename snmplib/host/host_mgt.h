// HostMgt: one SNMP agent as a probe sees it — its name and address, the object number
// the console handed over, the two communities, the time-out and retry count of every
// exchange — and the endpoints and targets that the request engine needs to reach it.
#pragma once

#include "platform/afx/afx.h"
#include "platform/win32/windef.h"
#include "platform/winsock/winsock.h"
#include "snmplib/engine/snmp_endpoint.h"

// Results of HostMgt::SetHost.
constexpr int HOST_OK = 0;
constexpr int HOST_ERR_OPEN = -100;         // the chosen endpoint failed to open
constexpr int HOST_ERR_NOT_FOUND = -101;    // the name look-up found no host
constexpr int HOST_ERR_BAD_ADDRESS = -102;  // the address text is not an IPv4 address

// Created, configured, used and destroyed on one thread within one probe call; holds no
// locks. The query objects keep pointers to its endpoint and targets, so they must be
// deleted before it.
//
// Owns both endpoints and both targets (each target with its own NUL-terminated heap copy
// of its community). `endpoint` only points at one of the two endpoints. Destruction
// closes and releases the plain endpoint, then the UDP endpoint, ends the socket-library
// use once (WSACleanup) when the clean-up flag of the last SetHost was non-zero and a UDP
// endpoint existed, then releases the targets with their communities.
class HostMgt : public CObject {
  public:
    // All texts empty, no endpoint, two zero-filled targets. With openNow non-zero the UDP
    // endpoint (kind 2, mode 1) is opened at once with socket-library start-up; a failure
    // is not reported and leaves it for SetHost to open.
    explicit HostMgt(int openNow);
    ~HostMgt() override;

    HostMgt(const HostMgt&) = delete;
    HostMgt& operator=(const HostMgt&) = delete;

    // Points the object at an agent (the form the probes use). A name that begins with a
    // decimal digit is itself the address text and `addressText` is ignored; otherwise a
    // non-empty `addressText` is converted and an empty one makes the name be looked up.
    // After a look-up `address` reads with two-digit octets ("10.01.02.30"). transport 0
    // uses the UDP endpoint (start-up requested when `cleanup` is non-zero) and resolves
    // the address into both targets; any other transport uses the plain endpoint and
    // resolves nothing (the targets keep address 0). An endpoint opened by an earlier call
    // is reused. Results: HOST_OK, HOST_ERR_OPEN (the object then holds the texts and
    // numbers), HOST_ERR_NOT_FOUND, HOST_ERR_BAD_ADDRESS (255.255.255.255 included; the
    // targets then keep their previous address and community).
    int SetHost(const CString& name, CString addressText, int objectNumber, CString getCommunity,
                CString setCommunity, int transport, int timeoutSeconds, int retries, int cleanup);

    // As the first form without address text and object number (objectNumber keeps its
    // value): a name beginning with a digit is converted, any other is looked up.
    int SetHost(const CString& name, CString getCommunity, CString setCommunity, int transport,
                int timeoutSeconds, int retries, int cleanup);

    // What the query objects use: the endpoint in use, the read target (GET, GETNEXT,
    // carrying the get community) and the write target (SET, the set community).
    SnmpEndpoint* Endpoint() const { return endpoint; }
    SnmpTarget* ReadTarget() const { return getTarget; }
    SnmpTarget* WriteTarget() const { return setTarget; }

    // The configuration as stored.
    const CString& Name() const { return name; }
    const CString& Address() const { return address; }
    int ObjectNumber() const { return objectNumber; }
    const CString& ReadCommunity() const { return getCommunity; }
    const CString& WriteCommunity() const { return setCommunity; }
    DWORD IpAddress() const { return ipAddress; }  // network order; all ones: no address
    int Transport() const { return transport; }
    int Retries() const { return retries; }
    int Timeout() const { return timeout; }
    int CleanupOnDelete() const { return cleanupOnDelete; }
    const SnmpEndpoint* PlainEndpoint() const { return plainEndpoint; }
    const SnmpEndpoint* UdpEndpoint() const { return udpEndpoint; }

  private:
    enum class AddressSource { kText, kLookup };

    // Opens a new endpoint of `kind` into *slot unless one is there; false on failure.
    static bool OpenEndpoint(SnmpEndpoint** slot, LONG kind, SHORT startup);
    // Chooses and opens the endpoint for `transport`; HOST_OK or HOST_ERR_OPEN.
    int ChooseEndpoint();
    // Resolves the address (transport 0 only) into both targets.
    int Resolve(AddressSource source);
    // Copies time-out, retries and the communities into both targets.
    void FillTargets();
    // The steps both SetHost forms end with, once the fields are stored: choose the
    // endpoint, resolve the address (transport 0 only), fill the targets.
    int Apply(AddressSource source);
    static void CopyCommunity(SnmpTarget* target, const CString& community);
    static void ReleaseTarget(SnmpTarget* target);

    CString name;
    CString address;
    int objectNumber = 0;
    CString getCommunity;
    CString setCommunity;
    DWORD ipAddress = 0;
    hostent* hostEntry = nullptr;  // borrowed from the socket library, never freed
    int transport = 0;
    SnmpEndpoint* endpoint = nullptr;
    SnmpTarget* getTarget = nullptr;
    SnmpTarget* setTarget = nullptr;
    int retries = 0;
    int timeout = 0;
    SnmpEndpoint* plainEndpoint = nullptr;
    SnmpEndpoint* udpEndpoint = nullptr;
    int cleanupOnDelete = 0;
};

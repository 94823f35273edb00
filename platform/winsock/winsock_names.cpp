/*
 * Answers WinSock name, address and service look-ups and converts byte order and dotted addresses.
 * A look-up first passes CanLookUp, then fills a local entry from the prefix's hosts table or from
 * zent_sys, and only on success moves it into per-thread storage. The C structure handed to the
 * caller is then built from pointers into that storage, so the caller frees nothing. The zent_sys
 * look-ups return WinSock numbers, which go straight to ZentFail without the errno mapping.
 */
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/winsock/hosts_table.h"
#include "platform/winsock/prefix_hosts.h"
#include "platform/winsock/winsock.h"
#include "platform/winsock/winsock_internal.h"
#include "platform/winsock/winsock_sys.h"

namespace {

// The per-thread storage behind the hostent and servent a look-up returns; the pointers
// in the structure point into it and stay valid until the next look-up on the thread.
struct HostStorage {
    zent_sys::HostEntry entry;
    std::vector<char*> aliases;
    std::vector<char*> addresses;
    hostent result{};
};

// As in HostStorage, the entry owns the text, and `aliases` holds the null-ended pointer list that
// `result` refers to.
struct ServiceStorage {
    zent_sys::ServiceEntry entry;
    std::vector<char*> aliases;
    servent result{};
};

// Call this only after `entry` has reached its final place: a short string may keep its characters
// inside the string object, so moving it later would leave h_name pointing at the old place. Both
// pointer lists end in a null, which is how a caller finds their end.
hostent* Publish(HostStorage& storage) {
    storage.aliases.clear();
    for (auto& alias : storage.entry.aliases) {
        storage.aliases.push_back(alias.data());
    }
    storage.aliases.push_back(nullptr);
    storage.addresses.clear();
    for (auto& address : storage.entry.addresses) {
        storage.addresses.push_back(reinterpret_cast<char*>(address.data()));
    }
    storage.addresses.push_back(nullptr);
    storage.result.h_name = storage.entry.name.data();
    storage.result.h_aliases = storage.aliases.data();
    storage.result.h_addrtype = AF_INET;
    storage.result.h_length = 4;
    storage.result.h_addr_list = storage.addresses.data();
    WSASetLastError(0);
    return &storage.result;
}

// Strict dotted-quad parse: four decimal parts 0..255, nothing else.
bool ParseDotted(const char* text, ULONG* networkOrder) {
    zent_hosts::Address bytes;
    if (!zent_hosts::ParseDottedQuad(text, &bytes)) {
        return false;
    }
    // The four bytes are already in network order: the first part of the text goes to the lowest
    // address.
    std::memcpy(networkOrder, bytes.data(), bytes.size());
    return true;
}

// Looks `name` up in the prefix's hosts file; false when the file is missing, cannot be
// used, or does not name the host.
bool LookUpPrefixHosts(const char* name, zent_sys::HostEntry* out) {
    // Holding the shared pointer keeps this table alive until the look-up is done.
    const std::shared_ptr<const zent_hosts::HostsTable> table = zent_hosts::PrefixHostsTable();
    zent_hosts::HostsAnswer answer;
    if (!table || !table->Find(name, &answer)) {
        return false;
    }
    out->name = std::move(answer.name);
    out->aliases = std::move(answer.aliases);
    out->addresses = std::move(answer.addresses);
    return true;
}

}  // namespace

// Writes the high byte first and reads the pair back as a number, so it is right on either byte
// order. Port 80 (0x0050) becomes bytes 00 50, which a little-endian machine reads as 0x5000.
USHORT htons(USHORT value) {
    const BYTE bytes[2] = {static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)};
    USHORT out;
    std::memcpy(&out, bytes, sizeof out);
    return out;
}

// Putting the bytes in network order and taking them out is the same operation, so one function
// serves both ways.
USHORT ntohs(USHORT value) {
    return htons(value);
}

ULONG htonl(ULONG value) {
    const BYTE bytes[4] = {static_cast<BYTE>(value >> 24), static_cast<BYTE>(value >> 16),
                           static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)};
    ULONG out;
    std::memcpy(&out, bytes, sizeof out);
    return out;
}

ULONG ntohl(ULONG value) {
    return htonl(value);
}

ULONG inet_addr(const char* text) {
    ULONG address = INADDR_NONE;
    if (text == nullptr || !ParseDotted(text, &address)) {
        return INADDR_NONE;
    }
    return address;
}

char* inet_ntoa(in_addr address) {
    thread_local char text[16];
    const auto& b = address.S_un.S_un_b;
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b.s_b1, b.s_b2, b.s_b3, b.s_b4);
    return text;
}

namespace {

// What every look-up checks first: WinSock is started and there is something to look up.
bool CanLookUp(const void* given) {
    // Checked before the pointer, so a null name before start-up reports WSANOTINITIALISED rather
    // than WSAEFAULT.
    if (!ZentRequireStartup()) {
        return false;
    }
    if (given == nullptr) {
        ZentFail(WSAEFAULT);
        return false;
    }
    return true;
}

}  // namespace

hostent* gethostbyname(const char* name) {
    if (!CanLookUp(name)) {
        return nullptr;
    }
    thread_local HostStorage storage;
    // A local entry, so that a failed look-up leaves the previous result on this thread intact.
    zent_sys::HostEntry entry;
    if (LookUpPrefixHosts(name, &entry)) {
        storage.entry = std::move(entry);
        return Publish(storage);
    }
    // Asked only when the hosts file has no answer, so an entry there overrides the system's
    // resolver.
    if (const int error = zent_sys::HostByName(name, &entry); error != 0) {
        ZentFail(error);
        return nullptr;
    }
    storage.entry = std::move(entry);
    return Publish(storage);
}

hostent* gethostbyaddr(const char* address, int length, int type) {
    if (!CanLookUp(address)) {
        return nullptr;
    }
    if (type != AF_INET) {
        ZentFail(WSAEAFNOSUPPORT);
        return nullptr;
    }
    if (length != 4) {
        ZentFail(WSAEFAULT);
        return nullptr;
    }
    // Separate from the storage in gethostbyname: a look-up by address does not overwrite the
    // result of one by name.
    thread_local HostStorage storage;
    zent_sys::HostEntry entry;
    if (const int error =
            zent_sys::HostByAddress(reinterpret_cast<const std::uint8_t*>(address), &entry);
        error != 0) {
        ZentFail(error);
        return nullptr;
    }
    storage.entry = std::move(entry);
    return Publish(storage);
}

servent* getservbyname(const char* name, const char* proto) {
    if (!CanLookUp(name)) {
        return nullptr;
    }
    thread_local ServiceStorage storage;
    zent_sys::ServiceEntry entry;
    if (const int error = zent_sys::ServiceByName(name, proto, &entry); error != 0) {
        ZentFail(error);
        return nullptr;
    }
    storage.entry = std::move(entry);
    storage.aliases.clear();
    for (auto& alias : storage.entry.aliases) {
        storage.aliases.push_back(alias.data());
    }
    storage.aliases.push_back(nullptr);
    storage.result.s_name = storage.entry.name.data();
    storage.result.s_aliases = storage.aliases.data();
    // Stays in network order; a caller applies ntohs to get the usual number.
    storage.result.s_port = static_cast<SHORT>(storage.entry.portNetworkOrder);
    storage.result.s_proto = storage.entry.protocol.data();
    WSASetLastError(0);
    return &storage.result;
}

int gethostname(char* name, int length) {
    if (name == nullptr || length <= 0) {
        return ZentFail(WSAEFAULT);
    }
    std::string host;
    if (zent_sys::HostName(&host) != 0) {
        return ZentFail(WSASYSCALLFAILURE);
    }
    // The terminator must fit too: a 9-character name needs a length of at least 10. A name that
    // does not fit is refused, not cut.
    if (host.size() + 1 > static_cast<std::size_t>(length)) {
        return ZentFail(WSAEFAULT);
    }
    std::memcpy(name, host.c_str(), host.size() + 1);
    WSASetLastError(0);
    return 0;
}

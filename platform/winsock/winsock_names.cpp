#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/path.h"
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

struct ServiceStorage {
    zent_sys::ServiceEntry entry;
    std::vector<char*> aliases;
    servent result{};
};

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
    unsigned parts[4] = {};
    int part = 0;
    int digits = 0;
    for (const char* p = text;; ++p) {
        if (*p >= '0' && *p <= '9') {
            parts[part] = parts[part] * 10 + static_cast<unsigned>(*p - '0');
            if (++digits > 3 || parts[part] > 255) {
                return false;
            }
        } else if (*p == '.' || *p == '\0') {
            if (digits == 0) {
                return false;
            }
            if (*p == '\0') {
                break;
            }
            if (++part > 3) {
                return false;
            }
            digits = 0;
        } else {
            return false;
        }
    }
    if (part != 3) {
        return false;
    }
    const ULONG host = (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3];
    *networkOrder = htonl(host);
    return true;
}

// The machine's own hosts file, as the platform keeps it under its Windows directory.
constexpr const char* kPrefixHostsFile = "C:\\WINDOWS\\system32\\drivers\\etc\\hosts";

bool SameNameIgnoringCase(const std::string& a, const char* b) {
    const std::size_t length = std::strlen(b);
    if (a.size() != length) {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Looks `name` up in the prefix's hosts file: lines of "address name [alias...]", '#'
// starting a comment. Every IPv4 line naming it (as its name or an alias, in any case)
// adds its address; the first such line gives the official name and aliases. Lines whose
// address is not dotted IPv4 text (IPv6 ones among them) are skipped. False when the file
// is missing or does not name the host. Reads the file afresh on each call and keeps no
// state, so concurrent look-ups need no lock.
bool LookUpPrefixHosts(const char* name, zent_sys::HostEntry* out) {
    const std::string path = ZentHostPath(kPrefixHostsFile);
    if (path.empty()) {
        return false;
    }
    std::ifstream file(path);
    if (!file) {
        return false;
    }
    bool found = false;
    std::string line;
    while (std::getline(file, line)) {
        if (const auto hash = line.find('#'); hash != std::string::npos) {
            line.erase(hash);
        }
        std::istringstream fields(line);
        std::string addressText;
        std::vector<std::string> names;
        fields >> addressText;
        for (std::string word; fields >> word;) {
            names.push_back(word);
        }
        ULONG address = INADDR_NONE;
        if (names.empty() || !ParseDotted(addressText.c_str(), &address)) {
            continue;
        }
        bool named = false;
        for (const auto& candidate : names) {
            named = named || SameNameIgnoringCase(candidate, name);
        }
        if (!named) {
            continue;
        }
        if (!found) {
            out->name = names.front();
            out->aliases.assign(names.begin() + 1, names.end());
            out->addresses.clear();
            found = true;
        }
        std::array<std::uint8_t, 4> bytes{};
        std::memcpy(bytes.data(), &address, 4);
        bool seen = false;
        for (const auto& known : out->addresses) {
            seen = seen || known == bytes;
        }
        if (!seen) {
            out->addresses.push_back(bytes);
        }
    }
    return found;
}

}  // namespace

USHORT htons(USHORT value) {
    const BYTE bytes[2] = {static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)};
    USHORT out;
    std::memcpy(&out, bytes, sizeof out);
    return out;
}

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
    zent_sys::HostEntry entry;
    if (LookUpPrefixHosts(name, &entry)) {
        storage.entry = std::move(entry);
        return Publish(storage);
    }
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
    if (host.size() + 1 > static_cast<std::size_t>(length)) {
        return ZentFail(WSAEFAULT);
    }
    std::memcpy(name, host.c_str(), host.size() + 1);
    WSASetLastError(0);
    return 0;
}

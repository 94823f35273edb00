// Address conversion and name and service look-ups.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/fault_injection.h"
#include "platform/winsock/winsock.h"
#include "tests/support/temp_prefix.h"

namespace {

TEST(AddressTextTest, DottedTextConvertsStrictly) {
    struct Case {
        const char* text;
        ULONG expected;  // network order bytes a.b.c.d as a value
    } cases[] = {
        {"127.0.0.1", htonl(0x7f000001)},
        {"10.0.0.1", htonl(0x0a000001)},
        {"0.0.0.0", 0},
        {"192.168.255.254", htonl(0xc0a8fffe)},
        {"256.1.1.1", INADDR_NONE},
        {"1.2.3", INADDR_NONE},
        {"1.2.3.4.5", INADDR_NONE},
        {"1..3.4", INADDR_NONE},
        {"a.b.c.d", INADDR_NONE},
        {"1.2.3.4 ", INADDR_NONE},
        {"", INADDR_NONE},
        {"0001.2.3.4", INADDR_NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(inet_addr(c.text), c.expected);
    }
    EXPECT_EQ(inet_addr(nullptr), INADDR_NONE);
    in_addr address;
    address.s_addr = inet_addr("192.168.1.20");
    EXPECT_STREQ(inet_ntoa(address), "192.168.1.20");
    EXPECT_EQ(address.S_un.S_un_b.s_b1, 192);
    EXPECT_EQ(address.S_un.S_un_b.s_b4, 20);
}

TEST(AddressTextTest, ByteOrderFunctionsPutTheHighByteFirst) {
    const USHORT port = htons(0x1234);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&port)[0], 0x12);
    EXPECT_EQ(ntohs(port), 0x1234);
    const ULONG value = htonl(0x01020304u);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&value)[0], 0x01);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&value)[3], 0x04);
    EXPECT_EQ(ntohl(value), 0x01020304u);
}

constexpr const char* kHostsFile = "drive_c/windows/system32/drivers/etc/hosts";

// The addresses of a look-up's answer as dotted text, in order; empty when there is none.
std::vector<std::string> AddressesOf(const char* name) {
    std::vector<std::string> found;
    const hostent* host = gethostbyname(name);
    if (host == nullptr) {
        return found;
    }
    for (char** a = host->h_addr_list; *a != nullptr; ++a) {
        in_addr address;
        std::memcpy(&address, *a, 4);
        found.push_back(inet_ntoa(address));
    }
    return found;
}

// Runs `check` in a child process and tells whether it returned true. The child is killed
// when it runs longer than kSeconds or its resident memory passes kBytes, so a look-up
// that blocks or reads without end fails the test instead of hanging it or exhausting
// the machine.
struct BoundedRun {
    bool ended = false;  // the child ended by itself within the bounds
    bool passed = false;
    std::string why;
};

BoundedRun RunBounded(const std::function<bool()>& check) {
    constexpr auto kSeconds = std::chrono::seconds(20);
    constexpr long kBytes = 1024L * 1024L * 1024L;
    BoundedRun run;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        run.why = "no child process";
        return run;
    }
    if (pid == 0) {
        ::_exit(check() ? 0 : 1);
    }
    const auto deadline = std::chrono::steady_clock::now() + kSeconds;
    const long page = ::sysconf(_SC_PAGESIZE);
    const std::string statm = "/proc/" + std::to_string(pid) + "/statm";
    for (;;) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            run.ended = WIFEXITED(status);
            run.passed = run.ended && WEXITSTATUS(status) == 0;
            run.why = run.ended ? "" : "the child died";
            return run;
        }
        long size = 0;
        long resident = 0;
        std::ifstream(statm) >> size >> resident;
        const bool tooBig = resident * page > kBytes;
        if (tooBig || std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            run.why = tooBig ? "the look-up grew past 1 GiB" : "the look-up did not end";
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

class LookupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    }
    void TearDown() override { WSACleanup(); }
};

TEST_F(LookupTest, HostsResolveByNameAndDottedText) {
    for (const char* name : {"localhost", "127.0.0.1"}) {
        SCOPED_TRACE(name);
        const hostent* host = gethostbyname(name);
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->h_addrtype, AF_INET);
        EXPECT_EQ(host->h_length, 4);
        ASSERT_NE(host->h_addr_list[0], nullptr);
        in_addr first;
        std::memcpy(&first, host->h_addr, 4);
        EXPECT_STREQ(inet_ntoa(first), "127.0.0.1");
        ASSERT_NE(host->h_aliases, nullptr);
    }
    EXPECT_EQ(gethostbyname("no-such-host.invalid"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
    EXPECT_EQ(gethostbyname(nullptr), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
}

TEST_F(LookupTest, LoopbackResolvesByAddress) {
    const ULONG loopback = inet_addr("127.0.0.1");
    const hostent* host = gethostbyaddr(reinterpret_cast<const char*>(&loopback), 4, AF_INET);
    ASSERT_NE(host, nullptr);
    EXPECT_GT(std::strlen(host->h_name), 0u);
    EXPECT_EQ(gethostbyaddr(reinterpret_cast<const char*>(&loopback), 3, AF_INET), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    EXPECT_EQ(gethostbyaddr(reinterpret_cast<const char*>(&loopback), 4, 23), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
}

TEST_F(LookupTest, ServicesResolveByNameAndProtocol) {
    struct Case {
        const char* name;
        const char* proto;
        int port;  // 0: unknown
    } cases[] = {
        {"snmp", "udp", 161},          {"snmp-trap", "udp", 162},
        {"snmptrap", "udp", 162},                           // an alias
        {"snmp", nullptr, 161},        {"biff", "tcp", 0},  // udp only
        {"no-such-service", "udp", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const servent* service = getservbyname(c.name, c.proto);
        if (c.port == 0) {
            EXPECT_EQ(service, nullptr);
            continue;
        }
        ASSERT_NE(service, nullptr);
        EXPECT_EQ(ntohs(static_cast<USHORT>(service->s_port)), c.port);
    }
}

// The Windows hosts file in the prefix answers before the system resolver: names are
// matched without regard to case, comments and IPv6 lines are skipped, and every IPv4
// line of the name adds an address in file order.
TEST_F(LookupTest, PrefixHostsFileAnswersFirst) {
    zent_test::TempPrefix prefix;
    prefix.WriteFile("drive_c/windows/system32/drivers/etc/hosts",
                     "# agents of the lab\r\n"
                     "127.0.0.21   agent-one Agent-Alias   # the first agent\r\n"
                     "::1          agent-six\n"
                     "\t10.1.2.30\tagent-two\n"
                     "10.1.2.31 agent-two\n"
                     "127.0.0.99 localhost\n"
                     "not-an-address agent-bad\n"
                     "1.2.3\n");
    struct Case {
        const char* name;
        std::vector<std::string> addresses;  // empty: not found
        const char* official;
    } cases[] = {
        {"agent-one", {"127.0.0.21"}, "agent-one"},
        {"AGENT-ALIAS", {"127.0.0.21"}, "agent-one"},
        {"agent-two", {"10.1.2.30", "10.1.2.31"}, "agent-two"},
        {"localhost", {"127.0.0.99"}, "localhost"},  // the prefix file wins
        {"agent-six", {}, nullptr},                  // only an IPv6 line
        {"agent-bad", {}, nullptr},
        {"agent", {}, nullptr},  // no prefix matching
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const hostent* host = gethostbyname(c.name);
        if (c.addresses.empty()) {
            EXPECT_EQ(host, nullptr);
            EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
            continue;
        }
        ASSERT_NE(host, nullptr);
        EXPECT_STREQ(host->h_name, c.official);
        EXPECT_EQ(host->h_length, 4);
        std::vector<std::string> found;
        for (char** a = host->h_addr_list; *a != nullptr; ++a) {
            in_addr address;
            std::memcpy(&address, *a, 4);
            found.push_back(inet_ntoa(address));
        }
        EXPECT_EQ(found, c.addresses);
    }
}

// Without a hosts file in the prefix the system resolver answers alone.
TEST_F(LookupTest, MissingPrefixHostsFileLeavesTheSystemResolver) {
    zent_test::TempPrefix prefix;
    const hostent* host = gethostbyname("localhost");
    ASSERT_NE(host, nullptr);
    in_addr first;
    std::memcpy(&first, host->h_addr, 4);
    EXPECT_STREQ(inet_ntoa(first), "127.0.0.1");
}

// Look-ups on several threads at once each get their own entry.
TEST_F(LookupTest, ConcurrentLookupsKeepTheirOwnEntries) {
    zent_test::TempPrefix prefix;
    std::string hosts;
    for (int i = 0; i < 8; ++i) {
        hosts += "127.0.1." + std::to_string(i + 1) + " host" + std::to_string(i) + "\n";
    }
    prefix.WriteFile("drive_c/windows/system32/drivers/etc/hosts", hosts);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([i, &wrong] {
            for (int round = 0; round < 50; ++round) {
                const hostent* host = gethostbyname(("host" + std::to_string(i)).c_str());
                in_addr address{};
                if (host != nullptr) {
                    std::memcpy(&address, host->h_addr, 4);
                }
                if (host == nullptr ||
                    std::string(inet_ntoa(address)) != "127.0.1." + std::to_string(i + 1)) {
                    ++wrong;
                }
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

// A hosts file that cannot be read safely (no regular file, or larger than its limit) is
// ignored without being opened or read: the prefix's names are not found and the system
// resolver still answers. Each look-up runs in a bounded child, since reading /dev/zero
// grows without end and opening a FIFO with no writer waits for ever.
TEST_F(LookupTest, PrefixHostsFileThatIsNoBoundedRegularFileIsIgnored) {
    namespace fs = std::filesystem;
    const std::string firstLine = "127.0.0.21 agent-one\n";
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> make;
    } cases[] = {
        {"a link to /dev/zero",
         [](const std::string& path) { fs::create_symlink("/dev/zero", path); }},
        {"a FIFO with no writer",
         [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
        {"a directory", [](const std::string& path) { fs::create_directory(path); }},
        {"a file one byte over the limit",
         [&firstLine](const std::string& path) {
             std::ofstream(path) << firstLine;
             fs::resize_file(path, ZENT_HOSTS_FILE_MAX_BYTES + 1u);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zent_test::TempPrefix prefix;
        const std::string path = prefix.Path(kHostsFile);
        prefix.MakeDir("drive_c/windows/system32/drivers/etc");
        c.make(path);
        const BoundedRun run = RunBounded([] {
            const bool ignored =
                gethostbyname("agent-one") == nullptr && WSAGetLastError() == WSAHOST_NOT_FOUND;
            return ignored && AddressesOf("localhost") == std::vector<std::string>{"127.0.0.1"};
        });
        EXPECT_TRUE(run.ended) << run.why;
        EXPECT_TRUE(run.passed);
    }

    // At the limit the file is read.
    zent_test::TempPrefix prefix;
    prefix.WriteFile(kHostsFile, firstLine);
    std::filesystem::resize_file(prefix.Path(kHostsFile), ZENT_HOSTS_FILE_MAX_BYTES);
    EXPECT_EQ(AddressesOf("agent-one"), std::vector<std::string>{"127.0.0.21"});
}

// A line longer than its limit is skipped alone; the lines around it count. A name's
// addresses stop at their limit.
TEST_F(LookupTest, PrefixHostsFileLinesAndAddressesHaveLimits) {
    const auto lineOf = [](const std::string& start, std::size_t length) {
        return start + std::string(length - start.size(), 'x');  // one long last name
    };
    std::string many;
    for (unsigned i = 1; i <= ZENT_HOSTS_NAME_MAX_ADDRESSES + 8; ++i) {
        many += "10.9." + std::to_string(i / 256) + "." + std::to_string(i % 256) + " many\n";
    }
    zent_test::TempPrefix prefix;
    prefix.WriteFile(kHostsFile,
                     "127.0.0.21 agent-one\n" +
                         lineOf("127.0.0.22 at-limit ", ZENT_HOSTS_LINE_MAX_BYTES) + "\r\n" +
                         lineOf("127.0.0.23 over-limit ", ZENT_HOSTS_LINE_MAX_BYTES + 1) +
                         "\n127.0.0.24 agent-three\n" + many);
    struct Case {
        const char* name;
        std::vector<std::string> addresses;
    } cases[] = {
        {"agent-one", {"127.0.0.21"}},
        {"at-limit", {"127.0.0.22"}},
        {"over-limit", {}},
        {"agent-three", {"127.0.0.24"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AddressesOf(c.name), c.addresses);
    }
    const std::vector<std::string> addresses = AddressesOf("many");
    ASSERT_EQ(addresses.size(), ZENT_HOSTS_NAME_MAX_ADDRESSES);
    EXPECT_EQ(addresses.front(), "10.9.0.1");
    EXPECT_EQ(addresses.back(), "10.9.0." + std::to_string(ZENT_HOSTS_NAME_MAX_ADDRESSES));
}

// Names past the file's limit are not indexed: the line that would pass it is skipped,
// while the line that reaches it exactly counts.
TEST_F(LookupTest, PrefixHostsFileNamesHaveALimit) {
    std::string filler = "10.0.0.1";
    for (int i = 0; i < 1000; ++i) {
        filler += " x";
    }
    filler += "\n";
    std::string hosts = "127.0.0.21 agent-one\n";  // one name
    const unsigned fullLines = (ZENT_HOSTS_FILE_MAX_NAMES - 1) / 1000 - 1;
    for (unsigned i = 0; i < fullLines; ++i) {
        hosts += filler;
    }
    // The names left up to the limit, on one line.
    hosts += "127.0.0.22 at-name-limit";
    for (unsigned i = 1 + fullLines * 1000 + 1; i < ZENT_HOSTS_FILE_MAX_NAMES; ++i) {
        hosts += " y";
    }
    hosts += "\n127.0.0.23 past-name-limit\n";
    zent_test::TempPrefix prefix;
    prefix.WriteFile(kHostsFile, hosts);
    EXPECT_EQ(AddressesOf("agent-one"), std::vector<std::string>{"127.0.0.21"});
    EXPECT_EQ(AddressesOf("at-name-limit"), std::vector<std::string>{"127.0.0.22"});
    EXPECT_TRUE(AddressesOf("past-name-limit").empty());
    EXPECT_EQ(AddressesOf("x"), std::vector<std::string>{"10.0.0.1"});
}

// A hosts file is read and parsed once while it stays unchanged: many look-ups open it
// once, and a change shows at the next look-up. Prints what 200 look-ups cost against a
// large file.
TEST_F(LookupTest, PrefixHostsFileIsReadOnceWhileUnchanged) {
    zent_test::TempPrefix prefix;
    std::string hosts;
    for (int i = 0; i < 100000; ++i) {
        hosts += "10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) + "." +
                 std::to_string(i % 256) + " filler-host-" + std::to_string(i) + " alias-" +
                 std::to_string(i) + "\n";
    }
    prefix.WriteFile(kHostsFile, hosts + "127.0.0.21 agent-one\n");
    // A file changed within the last seconds is read again at every look-up, since its
    // time stamps cannot yet tell two writes apart: let it settle first.
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));

    ZentFailRawCall(ZentRawCall::Open, EIO, 1 << 30);  // counts opens, fails none
    const auto start = std::chrono::steady_clock::now();
    bool allFound = true;
    for (int i = 0; i < 200; ++i) {
        const std::string name = "filler-host-" + std::to_string(i * 499);
        allFound = allFound && AddressesOf(name.c_str()).size() == 1;
    }
    const auto took = std::chrono::steady_clock::now() - start;
    const long opens = ZentRawCallsSeen(ZentRawCall::Open);
    ZentClearRawFaults();
    EXPECT_TRUE(allFound);
    EXPECT_EQ(opens, 1);
    std::printf("200 look-ups against a hosts file of %zu bytes: %lld ms\n", hosts.size(),
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));

    // A rewrite of the same size shows at once.
    prefix.WriteFile(kHostsFile, hosts + "127.0.0.22 agent-one\n");
    EXPECT_EQ(AddressesOf("agent-one"), std::vector<std::string>{"127.0.0.22"});
    std::filesystem::remove(prefix.Path(kHostsFile));
    EXPECT_TRUE(AddressesOf("agent-one").empty());
}

// Look-ups on several threads while the file is rewritten see the old or the new
// address, never anything else.
TEST_F(LookupTest, PrefixHostsFileRewrittenDuringLookupsAnswersOldOrNew) {
    zent_test::TempPrefix prefix;
    prefix.WriteFile(kHostsFile, "127.0.2.1 moving\n");
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::atomic<int> answers{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            while (!stop) {
                const std::vector<std::string> found = AddressesOf("moving");
                if (found != std::vector<std::string>{"127.0.2.1"} &&
                    found != std::vector<std::string>{"127.0.2.2"}) {
                    ++wrong;
                }
                ++answers;
            }
        });
    }
    // Replaced whole, as an editor saves: a reader sees one version or the other.
    const std::string path = prefix.Path(kHostsFile);
    for (int round = 0; round < 200; ++round) {
        prefix.WriteFile(path + ".new",
                         round % 2 == 0 ? "127.0.2.2 moving\n" : "127.0.2.1 moving\n");
        std::filesystem::rename(path + ".new", path);
    }
    stop = true;
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(answers.load(), 0);
    EXPECT_EQ(AddressesOf("moving"), std::vector<std::string>{"127.0.2.1"});
}

}  // namespace

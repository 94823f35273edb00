/*
 * Runs one SNMP agent process on a list of addresses and checks from outside which of them answer.
 * Starting writes the values into a temporary directory in the format of the chosen program, then
 * launches it with its log in that directory. Stopping ends the process and removes the directory.
 * The wait for answers is independent of the process object: it sends its own GETs over UDP and
 * works from the addresses alone.
 */
#include "bench/fleet/agent_group.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "bench/fleet/fleet_plan.h"
#include "tests/support/agent_peers.h"
#include "tests/support/udp_responder_ber.h"

namespace fleetbench {

bool AgentGroup::Start(AgentProgram program, const std::vector<std::string>& addresses,
                       const std::map<std::string, std::string>& values, std::string* error) {
    // Lets a running group be started again: the old process and directory go before `dir_` is
    // overwritten.
    Stop();
    if (addresses.empty()) {
        *error = "an agent needs at least one address";
        return false;
    }
    dir_ = zent_test::AgentMakeTempDir("fleet-agent");
    if (dir_.empty()) {
        *error = "cannot create a temporary directory";
        return false;
    }
    // Other users must be able to enter the directory, as snmpsimd reads its data under a
    // different account.
    chmod(dir_.c_str(), 0755);
    return program == AgentProgram::kSnmpd ? StartSnmpd(addresses, values, error)
                                           : StartSnmpsimd(addresses, values, error);
}

bool AgentGroup::StartSnmpsimd(const std::vector<std::string>& addresses,
                               const std::map<std::string, std::string>& values,
                               std::string* error) {
    // snmpsimd refuses to run as root; it switches to nobody, which must be able to read
    // the data and write its index cache.
    const std::string data = dir_ + "/data";
    const std::string cache = dir_ + "/cache";
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(cache);
    chmod(data.c_str(), 0755);
    // snmpsimd picks the data file by community name, so the file name is what makes it answer to
    // kCommunity.
    const std::string file = data + "/" + kCommunity + ".snmprec";
    {
        // The inner block closes the stream, so the whole file is on disk before the agent starts.
        // In a record, tag 4 between the bars marks the value as an octet string.
        std::ofstream out(file);
        for (const auto& [name, value] : values)
            out << name << "|4|" << value << "\n";
    }
    chmod(file.c_str(), 0644);

    std::vector<std::string> argv = {"/usr/bin/snmpsimd", "--data-dir=" + data,
                                     "--cache-dir=" + cache, "--logging-method=stderr"};
    for (const std::string& address : addresses)
        argv.push_back("--agent-udpv4-endpoint=" + address + ":161");
    // Gets the argument list by pointer and may change it, so it runs once the list is complete
    // and before the launch.
    if (!zent_test::SnmpsimDropsPrivileges(cache, &argv, error))
        return false;
    return Launch(argv, {}, "snmpsimd", addresses.front(), error);
}

bool AgentGroup::StartSnmpd(const std::vector<std::string>& addresses,
                            const std::map<std::string, std::string>& values, std::string* error) {
    const std::string conf = dir_ + "/snmpd.conf";
    {
        std::ofstream out(conf);
        // Accepts the community from loopback sources only. The second directive stops snmpd from
        // logging each incoming request, which would add to the work being measured.
        out << "rocommunity " << kCommunity << " 127.0.0.0/8\n"
            << "dontLogTCPWrappersConnects yes\n";
        for (const auto& [name, value] : values)
            out << "override " << name << " octet_str \"" << value << "\"\n";
    }
    // A directory of its own keeps snmpd's saved state apart from that of other agents on the
    // machine.
    const std::string persist = dir_ + "/persist";
    std::filesystem::create_directories(persist);
    // Joins the addresses into one argument: A and B become "udp:A:161,udp:B:161".
    std::string listen;
    for (const std::string& address : addresses)
        listen += (listen.empty() ? "udp:" : ",udp:") + address + ":161";
    // No MIB files are read: the overrides name their objects by number.
    return Launch(
        {"/usr/sbin/snmpd", "-f", "-C", "-c", conf, "-Lo", "-M", "/nonexistent", "-m", "", listen},
        {"SNMP_PERSISTENT_DIR=" + persist}, "snmpd", addresses.front(), error);
}

// A leftover from an earlier run is killed first, as it would still hold port 161. The pidfile is
// named after the first address, so groups running at the same time need different first
// addresses.
bool AgentGroup::Launch(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                        const std::string& program, const std::string& firstAddress,
                        std::string* error) {
    const std::string pidfile = zent_test::AgentPidDir() + "/fleet-" + firstAddress + "-161.pid";
    zent_test::AgentProcess::KillLeftover(pidfile, program);
    return process_.Start(argv, env, dir_ + "/agent.log", pidfile, error);
}

// Keeps the last 800 characters: a log of 1000 loses its first 200 and gains the dots. Call it
// before Stop, which removes the log with its directory.
std::string AgentGroup::LogTail() const {
    std::ifstream in(dir_ + "/agent.log");
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    if (text.size() > 800)
        text = "..." + text.substr(text.size() - 800);
    return text;
}

void AgentGroup::Stop() {
    // The process ends first, so it cannot write into a directory that is being removed.
    process_.Stop();
    zent_test::AgentRemoveTree(dir_);
    dir_.clear();
}

std::vector<std::string> AwaitAnswers(const std::vector<std::string>& addresses, int timeoutMs) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return addresses;
    // Request ids tell the answers apart even if an agent answered from another address.
    std::map<std::int32_t, std::string> waiting;
    // Ids start at 1 and follow the order of the list, so the missing addresses come back in that
    // order too.
    for (std::size_t i = 0; i < addresses.size(); ++i)
        waiting[static_cast<std::int32_t>(i + 1)] = addresses[i];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!waiting.empty() && std::chrono::steady_clock::now() < deadline) {
        // Asks just the addresses still waiting. A failed or lost send needs no handling here,
        // because the next round repeats it.
        for (const auto& [id, address] : waiting) {
            zent_test::BerPacket get;
            get.community = kCommunity;
            // The BER tag of a GetRequest PDU.
            get.pduType = 0xA0;
            get.requestId = id;
            get.vars.push_back(zent_test::BerNull(zent_test::BerOid(kSysDescrOid)));
            const std::vector<std::uint8_t> bytes = zent_test::BerEncode(get);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(161);
            inet_pton(AF_INET, address.c_str(), &to.sin_addr);
            sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
        // Collects answers for a while before asking the silent ones again.
        const auto round = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        // A round ends early once nobody is waiting. The overall deadline is tested between
        // rounds, so the wait can run past it: with a timeout of 1000 ms, rounds start near 0,
        // 300, 600 and 900 and the last ends near 1200.
        while (!waiting.empty() && std::chrono::steady_clock::now() < round) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            std::uint8_t buffer[2048];
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            zent_test::BerPacket reply;
            // Any reply that parses counts, whatever error it carries. A second answer to a
            // repeated GET finds its id already gone and erases nothing.
            if (n > 0 && zent_test::BerParse(buffer, static_cast<std::size_t>(n), &reply))
                waiting.erase(reply.requestId);
        }
    }
    close(fd);
    std::vector<std::string> missing;
    for (const auto& entry : waiting)
        missing.push_back(entry.second);
    return missing;
}

}  // namespace fleetbench

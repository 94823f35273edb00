/*
 * Brings up real SNMP daemons on UDP port 161 of a chosen address and reports one as started only
 * after it has answered a GET. Both Start methods take the same path: create a temporary
 * directory, fill it with what the daemon reads, build the argument list, then call Launch, which
 * polls until an answer, an early exit or a timeout. Launch builds its pidfile and log paths from
 * address_ and dir_, so both must be set before it runs. A failed Start leaves dir_ in place until
 * Stop or the destructor removes it.
 */
#include "tests/support/agent_peers.h"

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/udp_responder_ber.h"

namespace zent_test {

namespace {

// address must be a numeric IPv4 address, because inet_pton does no name lookup.
sockaddr_in Loopback(const std::string& address, int port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
    return sa;
}

// Keeps error messages short: a 1000-byte log comes back as "..." plus its last 800 bytes. A log
// that cannot be opened gives an empty string.
std::string TailOf(const std::string& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    if (text.size() > 800)
        text = "..." + text.substr(text.size() - 800);
    return text;
}

}  // namespace

// The match is exact, so CI=1 or CI=TRUE counts as a local run.
bool AgentRunningInCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

bool AgentPortAvailable(const std::string& address, std::string* why, bool* denied) {
    *denied = false;
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        *why = std::string("cannot create a UDP socket: ") + std::strerror(errno);
        return false;
    }
    sockaddr_in sa = Loopback(address, 161);
    int rc = bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    // Saved before close, which may overwrite errno.
    int err = errno;
    // The trial socket must be gone before an agent can bind the port, so the result only
    // describes this moment.
    close(fd);
    if (rc == 0)
        return true;
    if (err == EACCES || err == EPERM) {
        *denied = true;
        *why = "binding " + address + ":161 is not permitted (" + std::strerror(err) +
               "); these tests need root or CAP_NET_BIND_SERVICE";
    } else {
        *why = "cannot bind " + address + ":161: " + std::strerror(err) +
               (err == EADDRINUSE ? " (another agent is listening there)" : "");
    }
    return false;
}

bool SnmpsimDropsPrivileges(const std::string& cache, std::vector<std::string>* argv,
                            std::string* error) {
    // Without root there is nothing to drop: argv stays as it is and the daemon runs as the
    // calling user.
    if (geteuid() != 0)
        return true;
    const passwd* nobody = getpwnam("nobody");
    const group* nogroup = getgrnam("nogroup");
    if (nobody == nullptr || nogroup == nullptr ||
        chown(cache.c_str(), nobody->pw_uid, nogroup->gr_gid) != 0) {
        *error = std::string("cannot hand the cache directory to nobody: ") + std::strerror(errno);
        return false;
    }
    argv->push_back("--process-user=nobody");
    argv->push_back("--process-group=nogroup");
    return true;
}

bool AgentAnswers(const std::string& address, const std::string& community, const std::string& oid,
                  int timeoutMs) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    BerPacket probe;
    probe.community = community;
    probe.pduType = 0xA0;
    probe.requestId = 4711;
    probe.vars.push_back(BerNull(BerOid(oid)));
    std::vector<std::uint8_t> bytes = BerEncode(probe);
    sockaddr_in sa = Loopback(address, 161);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool answered = false;
    while (!answered && std::chrono::steady_clock::now() < deadline) {
        // Sent again on each round, since a datagram that arrives before the daemon has bound its
        // port is lost. With a 250 ms poll, a timeout of 500 ms gives about two tries to a silent
        // address.
        sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 250) > 0) {
            std::uint8_t buf[4096];
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            BerPacket reply;
            // Only the request id is compared, and it is the same for each send, so a late reply
            // to an earlier round counts too.
            answered = n > 0 && BerParse(buf, static_cast<std::size_t>(n), &reply) &&
                       reply.requestId == probe.requestId;
        }
    }
    close(fd);
    return answered;
}

// The members still exist while this body runs, so Stop can use process_ and dir_.
Agent::~Agent() {
    Stop();
}

// The process ends before its directory is removed, so it does not lose files while running.
// AgentEnvironment::TearDown calls this and the destructor calls it again; clearing dir_ keeps the
// second call from naming the old path.
void Agent::Stop() {
    process_.Stop();
    AgentRemoveTree(dir_);
    dir_.clear();
}

bool Agent::Launch(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& program, const std::string& community, std::string* error) {
    // AgentEnvironment::SetUp builds the same name to clear leftovers before its port check, so
    // the two must change together.
    std::string pidfile = AgentPidDir() + "/" + address_ + "-161.pid";
    AgentProcess::KillLeftover(pidfile, program);
    std::string log = dir_ + "/agent.log";
    if (!process_.Start(argv, env, log, pidfile, error))
        return false;
    // Python start-up and data indexing take a moment; a sanitized suite running beside
    // other suites may take several.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        // Checked before each probe, so a daemon that rejects its options fails at once with its
        // log instead of using up the 30 seconds.
        if (!process_.Running()) {
            *error = program + " on " + address_ + " exited during start-up: " + TailOf(log);
            return false;
        }
        if (AgentAnswers(address_, community, "1.3.6.1.2.1.1.1.0", 500))
            return true;
    }
    *error = program + " on " + address_ + " did not answer within 30 s: " + TailOf(log);
    // Ends only the process; the directory with the log stays until Agent::Stop.
    process_.Stop();
    return false;
}

bool SnmpsimAgent::Start(const std::string& address, const std::vector<std::string>& recordFiles,
                         std::string* error) {
    address_ = address;
    dir_ = AgentMakeTempDir("snmpsim");
    if (dir_.empty()) {
        *error = "cannot create a temporary directory";
        return false;
    }
    // snmpsimd refuses to run as root; it switches to nobody, which must be able to read
    // the data and write its index cache.
    std::string data = dir_ + "/data";
    std::string cache = dir_ + "/cache";
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(cache);
    // Set explicitly so that, whatever the umask, nobody can pass through dir_ to data and cache.
    chmod(dir_.c_str(), 0755);
    chmod(data.c_str(), 0755);
    std::string community;
    for (const std::string& file : recordFiles) {
        std::filesystem::path src = file;
        std::error_code ec;
        std::filesystem::copy_file(src, std::filesystem::path(data) / src.filename(),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) {
            *error = "cannot copy " + src.string() + ": " + ec.message();
            return false;
        }
        // copy_file carries over the source's permissions, which might keep nobody from reading
        // the copy.
        chmod((std::filesystem::path(data) / src.filename()).c_str(), 0644);
        // The first file supplies the community for the start-up probe: public.snmprec gives
        // "public". Later files are copied but not probed.
        if (community.empty())
            community = src.stem().string();
    }
    if (community.empty()) {
        *error = "snmpsimd needs at least one data file";
        return false;
    }
    std::vector<std::string> argv = {
        "/usr/bin/snmpsimd", "--data-dir=" + data, "--cache-dir=" + cache,
        "--agent-udpv4-endpoint=" + address + ":161", "--logging-method=stderr"};
    // Needs the cache directory to exist already, as it changes its owner, and may append to argv.
    if (!SnmpsimDropsPrivileges(cache, &argv, error))
        return false;
    return Launch(argv, {}, "snmpsimd", community, error);
}

bool NetSnmpAgent::Start(const std::string& address, const std::vector<std::string>& extraConfig,
                         std::string* error) {
    address_ = address;
    dir_ = AgentMakeTempDir("snmpd");
    if (dir_.empty()) {
        *error = "cannot create a temporary directory";
        return false;
    }
    std::string conf = dir_ + "/snmpd.conf";
    {
        // The inner scope closes the stream, so the configuration is fully written before snmpd
        // reads it.
        std::ofstream out(conf);
        out << "rocommunity public 127.0.0.0/8\n"
            << "rwcommunity private 127.0.0.0/8\n"
            << "sysDescr zent test agent\n"
            << "sysName zent-snmpd\n"
            << "sysServices 72\n"
            << "dontLogTCPWrappersConnects yes\n";
        for (const std::string& line : extraConfig)
            out << line << "\n";
    }
    // Lies inside dir_, so saved state goes away with the agent and does not reach the next run.
    std::string persist = dir_ + "/persist";
    std::filesystem::create_directories(persist);
    // -f keeps snmpd in the foreground, so the process that was started is the one to watch and
    // stop; -C makes it ignore the machine's own configuration files.
    std::vector<std::string> argv = {
        "/usr/sbin/snmpd",        "-f", "-C", "-c", conf, "-Lo", "-M", "/nonexistent", "-m", "",
        "udp:" + address + ":161"};
    std::vector<std::string> env = {"SNMP_PERSISTENT_DIR=" + persist};
    // The probe's community must match the rocommunity line written above, or Launch would time
    // out.
    return Launch(argv, env, "snmpd", "public", error);
}

}  // namespace zent_test

/*
 * Runs snmptrapd as a child process that logs to a file in a temporary directory, and rereads that
 * file to learn that it is ready and which traps it received. Start ends any earlier run, writes a
 * configuration, launches the process and polls until it is ready, exits or times out. Stop
 * deletes the directory with the log, so read the traps before calling it.
 */
#include "tests/support/trap_receiver.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/agent_process.h"

namespace zent_test {

namespace {

std::string ReadAll(const std::string& path) {
    // A file that does not exist yet reads as empty text, so callers can poll before the log has
    // been created.
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace

bool TrapReceiver::Start(const std::string& address, const std::vector<int>& ports,
                         std::string* error) {
    Stop();
    dir_ = AgentMakeTempDir("snmptrapd");
    if (dir_.empty()) {
        *error = "cannot create a temporary directory";
        return false;
    }
    const std::string conf = dir_ + "/snmptrapd.conf";
    std::ofstream(conf) << "disableAuthorization yes\n";
    log_ = dir_ + "/traps.log";
    // -f keeps snmptrapd in the foreground, so the process started here is the daemon itself and
    // Running() can watch it. -C with -c limits it to this configuration file. The TRAP| at the
    // start of the format is what Traps() looks for.
    std::vector<std::string> argv = {"/usr/sbin/snmptrapd",
                                     "-f",
                                     "-C",
                                     "-c",
                                     conf,
                                     "-Lf",
                                     log_,
                                     "-M",
                                     "/nonexistent",
                                     "-m",
                                     "",
                                     "-On",
                                     "-F",
                                     "TRAP|%a|%N|%w|%q|%T|%P|%v\n"};
    for (int port : ports) {
        argv.push_back("udp:" + address + ":" + std::to_string(port));
    }
    // The name holds the address but no port, so receivers on different addresses use different
    // pid files.
    const std::string pidfile = AgentPidDir() + "/" + address + "-snmptrapd.pid";
    AgentProcess::KillLeftover(pidfile, "snmptrapd");
    if (!process_.Start(argv, {}, dir_ + "/stderr.log", pidfile, error)) {
        return false;
    }
    // It writes its version line once its ports are open.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        // Testing this in each round reports an early exit at once, with the daemon's own output,
        // instead of after 30 s.
        if (!process_.Running()) {
            *error = "snmptrapd exited during start-up: " + ReadAll(dir_ + "/stderr.log") +
                     ReadAll(log_);
            // dir_ stays behind on this path; the next Start() or the destructor removes it
            // through Stop().
            return false;
        }
        if (ReadAll(log_).find("NET-SNMP version") != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    *error = "snmptrapd did not start within 30 s";
    process_.Stop();
    return false;
}

void TrapReceiver::Stop() {
    process_.Stop();
    if (!dir_.empty()) {
        AgentRemoveTree(dir_);
        dir_.clear();
    }
}

std::vector<std::string> TrapReceiver::Traps() const {
    std::vector<std::string> traps;
    std::istringstream in(ReadAll(log_));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("TRAP|", 0) == 0) {
            traps.push_back(line);
        }
    }
    return traps;
}

bool TrapReceiver::WaitForTraps(std::size_t count, int timeoutMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Traps logged earlier count too: after waiting for 1, wait for 2 to see one more. The count
    // is tested before the deadline, so a timeout of 0 still checks once.
    while (Traps().size() < count) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace zent_test

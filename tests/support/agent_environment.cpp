#include "tests/support/agent_environment.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace zent_test {

namespace {

std::string g_problem = "the agent environment was not set up";
bool g_privilege = false;

}  // namespace

AgentEnvironment::AgentEnvironment(std::vector<AgentPeer> peers) : peers_(std::move(peers)) {}

AgentEnvironment::~AgentEnvironment() {
    TearDown();
}

bool AgentEnvironment::LockAddresses() {
    if (peers_.empty())
        return true;
    std::string path = AgentPidDir() + "/" + peers_.front().address + ".lock";
    lockFd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFd_ < 0) {
        g_problem = "cannot open " + path;
        return false;
    }
    // Another run of this executable (from another build tree) owns the same addresses
    // until it ends; the lock goes with its process, so a crashed run never holds it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    bool announced = false;
    while (flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            g_problem = "another run kept " + peers_.front().address + " busy for 5 minutes";
            close(lockFd_);
            lockFd_ = -1;
            return false;
        }
        if (!announced) {
            std::fprintf(stderr, "waiting for another run that uses %s ...\n",
                         peers_.front().address.c_str());
            announced = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return true;
}

void AgentEnvironment::SetUp() {
    g_problem.clear();
    g_privilege = false;
    if (!LockAddresses())
        return;
    for (const AgentPeer& peer : peers_) {
        std::string why;
        bool denied = false;
        // A leftover of a crashed run would hold the port; the launchers clear those by
        // pidfile, so look at the port only after trying that.
        AgentProcess::KillLeftover(AgentPidDir() + "/" + peer.address + "-161.pid",
                                   peer.kind == AgentPeer::kSnmpsim ? "snmpsimd" : "snmpd");
        if (!AgentPortAvailable(peer.address, &why, &denied)) {
            g_problem = why;
            g_privilege = denied;
            break;
        }
        std::string error;
        bool ok = false;
        if (peer.kind == AgentPeer::kSnmpsim) {
            auto agent = std::make_unique<SnmpsimAgent>();
            ok = agent->Start(peer.address, peer.items, &error);
            agents_.push_back(std::move(agent));
        } else {
            auto agent = std::make_unique<NetSnmpAgent>();
            ok = agent->Start(peer.address, peer.items, &error);
            agents_.push_back(std::move(agent));
        }
        if (!ok) {
            g_problem = error;
            // A program that is not installed is a set-up matter, like the privilege.
            g_privilege =
                access(peer.kind == AgentPeer::kSnmpsim ? "/usr/bin/snmpsimd" : "/usr/sbin/snmpd",
                       X_OK) != 0;
            break;
        }
    }
    if (!g_problem.empty())
        TearDown();
}

void AgentEnvironment::TearDown() {
    for (auto& agent : agents_)
        agent->Stop();
    agents_.clear();
    if (lockFd_ >= 0) {
        close(lockFd_);  // releases the lock
        lockFd_ = -1;
    }
}

const std::string& AgentEnvironment::Problem() {
    return g_problem;
}

bool AgentEnvironment::ProblemIsPrivilege() {
    return g_privilege;
}

}  // namespace zent_test

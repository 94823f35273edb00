#include "tests/support/agent_environment.h"

#include <unistd.h>

namespace zent_test {

namespace {

std::string g_problem = "the agent environment was not set up";
bool g_privilege = false;

}  // namespace

AgentEnvironment::AgentEnvironment(std::vector<AgentSpec> specs) : specs_(std::move(specs)) {}

AgentEnvironment::~AgentEnvironment() {
    TearDown();
}

void AgentEnvironment::SetUp() {
    g_problem.clear();
    g_privilege = false;
    for (const AgentSpec& spec : specs_) {
        std::string why;
        bool denied = false;
        // A leftover of a crashed run would hold the port; the launchers clear those by
        // pidfile, so look at the port only after trying that.
        AgentProcess::KillLeftover(AgentPidDir() + "/" + spec.address + "-161.pid",
                                   spec.kind == AgentSpec::kSnmpsim ? "snmpsimd" : "snmpd");
        if (!AgentPortAvailable(spec.address, &why, &denied)) {
            g_problem = why;
            g_privilege = denied;
            break;
        }
        std::string error;
        bool ok = false;
        if (spec.kind == AgentSpec::kSnmpsim) {
            auto agent = std::make_unique<SnmpsimAgent>();
            ok = agent->Start(spec.address, spec.items, &error);
            agents_.push_back(std::move(agent));
        } else {
            auto agent = std::make_unique<NetSnmpAgent>();
            ok = agent->Start(spec.address, spec.items, &error);
            agents_.push_back(std::move(agent));
        }
        if (!ok) {
            g_problem = error;
            // A program that is not installed is a set-up matter, like the privilege.
            g_privilege =
                access(spec.kind == AgentSpec::kSnmpsim ? "/usr/bin/snmpsimd" : "/usr/sbin/snmpd",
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
}

const std::string& AgentEnvironment::Problem() {
    return g_problem;
}

bool AgentEnvironment::ProblemIsPrivilege() {
    return g_privilege;
}

}  // namespace zent_test

// Child processes that serve as test peers (SNMP agents), stopped by their own process id.
//
// Each started peer also gets a pidfile named after the address it serves, so that a later
// run can stop what a crashed run left behind: only the process recorded there, and only
// when its command line still names the program that was started.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace zent_test {

class AgentProcess {
  public:
    AgentProcess() = default;
    AgentProcess(const AgentProcess&) = delete;
    AgentProcess& operator=(const AgentProcess&) = delete;
    ~AgentProcess() { Stop(); }

    // Starts argv[0] (an absolute path) with the given extra environment entries
    // ("NAME=value"), standard output and error going to logPath. pidfilePath records the
    // child for the leftover clean-up. Returns false with *error set when the program
    // cannot be started.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& logPath, const std::string& pidfilePath, std::string* error);

    // Whether the child is still running (reaps it if it has ended).
    bool Running();

    // SIGTERM, a short grace period, then SIGKILL; always reaps and removes the pidfile.
    void Stop();

    pid_t pid() const { return pid_; }

    // Stops the process recorded in pidfilePath by an earlier run, if it is still alive and
    // its command line contains programName; removes the pidfile.
    static void KillLeftover(const std::string& pidfilePath, const std::string& programName);

  private:
    pid_t pid_ = -1;
    std::string pidfile_;
};

// The directory where pidfiles of test peers live (created on first use).
std::string AgentPidDir();

// A fresh private temporary directory; removed by RemoveTree.
std::string AgentMakeTempDir(const char* tag);
void AgentRemoveTree(const std::string& path);

}  // namespace zent_test

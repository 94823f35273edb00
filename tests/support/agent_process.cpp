/*
 * Runs a test peer as a child process and gets rid of it by pid. Start stops the child the object
 * still holds, launches the new one through StartChild and records its pid in the object and in a
 * pidfile. Running and Stop work on the stored pid, where -1 means no child, so Stop does not
 * signal a child that Running has already reaped. KillLeftover works from a pidfile alone, for a
 * process that an earlier run left behind.
 */
#include "tests/support/agent_process.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/child_process.h"

namespace zent_test {

namespace {

// Polls because waitpid has no time limit of its own. Success also reaps the child; ECHILD counts
// as ended because nothing is left to wait for.
bool WaitForExit(pid_t pid, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// For processes that are not our children (leftovers): polls for their disappearance.
bool WaitForGone(pid_t pid, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        // Signal 0 delivers nothing and only tests whether the pid exists. Another error, such as
        // EPERM, means the process is still there.
        if (kill(pid, 0) != 0 && errno == ESRCH)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace

bool AgentProcess::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::string& logPath, const std::string& pidfilePath,
                         std::string* error) {
    Stop();
    // Checked before the launch because a failed exec shows up only as the child's exit code 127,
    // while StartChild still returns a pid.
    if (argv.empty() || access(argv[0].c_str(), X_OK) != 0) {
        *error = (argv.empty() ? std::string("no program") : argv[0]) + " is not installed";
        return false;
    }
    ChildLaunch launch;
    launch.argv = argv;
    for (const std::string& entry : env) {
        // Splits at the first '=', so "A=b=c" sets A to "b=c"; an entry without '=' is skipped.
        const std::size_t eq = entry.find('=');
        if (eq != std::string::npos)
            launch.env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    launch.outPath = logPath;
    launch.ownProcessGroup = true;
    // An agent outlives no test: a test killed at its time-out would otherwise leave the
    // agent holding its address for every later run.
    launch.dieWithParent = true;
    const pid_t child = StartChild(launch, error);
    if (child < 0)
        return false;
    pid_ = child;
    pidfile_ = pidfilePath;
    if (!pidfile_.empty()) {
        std::ofstream(pidfile_) << pid_ << "\n";
    }
    return true;
}

bool AgentProcess::Running() {
    if (pid_ <= 0)
        return false;
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == 0)
        return true;
    // Reached when the child was reaped or waitpid failed. Dropping the pid keeps Stop from
    // signalling a number the system may have given to another process.
    pid_ = -1;
    return false;
}

void AgentProcess::Stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        if (!WaitForExit(pid_, std::chrono::milliseconds(3000))) {
            kill(pid_, SIGKILL);
            WaitForExit(pid_, std::chrono::milliseconds(3000));
        }
        pid_ = -1;
    }
    if (!pidfile_.empty()) {
        unlink(pidfile_.c_str());
        pidfile_.clear();
    }
}

void AgentProcess::KillLeftover(const std::string& pidfilePath, const std::string& programName) {
    std::ifstream in(pidfilePath);
    long pid = 0;
    // kill takes 0 and negative numbers as process groups, and 1 is init, so none of them may
    // reach it. A missing or unreadable pidfile ends here too.
    if (!(in >> pid) || pid <= 1) {
        unlink(pidfilePath.c_str());
        return;
    }
    // The pid may have been reused since the crash: only a process that still runs the
    // program we started is ours.
    std::ifstream cmd("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::stringstream text;
    text << cmd.rdbuf();
    if (text.str().find(programName) != std::string::npos) {
        kill(static_cast<pid_t>(pid), SIGTERM);
        if (!WaitForGone(static_cast<pid_t>(pid), std::chrono::milliseconds(3000))) {
            kill(static_cast<pid_t>(pid), SIGKILL);
            WaitForGone(static_cast<pid_t>(pid), std::chrono::milliseconds(3000));
        }
    }
    unlink(pidfilePath.c_str());
}

std::string AgentPidDir() {
    std::string dir = "/tmp/zent-test-agents";
    mkdir(dir.c_str(), 0755);
    return dir;
}

std::string AgentMakeTempDir(const char* tag) {
    std::string pattern =
        std::filesystem::temp_directory_path().string() + "/zent-" + tag + "-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr)
        return std::string();
    return std::string(buf.data());
}

void AgentRemoveTree(const std::string& path) {
    if (path.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

}  // namespace zent_test

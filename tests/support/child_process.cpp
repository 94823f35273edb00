/*
 * Starts programs with fork and execve, and waits for them with or without a time limit.
 * StartChild builds the arguments and environment first, then forks; the child redirects its
 * streams and replaces itself with the program. RunChild and RunChildWithin share one path: start,
 * wait, read the two output files, delete them. A pid from StartChild has to be waited for once by
 * its caller, or the ended child stays as a zombie.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace zent_test {

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// This process's environment with the changes applied, as "NAME=value" entries.
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& changes) {
    // Keyed by name so that a change replaces the inherited entry instead of adding a second one.
    // Inherited entries without '=' are dropped.
    std::map<std::string, std::string> merged;
    for (char** e = environ; *e != nullptr; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq != nullptr) {
            merged[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
        }
    }
    for (const auto& [key, value] : changes) {
        if (value.empty()) {
            merged.erase(key);
        } else {
            merged[key] = value;
        }
    }
    std::vector<std::string> entries;
    for (const auto& [key, value] : merged) {
        entries.push_back(key + "=" + value);
    }
    return entries;
}

// The array of pointers that exec wants, ending in null; valid while `texts` lives.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        // The pointers lead into the strings themselves, so `texts` must not grow or change
        // afterwards: a short string keeps its characters inside the string object, and a
        // reallocation would move them.
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

pid_t StartChild(const ChildLaunch& launch, std::string* error) {
    if (launch.argv.empty()) {
        *error = "no program to start";
        return -1;
    }
    std::vector<std::string> args = launch.argv;
    std::vector<std::string> envs = ChildEnvironment(launch.env);
    std::vector<char*> argv = Pointers(args);
    std::vector<char*> envp = Pointers(envs);

    // Everything the child needs is prepared before the fork: between fork and exec only
    // async-signal-safe calls are made, as other threads of the test may hold locks.
    const char* outPath = launch.outPath.c_str();
    const char* errPath = launch.errPath.empty() ? nullptr : launch.errPath.c_str();
    // Taken before the fork so that the child can compare it with getppid() and notice that it has
    // been handed to another parent.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        *error = std::string("fork: ") + std::strerror(errno);
        return -1;
    }
    if (pid == 0) {
        if (launch.ownProcessGroup) {
            setpgid(0, 0);
        }
        if (launch.dieWithParent) {
            // The setting survives execve. Linux ties it to the thread that called fork, so that
            // thread has to live as long as the child is needed.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) {
                _exit(127);  // the parent ended before the signal was armed
            }
        }
        const int flags = O_WRONLY | O_CREAT | O_TRUNC;
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath, flags, 0644);
        // Sharing the descriptor gives both streams one file offset, so their output is
        // interleaved. Opening the same file twice would give two offsets, and the streams would
        // overwrite each other.
        const int err = errPath != nullptr ? open(errPath, flags, 0644) : out;
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0) {
            _exit(127);
        }
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve failed. _exit skips the exit handlers and stdio buffers copied
        // from the parent, which would otherwise run or be written twice.
        _exit(127);
    }
    return pid;
}

int WaitChild(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal handler may interrupt the wait while the child still runs, so only other errors
        // give up.
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string BuiltProgram(const std::string& name) {
    return std::string(ZENT_BINARY_DIR) + "/bin/" + name;
}

namespace {

// Waits for the child for at most `limit` (forever when `limit` is negative); a child
// still running then is killed. Its exit code, or -1 when it did not exit normally.
int WaitChildWithin(pid_t pid, std::chrono::milliseconds limit, bool* stopped) {
    if (limit.count() < 0) {
        return WaitChild(pid);
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (ended < 0 && errno != EINTR) {
            return -1;
        }
        // Tested after waitpid, so even a limit of 0 looks at the child once and a child that has
        // already ended keeps its real exit code.
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            *stopped = true;
            // SIGKILL does not reap; this blocking wait does, and it also means the child has
            // stopped writing before its output files are read.
            WaitChild(pid);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

ChildResult RunChildCollecting(std::chrono::milliseconds limit, const std::string& program,
                               const std::vector<std::string>& args, const std::string& scratchDir,
                               const std::map<std::string, std::string>& env) {
    // The pid separates test processes that share a scratch directory, and the atomic counter
    // separates calls within one process: process 412 uses child412_1.out, then child412_2.out.
    static std::atomic<int> serial{0};
    const std::string tag =
        scratchDir + "/child" + std::to_string(getpid()) + "_" + std::to_string(++serial);
    ChildLaunch launch;
    launch.argv.push_back(program);
    launch.argv.insert(launch.argv.end(), args.begin(), args.end());
    launch.env = env;
    launch.outPath = tag + ".out";
    launch.errPath = tag + ".err";
    std::string error;
    const pid_t pid = StartChild(launch, &error);
    if (pid < 0) {
        throw std::runtime_error(error);
    }
    ChildResult result;
    result.exitCode = WaitChildWithin(pid, limit, &result.stopped);
    result.out = Slurp(launch.outPath);
    result.err = Slurp(launch.errPath);
    std::remove(launch.outPath.c_str());
    std::remove(launch.errPath.c_str());
    return result;
}

}  // namespace

ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const std::string& scratchDir, const std::map<std::string, std::string>& env) {
    // A negative limit selects the blocking wait in WaitChildWithin.
    return RunChildCollecting(std::chrono::milliseconds(-1), program, args, scratchDir, env);
}

ChildResult RunChildWithin(std::chrono::milliseconds limit, const std::string& program,
                           const std::vector<std::string>& args, const std::string& scratchDir,
                           const std::map<std::string, std::string>& env) {
    return RunChildCollecting(limit, program, args, scratchDir, env);
}

}  // namespace zent_test

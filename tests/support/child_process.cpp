#include "tests/support/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace zent_test {

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// This process's environment with the changes applied, as "NAME=value" entries.
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& changes) {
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
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

pid_t StartChild(const ChildSpec& spec, std::string* error) {
    if (spec.argv.empty()) {
        *error = "no program to start";
        return -1;
    }
    std::vector<std::string> args = spec.argv;
    std::vector<std::string> envs = ChildEnvironment(spec.env);
    std::vector<char*> argv = Pointers(args);
    std::vector<char*> envp = Pointers(envs);

    const int outFlags = O_WRONLY | O_CREAT | O_TRUNC;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, spec.outPath.c_str(), outFlags, 0644);
    if (spec.errPath.empty()) {
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, spec.errPath.c_str(), outFlags, 0644);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (spec.ownProcessGroup) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t pid = -1;
    const int rc =
        posix_spawn(&pid, args[0].c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        *error = "cannot start " + args[0] + ": " + std::strerror(rc);
        return -1;
    }
    return pid;
}

int WaitChild(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string BuiltProgram(const std::string& name) {
    return std::string(ZENT_BINARY_DIR) + "/bin/" + name;
}

ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const std::string& scratchDir, const std::map<std::string, std::string>& env) {
    static std::atomic<int> serial{0};
    const std::string tag =
        scratchDir + "/child" + std::to_string(getpid()) + "_" + std::to_string(++serial);
    ChildSpec spec;
    spec.argv.push_back(program);
    spec.argv.insert(spec.argv.end(), args.begin(), args.end());
    spec.env = env;
    spec.outPath = tag + ".out";
    spec.errPath = tag + ".err";
    std::string error;
    const pid_t pid = StartChild(spec, &error);
    if (pid < 0) {
        throw std::runtime_error(error);
    }
    ChildResult result;
    result.exitCode = WaitChild(pid);
    result.out = Slurp(spec.outPath);
    result.err = Slurp(spec.errPath);
    std::remove(spec.outPath.c_str());
    std::remove(spec.errPath.c_str());
    return result;
}

}  // namespace zent_test

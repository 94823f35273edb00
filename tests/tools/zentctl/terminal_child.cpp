/*
 * Runs a program on a pseudo-terminal, gathers its output and returns its exit code. RunOnTerminal
 * forks, the child becomes the program, and the parent drains the terminal before it calls
 * WaitForChild, so the child is not stuck on a full terminal while the parent waits.
 */
#include "tests/tools/zentctl/terminal_child.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

extern char** environ;

namespace zentctl_test {

int WaitForChild(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // This wait blocks, so the killed child is reaped and does not stay a zombie.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TerminalRun RunOnTerminal(std::vector<std::string> args, std::chrono::seconds limit) {
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    // execve needs a null pointer at the end; the others point into args, which must stay
    // unchanged until then.
    argv.push_back(nullptr);
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0) {
        throw std::runtime_error("no pseudo-terminal could be made");
    }
    if (pid == 0) {
        execve(argv[0], argv.data(), environ);
        // _exit skips the exit handlers and stream buffers copied from the parent, which would
        // otherwise run or be flushed twice.
        _exit(127);
    }
    TerminalRun run;
    char buffer[4096];
    for (pollfd p{terminal, POLLIN, 0}; poll(&p, 1, 10000) > 0;) {
        const ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n <= 0) {
            break;  // the child has gone: the terminal reports EIO
        }
        run.seen.append(buffer, static_cast<std::size_t>(n));
    }
    close(terminal);
    run.exitCode = WaitForChild(pid, limit);
    return run;
}

}  // namespace zentctl_test

#include "platform/win32/module_trial.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// A record on the pipe: its length in four bytes of this machine's order, then its bytes.
// The length kFinishedMark, with no bytes, says that the work returned.
constexpr std::uint32_t kFinishedMark = 0xFFFFFFFFu;

// How often the parent looks at the child while its pipe stays quiet: a child may close
// the pipe's end, or leave it to a process of its own, and still end.
constexpr int kQuietPollMs = 50;

bool WriteAll(int fd, const void* data, std::size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, at, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

class PipeReport : public ZentTrialReport {
  public:
    explicit PipeReport(int fd) : fd_(fd) {}
    void Send(const std::string& record) override {
        const std::uint32_t size =
            static_cast<std::uint32_t>(std::min(record.size(), kZentTrialMaxRecordBytes));
        WriteAll(fd_, &size, sizeof size);
        WriteAll(fd_, record.data(), size);
    }
    void Finished() { WriteAll(fd_, &kFinishedMark, sizeof kFinishedMark); }

  private:
    int fd_;
};

[[noreturn]] void RunChild(const std::function<void(ZentTrialReport&)>& work, int fd,
                           pid_t parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) {
        ::_exit(127);  // the parent ended before the signal was armed
    }
    for (const int fault : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS}) {
        ::signal(fault, SIG_DFL);
    }
    PipeReport report(fd);
    work(report);
    report.Finished();
    // Straight out: the parent's exit handlers and buffers are not the child's to run.
    ::_exit(0);
}

// Splits what came down the pipe into records, keeping any partial record for later.
class RecordReader {
  public:
    // Takes `n` bytes; returns how many whole records they completed.
    int Take(const char* bytes, std::size_t n, ZentTrialEnd& end) {
        pending_.append(bytes, n);
        int completed = 0;
        for (;;) {
            std::uint32_t size = 0;
            if (pending_.size() < sizeof size) {
                break;
            }
            std::memcpy(&size, pending_.data(), sizeof size);
            if (size == kFinishedMark) {
                finished_ = true;
                pending_.erase(0, sizeof size);
                ++completed;
                continue;
            }
            if (size > kZentTrialMaxRecordBytes) {
                // Not what our side of the pipe writes: stop listening to it.
                broken_ = true;
                pending_.clear();
                break;
            }
            if (pending_.size() < sizeof size + size) {
                break;
            }
            if (end.records.size() < kZentTrialMaxRecords) {
                end.records.push_back(pending_.substr(sizeof size, size));
            }
            pending_.erase(0, sizeof size + size);
            ++completed;
        }
        return completed;
    }
    bool Finished() const { return finished_; }
    bool Broken() const { return broken_; }

  private:
    std::string pending_;
    bool finished_ = false;
    bool broken_ = false;
};

void KillAndReap(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

ZentTrialEnd ZentRunTrial(const std::function<void(ZentTrialReport&)>& work, DWORD limitMs) {
    ZentTrialEnd end;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        end.error = std::string("pipe: ") + std::strerror(errno);
        return end;
    }
    std::fflush(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        end.error = std::string("fork: ") + std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return end;
    }
    if (pid == 0) {
        ::close(fds[0]);
        RunChild(work, fds[1], parent);
    }
    ::close(fds[1]);
    const int in = fds[0];
    ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) | O_NONBLOCK);

    const auto limit = std::chrono::milliseconds(limitMs);
    auto deadline = Clock::now() + limit;
    RecordReader reader;
    bool pipeOpen = true;
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended < 0 && errno != EINTR) {
            end.how = ZentTrialEnd::How::kExited;
            end.code = -1;
            end.error = std::string("waitpid: ") + std::strerror(errno);
            ::close(in);
            return end;
        }
        // Read what is there before looking at the clock, so that a record that arrived
        // in time counts; after the child ended, read to the end of what it left.
        while (pipeOpen) {
            char buffer[4096];
            const ssize_t n = ::read(in, buffer, sizeof buffer);
            if (n > 0) {
                if (reader.Take(buffer, static_cast<std::size_t>(n), end) > 0) {
                    deadline = Clock::now() + limit;
                }
                pipeOpen = !reader.Broken();
                continue;
            }
            if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                pipeOpen = false;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            break;
        }
        if (ended == pid) {
            break;
        }
        const auto now = Clock::now();
        if (now >= deadline) {
            KillAndReap(pid);
            end.how = ZentTrialEnd::How::kTimedOut;
            ::close(in);
            return end;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        const int wait = static_cast<int>(std::min<long long>(left + 1, kQuietPollMs));
        if (pipeOpen) {
            pollfd watch{in, POLLIN, 0};
            ::poll(&watch, 1, wait);
        } else {
            ::poll(nullptr, 0, wait);
        }
    }
    ::close(in);
    if (WIFSIGNALED(status)) {
        end.how = ZentTrialEnd::How::kSignalled;
        end.code = WTERMSIG(status);
    } else if (reader.Finished() && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        end.how = ZentTrialEnd::How::kFinished;
    } else {
        end.how = ZentTrialEnd::How::kExited;
        end.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return end;
}

std::string ZentSignalName(int signal) {
    const char* abbreviation = ::sigabbrev_np(signal);
    return abbreviation != nullptr ? std::string("SIG") + abbreviation
                                   : "signal " + std::to_string(signal);
}

std::string ZentSignalDescription(int signal) {
    const char* description = ::sigdescr_np(signal);
    return description != nullptr ? description : "signal " + std::to_string(signal);
}

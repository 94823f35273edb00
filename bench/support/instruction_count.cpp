/*
 * Opens one perf_event_open descriptor in the constructor, reads the running total from it in
 * Now() and closes it in the destructor; a failed open leaves fd_ at -1, which the other two test
 * before using it.
 */
#include "bench/support/instruction_count.h"

#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace benchsupport {

InstructionCounter::InstructionCounter() {
    perf_event_attr attr{};
    attr.type = PERF_TYPE_HARDWARE;
    attr.size = sizeof attr;
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    // Leaving the kernel out also lets an unprivileged process open the counter where
    // perf_event_paranoid is 2.
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    // This thread, on whichever processor it runs.
    const long fd = syscall(SYS_perf_event_open, &attr, 0, -1, -1, PERF_FLAG_FD_CLOEXEC);
    if (fd < 0) {
        why_ = std::string(
                   "the processor's instruction counter is not available here "
                   "(perf_event_open: ") +
               std::strerror(errno) + ")";
        return;
    }
    fd_ = static_cast<int>(fd);
}

InstructionCounter::~InstructionCounter() {
    if (fd_ >= 0)
        close(fd_);
}

std::uint64_t InstructionCounter::Now() const {
    std::uint64_t count = 0;
    if (fd_ < 0 || read(fd_, &count, sizeof count) != static_cast<ssize_t>(sizeof count))
        return 0;
    return count;
}

}  // namespace benchsupport

/*
 * Raises the process's soft descriptor limit, then opens files until their numbers pass a bound;
 * the destructor closes them and restores the soft limit. After a failed step, error_ holds the
 * reason and the destructor undoes what had been done.
 */
#include "tests/support/high_descriptors.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace zent_test {

HighDescriptors::HighDescriptors(int above) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        error_ = "getrlimit failed";
        return;
    }
    // Room for the fillers and for what the test opens after them.
    if (limit.rlim_max < static_cast<rlim_t>(above) + 100) {
        tooFew_ = true;
        error_ = "the descriptor limit of this machine is below " + std::to_string(above + 100);
        return;
    }
    savedLimit_ = limit.rlim_cur;
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        error_ = "setrlimit failed";
        return;
    }
    limitRaised_ = true;
    int next = -1;
    // POSIX open takes the lowest free number, so a result above the bound means that the numbers
    // up to it are in use. That descriptor is closed after the loop, which frees its number for
    // the test.
    while ((next = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0 && next <= above) {
        fillers_.push_back(next);
    }
    if (next < 0) {
        error_ = "ran out of descriptors below " + std::to_string(above);
        return;
    }
    ::close(next);
}

HighDescriptors::~HighDescriptors() {
    for (int fd : fillers_) {
        ::close(fd);
    }
    if (limitRaised_) {
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
            limit.rlim_cur = static_cast<rlim_t>(savedLimit_);
            setrlimit(RLIMIT_NOFILE, &limit);
        }
    }
}

}  // namespace zent_test

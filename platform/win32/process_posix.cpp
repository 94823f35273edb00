/*
 * Answers process identity and descriptor limit requests from POSIX calls, changing only the soft
 * limit.
 */
#include "platform/win32/process.h"

#include <sys/resource.h>
#include <unistd.h>

int _getpid() {
    return static_cast<int>(getpid());
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(getpid());
}

unsigned long ZentRaiseDescriptorLimit(unsigned long wanted) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        // Zero means the limit could not be read.
        return 0;
    }
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        rlimit raised = limit;
        // With soft 1024, hard 4096 and 8192 wanted, the soft limit becomes 4096.
        raised.rlim_cur = limit.rlim_max == RLIM_INFINITY || limit.rlim_max > wanted
                              ? static_cast<rlim_t>(wanted)
                              : limit.rlim_max;
        // If the change is refused, the old limit is returned.
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    return limit.rlim_cur == RLIM_INFINITY ? static_cast<unsigned long>(-1)
                                           : static_cast<unsigned long>(limit.rlim_cur);
}

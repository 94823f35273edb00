/*
 * Reads the calling thread's time through getrusage and turns two readings into per-iteration
 * counters; both must be taken on the same thread, since RUSAGE_THREAD covers only the caller.
 */
#include "bench/support/thread_cpu.h"

#include <sys/resource.h>

namespace benchsupport {

namespace {

double Microseconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec);
}

}  // namespace

ThreadCpu thread_cpu_now() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return {Microseconds(usage.ru_utime), Microseconds(usage.ru_stime)};
}

void report_thread_cpu(benchmark::State& state, const ThreadCpu& start) {
    const ThreadCpu end = thread_cpu_now();
    // A run without iterations divides by 1, which keeps the counters finite.
    const double n = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
    state.counters["user_us"] = (end.userUs - start.userUs) / n;
    state.counters["sys_us"] = (end.systemUs - start.systemUs) / n;
}

}  // namespace benchsupport

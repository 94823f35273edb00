// Processor time of the calling thread, split into user and system time, so that a
// benchmark can say where the time of one exchange goes (the agent's own work runs in
// another process and is not counted).
#pragma once

#include <benchmark/benchmark.h>

namespace benchsupport {

struct ThreadCpu {
    double userUs = 0;
    double systemUs = 0;
};

ThreadCpu thread_cpu_now();

// Sets the counters "user_us" and "sys_us" of `state` to the thread's user and system
// time per iteration since `start`.
void report_thread_cpu(benchmark::State& state, const ThreadCpu& start);

}  // namespace benchsupport

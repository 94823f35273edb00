// Runs one probe per host on a bounded number of worker threads. A slow or silent host
// holds only its own worker, so it costs its own time-out and never delays the others.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tools/zentctl/fleet_hosts.h"

namespace zentctl {

// The outcome of one host's probe.
struct FleetResult {
    std::int32_t answer = 2;  // 0 yes, 1 no, 2 error; anything else: the plug-in misbehaved
    std::string reason;
    std::int64_t elapsedUs = 0;
};

// Probes one host; `index` is its place in the run's hosts, so that a caller can keep more
// about each host than FleetHost holds. Called on a worker thread, concurrently with other
// calls; must not throw (what escapes is taken as an error of that host).
using FleetProbe = std::function<FleetResult(const FleetHost& host, std::size_t index)>;

struct FleetCounts {
    std::size_t done = 0;
    std::size_t yes = 0;
    std::size_t no = 0;
    std::size_t error = 0;  // errors and answers outside 0..2
    std::size_t running = 0;
};

class FleetRun {
  public:
    enum class State { kWaiting, kRunning, kDone };

    // Starts min(jobs, hosts) workers at once; they take the hosts in order.
    FleetRun(std::vector<FleetHost> hosts, FleetProbe probe, std::size_t jobs);
    // Waits for the workers when every probe has ended; a run that was stopped with probes
    // still running lets them go on alone (they share nothing with the caller any more).
    ~FleetRun();

    FleetRun(const FleetRun&) = delete;
    FleetRun& operator=(const FleetRun&) = delete;

    // Waits until a probe ends or `wait` passes.
    void WaitForChange(std::chrono::milliseconds wait);
    // No probe starts after this; running ones carry on.
    void Stop();
    // True when no probe runs and none will start.
    bool Over() const;

    FleetCounts Counts() const;
    State StateOf(std::size_t index) const;
    // REQUIRES: StateOf(index) == State::kDone.
    FleetResult ResultOf(std::size_t index) const;
    // As ResultOf, but hands the reason over instead of copying it: a caller that writes each
    // result once keeps only the answers, not every host's text, for the rest of the run.
    // REQUIRES: StateOf(index) == State::kDone.
    FleetResult TakeResult(std::size_t index);
    std::size_t Size() const;

  private:
    struct Shared;
    static void Work(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
    std::vector<std::thread> workers_;
};

}  // namespace zentctl

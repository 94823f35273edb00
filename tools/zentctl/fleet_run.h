// Runs one probe per host on a bounded number of worker threads. A slow or silent host
// holds only its own worker, so it costs its own time-out and never delays the others.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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

// Gives the run's hosts in order, one per call: false when there are no more. Called with
// the run's lock held, from one thread at a time; must not throw.
using FleetSource = std::function<bool(FleetHost& host)>;

struct FleetCounts {
    std::size_t done = 0;
    std::size_t yes = 0;
    std::size_t no = 0;
    std::size_t error = 0;  // errors and answers outside 0..2
    std::size_t running = 0;
};

// A host whose probe has ended, handed over in input order.
struct FleetFinished {
    FleetHost host;
    FleetResult result;
};

// A host the run holds: its result when its probe has ended.
struct FleetHeld {
    FleetHost host;
    std::optional<FleetResult> result;
};

class FleetRun {
  public:
    enum class State { kWaiting, kRunning, kDone };

    // Starts min(jobs, hosts) workers at once; they take the hosts in order. Every host and
    // result is kept until the run ends (see StateOf and ResultOf).
    FleetRun(std::vector<FleetHost> hosts, FleetProbe probe, std::size_t jobs);
    // Starts `jobs` workers that take their hosts from `source` as they need them. At most
    // `window` hosts are held at once, from the first not yet taken by TakeNext on: a slow
    // host holds back that many behind it and no more, so that the memory of a run does not
    // grow with its hosts. REQUIRES: window >= jobs >= 1.
    FleetRun(FleetSource source, FleetProbe probe, std::size_t jobs, std::size_t window);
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
    // REQUIRES: `index` not handed over by TakeNext.
    State StateOf(std::size_t index) const;
    // REQUIRES: StateOf(index) == State::kDone.
    FleetResult ResultOf(std::size_t index) const;
    // The next host in input order, once its probe has ended: handed over and forgotten.
    std::optional<FleetFinished> TakeNext();
    // The hosts taken from the source and not yet handed over by TakeNext, in input order.
    std::vector<FleetHeld> Held() const;
    // After Stop: the next host the source has, which will never be probed; nothing when
    // the source has no more.
    std::optional<FleetHost> SkipNext();
    // The hosts taken from the source so far (all of them, for a run given its hosts).
    std::size_t Size() const;
    // The most hosts held at once so far.
    std::size_t MostHeld() const;

  private:
    struct Shared;
    void Start(std::size_t jobs);
    static void Work(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
    std::vector<std::thread> workers_;
};

}  // namespace zentctl

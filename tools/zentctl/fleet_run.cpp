/*
 * Runs probes on worker threads that share one locked state, which outlives the FleetRun object if
 * need be. Each worker takes the next host from the source, appends a slot for it, probes it
 * without the lock and stores the result in that slot. The caller waits for changes and takes
 * finished slots from the front, which makes room for workers held back by the window. After a
 * stop, the caller can drain the hosts that were never started.
 */
#include "tools/zentctl/fleet_run.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>

namespace zentctl {

namespace {

// One started host. A slot is created as kRunning and becomes kDone once; kWaiting is never
// stored, since a waiting host has no slot yet.
struct Slot {
    FleetHost host;
    FleetRun::State state = FleetRun::State::kRunning;
    FleetResult result;
};

}  // namespace

struct FleetRun::Shared {
    Shared(FleetSource s, FleetProbe p, std::size_t w, std::size_t k)
        : source(std::move(s)), probe(std::move(p)), window(w), known(k) {}

    // Called only with `lock` held, so it may keep a position of its own. `probe` is called
    // without the lock, by several workers at once.
    FleetSource source;
    const FleetProbe probe;
    const std::size_t window;
    const std::size_t known;  // the number of hosts when given up front, else 0

    mutable std::mutex lock;
    std::condition_variable changed;  // a probe ended
    std::condition_variable room;     // the window has room again, or the run is over
    // The hosts from `base` to `next`, in input order: started, perhaps ended, not handed
    // over. A deque, so that handing over the first one moves none of the others.
    std::deque<Slot> slots;
    // `next - base` equals slots.size(), and host `index` sits at slots[index - base]: with base 5
    // and next 8, host 6 is slots[1]. Both only grow, under `lock`.
    std::size_t base = 0;
    std::size_t next = 0;
    std::size_t mostHeld = 0;
    bool ended = false;  // the source has no more
    bool stopped = false;
    FleetCounts counts;
};

FleetRun::FleetRun(std::vector<FleetHost> hosts, FleetProbe probe, std::size_t jobs) {
    const std::size_t count = hosts.size();
    // std::function needs a callable that can be copied; through the shared pointer a copy costs
    // no second list.
    auto list = std::make_shared<std::vector<FleetHost>>(std::move(hosts));
    FleetSource source = [list, at = std::size_t{0}](FleetHost& host) mutable {
        if (at == list->size()) {
            return false;
        }
        host = std::move((*list)[at++]);
        return true;
    };
    // The largest window means that workers never wait for room, so a caller need not call
    // TakeNext to keep this run going.
    shared_ = std::make_shared<Shared>(std::move(source), std::move(probe),
                                       std::numeric_limits<std::size_t>::max(), count);
    // No worker would find out that there is nothing to do.
    shared_->ended = count == 0;
    Start(std::min(jobs, count));
}

// A window of 0 is raised to 1, because with 0 no worker would ever find room and the run would
// stand still.
FleetRun::FleetRun(FleetSource source, FleetProbe probe, std::size_t jobs, std::size_t window)
    : shared_(std::make_shared<Shared>(std::move(source), std::move(probe),
                                       std::max(window, std::size_t{1}), 0)) {
    Start(jobs);
}

void FleetRun::Start(std::size_t jobs) {
    // Reserved before the first thread starts, so that growing the vector cannot fail with workers
    // already running: destroying a joinable std::thread ends the program.
    workers_.reserve(jobs);
    for (std::size_t i = 0; i < jobs; ++i) {
        // Each worker holds the shared state, so that one left running after a stop never
        // reaches into a finished caller.
        try {
            workers_.emplace_back(&FleetRun::Work, shared_);
        } catch (const std::system_error&) {
            // The system gives no more threads: the ones there are share the hosts.
            if (workers_.empty()) {
                throw;
            }
            break;
        }
    }
}

FleetRun::~FleetRun() {
    bool over = false;
    {
        // Workers waiting for room would wait for a caller that is gone.
        std::lock_guard<std::mutex> hold(shared_->lock);
        // Read before `stopped` is set below, which would otherwise make a run that still has
        // hosts look finished. When true, the workers have nothing left but to return, so joining
        // them is short.
        over = (shared_->stopped || shared_->ended) && shared_->counts.running == 0;
        shared_->stopped = true;
    }
    shared_->room.notify_all();
    for (std::thread& worker : workers_) {
        if (over) {
            worker.join();
        } else {
            // A detached worker finishes its probe, stores the result in the shared state, sees
            // `stopped` and returns. Whatever the probe refers to must therefore live that long.
            worker.detach();
        }
    }
}

void FleetRun::Work(const std::shared_ptr<Shared>& shared) {
    for (;;) {
        std::size_t index = 0;
        FleetHost host;
        {
            std::unique_lock<std::mutex> hold(shared->lock);
            // `stopped` and `ended` also end the wait, or a worker facing a full window would
            // sleep on after the run is over.
            shared->room.wait(hold, [&] {
                return shared->stopped || shared->ended ||
                       shared->next - shared->base < shared->window;
            });
            if (shared->stopped || shared->ended) {
                return;
            }
            // Asking the source and numbering the host happen under one lock, so indexes follow
            // the source's order whichever worker comes first.
            if (!shared->source(host)) {
                shared->ended = true;
                hold.unlock();
                shared->room.notify_all();
                return;
            }
            index = shared->next++;
            // The slot gets a copy; the worker probes with its own `host`, which needs no lock
            // while other threads read the slot.
            shared->slots.push_back({host, State::kRunning, {}});
            shared->mostHeld = std::max(shared->mostHeld, shared->next - shared->base);
            ++shared->counts.running;
        }
        FleetResult result;
        const auto start = std::chrono::steady_clock::now();
        // An exception leaving a thread's function would end the whole program, so it becomes an
        // error result for this host alone.
        try {
            result = shared->probe(host, index);
        } catch (const std::exception& e) {
            result = {2, std::string("the probe failed: ") + e.what(), 0};
        } catch (...) {
            result = {2, "the probe failed", 0};
        }
        // Replaces any time the probe set itself. The steady clock is not moved by changes to the
        // system time.
        result.elapsedUs = std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count();
        {
            // Counts and slot change in one locked step, so no caller sees a host counted as done
            // whose slot still says running.
            std::lock_guard<std::mutex> hold(shared->lock);
            FleetCounts& c = shared->counts;
            --c.running;
            ++c.done;
            ++(result.answer == 0 ? c.yes : result.answer == 1 ? c.no : c.error);
            // A slot is handed over only once done, so this one is still held.
            Slot& slot = shared->slots[index - shared->base];
            slot.result = std::move(result);
            slot.state = State::kDone;
        }
        shared->changed.notify_all();
    }
}

void FleetRun::WaitForChange(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> hold(shared_->lock);
    // Only probes ending after this point count. One that ended just before the call does not cut
    // the wait short, and neither does Stop, which signals `room` alone.
    const std::size_t done = shared_->counts.done;
    shared_->changed.wait_for(hold, wait, [&] { return shared_->counts.done != done; });
}

void FleetRun::Stop() {
    {
        std::lock_guard<std::mutex> hold(shared_->lock);
        shared_->stopped = true;
    }
    shared_->room.notify_all();
}

bool FleetRun::Over() const {
    std::lock_guard<std::mutex> hold(shared_->lock);
    const bool noneToStart = shared_->stopped || shared_->ended;
    return noneToStart && shared_->counts.running == 0;
}

FleetCounts FleetRun::Counts() const {
    std::lock_guard<std::mutex> hold(shared_->lock);
    return shared_->counts;
}

FleetRun::State FleetRun::StateOf(std::size_t index) const {
    std::lock_guard<std::mutex> hold(shared_->lock);
    if (index < shared_->base) {
        return State::kDone;
    }
    if (index >= shared_->next) {
        return State::kWaiting;
    }
    return shared_->slots[index - shared_->base].state;
}

FleetResult FleetRun::ResultOf(std::size_t index) const {
    std::lock_guard<std::mutex> hold(shared_->lock);
    // The index must lie from `base` up to, but not including, `next`; a smaller one would wrap
    // round in the subtraction. The result is copied under the lock.
    return shared_->slots[index - shared_->base].result;
}

std::optional<FleetFinished> FleetRun::TakeNext() {
    std::optional<FleetFinished> taken;
    {
        std::lock_guard<std::mutex> hold(shared_->lock);
        // Only the front is looked at, which keeps input order: with host 0 running and hosts 1
        // and 2 done, nothing is given until host 0 ends.
        if (shared_->slots.empty() || shared_->slots.front().state != State::kDone) {
            return taken;
        }
        Slot& first = shared_->slots.front();
        taken = FleetFinished{std::move(first.host), std::move(first.result)};
        shared_->slots.pop_front();
        ++shared_->base;
    }
    // One slot was freed, so one waiting worker is enough to wake.
    shared_->room.notify_one();
    return taken;
}

std::vector<FleetHeld> FleetRun::Held() const {
    std::lock_guard<std::mutex> hold(shared_->lock);
    std::vector<FleetHeld> held;
    held.reserve(shared_->slots.size());
    for (const Slot& slot : shared_->slots) {
        held.push_back({slot.host, slot.state == State::kDone
                                       ? std::optional<FleetResult>(slot.result)
                                       : std::nullopt});
    }
    return held;
}

std::optional<FleetHost> FleetRun::SkipNext() {
    std::lock_guard<std::mutex> hold(shared_->lock);
    // Refused before Stop, since workers may still draw from the source. Afterwards they no longer
    // do, and the caller has the rest to itself. Skipped hosts get no slot or index and enter no
    // count.
    if (!shared_->stopped || shared_->ended) {
        return std::nullopt;
    }
    FleetHost host;
    if (!shared_->source(host)) {
        shared_->ended = true;
        return std::nullopt;
    }
    return host;
}

std::size_t FleetRun::Size() const {
    std::lock_guard<std::mutex> hold(shared_->lock);
    // A run given 100 hosts with 8 started gives 100; one reading from a source has `known` 0 and
    // gives 8. Hosts already handed over stay counted.
    return std::max(shared_->known, shared_->next);
}

std::size_t FleetRun::MostHeld() const {
    std::lock_guard<std::mutex> hold(shared_->lock);
    return shared_->mostHeld;
}

}  // namespace zentctl

#include "tools/zentctl/fleet_run.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>

namespace zentctl {

struct FleetRun::Shared {
    Shared(std::vector<FleetHost> h, FleetProbe p)
        : hosts(std::move(h)),
          probe(std::move(p)),
          states(hosts.size(), State::kWaiting),
          results(hosts.size()) {}

    const std::vector<FleetHost> hosts;
    const FleetProbe probe;

    mutable std::mutex lock;
    std::condition_variable changed;
    std::vector<State> states;
    std::vector<FleetResult> results;
    std::size_t next = 0;
    bool stopped = false;
    FleetCounts counts;
};

FleetRun::FleetRun(std::vector<FleetHost> hosts, FleetProbe probe, std::size_t jobs)
    : shared_(std::make_shared<Shared>(std::move(hosts), std::move(probe))) {
    const std::size_t workers = std::min(jobs, shared_->hosts.size());
    workers_.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) {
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
    const bool over = Over();
    for (std::thread& worker : workers_) {
        if (over) {
            worker.join();
        } else {
            worker.detach();
        }
    }
}

void FleetRun::Work(const std::shared_ptr<Shared>& shared) {
    for (;;) {
        std::size_t index = 0;
        {
            std::lock_guard<std::mutex> hold(shared->lock);
            if (shared->stopped || shared->next == shared->hosts.size()) {
                return;
            }
            index = shared->next++;
            shared->states[index] = State::kRunning;
            ++shared->counts.running;
        }
        FleetResult result;
        const auto start = std::chrono::steady_clock::now();
        try {
            result = shared->probe(shared->hosts[index], index);
        } catch (const std::exception& e) {
            result = {2, std::string("the probe failed: ") + e.what(), 0};
        } catch (...) {
            result = {2, "the probe failed", 0};
        }
        result.elapsedUs = std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count();
        {
            std::lock_guard<std::mutex> hold(shared->lock);
            shared->results[index] = std::move(result);
            shared->states[index] = State::kDone;
            FleetCounts& c = shared->counts;
            --c.running;
            ++c.done;
            const std::int32_t answer = shared->results[index].answer;
            ++(answer == 0 ? c.yes : answer == 1 ? c.no : c.error);
        }
        shared->changed.notify_all();
    }
}

void FleetRun::WaitForChange(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> hold(shared_->lock);
    const std::size_t done = shared_->counts.done;
    shared_->changed.wait_for(hold, wait, [&] { return shared_->counts.done != done; });
}

void FleetRun::Stop() {
    std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->stopped = true;
}

bool FleetRun::Over() const {
    std::lock_guard<std::mutex> hold(shared_->lock);
    const bool noneToStart = shared_->stopped || shared_->next == shared_->hosts.size();
    return noneToStart && shared_->counts.running == 0;
}

FleetCounts FleetRun::Counts() const {
    std::lock_guard<std::mutex> hold(shared_->lock);
    return shared_->counts;
}

FleetRun::State FleetRun::StateOf(std::size_t index) const {
    std::lock_guard<std::mutex> hold(shared_->lock);
    return shared_->states[index];
}

FleetResult FleetRun::ResultOf(std::size_t index) const {
    std::lock_guard<std::mutex> hold(shared_->lock);
    return shared_->results[index];
}

FleetResult FleetRun::TakeResult(std::size_t index) {
    std::lock_guard<std::mutex> hold(shared_->lock);
    FleetResult& kept = shared_->results[index];
    FleetResult taken{kept.answer, std::move(kept.reason), kept.elapsedUs};
    kept.reason = std::string();
    return taken;
}

std::size_t FleetRun::Size() const {
    return shared_->hosts.size();
}

}  // namespace zentctl

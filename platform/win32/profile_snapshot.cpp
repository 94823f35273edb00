#include "platform/win32/profile_snapshot.h"

#include <atomic>

#include "platform/win32/profile_text.h"

namespace {

// A plain pointer, so that a module holding this code can still be unloaded: a thread-local
// object with a destructor would pin it.
thread_local ProfileSnapshot* t_current = nullptr;

// Bumped by every profile write of this process; a view taken under another value is over.
std::atomic<unsigned long long> g_writes{0};

}  // namespace

ProfileSnapshot::ProfileSnapshot() {
    if (t_current != nullptr)
        return;
    active_ = true;
    generation_ = g_writes.load(std::memory_order_acquire);
    t_current = this;
}

ProfileSnapshot::~ProfileSnapshot() {
    if (active_)
        t_current = nullptr;
}

ProfileSnapshot* ProfileSnapshot::Current() {
    return t_current;
}

std::shared_ptr<const zent_profile::IniText> ProfileSnapshot::Find(std::string_view name) {
    const unsigned long long now = g_writes.load(std::memory_order_acquire);
    if (now != generation_) {
        files_.clear();
        generation_ = now;
        return nullptr;
    }
    for (const auto& file : files_) {
        if (file.first == name)
            return file.second;
    }
    return nullptr;
}

void ProfileSnapshot::Keep(std::string_view name,
                           std::shared_ptr<const zent_profile::IniText> ini) {
    if (files_.empty()) {
        files_.reserve(4);  // a call reads a few files, each under one or two names
    }
    files_.emplace_back(name, std::move(ini));
}

void ProfileSnapshot::EndViews() {
    g_writes.fetch_add(1, std::memory_order_acq_rel);
}

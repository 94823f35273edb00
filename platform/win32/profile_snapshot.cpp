/*
 * Holds the parsed files one thread has read during a call, reached through a thread-local pointer
 * that the outermost snapshot sets and clears. Keep stores a file under a name and Find returns it
 * for exactly the same bytes. Threads share only the write counter: each snapshot compares it with
 * its own generation and empties itself when they differ.
 */
#include "platform/win32/profile_snapshot.h"

#include <atomic>
#include <cstring>

#include "platform/win32/profile_text.h"

namespace {

// A plain pointer, so that a module holding this code can still be unloaded: a thread-local
// object with a destructor would pin it.
thread_local ProfileSnapshot* t_current = nullptr;

// Bumped by every profile write of this process; a view taken under another value is over.
std::atomic<unsigned long long> g_writes{0};

}  // namespace

ProfileSnapshot::ProfileSnapshot() {
    // A nested snapshot leaves active_ false, so its destructor does not clear the outer one's
    // pointer.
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

void ProfileSnapshot::Clear() {
    noticesTaken_ = false;
    for (std::size_t i = 0; i < inlineFiles_; ++i)
        inline_[i].ini.reset();
    inlineFiles_ = 0;
    inlineNameBytes_ = 0;
    more_.clear();
}

bool ProfileSnapshot::ViewEnded() {
    const unsigned long long now = g_writes.load(std::memory_order_acquire);
    if (now == generation_)
        return false;
    Clear();
    generation_ = now;
    return true;
}

bool ProfileSnapshot::TakesChangeNotices() {
    // Called for its effect: after a write it resets noticesTaken_, so this call returns true
    // again.
    ViewEnded();
    if (noticesTaken_)
        return false;
    noticesTaken_ = true;
    return true;
}

std::shared_ptr<const zent_profile::IniText> ProfileSnapshot::Find(std::string_view name) {
    if (ViewEnded())
        return nullptr;
    for (std::size_t i = 0; i < inlineFiles_; ++i) {
        const InlineFile& file = inline_[i];
        if (std::string_view(names_ + file.offset, file.length) == name)
            return file.ini;
    }
    for (const auto& file : more_) {
        if (file.first == name)
            return file.second;
    }
    return nullptr;
}

void ProfileSnapshot::Keep(std::string_view name,
                           std::shared_ptr<const zent_profile::IniText> ini) {
    // The subtraction cannot wrap, as inlineNameBytes_ never passes 384; with 380 used, a 4-byte
    // name fits and a 5-byte one goes to more_.
    if (inlineFiles_ < kInlineFiles && name.size() <= kInlineNameBytes - inlineNameBytes_) {
        InlineFile& file = inline_[inlineFiles_++];
        file.offset = static_cast<std::uint16_t>(inlineNameBytes_);
        file.length = static_cast<std::uint16_t>(name.size());
        file.ini = std::move(ini);
        // An empty view may have a null data pointer, which memcpy must not get even for zero
        // bytes.
        if (!name.empty())
            std::memcpy(names_ + inlineNameBytes_, name.data(), name.size());
        inlineNameBytes_ += name.size();
        return;
    }
    more_.emplace_back(name, std::move(ini));
}

void ProfileSnapshot::EndViews() {
    g_writes.fetch_add(1, std::memory_order_acq_rel);
}

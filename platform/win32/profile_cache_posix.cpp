#include "platform/win32/profile_cache.h"

#include <mutex>
#include <unordered_map>

#include "platform/win32/file_signature.h"
#include "platform/win32/file_watch_posix.h"
#include "platform/win32/profile.h"

namespace zent_profile {
namespace {

struct Entry {
    zent_files::FileSignature signature;
    std::string text;
    std::shared_ptr<const IniText> ini;
    zent_files::WatchMark mark;
};

// A process reads a handful of profile files; the bound only keeps a stream of distinct
// names (a tool given many files) from growing the table without end.
constexpr std::size_t kMaxEntries = 64;

struct Cache {
    std::mutex lock;
    std::unordered_map<std::string, Entry> entries;
    zent_files::FileWatch watch;
};

Cache& TheCache() {
    static Cache* cache = new Cache;  // never destroyed: readers may run during exit
    return *cache;
}

const std::shared_ptr<const IniText>& Empty() {
    static const auto* empty = new std::shared_ptr<const IniText>(std::make_shared<IniText>());
    return *empty;
}

// Under the cache's lock.
void ForgetLocked(Cache& cache, const std::string& path) {
    const auto it = cache.entries.find(path);
    if (it != cache.entries.end()) {
        cache.watch.Leave(it->second.mark);
        cache.entries.erase(it);
    }
}

// Under the cache's lock: the entry was found to match the file after `mark` was taken.
void Confirm(Cache& cache, Entry& entry, const zent_files::WatchMark& mark) {
    cache.watch.Leave(entry.mark);
    entry.mark = mark;
}

}  // namespace

std::shared_ptr<const IniText> ReadIni(const std::string& path, bool* found, Notices notices) {
    Cache& cache = TheCache();
    if (found != nullptr) {
        *found = false;
    }
    zent_files::WatchMark mark;
    {
        std::lock_guard<std::mutex> hold(cache.lock);
        if (notices == Notices::kLook) {
            cache.watch.TakeNotices();
        }
        const auto it = cache.entries.find(path);
        if (it != cache.entries.end() && cache.watch.Unchanged(it->second.mark)) {
            if (found != nullptr) {
                *found = true;
            }
            return it->second.ini;
        }
        mark = cache.watch.Join(path);
    }
    auto giveUp = [&] {
        std::lock_guard<std::mutex> hold(cache.lock);
        cache.watch.Leave(mark);
        ForgetLocked(cache, path);
        return Empty();
    };

    zent_files::FileSignature signature;
    // Only a regular file is read: opening a pipe or a device could block or consume it.
    if (!zent_files::SignatureOf(path, &signature)) {
        return giveUp();
    }
    if (found != nullptr) {
        *found = true;
    }
    if (signature.size > ZENT_PROFILE_FILE_MAX_BYTES) {
        return giveUp();
    }
    const bool recent = zent_files::IsRecent(signature);
    {
        std::lock_guard<std::mutex> hold(cache.lock);
        const auto it = cache.entries.find(path);
        if (it != cache.entries.end() && !recent && it->second.signature == signature) {
            Confirm(cache, it->second, mark);
            return it->second.ini;
        }
    }

    // Read outside the lock: other files' readers need not wait for this one. The
    // signature was taken before the read, and the watch before both, so a change made
    // meanwhile shows next time.
    std::string text;
    if (zent_files::ReadBoundedFile(path, ZENT_PROFILE_FILE_MAX_BYTES, &text) !=
        zent_files::BoundedRead::kOk) {
        return giveUp();
    }
    std::lock_guard<std::mutex> hold(cache.lock);
    auto it = cache.entries.find(path);
    if (it != cache.entries.end() && it->second.text == text) {
        it->second.signature = signature;
        Confirm(cache, it->second, mark);
        return it->second.ini;
    }
    if (it == cache.entries.end()) {
        if (cache.entries.size() >= kMaxEntries) {
            for (const auto& [name, entry] : cache.entries) {
                cache.watch.Leave(entry.mark);
            }
            cache.entries.clear();
        }
        it = cache.entries.emplace(path, Entry{}).first;
    }
    it->second.signature = signature;
    it->second.ini = std::make_shared<const IniText>(text);
    it->second.text = std::move(text);
    Confirm(cache, it->second, mark);
    return it->second.ini;
}

void ForgetIni(const std::string& path) {
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> hold(cache.lock);
    ForgetLocked(cache, path);
}

}  // namespace zent_profile

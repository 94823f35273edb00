#include "platform/win32/profile_cache.h"

#include <ctime>
#include <mutex>
#include <unordered_map>

#include <sys/stat.h>

#include "platform/win32/profile_store.h"

namespace zent_profile {
namespace {

// What stat says of a file: equal signatures mean an unchanged file, unless its time
// stamps are recent (see IsRecent).
struct Signature {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const Signature& o) const {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

// File systems take time stamps from a clock that advances in ticks of up to a few
// milliseconds (and a file server's clock may lag ours): two writes of the same size within
// one tick leave equal signatures. A file changed within this window is therefore read and
// compared on every look-up, and trusted by its signature only once it has been quiet.
constexpr time_t kRecentSeconds = 2;

bool IsRecent(const Signature& s) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    const time_t latest =
        s.modified.tv_sec > s.changed.tv_sec ? s.modified.tv_sec : s.changed.tv_sec;
    return latest >= now.tv_sec - kRecentSeconds;
}

struct Entry {
    Signature signature;
    std::string text;
    std::shared_ptr<const IniText> ini;
};

// A process reads a handful of profile files; the bound only keeps a stream of distinct
// names (a tool given many files) from growing the table without end.
constexpr std::size_t kMaxEntries = 64;

struct Cache {
    std::mutex lock;
    std::unordered_map<std::string, Entry> entries;
};

Cache& TheCache() {
    static Cache* cache = new Cache;  // never destroyed: readers may run during exit
    return *cache;
}

const std::shared_ptr<const IniText>& Empty() {
    static const auto* empty = new std::shared_ptr<const IniText>(std::make_shared<IniText>());
    return *empty;
}

}  // namespace

std::shared_ptr<const IniText> ReadIni(const std::string& path, bool* found) {
    Cache& cache = TheCache();
    if (found != nullptr) {
        *found = false;
    }
    struct stat st;
    // Only a regular file is read: opening a pipe or a device could block or consume it.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        ForgetIni(path);
        return Empty();
    }
    Signature signature;
    signature.device = st.st_dev;
    signature.inode = st.st_ino;
    signature.size = st.st_size;
    signature.modified = st.st_mtim;
    signature.changed = st.st_ctim;
    if (found != nullptr) {
        *found = true;
    }
    const bool recent = IsRecent(signature);
    {
        std::lock_guard<std::mutex> hold(cache.lock);
        const auto it = cache.entries.find(path);
        if (it != cache.entries.end() && !recent && it->second.signature == signature) {
            return it->second.ini;
        }
    }

    // Read outside the lock: other files' readers need not wait for this one. The
    // signature was taken before the read, so a change made meanwhile shows next time.
    std::string text;
    if (ReadWholeFile(path, &text) != ReadResult::kOk) {
        ForgetIni(path);
        return Empty();
    }
    std::lock_guard<std::mutex> hold(cache.lock);
    auto it = cache.entries.find(path);
    if (it != cache.entries.end() && it->second.text == text) {
        it->second.signature = signature;
        return it->second.ini;
    }
    if (it == cache.entries.end()) {
        if (cache.entries.size() >= kMaxEntries) {
            cache.entries.clear();
        }
        it = cache.entries.emplace(path, Entry{}).first;
    }
    it->second.signature = signature;
    it->second.ini = std::make_shared<const IniText>(text);
    it->second.text = std::move(text);
    return it->second.ini;
}

void ForgetIni(const std::string& path) {
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> hold(cache.lock);
    cache.entries.erase(path);
}

}  // namespace zent_profile

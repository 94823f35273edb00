#include "platform/win32/profile_cache.h"

#include <mutex>
#include <unordered_map>

#include "platform/win32/file_signature.h"
#include "platform/win32/profile.h"

namespace zent_profile {
namespace {

struct Entry {
    zent_files::FileSignature signature;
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
    zent_files::FileSignature signature;
    // Only a regular file is read: opening a pipe or a device could block or consume it.
    if (!zent_files::SignatureOf(path, &signature)) {
        ForgetIni(path);
        return Empty();
    }
    if (found != nullptr) {
        *found = true;
    }
    if (signature.size > ZENT_PROFILE_FILE_MAX_BYTES) {
        ForgetIni(path);
        return Empty();
    }
    const bool recent = zent_files::IsRecent(signature);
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
    if (zent_files::ReadBoundedFile(path, ZENT_PROFILE_FILE_MAX_BYTES, &text) !=
        zent_files::BoundedRead::kOk) {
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

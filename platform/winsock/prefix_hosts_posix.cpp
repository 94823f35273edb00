#include "platform/winsock/prefix_hosts.h"

#include <mutex>
#include <string>

#include "platform/win32/file_signature.h"
#include "platform/win32/path.h"
#include "platform/winsock/winsock.h"

namespace zent_hosts {
namespace {

constexpr const char* kPrefixHostsFile = "C:\\WINDOWS\\system32\\drivers\\etc\\hosts";

// The one hosts file kept: that of the prefix last looked at.
struct Kept {
    std::mutex lock;  // guards the fields below
    std::string path;
    zent_files::FileSignature signature;
    std::shared_ptr<const HostsTable> table;

    // Held by the one thread that reads and parses the file, so that a change read by
    // many threads at once is read once and kept in memory once.
    std::mutex loading;

    std::shared_ptr<const HostsTable> Current(const std::string& at,
                                              const zent_files::FileSignature& now) {
        std::lock_guard<std::mutex> hold(lock);
        return path == at && signature == now ? table : nullptr;
    }
    std::shared_ptr<const HostsTable> Any(const std::string& at) {
        std::lock_guard<std::mutex> hold(lock);
        return path == at ? table : nullptr;
    }
    void Keep(const std::string& at, const zent_files::FileSignature& now,
              std::shared_ptr<const HostsTable> parsed) {
        std::lock_guard<std::mutex> hold(lock);
        path = at;
        signature = now;
        table = std::move(parsed);
    }
    void Forget() {
        std::shared_ptr<const HostsTable> dropped;  // freed outside the lock
        std::lock_guard<std::mutex> hold(lock);
        path.clear();
        dropped = std::move(table);
    }
};

Kept& TheKept() {
    static Kept* kept = new Kept;  // never destroyed: look-ups may run during exit
    return *kept;
}

}  // namespace

std::shared_ptr<const HostsTable> PrefixHostsTable() {
    Kept& kept = TheKept();
    const std::string path = ZentHostPath(kPrefixHostsFile);
    zent_files::FileSignature signature;
    if (!zent_files::SignatureOf(path, &signature) || signature.size > ZENT_HOSTS_FILE_MAX_BYTES) {
        kept.Forget();
        return nullptr;
    }
    const bool recent = zent_files::IsRecent(signature);
    if (!recent) {
        if (auto table = kept.Current(path, signature)) {
            return table;
        }
    }

    std::lock_guard<std::mutex> loading(kept.loading);
    if (!recent) {
        if (auto table = kept.Current(path, signature)) {
            return table;  // read by another thread meanwhile
        }
    }
    // The signature was taken before the read, so a change made meanwhile shows next time.
    std::string text;
    if (zent_files::ReadBoundedFile(path, ZENT_HOSTS_FILE_MAX_BYTES, &text) !=
        zent_files::BoundedRead::kOk) {
        kept.Forget();
        return nullptr;
    }
    if (auto table = kept.Any(path); table && table->Text() == text) {
        kept.Keep(path, signature, table);
        return table;
    }
    auto table = std::make_shared<const HostsTable>(std::move(text));
    kept.Keep(path, signature, table);
    return table;
}

}  // namespace zent_hosts

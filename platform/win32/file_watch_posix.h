// Telling with one system call whether any file a reader keeps parsed may have changed.
// The kernel queues a notice whenever a watched file is written, truncated, has its
// attributes or links changed, or is moved or removed; a reader takes the queued notices
// and trusts what it kept of a file for as long as no notice names it. Internal to the
// platform.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace zent_files {

// What a reader holds of one watch: which watch, and how far its notices had gone when
// the reader last looked at the file itself, and when that was.
struct WatchMark {
    int watch = -1;
    std::uint64_t serial = 0;  // tells this watch from a later one given the same number
    std::uint64_t change = 0;
    std::int64_t takenMs = 0;
};

// One process's watches. Not safe from several threads: its owner holds a lock around
// every call. A forked child starts afresh with watches of its own, since the kernel's
// queue is shared with the parent and a child taking its notices would hide them from it.
class FileWatch {
  public:
    FileWatch() = default;
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // Takes the notices queued since the last call. A queue that overflowed, or that
    // cannot be read, counts as a change of every file.
    void TakeNotices();

    // How many times any FileWatch of this process was asked to take its notices.
    static std::uint64_t Looks();

    // Watches the file at host path `path` (following links), or joins its watch; a mark
    // whose watch is -1 when it cannot be watched. Taken before the file is looked at, so
    // that any change made after that look is noticed.
    WatchMark Join(const std::string& path);

    // Gives up what Join gave; the last to leave a watch ends it.
    void Leave(const WatchMark& mark);

    // Whether the file is watched, nothing was noticed of it since `mark` was taken, and
    // that was a moment ago. A watch follows the file, not its name: a directory or drive
    // link on the way to it that is renamed or pointed elsewhere goes unnoticed, so after
    // a tenth of a second the reader looks at the file itself again.
    bool Unchanged(const WatchMark& mark) const;

  private:
    struct Watched {
        std::uint64_t serial = 0;
        std::uint64_t change = 0;
        std::uint32_t readers = 0;
    };

    bool Open();
    void Reset();
    void ChangeAll();

    int fd_ = -1;
    std::int64_t lastOpenFailureMs_ = -1;
    std::uint64_t forkSeen_ = 0;
    std::uint64_t sequence_ = 0;
    std::unordered_map<int, Watched> watches_;
};

}  // namespace zent_files

// One consistent view of the profile files for the length of one call.
//
// Profile reads go to the files every time, so that a changed setting takes effect on the
// next read; each read checks the file on disk. A call that reads several settings (or the
// same setting once per value it formats) pays that check every time, and can see a file
// change half-way. While a ProfileSnapshot lives on a thread, that thread's profile reads
// look at each file once, at its first read, and every later read of it returns what that
// first read found. What other processes changed is learnt once for the whole view, at its
// first read: a file read first later on is taken as the process kept it then, and read
// afresh only when nothing of it was kept or what was kept is too old to vouch for. A write
// to a profile file by this process ends the view for every thread: the next read looks at
// the files again. Another process's write shows at the next snapshot, or at the next read
// outside one.
//
// Snapshots nest: one made while another lives on the same thread does nothing, and the
// outer one keeps its view.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zent_profile {
struct IniText;
}

class ProfileSnapshot {
  public:
    ProfileSnapshot();
    ~ProfileSnapshot();
    ProfileSnapshot(const ProfileSnapshot&) = delete;
    ProfileSnapshot& operator=(const ProfileSnapshot&) = delete;

    // The view of the thread's live snapshot, or null when none lives on this thread.
    static ProfileSnapshot* Current();

    // What the first read of the file named `name` found under this snapshot, or null when
    // it was not read yet or a write has ended the view since. A file may be kept under
    // several names (as its caller named it and as its full Windows path).
    std::shared_ptr<const zent_profile::IniText> Find(std::string_view name);
    void Keep(std::string_view name, std::shared_ptr<const zent_profile::IniText> ini);

    // True for the view's first read that goes to the files, which takes the notices of
    // other processes' changes for the whole view; false for every later one. A view ended
    // by a write starts again with a look.
    bool TakesChangeNotices();

    // Ends every thread's view; called after this process wrote a profile file.
    static void EndViews();

  private:
    // A call reads a few files, each under one or two names: those are kept in the
    // snapshot itself, and only more or longer names in blocks of their own.
    static constexpr std::size_t kInlineFiles = 6;
    static constexpr std::size_t kInlineNameBytes = 384;
    struct InlineFile {
        std::uint16_t offset = 0;
        std::uint16_t length = 0;
        std::shared_ptr<const zent_profile::IniText> ini;
    };

    void Clear();
    // Clears the view when a write ended it since it was taken; true when it did.
    bool ViewEnded();

    bool active_ = false;
    bool noticesTaken_ = false;
    unsigned long long generation_ = 0;
    std::size_t inlineFiles_ = 0;
    std::size_t inlineNameBytes_ = 0;
    std::array<InlineFile, kInlineFiles> inline_;
    char names_[kInlineNameBytes];
    std::vector<std::pair<std::string, std::shared_ptr<const zent_profile::IniText>>> more_;
};

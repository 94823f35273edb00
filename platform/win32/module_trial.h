// Trying out a module nobody vouches for yet (a plug-in before it ships) in a child process
// of its own, so that a crash, an endless loop or an exit inside the module ends the trial
// and not the process that asked for it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/windef.h"

// The most a trial passes back: records beyond it are dropped.
constexpr std::size_t kZentTrialMaxRecordBytes = 64 * 1024;
constexpr std::size_t kZentTrialMaxRecords = 64;

// How the work of a trial tells the process that started it how far it got.
class ZentTrialReport {
  public:
    virtual ~ZentTrialReport() = default;
    // Passes one record (at most kZentTrialMaxRecordBytes; longer ones are cut) to the
    // starting process. Each record also starts the time limit afresh: it marks the end of
    // one step of the work and the start of the next.
    virtual void Send(const std::string& record) = 0;
};

struct ZentTrialEnd {
    enum class How {
        kFinished,    // the work returned
        kExited,      // the process ended before the work returned; `code` is its status
        kSignalled,   // a signal ended the process; `code` is the signal number
        kTimedOut,    // a step took longer than the limit; the process was killed
        kNotStarted,  // no process could be made; `error` says why
    };
    How how = How::kNotStarted;
    int code = 0;
    std::vector<std::string> records;  // in the order sent, up to the end
    std::string error;
};

// Runs `work` in a child process and waits for it, at most `limitMs` for each step (see
// ZentTrialReport::Send); a child that overruns is killed, by its own id. The child shares
// nothing with this process after it starts: only the records come back. The child is
// also killed when this process ends. Signals that report faults are set back to their
// default action in the child, so that a fault ends it with that signal. Buffered
// standard output is flushed first, so that it is not written twice.
ZentTrialEnd ZentRunTrial(const std::function<void(ZentTrialReport&)>& work, DWORD limitMs);

// The signal's name ("SIGSEGV") and its description ("Segmentation fault"); a number
// when the signal is unknown.
std::string ZentSignalName(int signal);
std::string ZentSignalDescription(int signal);

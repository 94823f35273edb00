// Trials in a child process are Linux-only: the stand-in forks the process, and Windows has
// no fork. On Windows no trial starts, and the caller is told so.
#include "platform/win32/module_trial.h"

ZentTrialEnd ZentRunTrial(const std::function<void(ZentTrialReport&)>&, DWORD) {
    ZentTrialEnd end;
    end.how = ZentTrialEnd::How::kNotStarted;
    end.error = "trying a module out in a child process is offered on Linux only";
    return end;
}

std::string ZentSignalName(int signal) {
    return std::to_string(signal);
}

std::string ZentSignalDescription(int signal) {
    return "signal " + std::to_string(signal);
}

// A console's settings files were written long before any probe runs. Files written
// moments ago are read again on every settings look-up until their time stamps are old
// enough to tell two writes apart (two seconds), so a benchmark that has just prepared its
// prefix waits that long before it measures, or it would time a case the console never
// meets.
#pragma once

#include <chrono>
#include <thread>

namespace benchsupport {

inline void wait_until_settings_are_old() {
    std::this_thread::sleep_for(std::chrono::seconds(3));
}

}  // namespace benchsupport

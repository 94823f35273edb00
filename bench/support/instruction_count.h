// Instructions the calling thread retires in user space, from the processor's counter
// through perf_event_open: a figure that, unlike time, does not move with the load of a
// shared machine. Where the counter is not offered (a virtual machine without it, a
// kernel that forbids it), Available() is false and Why() says so.
#pragma once

#include <cstdint>
#include <string>

namespace benchsupport {

class InstructionCounter {
  public:
    InstructionCounter();
    ~InstructionCounter();
    InstructionCounter(const InstructionCounter&) = delete;
    InstructionCounter& operator=(const InstructionCounter&) = delete;

    bool Available() const { return fd_ >= 0; }
    const std::string& Why() const { return why_; }

    // Instructions since the counter was made; 0 when it is not available.
    std::uint64_t Now() const;

  private:
    int fd_ = -1;
    std::string why_;
};

}  // namespace benchsupport

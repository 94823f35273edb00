/*
 * Hands out message numbers under a lock, running from 1 to 32767 and then from 1 again, so 0
 * never occurs.
 */
#include <mutex>

#include "nms/event/event_client.h"

namespace {

constexpr WORD kLastSequence = 32767;

std::mutex sequenceLock;
WORD sequenceCounter = 0;

}  // namespace

LONG nms_next_sequence(WORD* sequence) {
    std::lock_guard<std::mutex> hold(sequenceLock);
    if (sequenceCounter == kLastSequence) {
        sequenceCounter = 0;
    }
    ++sequenceCounter;
    if (sequence != nullptr) {
        *sequence = sequenceCounter;
    }
    return NMS_OK;
}

// Cuts framed messages (a 20-byte header whose first field, big-endian, is the body
// length) out of a byte stream that arrives in reads of any size.
//
// Bytes are read into a fixed receive buffer; a message that is whole in it is copied
// straight to the caller's destination. A message split across reads is gathered in a
// private block until it is whole, so a read that would block loses nothing and the next
// call carries on with any destination. A message longer than the destination is skipped,
// its bytes dropped as they come, so the stream stays in step.
//
// Everything buffered belongs to one connection, named by its key. A call for another
// connection drops it first: bytes, a partly assembled message and a skip in progress
// never pass from one connection to the next. Not thread-safe: the owner serialises
// calls.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "nms/event/event_records.h"
#include "platform/winsock/winsock.h"

// Which connection a socket is. Descriptor numbers come back as other sockets once
// closed, so the number alone does not say it; with the local address and port it does,
// as long as the socket stays open (a closed socket's key reads as all zeros).
struct NmsConnectionKey {
    SOCKET socket = 0;
    ULONG localAddress = 0;
    USHORT localPort = 0;

    bool operator==(const NmsConnectionKey&) const = default;
};

// Reads into `buffer` (at most `capacity` bytes). Returns NMS_OK with *count > 0, or a
// code that ends the receive (would-block, closed, an error number).
using NmsStreamReader = std::function<LONG(BYTE* buffer, DWORD capacity, DWORD* count)>;

class NmsMessageAssembler {
  public:
    static constexpr DWORD kBufferSize = 1044;

    // Puts the next whole message into `destination` (`size` bytes) and returns NMS_OK;
    // NMS_EVENT_ERR_TOO_LONG for a message that does not fit (skipped, destination
    // untouched); or the reader's code. NMS_EVENT_ERR_CLOSED and error numbers from the
    // reader empty every buffer; would-block keeps them.
    // Bytes buffered for another connection are dropped first.
    LONG Next(const NmsConnectionKey& connection, BYTE* destination, DWORD size,
              const NmsStreamReader& read);

    // True when the next message of `connection` is whole in the receive buffer (no read
    // needed).
    bool WholeMessageBuffered(const NmsConnectionKey& connection) const;
    // True when nothing is kept: no bytes, no partly assembled message, no skip.
    bool Empty() const;
    void Reset();

  private:
    static std::uint64_t MessageLength(const BYTE* header);
    bool WholeMessageBuffered() const;
    void Take(std::size_t count);
    void Drop(std::uint64_t count);

    BYTE buffer_[kBufferSize];
    DWORD readPos_ = 0;
    DWORD unread_ = 0;
    std::vector<BYTE> partial_;
    std::uint64_t skipRemaining_ = 0;  // bytes of a refused message still to drop
    NmsConnectionKey owner_;           // the connection the buffered bytes came from
};

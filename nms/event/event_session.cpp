/*
 * Registers this program with an event daemon and sends it entry lists, waiting for the answer
 * when the reply mode is 0. Each request is built in host byte order in a zeroed struct, converted
 * to network order and passed to nms_event_send_data, which queues it for TCP and otherwise sends
 * it directly. The sequence number put into the request then picks its reply out of the stream.
 * nms_event_register opens the socket that later calls on the same record use, and a request whose
 * send or wait fails closes it.
 */
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "nms/event/event_client.h"
#include "nms/event/event_connection.h"
#include "nms/event/event_socket_setup.h"
#include "platform/win32/process.h"

namespace {

// The largest reply buffer: a reply is 40 bytes; anything up to a queued block is read
// whole (and then refused by its type or length) so that the stream stays in step.
constexpr DWORD kReplyBuffer = NMS_QUEUED_MESSAGE_MAX;

std::once_flag timeoutOnce;
LONG replyTimeout = 0;

// The setting is read on the first call only, so a later change has no effect in this process.
// Text that atoi turns into 0 or less gives NMS_EVENT_DEFAULT_TIMEOUT.
LONG ReplyTimeoutSeconds() {
    std::call_once(timeoutOnce, [] {
        char text[80];
        LONG seconds = 0;
        if (nms_config_get(NMS_CFG_EVENTD_TMO, text, sizeof text) == NMS_OK) {
            seconds = std::atoi(text);
        }
        replyTimeout = seconds > 0 ? seconds : NMS_EVENT_DEFAULT_TIMEOUT;
    });
    return replyTimeout;
}

// Copies at most `max` characters of `text` (itself at most `width` bytes) with a NUL.
void CopyText(char* out, std::size_t max, const char* text, std::size_t width) {
    // `out` must hold max + 1 bytes, so callers pass the array size less one: 64 for a 65-byte
    // array. The bound lets `text` fill its field without a NUL.
    const std::size_t length = strnlen(text, width < max ? width : max);
    std::memcpy(out, text, length);
    out[length] = '\0';
}

WORD WireReplyMode(SHORT mode) {
    return mode >= 0 && mode <= 2 ? static_cast<WORD>(mode) : 0;
}

void CloseRecordSocket(NmsSocket* sock) {
    nms_event_close(sock);
}

// The code of a failed send of a register or entry list.
LONG SendFailure(LONG sent) {
    // A full queue keeps its own code, so the caller can tell it from other send failures.
    return sent == NMS_EVENT_ERR_QUEUE_FULL ? NMS_EVENT_ERR_QUEUE_FULL : NMS_EVENT_ERR_CONNECT;
}

using Clock = std::chrono::steady_clock;

// Waits for the reply to the request numbered `sequence` (0: the first reply). Replies to
// other requests (sent without waiting, or before a failure) are passed over.
LONG WaitReply(NmsSocket* sock, WORD sequence, DWORD* result, DWORD* secondResult) {
    if (sock == nullptr) {
        return NMS_EVENT_ERR_REPLY;
    }
    // One deadline covers the whole wait, so replies passed over do not extend it: with 60 seconds
    // allowed, one skipped after 45 leaves 15.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(ReplyTimeoutSeconds());
    BYTE message[kReplyBuffer];
    for (;;) {
        if (Clock::now() >= deadline) {
            return NMS_EVENT_ERR_TIMEOUT;
        }
        BOOL another = FALSE;
        const LONG status = nms_event_recv_until(sock, message, sizeof message, &another, deadline);
        // Not a failure: either the deadline has passed, which the top of the loop turns into a
        // timeout, or no whole message is there yet and the wait goes on.
        if (status == NMS_EVENT_WOULD_BLOCK) {
            continue;
        }
        if (status != NMS_OK) {
            return status;
        }
        NmsHeader header;
        std::memcpy(&header, message, sizeof header);
        nms_ntoh_header(&header);
        // A message of another type ends the wait instead of being skipped. The length is tested
        // before the body is copied, so a short body is never read as a reply.
        if (header.Type != NMS_MSG_REPLY || header.BodyLength < sizeof(NmsReplyBody)) {
            return NMS_EVENT_ERR_REPLY;
        }
        // nms_next_sequence never gives 0, which leaves 0 free to mean that any reply will do.
        if (sequence != 0 && header.Sequence != sequence) {
            continue;
        }
        NmsReplyBody reply;
        std::memcpy(&reply, message + sizeof header, sizeof reply);
        nms_ntoh_reply(&reply);
        // The outputs are written only for an accepted reply; otherwise they keep the caller's
        // values.
        if (reply.Status == NMS_REPLY_ACCEPTED) {
            if (result != nullptr) {
                *result = reply.Result;
            }
            if (secondResult != nullptr) {
                *secondResult = reply.SecondResult;
            }
            return NMS_OK;
        }
        if (reply.Status == NMS_REPLY_REFUSED && reply.Reason == NMS_REPLY_REASON_REFUSED) {
            return NMS_EVENT_ERR_REFUSED;
        }
        return NMS_EVENT_ERR_REPLY;
    }
}

void LocalHostName(char (&name)[65]) {
    std::memset(name, 0, sizeof name);
    // Only 64 of the 65 cleared bytes are offered, so the name has its NUL even when gethostname
    // fills them all.
    if (gethostname(name, 64) != 0) {
        name[0] = '\0';
    }
}

// Sets up the connection of nms_event_register. Returns NMS_OK or the register's code.
LONG OpenConnection(NmsSocket* sock, const char* daemonHost, const char* localHost) {
    // The old handle is overwritten, not closed, so the record must not hold an open socket on
    // entry.
    sock->Socket = 0;
    sock->Address.sin_port = 0;
    if (sock->Protocol == IPPROTO_TCP) {
        sock->PortSetting = NMS_CFG_EVENTD_TCP_PORT;
        CopyText(sock->Host, sizeof sock->Host - 1, daemonHost, 65);
        const LONG result = nms_socket_connect(sock);
        if (result == NMS_OK) {
            // Whatever is still kept under this descriptor number was another socket's.
            nms_event_forget(sock->Socket);
        }
        // Port setting failures get codes of their own; any other failure, Winsock errors
        // included, becomes NMS_EVENT_ERR_CONNECT.
        if (result == NMS_ERR_PORT_ZERO) {
            return NMS_EVENT_ERR_TCP_PORT_ZERO;
        }
        if (result == NMS_ERR_UNKNOWN_SERVICE) {
            return NMS_EVENT_ERR_TCP_PORT_SETTING;
        }
        return result == NMS_OK ? NMS_OK : NMS_EVENT_ERR_CONNECT;
    }
    if (sock->Protocol == IPPROTO_UDP) {
        CopyText(sock->Host, sizeof sock->Host - 1, localHost, 65);
        sock->PortSetting = 0;
        if (nms_socket_create(sock, 5) != NMS_OK) {
            return NMS_EVENT_ERR_CONNECT;
        }
        const hostent* daemon = gethostbyname(daemonHost);
        if (daemon == nullptr || daemon->h_addr_list[0] == nullptr) {
            CloseRecordSocket(sock);
            return NMS_EVENT_ERR_HOST_UNKNOWN;
        }
        std::memcpy(&sock->Address.sin_addr, daemon->h_addr_list[0], sizeof(in_addr));
        sock->Address.sin_family = daemon->h_addrtype;
        // The daemon's UDP port is asked of a setting that is not defined, so this read
        // fails and registration over UDP ends here.
        constexpr LONG kUdpPortSetting = 8;
        char port[10];
        if (nms_config_get(kUdpPortSetting, port, sizeof port) != NMS_OK) {
            CloseRecordSocket(sock);
            return NMS_EVENT_ERR_UDP_PORT_SETTING;
        }
        const int value = std::atoi(port);
        if (value == 0) {
            CloseRecordSocket(sock);
            return NMS_EVENT_ERR_UDP_PORT_ZERO;
        }
        sock->Address.sin_port = htons(static_cast<USHORT>(value));
        return NMS_OK;
    }
    return NMS_EVENT_ERR_PROTOCOL;
}

// The fields stay in host order; the caller fills in the rest, which starts as zero, before
// converting.
NmsHeader MakeHeader(DWORD bodyLength, WORD type, WORD mode, WORD sequence) {
    NmsHeader header{};
    header.BodyLength = bodyLength;
    header.Type = type;
    header.ReplyMode = mode;
    header.Sequence = sequence;
    header.SendTime = static_cast<DWORD>(std::time(nullptr));
    return header;
}

}  // namespace

// sock->Protocol must be set on entry. Only reply mode 0 waits for the daemon and fills in
// *registrationId; with other modes success means no more than that the message was queued or
// sent.
LONG nms_event_register(NmsSocket* sock, NmsRegisterRequest* request, DWORD* registrationId) {
    if (sock == nullptr || request == nullptr) {
        return NMS_ERR_GENERIC;
    }
    char daemonHost[65];
    if (const LONG result = nms_config_get(NMS_CFG_EVENTD_HOST, daemonHost, sizeof daemonHost);
        result != NMS_OK) {
        return result;
    }
    char localHost[65];
    LocalHostName(localHost);
    if (const LONG result = OpenConnection(sock, daemonHost, localHost); result != NMS_OK) {
        return result;
    }

    char userName[80];
    // The result can be ignored because nms_config_get clears the buffer first, so a failure
    // leaves an empty name.
    nms_config_get(NMS_CFG_USERNAME, userName, sizeof userName);
    nms_next_sequence(&request->Sequence);

    struct {
        NmsHeader header;
        NmsRegisterBody body;
    } message{};
    // The struct goes out as raw bytes, so padding or a changed field would alter the wire format;
    // this stops the build instead.
    static_assert(sizeof message == NMS_REGISTER_MESSAGE_SIZE);
    message.header = MakeHeader(sizeof(NmsRegisterBody), NMS_MSG_REGISTER,
                                request->ReplyMode == 2 ? 2 : 0, request->Sequence);
    message.body.ClientId = request->ClientId;
    CopyText(message.body.AppName, sizeof message.body.AppName - 1, request->AppName,
             sizeof request->AppName);
    message.body.ProcessId = static_cast<DWORD>(_getpid());
    CopyText(message.body.UserName, sizeof message.body.UserName - 1, userName, sizeof userName);
    CopyText(message.body.HostName, sizeof message.body.HostName - 1, localHost, sizeof localHost);
    nms_hton_header(&message.header);
    nms_hton_register(&message.body);

    if (const LONG sent = nms_event_send_data(sock, &message, sizeof message); sent < 1) {
        CloseRecordSocket(sock);
        return SendFailure(sent);
    }
    if (request->ReplyMode == 0) {
        DWORD result = 0;
        if (const LONG status = WaitReply(sock, request->Sequence, &result, nullptr);
            status != NMS_OK) {
            CloseRecordSocket(sock);
            return status;
        }
        if (registrationId != nullptr) {
            *registrationId = result;
        }
    }
    return NMS_OK;
}

// The message has the same size for any count, with unused entries left zero. After a failed send
// or wait the socket is closed, so the caller must register again before sending another list.
LONG nms_event_send_list(NmsSocket* sock, NmsEntryListRequest* request, DWORD registrationId) {
    if (sock == nullptr || request == nullptr) {
        return NMS_ERR_GENERIC;
    }
    nms_next_sequence(&request->Sequence);

    struct {
        NmsHeader header;
        NmsEntryListBody body;
    } message{};
    static_assert(sizeof message == NMS_ENTRY_LIST_MESSAGE_SIZE);
    message.header = MakeHeader(sizeof(NmsEntryListBody), NMS_MSG_ENTRY_LIST,
                                WireReplyMode(request->ReplyMode), request->Sequence);
    // The header keeps only the low 16 bits while the body carries the whole id: 65537 is 1 here
    // and 65537 there.
    message.header.RegistrationId = static_cast<WORD>(registrationId);
    message.header.Supplied = request->HeaderValue;
    message.header.Zero = 0;
    message.body.RegistrationId = registrationId;
    message.body.Supplied4 = request->BodyValue;
    message.body.Supplied8 = request->Values[0];
    message.body.Supplied10 = request->Values[1];
    message.body.Supplied12 = request->Values[2];
    // A negative count would become a huge copy size below, so it is taken as 0; entries beyond
    // NMS_MAX_LIST_ENTRIES are dropped without an error.
    const SHORT count = request->Count < 0 ? 0
                        : request->Count > static_cast<SHORT>(NMS_MAX_LIST_ENTRIES)
                            ? static_cast<SHORT>(NMS_MAX_LIST_ENTRIES)
                            : request->Count;
    message.body.Count = static_cast<WORD>(count);
    std::memcpy(message.body.Entries, request->Entries,
                static_cast<std::size_t>(count) * sizeof(NmsListEntry));
    nms_hton_header(&message.header);
    nms_hton_entry_list(&message.body);

    if (const LONG sent = nms_event_send_data(sock, &message, sizeof message); sent <= 0) {
        CloseRecordSocket(sock);
        return SendFailure(sent);
    }
    if (request->ReplyMode == 0) {
        DWORD second = 0;
        if (const LONG status = WaitReply(sock, request->Sequence, nullptr, &second);
            status != NMS_OK) {
            CloseRecordSocket(sock);
            return status;
        }
        // The reply's second result replaces the caller's value, so the next list sent with this
        // request carries it.
        request->BodyValue = second;
    }
    return NMS_OK;
}

// Takes the first reply whatever its number and, unlike the two requests above, leaves the socket
// open on failure.
LONG nms_event_wait_reply(NmsSocket* sock, DWORD* result, DWORD* secondResult) {
    return WaitReply(sock, 0, result, secondResult);
}

// Above 0 means success, but only the sendto path returns a byte count: a queued TCP message gives
// 1 whatever its length, and may not have left yet.
LONG nms_event_send_data(NmsSocket* sock, const void* message, LONG length) {
    if (sock == nullptr) {
        return NMS_ERR_GENERIC;
    }
    if (sock->Protocol == IPPROTO_TCP) {
        const LONG queued = nms_queue_add(sock->Socket, message, length);
        if (queued == NMS_OK) {
            return 1;
        }
        return queued == NMS_EVENT_ERR_QUEUE_FULL ? queued : NMS_ERR_GENERIC;
    }
    return sendto(sock->Socket, static_cast<const char*>(message), length, 0,
                  reinterpret_cast<const sockaddr*>(&sock->Address), sizeof sock->Address);
}

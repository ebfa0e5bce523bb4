#pragma once
// A TCP connection to this machine's loopback address, nothing else: the address is checked before
// the socket connects. Every wait (the connection, a write, a read) ends at once when the stop
// token is stopped; nothing here waits on time (a deadline is the caller's stop token, set from
// its clock). The socket is close-on-exec and never raises SIGPIPE.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string_view>

#include "platform/UniqueFd.h"
#include "platform/http/HttpResponseReader.h"
#include "platform/services/InputWait.h"
#include "support/Result.h"

namespace platform {

/// A numeric loopback address and a port.
struct LoopbackAddress {
    std::optional<std::array<std::uint8_t, 4>> ipv4;  ///< an address in 127.0.0.0/8; none: the IPv6 ::1
    std::uint16_t port = 0;
    friend bool operator==(const LoopbackAddress&, const LoopbackAddress&) = default;
};

class LoopbackStream {
public:
    /// Connects. `notLoopback` for an address outside loopback (no socket is made), `cannotConnect`
    /// when nothing listens there, `cancelled` when stopped first, `transport` for another failure.
    static support::Result<LoopbackStream, HttpError> connect(const LoopbackAddress& address, std::stop_token stop);

    /// Writes every byte.
    support::Result<void, HttpError> writeAll(std::string_view bytes, std::stop_token stop);
    /// Reads what has arrived, waiting for at least a byte: the count, 0 at the end of the stream.
    support::Result<std::size_t, HttpError> readSome(char* buffer, std::size_t size, std::stop_token stop);

private:
    LoopbackStream() = default;
    /// Waits until the socket is ready for `events` (poll's) or the stop token is stopped.
    support::Result<void, HttpError> wait(short events, std::stop_token stop);

    UniqueFd socket_;
    WakeSignal wake_;
};

}  // namespace platform

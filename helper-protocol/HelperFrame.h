#pragma once
// Frames on the helper's socket, so that several calls share one connection. A frame is a 20-byte
// header followed by its parts:
//
//     bytes 0-3   "PHF1"
//     byte  4     kind: 'Q' request, 'R' reply, 'U' the selector is not part of the interface
//     byte  5     selector length (requests)
//     bytes 6-7   authorization length, little-endian (requests; at most 64)
//     bytes 8-11  body length, little-endian
//     bytes 12-19 request id, little-endian (a reply carries the id of its request)
//     then the selector, the authorization bytes and the body.
//
// A body longer than HelperWire::maximumSize is not kept: its bytes are read through a small
// buffer and dropped, the stream stays in step, and the frame says bodyTooLarge.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/services/UnixSocket.h"
#include "support/Result.h"

namespace helper_protocol::HelperFrame {

enum class Kind : std::uint8_t { request = 'Q', reply = 'R', unknownSelector = 'U' };

inline constexpr std::size_t headerSize = 20;
inline constexpr std::size_t maximumAuthorizationSize = 64;

struct Frame {
    Kind kind = Kind::request;
    std::uint64_t requestID = 0;
    std::string selector;
    std::string authorization;
    std::string body;
    bool bodyTooLarge = false;
    friend bool operator==(const Frame&, const Frame&) = default;
};

/// The frame's bytes. A selector over 255 bytes or an authorization over 64 bytes is a
/// precondition failure (the interface has neither).
std::string encode(const Frame& frame);

struct FrameError {
    bool endOfStream = false;  ///< the peer closed the connection
    std::string description;   ///< "the connection was closed", "malformed frame: ...", a failed call
};

/// Reads the next frame, blocking. Malformed headers and failed reads are errors; after one the
/// stream is out of step and must be closed.
support::Result<Frame, FrameError> read(platform::UnixStream& stream);

/// Frames from bytes as they arrive, for a reader that never blocks (a server's event loop): the
/// same frames read() gives, a body over the limit dropped as it arrives (never kept). Holds what
/// was fed and not yet used (at most one frame's parts, allocated only as their bytes arrive) and
/// the whole frames not yet taken.
class Decoder {
public:
    /// Takes bytes that arrived; an error for a malformed header, after which the stream is out of
    /// step (later calls keep failing).
    support::Result<void, FrameError> feed(std::string_view bytes);
    /// The next whole frame, if one has arrived.
    std::optional<Frame> next();
    /// Whether part of a frame has arrived but not all of it.
    bool partial() const noexcept { return state_ != State::header || !pending_.empty(); }

private:
    enum class State { header, parts, skipping, failed };
    support::Result<void, FrameError> advance();

    State state_ = State::header;
    std::string pending_;  ///< bytes fed and not yet used
    Frame frame_;
    std::size_t selectorLength_ = 0;
    std::size_t authorizationLength_ = 0;
    std::size_t bodyLength_ = 0;  ///< of a body that is kept
    std::uint64_t skipLeft_ = 0;
    std::deque<Frame> ready_;
};

}  // namespace helper_protocol::HelperFrame

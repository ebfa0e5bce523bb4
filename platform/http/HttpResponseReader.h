#pragma once
// Reading one HTTP/1.1 response as it arrives, in pieces cut anywhere: the status line, the header
// fields (the ones that frame the body are read, the others passed over), then the body, framed
// by chunks, by Content-Length or by the end of the connection, handed piece by piece to a reader.
// Interim responses (1xx) are passed over; lines may end in CRLF or in LF alone. The head (status
// lines, fields and trailers together) and the body each have a byte cap.
//
//     HttpResponseReader reader({.maxHeadBytes = 64 << 10, .maxBodyBytes = 1 << 20});
//     for each piece received:  reader.read(piece, onBody) -> wantsMore, ended or stopped
//     at the end of the stream: reader.finish()            -> an error when the response was cut short

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "support/Result.h"

namespace platform {

enum class HttpError {
    notLoopback,    ///< the address is not a loopback address; nothing was sent
    cannotConnect,  ///< nothing answers there
    tooLarge,       ///< the head or the body passed its cap
    cancelled,      ///< the stop token was stopped
    transport,      ///< the connection broke, or it ended before the response did
    malformed,      ///< the answer is not an HTTP/1.x response, or its framing is broken
};

std::string_view toString(HttpError error);

class HttpResponseReader {
public:
    struct Limits {
        std::size_t maxHeadBytes = 64u << 10;  ///< status lines, header fields and trailers together
        std::size_t maxBodyBytes = 1u << 20;   ///< the body's bytes (without the chunks' framing)
    };
    /// The longest line of a chunk's size and extensions.
    static constexpr std::size_t maxChunkLineBytes = 4096;

    enum class Progress {
        wantsMore,  ///< the response goes on
        ended,      ///< the response is whole (bytes after it are not read)
        stopped,    ///< the body's reader returned false
    };
    using BodyReader = std::function<bool(std::string_view)>;

    explicit HttpResponseReader(Limits limits) : limits_(limits) {}

    /// Reads the next bytes of the connection; pieces of the body go to onBody (which may be empty)
    /// as they are read. After an error, every further call gives the same error.
    support::Result<Progress, HttpError> read(std::string_view bytes, const BodyReader& onBody);
    /// The connection ended: fine for a body that runs to the end of the connection or a response
    /// already whole; `transport` when the response was cut short.
    support::Result<void, HttpError> finish();

    /// The status of the final response, once its status line was read (0 before).
    int status() const noexcept { return final_ ? status_ : 0; }
    /// The bytes of the body read so far.
    std::uint64_t bodyBytes() const noexcept { return bodyBytes_; }

private:
    enum class State { statusLine, fields, body, chunkSize, chunkData, chunkDataEnd, trailers, untilClose, ended };

    support::Result<void, HttpError> takeLine(std::string_view line);
    support::Result<void, HttpError> takeStatusLine(std::string_view line);
    support::Result<void, HttpError> takeField(std::string_view line);
    support::Result<void, HttpError> commitField();
    support::Result<void, HttpError> endHead();
    support::Result<void, HttpError> takeChunkSize(std::string_view line);
    support::Unexpected<HttpError> fail(HttpError error) {
        error_ = error;
        return support::unexpected(error);
    }

    Limits limits_;
    State state_ = State::statusLine;
    std::optional<HttpError> error_;
    std::string line_;           ///< the line being read, of a line-by-line state
    std::size_t headBytes_ = 0;  ///< the bytes of the head's lines read so far
    int status_ = 0;
    bool final_ = false;  ///< whether status_ is the final response's
    std::optional<std::string>
        fieldName_;  ///< the field being read (lower case), until a line that does not continue it
    std::string fieldValue_;
    std::optional<std::uint64_t> contentLength_;
    bool chunked_ = false;
    std::uint64_t remaining_ = 0;  ///< of the body or the chunk being read
    std::uint64_t bodyBytes_ = 0;
};

}  // namespace platform

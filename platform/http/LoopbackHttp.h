#pragma once
// A small HTTP/1.1 client that talks to this machine only: the address must be a numeric loopback
// address (127.x.y.z or [::1]), no proxy is ever used, redirects are not followed, only plain HTTP
// is spoken, and the socket is refused unless it connects to loopback. One request a connection
// ("Connection: close"); the response's body streams to a callback, framed by chunks, by
// Content-Length or by the end of the connection, and stops at a byte cap; the head has a cap too.
// A stop token ends a request at once (a time-out is a timer on the caller's clock that stops it).
//
//     auto status = platform::sendLoopbackRequest({"http://127.0.0.1:11434/api/generate", body},
//                                                  [&](std::string_view piece) { return keepReading; }, stop);

#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "platform/http/HttpResponseReader.h"
#include "support/Result.h"

namespace platform {

struct HttpRequest {
    std::string url;                                     ///< "http://127.0.0.1:11434/api/tags"
    std::optional<std::string> jsonBody = std::nullopt;  ///< a POST of this JSON text; a GET without one
    std::size_t maxBodyBytes = 1u << 20;                 ///< the most bytes of the answer's body read
    std::size_t maxHeadBytes = 64u << 10;                ///< the most bytes of the answer's status lines and fields
};

/// Whether the URL is plain HTTP to a numeric loopback address and a port (1 to 65535), without
/// user information.
bool isLoopbackURL(std::string_view url);

/// The bytes of the request as sent: the request line, Host, Accept, Connection: close, and for a
/// body its type and length, then the body. None for a URL that is not a loopback URL.
std::optional<std::string> requestText(const HttpRequest& request);

/// Sends the request and passes the body, piece by piece as it arrives, to onBody. The result is the
/// status code once the body has ended, or once onBody has returned false to stop reading.
support::Result<long, HttpError> sendLoopbackRequest(const HttpRequest& request,
                                                     const std::function<bool(std::string_view)>& onBody,
                                                     std::stop_token stop = {});

/// The whole body of a request, for small answers.
struct HttpResponse {
    long status = 0;
    std::string body;
};
support::Result<HttpResponse, HttpError> fetchLoopback(const HttpRequest& request, std::stop_token stop = {});

}  // namespace platform

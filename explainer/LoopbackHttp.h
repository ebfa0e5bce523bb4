#pragma once
// A small HTTP client (libcurl) that talks to this machine only: the address must be a numeric
// loopback address (127.x.y.z or [::1]), no proxy is ever used, redirects are not followed, only
// plain HTTP is spoken, and the socket itself is refused unless it connects to loopback. Bodies
// stream to a callback and stop at a byte cap. A stop token ends a request at once.

#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "support/Result.h"

namespace explainer {

enum class HttpError {
    notLoopback,    ///< the address is not a loopback address; nothing was sent
    cannotConnect,  ///< nothing answers there
    tooLarge,       ///< the body passed the cap
    cancelled,      ///< the stop token was stopped
    transport,      ///< the connection broke or the answer was not HTTP
};

std::string_view toString(HttpError error);

struct HttpRequest {
    std::string url;                      ///< "http://127.0.0.1:11434/api/tags"
    std::optional<std::string> jsonBody;  ///< a POST of this JSON text; a GET without one
    std::size_t maxBodyBytes = 1 << 20;   ///< the most bytes of the answer's body read
};

/// Whether the URL is plain HTTP to a numeric loopback address, without user information.
bool isLoopbackURL(std::string_view url);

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

}  // namespace explainer

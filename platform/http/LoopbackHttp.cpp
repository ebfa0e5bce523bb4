/*
 * Turns a plain HTTP URL into a numeric loopback target, writes one request to it and passes what
 * arrives through a response reader until the reader or the connection ends. The URL check, the
 * text of the request and the sending share one parser, so they cannot disagree about what counts
 * as loopback. Stream and reader live for a single call, and nothing is kept between calls. The
 * buffered fetch is the streaming call with a callback that gathers the pieces.
 */
#include "platform/http/LoopbackHttp.h"

#include <array>

#include "platform/http/LoopbackStream.h"

namespace platform {

namespace {

/// Where a loopback URL points, and the request's target and Host field.
struct Target {
    LoopbackAddress address;
    std::string host;  ///< the Host field: the URL's authority
    std::string path;  ///< the path and query ("/" when the URL has none)
};

/// A dotted quad whose first part is 127 (each part 0 to 255, of at most three digits).
std::optional<std::array<std::uint8_t, 4>> loopbackQuad(std::string_view host) {
    std::array<std::uint8_t, 4> quad{};
    std::size_t part = 0;
    std::size_t i = 0;
    while (true) {
        std::size_t j = i;
        int value = 0;
        while (j < host.size() && host[j] >= '0' && host[j] <= '9' && j - i < 3) value = value * 10 + (host[j++] - '0');
        // Refuses an empty part ("127..1"), a value such as 256, and a fifth part before it could
        // be written past the array. The scan stops after three digits, so value stays at most
        // 999; a fourth digit then fails the test for a dot below.
        if (j == i || value > 255 || part == 4) return std::nullopt;
        quad[part++] = static_cast<std::uint8_t>(value);
        if (j == host.size()) break;
        if (host[j] != '.') return std::nullopt;
        i = j + 1;
    }
    // Short forms such as "127.1" end the loop with two parts and are refused here.
    if (part != 4 || quad[0] != 127) return std::nullopt;
    return quad;
}

std::optional<Target> loopbackTarget(std::string_view url) {
    constexpr std::string_view scheme = "http://";
    if (url.substr(0, scheme.size()) != scheme) return std::nullopt;
    // Nothing that could end the request line or a field early.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) return std::nullopt;
    std::string_view rest = url.substr(scheme.size());
    const std::size_t authorityEnd = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, authorityEnd);
    // User information and percent escapes are refused outright, so the host below is judged as
    // literal text with nothing to decode.
    if (authority.find_first_of("@%") != std::string_view::npos) return std::nullopt;
    std::string_view host = authority;
    std::string_view port;
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        // The brackets stay in host, because the comparison with "[::1]" below expects them.
        host = authority.substr(0, close + 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::nullopt;
            port = after.substr(1);
        }
    } else {
        // Splits at the first colon, so an unbracketed "::1" gives an empty host and the port
        // ":1", which fails the digit check.
        const std::size_t colon = authority.find(':');
        if (colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
        }
    }
    Target target;
    if (port.empty()) {
        target.address.port = 80;
    } else {
        // Five digits reach at most 99999, so value cannot overflow; 65536 and above fall to the
        // range check after the loop.
        if (port.size() > 5) return std::nullopt;
        unsigned value = 0;
        for (char c : port) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        if (value == 0 || value > 65535) return std::nullopt;
        target.address.port = static_cast<std::uint16_t>(value);
    }
    // For [::1] the ipv4 field stays empty, which is how LoopbackAddress denotes IPv6.
    if (host != "[::1]") {
        target.address.ipv4 = loopbackQuad(host);
        if (!target.address.ipv4) return std::nullopt;
    }
    target.host = std::string(authority);
    std::string_view path = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    path = path.substr(0, path.find('#'));  // a fragment stays with the client
    target.path = path.empty() || path.front() != '/' ? "/" + std::string(path) : std::string(path);
    return target;
}

std::string requestTextFor(const Target& target, const HttpRequest& request) {
    std::string text = (request.jsonBody ? "POST " : "GET ") + target.path + " HTTP/1.1\r\nHost: " + target.host +
                       "\r\nAccept: */*\r\nConnection: close\r\n";
    // The presence of a body decides, not its size: an empty string is still a POST, with
    // Content-Length: 0.
    if (request.jsonBody) {
        text += "Content-Type: application/json\r\nContent-Length: " + std::to_string(request.jsonBody->size()) +
                "\r\n\r\n";
        text += *request.jsonBody;
    } else {
        text += "\r\n";
    }
    return text;
}

}  // namespace

bool isLoopbackURL(std::string_view url) {
    return loopbackTarget(url).has_value();
}

std::optional<std::string> requestText(const HttpRequest& request) {
    const auto target = loopbackTarget(request.url);
    if (!target) return std::nullopt;
    return requestTextFor(*target, request);
}

support::Result<long, HttpError> sendLoopbackRequest(const HttpRequest& request,
                                                     const std::function<bool(std::string_view)>& onBody,
                                                     std::stop_token stop) {
    const auto target = loopbackTarget(request.url);
    if (!target) return support::unexpected(HttpError::notLoopback);
    // Comes after the URL check, so a bad URL gives notLoopback even when the token is already
    // stopped.
    if (stop.stop_requested()) return support::unexpected(HttpError::cancelled);
    auto stream = LoopbackStream::connect(target->address, stop);
    if (!stream) return support::unexpected(stream.error());
    if (auto sent = stream->writeAll(requestTextFor(*target, request), stop); !sent)
        return support::unexpected(sent.error());

    HttpResponseReader reader({request.maxHeadBytes, request.maxBodyBytes});
    // Overwritten by the next read, so onBody must copy what it wants to keep beyond its call.
    std::array<char, 16384> buffer;
    while (true) {
        auto received = stream->readSome(buffer.data(), buffer.size(), stop);
        if (!received) return support::unexpected(received.error());
        // Zero bytes mean the peer closed. Only the reader knows whether that completes the body
        // or cuts it short, so finish() decides.
        if (*received == 0) {
            if (auto ended = reader.finish(); !ended) return support::unexpected(ended.error());
            return reader.status();
        }
        auto progress = reader.read(std::string_view(buffer.data(), *received), onBody);
        if (!progress) return support::unexpected(progress.error());
        // Leaves on a whole response or a stop by onBody without waiting for the peer to close, so
        // a server that keeps the connection open does not hold up the caller.
        if (*progress != HttpResponseReader::Progress::wantsMore) return reader.status();
    }
}

support::Result<HttpResponse, HttpError> fetchLoopback(const HttpRequest& request, std::stop_token stop) {
    HttpResponse response;
    auto status = sendLoopbackRequest(
        request,
        [&](std::string_view piece) {
            response.body.append(piece);
            return true;
        },
        stop);
    // On an error the part of the body gathered so far is dropped with response.
    if (!status) return support::unexpected(status.error());
    response.status = *status;
    return response;
}

}  // namespace platform

/*
 * Sends one HTTP request with libcurl and lets it reach loopback addresses only. The URL's text is
 * checked before libcurl sees it, and the address is checked again when libcurl asks for a socket.
 * A Transfer on the sender's stack links the callbacks to sendLoopbackRequest(): they note why
 * they stopped a transfer, and those notes are read before libcurl's own, more general result
 * code. fetchLoopback() is the same request with the body collected into a string.
 */
#include "explainer/LoopbackHttp.h"

#include <curl/curl.h>

#include <mutex>

#include "platform/services/LoopbackSocket.h"

namespace explainer {

// Indexed by the enumerator's value, so the names have to stand in the order of the enum, with one
// for each error.
std::string_view toString(HttpError error) {
    static constexpr std::string_view names[] = {"notLoopback", "cannotConnect", "tooLarge", "cancelled", "transport"};
    return names[static_cast<std::size_t>(error)];
}

namespace {

bool isLoopbackHost(std::string_view host) {
    if (host == "[::1]") return true;
    // A dotted quad whose first part is 127.
    int parts = 0;
    std::size_t i = 0;
    int first = -1;
    while (i <= host.size()) {
        std::size_t j = i;
        int value = 0;
        while (j < host.size() && host[j] >= '0' && host[j] <= '9' && j - i < 3) value = value * 10 + (host[j++] - '0');
        if (j == i || value > 255) return false;
        if (parts == 0) first = value;
        ++parts;
        if (j == host.size()) break;
        if (host[j] != '.') return false;
        i = j + 1;
    }
    return parts == 4 && first == 127;
}

struct Transfer {
    const std::function<bool(std::string_view)>* onBody = nullptr;
    std::size_t maxBytes = 0;
    std::size_t received = 0;
    bool tooLarge = false;
    bool stoppedByReader = false;
    bool refusedAddress = false;
};

// Returning fewer bytes than were offered makes libcurl abort the transfer. The cap is tested
// before the reader is called: with 90 of 100 bytes received, a piece of 20 is refused whole.
// Without a reader the bytes are only counted.
size_t writeBody(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    const size_t bytes = size * count;
    if (transfer->received + bytes > transfer->maxBytes) {
        transfer->tooLarge = true;
        return 0;
    }
    transfer->received += bytes;
    if (*transfer->onBody && !(*transfer->onBody)(std::string_view(data, bytes))) {
        transfer->stoppedByReader = true;
        return 0;
    }
    return bytes;
}

// libcurl passes the address it is about to connect to, so this judges the real target and not the
// URL's text. The flag is needed because libcurl reports a refusal as a failed connection.
// release() hands the socket over to libcurl, which closes it.
curl_socket_t openLoopbackSocket(void* context, curlsocktype, curl_sockaddr* address) {
    auto* transfer = static_cast<Transfer*>(context);
    if (!platform::isLoopbackSocketAddress(&address->addr)) {
        transfer->refusedAddress = true;
        return CURL_SOCKET_BAD;
    }
    auto socket = platform::openSocket(address->family, address->socktype, address->protocol);
    return socket ? socket->release() : CURL_SOCKET_BAD;
}

// Global setup isn't thread-safe in every libcurl build, so requests on several threads must not
// run it at the same time.
void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyHandle {
    CURL* handle = curl_easy_init();
    curl_slist* headers = nullptr;
    // libcurl doesn't copy the header list, so it is freed after the handle that uses it.
    ~EasyHandle() {
        if (handle) curl_easy_cleanup(handle);
        if (headers) curl_slist_free_all(headers);
    }
};

struct MultiHandle {
    CURLM* handle = curl_multi_init();
    ~MultiHandle() {
        if (handle) curl_multi_cleanup(handle);
    }
};

}  // namespace

bool isLoopbackURL(std::string_view url) {
    constexpr std::string_view scheme = "http://";
    if (url.substr(0, scheme.size()) != scheme) return false;
    std::string_view rest = url.substr(scheme.size());
    const std::size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    if (authority.find('@') != std::string_view::npos || authority.find('%') != std::string_view::npos) return false;
    std::string_view host = authority;
    std::string_view port;
    // An IPv6 address contains colons itself, so the port is looked for only after the "]".
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(0, close + 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return false;
            port = after.substr(1);
        }
    } else {
        const std::size_t colon = authority.find(':');
        if (colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
        }
    }
    for (char c : port)
        if (c < '0' || c > '9') return false;
    if (port.size() > 5) return false;
    // Nothing curl would read as a second address or a space.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
    return isLoopbackHost(host);
}

support::Result<long, HttpError> sendLoopbackRequest(const HttpRequest& request,
                                                     const std::function<bool(std::string_view)>& onBody,
                                                     std::stop_token stop) {
    if (!isLoopbackURL(request.url)) return support::unexpected(HttpError::notLoopback);
    if (stop.stop_requested()) return support::unexpected(HttpError::cancelled);
    initialiseOnce();
    EasyHandle easy;
    MultiHandle multi;
    if (!easy.handle || !multi.handle) return support::unexpected(HttpError::transport);

    Transfer transfer;
    transfer.onBody = &onBody;
    transfer.maxBytes = request.maxBodyBytes;
    CURL* h = easy.handle;
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http");
    // A redirect isn't followed; its 3xx status goes back to the caller like any other.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    // The "*" matches every host, so proxy settings from the environment can't route the request
    // elsewhere.
    curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, openLoopbackSocket);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, nullptr);
    if (request.jsonBody) {
        easy.headers = curl_slist_append(easy.headers, "Content-Type: application/json");
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, easy.headers);
        // libcurl keeps a pointer to the body, so `request` has to stay unchanged until the
        // transfer ends. The explicit size allows zero bytes in it.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.jsonBody->size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.jsonBody->data());
    }

    curl_multi_add_handle(multi.handle, h);
    // Wakes the poll below when a stop is requested from another thread. Declared after `multi`,
    // it is destroyed first, and its destructor waits for a running callback, so the wakeup can't
    // touch a freed handle.
    std::stop_callback wake(stop, [&] { curl_multi_wakeup(multi.handle); });
    int running = 1;
    CURLcode outcome = CURLE_OK;
    bool finished = false;
    while (!finished) {
        if (stop.stop_requested()) {
            curl_multi_remove_handle(multi.handle, h);
            return support::unexpected(HttpError::cancelled);
        }
        if (curl_multi_perform(multi.handle, &running) != CURLM_OK) {
            outcome = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.handle, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                outcome = message->data.result;
                finished = true;
            }
        }
        if (finished || running == 0) break;
        // Waits for socket activity, a wakeup or one second. A wakeup sent just before the call
        // isn't lost; it makes the next poll return at once.
        curl_multi_poll(multi.handle, nullptr, 0, 1000, nullptr);
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    curl_multi_remove_handle(multi.handle, h);

    // The callbacks' flags come first, since libcurl knows these cases only as connect or write
    // errors. A reader that has had enough counts as success and yields the status.
    if (transfer.refusedAddress) return support::unexpected(HttpError::notLoopback);
    if (transfer.tooLarge) return support::unexpected(HttpError::tooLarge);
    if (transfer.stoppedByReader) return status;
    if (stop.stop_requested()) return support::unexpected(HttpError::cancelled);
    switch (outcome) {
        case CURLE_OK:
            return status;
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
            return support::unexpected(HttpError::cannotConnect);
        default:
            return support::unexpected(HttpError::transport);
    }
}

// An HTTP error status such as 404 is still a response here; only a failed transfer gives an
// error, and then the part of the body already received is dropped.
support::Result<HttpResponse, HttpError> fetchLoopback(const HttpRequest& request, std::stop_token stop) {
    HttpResponse response;
    auto status = sendLoopbackRequest(
        request,
        [&](std::string_view piece) {
            response.body.append(piece);
            return true;
        },
        stop);
    if (!status) return support::unexpected(status.error());
    response.status = *status;
    return response;
}

}  // namespace explainer

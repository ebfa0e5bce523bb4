#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "platform/http/LoopbackHttp.h"
#include "support/testing/LoopbackListener.h"

namespace platform {
namespace {

/// A server of one connection on loopback: it reads the request (to its blank line and the body of
/// its Content-Length), records its bytes, sends the pieces given, then closes, resets the
/// connection, or holds it open until the client goes away.
class OneShotServer {
public:
    enum class End { close, reset, hold };

    // The thread starts in the body, not in the initializer list: serve uses the mutex and the
    // condition variable, which are declared after thread_ and must exist first.
    OneShotServer(std::vector<std::string> pieces, End end) {
        const auto listener = support::testing::listenOnLoopback();
        listener_ = listener.descriptor;
        port_ = listener.port;
        thread_ = std::thread([this, pieces = std::move(pieces), end] { serve(pieces, end); });
    }
    // Joins before closing, since serve still needs the listener to accept. The join returns only
    // after a client has connected or accept4 has failed, so a test has to make its one
    // connection.
    ~OneShotServer() {
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }

    std::string url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    /// Blocks until the request has been read (false after a real-time safety net).
    bool awaitRequest() {
        std::unique_lock lock(mutex_);
        // The predicate covers a request that was read before this wait began, as well as spurious
        // wakeups.
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return requestRead_; });
    }
    std::string request() {
        std::lock_guard lock(mutex_);
        return request_;
    }
    /// Whether the client went away while the connection was held (waits for the server's end).
    bool clientWentAway() {
        // The join also makes clientGone_ readable without the mutex: the thread's last write
        // happens before join returns. The joinable check lets the destructor run afterwards
        // without joining twice.
        if (thread_.joinable()) thread_.join();
        return clientGone_;
    }

private:
    void serve(const std::vector<std::string>& pieces, End end) {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        std::string data;
        char buffer[4096];
        // Stays npos when the client ends before the blank line; the body loop below is then
        // skipped and the partial bytes are recorded as they are.
        std::size_t headEnd;
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            data.append(buffer, static_cast<std::size_t>(n));
        }
        const auto lengthAt = data.find("Content-Length: ");
        // A match beyond the head belongs to the body and counts as no length. 16 is the size of
        // "Content-Length: ", and stoul stops at the carriage return after the digits.
        const std::size_t length =
            lengthAt == std::string::npos || lengthAt > headEnd ? 0 : std::stoul(data.substr(lengthAt + 16));
        // The 4 is the blank line's "\r\n\r\n", which headEnd points at: with a head end at 120
        // and a length of 7, reading goes on until 131 bytes are there.
        while (headEnd != std::string::npos && data.size() < headEnd + 4 + length) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            data.append(buffer, static_cast<std::size_t>(n));
        }
        {
            // Recorded before any piece is sent, so a client that has its answer finds the whole
            // request in request().
            std::lock_guard lock(mutex_);
            request_ = data;
            requestRead_ = true;
        }
        changed_.notify_all();
        // The client may already have closed its end; without MSG_NOSIGNAL a send would then raise
        // SIGPIPE and end the test process.
        for (const auto& piece : pieces) ::send(client, piece.data(), piece.size(), MSG_NOSIGNAL);
        if (end == End::reset) {
            // Lingering switched on with a time of zero makes close drop the connection with a
            // reset instead of an orderly end.
            linger hard{1, 0};
            ::setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        } else if (end == End::hold) {
            pollfd polled{client, POLLIN, 0};
            // The client's end: closed (nothing more to read) or reset (it left bytes unread).
            clientGone_ = ::poll(&polled, 1, 20'000) == 1 && ::recv(client, buffer, sizeof buffer, 0) <= 0;
        }
        ::close(client);
    }

    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool requestRead_ = false;
    std::string request_;
    bool clientGone_ = false;
};

TEST(LoopbackHttp, TheRequestAsSent) {
    // A case without text is a URL that must be refused, by requestText and isLoopbackURL alike.
    // The accepted ones pin details: "?x=1#part" gains a slash and loses its fragment, and Host
    // carries a port only when the URL has one. Among the refused are ports 0 and 65536, a line
    // break that would add a header, and the short address form 127.1.
    const struct {
        const char* url;
        std::optional<std::string> body;
        std::optional<std::string> text;
    } cases[] = {
        {"http://127.0.0.1:11434/api/tags", std::nullopt,
         "GET /api/tags HTTP/1.1\r\nHost: 127.0.0.1:11434\r\nAccept: */*\r\nConnection: close\r\n\r\n"},
        {"http://127.0.0.1:11434/api/generate", R"({"a":1})",
         "POST /api/generate HTTP/1.1\r\nHost: 127.0.0.1:11434\r\nAccept: */*\r\nConnection: close\r\n"
         "Content-Type: application/json\r\nContent-Length: 7\r\n\r\n{\"a\":1}"},
        {"http://127.0.0.1", std::nullopt,
         "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\nConnection: close\r\n\r\n"},
        {"http://[::1]:8080?x=1#part", std::nullopt,
         "GET /?x=1 HTTP/1.1\r\nHost: [::1]:8080\r\nAccept: */*\r\nConnection: close\r\n\r\n"},
        {"http://127.0.0.1:0/", std::nullopt, std::nullopt},
        {"http://127.0.0.1:65536/", std::nullopt, std::nullopt},
        {"http://127.0.0.1/a\r\nX: y", std::nullopt, std::nullopt},
        {"http://127.1/", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const HttpRequest request{.url = c.url, .jsonBody = c.body};
        EXPECT_EQ(requestText(request), c.text) << c.url;
        EXPECT_EQ(isLoopbackURL(c.url), c.text.has_value()) << c.url;
    }

    // The server reads exactly those bytes.
    OneShotServer server({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}, OneShotServer::End::close);
    // The body is far larger than the server's 4096-byte buffer, so it takes at least 25 reads and
    // checks that the client sends all of it.
    const HttpRequest request{.url = server.url("/api/generate"), .jsonBody = std::string(100'000, 'j')};
    auto response = fetchLoopback(request);
    ASSERT_TRUE(response) << toString(response.error());
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, "ok");
    EXPECT_EQ(server.request(), *requestText(request));
}

TEST(LoopbackHttp, AnswersOverTheConnection) {
    using End = OneShotServer::End;
    const std::string head = "HTTP/1.1 200 OK\r\n";
    // In the first case the size of the second chunk is split between two pieces: "1" and then "0"
    // make hexadecimal 10, so 16 bytes follow "abc". In the second, a length of 4 cuts "whole" to
    // "whol".
    const struct {
        const char* name;
        std::vector<std::string> pieces;
        End end;
        support::Result<HttpResponse, HttpError> expected;
    } cases[] = {
        {"chunks in pieces",
         {head + "Transfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\n1", "0\r\n", "0123456789abcdef\r\n0\r\n\r\n"},
         End::close,
         HttpResponse{200, "abc0123456789abcdef"}},
        // A server that keeps the connection open: the length ends the answer, not the server.
        {"a length, the connection kept open",
         {head + "Content-Length: 4\r\n\r\nwhole"},
         End::hold,
         HttpResponse{200, "whol"}},
        {"chunks, the connection kept open",
         {head + "Transfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n0\r\n\r\n"},
         End::hold,
         HttpResponse{200, "hi"}},
        {"until the end of the connection", {head + "\r\nto the end"}, End::close, HttpResponse{200, "to the end"}},
        {"cut short", {head + "Content-Length: 10\r\n\r\nhalf"}, End::close, support::unexpected(HttpError::transport)},
        {"reset",
         {head + "Transfer-Encoding: chunked\r\n\r\n4\r\nha"},
         End::reset,
         support::unexpected(HttpError::transport)},
        {"no answer, the connection closed", {}, End::close, support::unexpected(HttpError::transport)},
        {"not HTTP", {"SSH-2.0-OpenSSH_9.2\r\n"}, End::hold, support::unexpected(HttpError::malformed)},
        {"a head past its cap",
         {head + "X: " + std::string(70'000, 'x') + "\r\n\r\n"},
         End::hold,
         support::unexpected(HttpError::tooLarge)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case, as one serves a single connection.
        OneShotServer server(c.pieces, c.end);
        auto response = fetchLoopback(HttpRequest{.url = server.url()});
        // Stops here on a mismatch, so that the branches below read a value or an error from both
        // sides.
        ASSERT_EQ(response.has_value(), c.expected.has_value()) << (response ? "" : toString(response.error()));
        if (response) {
            EXPECT_EQ(response->status, c.expected->status);
            EXPECT_EQ(response->body, c.expected->body);
        } else {
            EXPECT_EQ(response.error(), c.expected.error());
        }
        // The server doesn't close first in these cases, so the client must have ended the
        // connection by itself. Other ends leave clientGone_ false.
        if (c.end == End::hold) {
            EXPECT_TRUE(server.clientWentAway()) << "the client closed its end";
        }
    }
}

TEST(LoopbackHttp, AStopEndsTheWaitForAServerThatNeverAnswers) {
    OneShotServer server({}, OneShotServer::End::hold);
    std::stop_source stop;
    // launch::async is needed: a deferred call would not start until get(), and awaitRequest would
    // wait for a request nobody sends.
    auto call = std::async(std::launch::async,
                           [&] { return fetchLoopback(HttpRequest{.url = server.url()}, stop.get_token()); });
    // Waiting for the request first puts the stop in the middle of the wait for an answer, not
    // before the connection.
    ASSERT_TRUE(server.awaitRequest());
    stop.request_stop();
    auto response = call.get();
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error(), HttpError::cancelled);
    EXPECT_TRUE(server.clientWentAway());

    // Stopped before it starts: nothing is sent.
    std::stop_source stopped;
    stopped.request_stop();
    // No server is set up for this URL: the error expected is the cancellation, not a failure to
    // connect.
    auto never = fetchLoopback(HttpRequest{.url = "http://127.0.0.1:9/"}, stopped.get_token());
    ASSERT_FALSE(never);
    EXPECT_EQ(never.error(), HttpError::cancelled);
}

TEST(LoopbackHttp, TheIPv6Loopback) {
    const int listener = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port is left at zero, so bind picks a free one; getsockname reads it back for the URL.
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (listener >= 0) ::close(listener);
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    }
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    ::listen(listener, 1);
    // The socket is already listening, so a client that connects before accept4 runs waits in the
    // backlog.
    std::thread server([&] {
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        char buffer[4096];
        std::string data;
        while (data.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            data.append(buffer, static_cast<std::size_t>(n));
        }
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nv6";
        ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
        ::close(client);
    });
    auto response = fetchLoopback(HttpRequest{.url = "http://[::1]:" + std::to_string(ntohs(address.sin6_port)) + "/"});
    // Joined before the assertion: a failed ASSERT returns from the test, and destroying a thread
    // that is still joinable would terminate the process.
    server.join();
    ::close(listener);
    ASSERT_TRUE(response) << toString(response.error());
    EXPECT_EQ(response->body, "v6");
}

}  // namespace
}  // namespace platform

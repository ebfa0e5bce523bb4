/*
 * Opens a loopback listener and starts an accept thread that gives each connection a thread of its
 * own, which parses one request, records it, copies the reply scripted for its path and plays the
 * steps. Tests script paths with on() before the client calls, then read the records or block in
 * the await methods, which a condition variable wakes. The destructor writes one byte to a pipe
 * that nobody reads, so the pipe stays readable and ends every poll that watches it.
 */
#pragma once
// A local model server for tests: it listens on 127.0.0.1 at a free port, records every request,
// and answers each path with a scripted reply: a status, then steps that send bytes, stall until
// the client goes away or the test releases them, or reset the connection.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/testing/LoopbackListener.h"

namespace explainer::testing {

class FakeModelServer {
public:
    struct Step {
        // A send is followed by the next step; the other three kinds end the reply, so steps
        // placed after them are not played.
        enum class Kind { send, stall, reset, drip };
        Kind kind = Kind::send;
        std::string bytes;
        static Step send(std::string b) { return {Kind::send, std::move(b)}; }
        /// Sends the bytes again and again, a little at a time, until the client goes away.
        static Step drip(std::string b) { return {Kind::drip, std::move(b)}; }
        static Step stall() { return {Kind::stall, {}}; }
        static Step reset() { return {Kind::reset, {}}; }
    };
    struct Reply {
        int status = 200;
        std::vector<Step> steps;
    };
    struct Request {
        std::string method;
        std::string path;
        std::string body;
    };

    FakeModelServer() {
        const auto listener = support::testing::listenOnLoopback();
        listener_ = listener.descriptor;
        port_ = listener.port;
        if (::pipe2(wake_, O_CLOEXEC) != 0) std::abort();
        // Started last: the loop reads the listener and the pipe without a lock, so both must be
        // set up by now.
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~FakeModelServer() {
        (void)!::write(wake_[1], "x", 1);
        // Joined first, so that no connection thread can be added after the swap below.
        acceptor_.join();
        std::vector<std::thread> connections;
        {
            std::lock_guard lock(mutex_);
            // Taken out under the lock but joined without it: a connection thread locks the mutex
            // itself, and joining while holding it could deadlock.
            connections.swap(connections_);
        }
        for (auto& t : connections) t.join();
        ::close(listener_);
        ::close(wake_[0]);
        ::close(wake_[1]);
    }

    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }

    void on(const std::string& path, Reply reply) {
        std::lock_guard lock(mutex_);
        replies_[path] = std::move(reply);
    }

    /// A reply of the model list with these names.
    static Reply models(const std::vector<std::string>& names) {
        std::string body = R"({"models":[)";
        // Names go in unescaped, so they must not need JSON escaping. For a and b the body is
        // {"models":[{"name":"a","size":1},{"name":"b","size":1}]}: a comma precedes each entry
        // but the first.
        for (std::size_t i = 0; i < names.size(); ++i)
            body += (i ? "," : "") + std::string(R"({"name":")") + names[i] + R"(","size":1})";
        body += "]}";
        return Reply{200, {Step::send(body)}};
    }

    std::vector<Request> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::size_t requestsTo(const std::string& path) const {
        std::lock_guard lock(mutex_);
        std::size_t n = 0;
        for (const auto& r : requests_) n += r.path == path;
        return n;
    }
    /// Blocks until `count` requests to the path have arrived (false after a real-time safety net).
    bool awaitRequests(const std::string& path, std::size_t count = 1) const {
        std::unique_lock lock(mutex_);
        // The predicate also runs before the first wait, so requests that came earlier count
        // towards the total.
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] {
            std::size_t n = 0;
            for (const auto& r : requests_) n += r.path == path;
            return n >= count;
        });
    }
    /// Blocks until a stalled reply has seen its client go away.
    bool awaitClientGone() const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return clientsGone_ > 0; });
    }

private:
    void acceptLoop() {
        while (true) {
            pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents) return;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::lock_guard lock(mutex_);
            connections_.emplace_back([this, client] { serve(client); });
        }
    }

    /// Reads one request; false when the client closed first.
    bool readRequest(int client, Request& request) {
        std::string data;
        char buffer[65536];
        std::size_t headerEnd = std::string::npos;
        while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            data.append(buffer, static_cast<std::size_t>(n));
        }
        const std::string head = data.substr(0, headerEnd);
        const auto firstSpace = head.find(' ');
        const auto secondSpace = head.find(' ', firstSpace + 1);
        request.method = head.substr(0, firstSpace);
        request.path = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        std::size_t length = 0;
        for (std::size_t at = 0; (at = head.find("\r\n", at)) != std::string::npos;) {
            at += 2;
            // The last header has no line break after it: find gives npos, and substr then stops
            // at the end of the head.
            const std::string line = head.substr(at, head.find("\r\n", at) - at);
            // Header names ignore case, and stoul skips the space after the colon. Without this
            // header the length stays 0 and no more body is awaited.
            if (strncasecmp(line.c_str(), "Content-Length:", 15) == 0) length = std::stoul(line.substr(15));
        }
        std::string body = data.substr(headerEnd + 4);
        while (body.size() < length) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            body.append(buffer, static_cast<std::size_t>(n));
        }
        request.body = std::move(body);
        return true;
    }

    void sendAll(int client, std::string_view bytes) {
        while (!bytes.empty()) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
            // that would end the test process.
            const ssize_t n = ::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    void serve(int client) {
        Request request;
        if (!readRequest(client, request)) {
            ::close(client);
            return;
        }
        Reply reply{404, {Step::send(R"({"error":"not found"})")}};
        {
            std::lock_guard lock(mutex_);
            // Recorded before the reply starts, so a client that has its answer is already in the
            // list.
            requests_.push_back(request);
            auto it = replies_.find(request.path);
            if (it != replies_.end()) reply = it->second;
        }
        changed_.notify_all();
        // No length is declared; closing the connection marks the end of the body.
        sendAll(client, "HTTP/1.1 " + std::to_string(reply.status) +
                            " Scripted\r\nContent-Type: application/x-ndjson\r\nConnection: close\r\n\r\n");
        for (const auto& step : reply.steps) {
            if (step.kind == Step::Kind::send) {
                sendAll(client, step.bytes);
            } else if (step.kind == Step::Kind::drip) {
                // A few bytes, then a short pause that also watches for the client going away.
                bool gone = false;
                while (!gone) {
                    // The bytes must not be empty, as a send of 0 bytes returns 0 and counts as
                    // gone.
                    if (::send(client, step.bytes.data(), step.bytes.size(), MSG_NOSIGNAL) <= 0) gone = true;
                    pollfd fds[2] = {{client, POLLIN, 0}, {wake_[0], POLLIN, 0}};
                    // Waits 1 ms at most. The client has nothing more to send, so a readable
                    // socket is taken to mean that it closed; the pipe ends the drip too.
                    if (!gone && ::poll(fds, 2, 1) > 0) gone = true;
                }
                {
                    std::lock_guard lock(mutex_);
                    ++clientsGone_;
                }
                changed_.notify_all();
                break;
            } else if (step.kind == Step::Kind::stall) {
                // Until the client goes away or the server stops.
                pollfd fds[2] = {{client, POLLIN, 0}, {wake_[0], POLLIN, 0}};
                while (::poll(fds, 2, -1) < 0) {
                }
                // If only the pipe woke the wait, the client is still there and is not counted.
                if (fds[0].revents) {
                    std::lock_guard lock(mutex_);
                    ++clientsGone_;
                }
                changed_.notify_all();
                break;
            } else {
                // Lingering for 0 seconds makes close() send a reset instead of an orderly end.
                linger hard{1, 0};
                ::setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                break;
            }
        }
        ::close(client);
    }

    int listener_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::thread acceptor_;
    // Guards the connections, replies, requests and clientsGone_. The descriptors and the port are
    // set before the threads start and need no lock.
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::thread> connections_;
    std::map<std::string, Reply> replies_;
    std::vector<Request> requests_;
    int clientsGone_ = 0;
};

/// One line of a streamed generate answer carrying a piece of the answer text.
inline std::string piece(const std::string& text, bool done = false) {
    // dump() escapes the text, so a fragment of JSON such as {"a becomes {\"a inside the response
    // string.
    nlohmann::json line{{"model", "m"}, {"response", text}, {"done", done}};
    return line.dump() + "\n";
}

}  // namespace explainer::testing

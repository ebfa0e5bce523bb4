/*
 * Runs an acceptor thread and one handler thread per connection. serve() reads a frame, records
 * it, wakes awaitRequests() and then carries out the Response chosen by the responder. mutex_
 * covers the lists of streams, handlers and requests, while writeMutex_ keeps frames from handlers
 * and from sendReply() whole. The threads end when their sockets are shut down, so the destructor
 * does that before it joins them.
 */
#pragma once
// An in-process stand-in for the privileged helper on a temporary socket: it reads request frames
// and answers each through a scripted responder, recording what it received.

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "helper-protocol/HelperFrame.h"
#include "helper-protocol/HelperWire.h"
#include "platform/services/UnixSocket.h"
#include "support/testing/TempFolder.h"

namespace helper_client_testing {

using helper_protocol::HelperFrame::Frame;
using helper_protocol::HelperFrame::Kind;

using support::testing::TempFolder;

/// What the fake does with one request.
struct Response {
    // none leaves the request unanswered with the connection open, close shuts the connection
    // down, and raw writes bytes that need not form a valid frame.
    enum class Kind { reply, unknownSelector, none, close, raw };
    Kind kind = Kind::reply;
    std::string bytes;  // reply: the body; raw: bytes written as they are

    static Response reply(std::string body) { return {Kind::reply, std::move(body)}; }
    static Response unknownSelector() { return {Kind::unknownSelector, {}}; }
    static Response none() { return {Kind::none, {}}; }
    static Response close() { return {Kind::close, {}}; }
    static Response raw(std::string bytes) { return {Kind::raw, std::move(bytes)}; }
};

class FakeHelper {
public:
    using Responder = std::function<Response(const Frame&)>;

    // The socket is listening before the constructor returns, so a test may connect right away.
    // Without a listener no test could mean anything, so a failure aborts.
    explicit FakeHelper(Responder responder) : responder_(std::move(responder)) {
        auto listener = platform::UnixListener::listen(folder_.file("socket"));
        if (!listener) std::abort();
        listener_ = std::move(listener).value();
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    // The order matters. Once the acceptor is joined, nothing adds to streams_ or handlers_, so
    // the last loop needs no lock. It must not hold one either: a handler may need mutex_ to
    // record a request before it can end.
    ~FakeHelper() {
        listener_.shutdown();
        acceptor_.join();
        {
            std::lock_guard lock(mutex_);
            for (auto& stream : streams_) stream->shutdown();
        }
        for (auto& thread : handlers_) thread.join();
    }

    std::string socketPath() const { return folder_.file("socket"); }

    // Counts every connection accepted so far, closed ones included, because streams_ never
    // shrinks.
    int connectionCount() const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(streams_.size());
    }
    // Returns a copy, so a test can look through it while handlers go on recording.
    std::vector<Frame> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    /// Blocks until `count` requests have arrived (a safety net of 20 s against a hung test).
    bool awaitRequests(std::size_t count) {
        std::unique_lock lock(mutex_);
        // The condition is tested before waiting, so requests that came earlier count. The result
        // is false when the time runs out.
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return requests_.size() >= count; });
    }
    /// Writes a reply frame on the most recent connection (a late or unasked reply).
    void sendReply(std::uint64_t requestID, const std::string& body) {
        // Needs at least one accepted connection, as back() on an empty vector is undefined. The
        // pointer is copied out so that mutex_ is not held during the write.
        std::shared_ptr<platform::UnixStream> stream;
        {
            std::lock_guard lock(mutex_);
            stream = streams_.back();
        }
        write(*stream, Frame{Kind::reply, requestID, "", "", body, false});
    }

private:
    void write(platform::UnixStream& stream, const Frame& frame) {
        // One lock serves all connections. The result of the write is ignored, since the client
        // may already have gone.
        std::lock_guard lock(writeMutex_);
        (void)stream.writeAll(helper_protocol::HelperFrame::encode(frame));
    }
    void acceptLoop() {
        for (;;) {
            auto accepted = listener_.accept();
            if (!accepted) return;
            auto stream = std::make_shared<platform::UnixStream>(std::move(accepted).value());
            // The stream and its handler are added under one lock, so connectionCount() doesn't
            // see a connection whose handler is still missing.
            std::lock_guard lock(mutex_);
            streams_.push_back(stream);
            handlers_.emplace_back([this, stream] { serve(stream); });
        }
    }
    void serve(std::shared_ptr<platform::UnixStream> stream) {
        for (;;) {
            auto frame = helper_protocol::HelperFrame::read(*stream);
            if (!frame) return;
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(*frame);
            }
            changed_.notify_all();
            // Runs after the request is recorded and without a lock, on the handler's thread. With
            // several connections responders can run at the same time, so state they share needs
            // its own protection.
            auto response = responder_(*frame);
            switch (response.kind) {
                case Response::Kind::reply:
                    write(*stream, Frame{Kind::reply, frame->requestID, "", "", response.bytes, false});
                    break;
                case Response::Kind::unknownSelector:
                    write(*stream, Frame{Kind::unknownSelector, frame->requestID, "", "", "", false});
                    break;
                case Response::Kind::none:
                    break;
                case Response::Kind::close:
                    // Ends this handler. The stream stays in streams_, and the destructor shuts it
                    // down again.
                    stream->shutdown();
                    return;
                case Response::Kind::raw: {
                    std::lock_guard lock(writeMutex_);
                    (void)stream->writeAll(response.bytes);
                    break;
                }
            }
        }
    }

    // Declared before listener_, so it is destroyed after it and the socket's folder outlasts the
    // listener.
    TempFolder folder_;
    Responder responder_;
    platform::UnixListener listener_;
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::mutex writeMutex_;
    std::condition_variable changed_;
    std::vector<std::shared_ptr<platform::UnixStream>> streams_;
    std::vector<std::thread> handlers_;
    std::vector<Frame> requests_;
};

}  // namespace helper_client_testing

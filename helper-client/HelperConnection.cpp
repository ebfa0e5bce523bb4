/*
 * Turns each call into one request frame on a shared socket and blocks the caller until a reply, a
 * failure or the deadline settles its future. exchange() gets a channel from currentChannel(),
 * enrolls a promise under a fresh id, writes the frame and waits; a detached runReader() thread
 * for that channel reads the replies and settles promises by id. mutex_ covers which channel is
 * current and whether a connect is under way, while each Channel has its own locks for its waiting
 * calls and its writes. When the stream ends, the reader closes the channel, makes the connection
 * forget it and then fails the calls still waiting, in that order.
 */
#include "helper-client/HelperConnection.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <thread>
#include <variant>

#include "helper-protocol/HelperFrame.h"
#include "helper-protocol/HelperIdentity.h"
#include "platform/Logger.h"
#include "platform/services/UnixSocket.h"
#include "support/Future.h"

namespace helper_client {

// What a call's reply came to; named (not anonymous) because the connection's channel holds it.
namespace connection_outcome {

// These empty tags let the reader thread report what happened without building a failure;
// exchange() turns them into the HelperFailure the caller sees. The string alternative of Outcome
// is the success case.
struct UnknownSelector {};
struct TooLarge {};
using Outcome = std::variant<std::string, UnknownSelector, TooLarge, HelperFailure>;

}  // namespace connection_outcome

using connection_outcome::Outcome;
using connection_outcome::TooLarge;
using connection_outcome::UnknownSelector;

// The state of one socket. The connection, the reader thread and every exchange in progress share
// ownership, so the stream outlives whichever of them lets go first.
struct HelperConnection::Channel {
    platform::UnixStream stream;
    // Held for a whole frame, so that frames of concurrent calls don't mix on the stream. It is
    // separate from mutex so that replies can still be settled while a write is blocked.
    std::mutex writeMutex;
    std::mutex mutex;
    // An entry is here exactly as long as its call is unsettled: settle() erases it, or close()
    // takes the whole map away.
    std::map<std::uint64_t, support::Promise<Outcome>> pending;
    std::uint64_t nextID = 1;
    // Goes from false to true once and stays there; connecting again makes a new Channel, whose
    // ids start at 1 again.
    bool closed = false;

    /// Registers a call; none once the channel has closed.
    std::optional<std::pair<std::uint64_t, support::Future<Outcome>>> enroll() {
        std::lock_guard lock(mutex);
        // Checked under the same lock as the insertion below, so a call is either refused here or
        // in the map that close() hands back. Otherwise a call could be left waiting with nobody
        // to settle it.
        if (closed) return std::nullopt;
        support::Promise<Outcome> promise;
        auto id = nextID++;
        // The map gets a copy of the promise, so this relies on copies sharing one state:
        // resolving the map's copy completes the future taken from the local one.
        pending.emplace(id, promise);
        return std::make_pair(id, promise.future());
    }
    /// Settles a call (at most once: its entry is removed by whoever settles it first).
    void settle(std::uint64_t id, Outcome outcome) {
        // The promise is moved out of the map under the lock but resolved after it is released, so
        // nothing woken by it runs into a held mutex. If call 7 times out, its entry goes; a reply
        // for 7 arriving later finds no entry and is dropped.
        std::optional<support::Promise<Outcome>> promise;
        {
            std::lock_guard lock(mutex);
            auto it = pending.find(id);
            if (it == pending.end()) return;
            promise = it->second;
            pending.erase(it);
        }
        promise->resolve(std::move(outcome));
    }
    /// Refuses new calls and hands back the ones still waiting.
    std::map<std::uint64_t, support::Promise<Outcome>> close() {
        std::map<std::uint64_t, support::Promise<Outcome>> due;
        std::lock_guard lock(mutex);
        closed = true;
        // The swap leaves pending empty, so a later settle() for one of these calls does nothing
        // and the caller of close() is the one to resolve them.
        due.swap(pending);
        return due;
    }
};

// Runs until a read fails. It owns the channel but holds the connection weakly, so a waiting
// reader doesn't keep the connection alive.
void runReader(std::shared_ptr<HelperConnection::Channel> channel, std::weak_ptr<HelperConnection> owner) {
    std::string reason;
    for (;;) {
        auto frame = helper_protocol::HelperFrame::read(channel->stream);
        // A failed read ends the whole channel, and its description becomes the reason given to
        // each call still waiting.
        if (!frame) {
            reason = frame.error().description;
            break;
        }
        switch (frame->kind) {
            case helper_protocol::HelperFrame::Kind::reply:
                // The frame still carries its request id when the body is too large, so just that
                // call fails and reading goes on.
                if (frame->bodyTooLarge)
                    channel->settle(frame->requestID, TooLarge{});
                else
                    channel->settle(frame->requestID, std::move(frame->body));
                break;
            case helper_protocol::HelperFrame::Kind::unknownSelector:
                channel->settle(frame->requestID, UnknownSelector{});
                break;
            case helper_protocol::HelperFrame::Kind::request:
                break;  // the helper never calls the application
        }
    }
    // Stops the writing side too, so a call that is still sending fails instead of feeding a
    // stream that nobody reads any more.
    channel->stream.shutdown();
    auto due = channel->close();
    // The connection forgets the channel before its callers hear of the failure, so that a call
    // made after that failure connects afresh.
    if (auto connection = owner.lock()) connection->channelEnded(channel.get());
    for (auto& [id, promise] : due) promise.resolve(HelperConnection::unavailable(reason));
}

// outcomeUnknown() compares complete failures built here, so the wording of the reason matters and
// is not just text for display.
HelperFailure HelperConnection::unavailable(std::string_view reason) {
    return HelperFailure{cleanup::CleanupProblem::needsAdministrator, false,
                         "The helper isn't available: " + std::string(reason)};
}

// Recognizes a failure by its exact text. A reason worded differently from "timed out" where the
// failure is made would no longer match, and a move that may have happened would be reported as
// one that didn't.
bool HelperConnection::outcomeUnknown(const HelperFailure& failure) {
    return failure == unavailable("timed out") || failure == unavailable(platform::SocketError::closed().description());
}

HelperFailure HelperConnection::interfaceMismatch() {
    return HelperFailure{cleanup::CleanupProblem::failed, false, std::string("The helper's interface didn't match")};
}

std::shared_ptr<HelperConnection> HelperConnection::make(std::string_view appIdentifier) {
    return make(appIdentifier, helper_protocol::HelperIdentity::ownTeamIdentifier(), Options{});
}

std::shared_ptr<HelperConnection> HelperConnection::make(std::string_view appIdentifier,
                                                         const std::optional<std::string>& teamIdentifier,
                                                         Options options) {
    if (!teamIdentifier) return nullptr;
    auto service = helper_protocol::HelperIdentity::serviceName(appIdentifier);
    auto requirement = helper_protocol::HelperIdentity::requirementText(
        service, *teamIdentifier, helper_protocol::HelperIdentity::requiresDeveloperID);
    if (!requirement) return nullptr;
    if (options.socketPath.empty()) options.socketPath = platform::serviceSocketPath(service);
    // The path and the clock are filled in before construction, because exchange() and
    // currentChannel() use the clock pointer without checking it.
    if (options.clock == nullptr) options.clock = &support::SystemClock::shared();
    // The constructor is private, so std::make_shared can't call it. The object must be owned by a
    // shared_ptr, since currentChannel() hands weak_from_this() to the reader.
    return std::shared_ptr<HelperConnection>(
        new HelperConnection(std::move(service), std::move(*requirement), options));
}

HelperConnection::HelperConnection(std::string serviceName, std::string requirement, Options options)
    : serviceName_(std::move(serviceName)), requirement_(std::move(requirement)), options_(std::move(options)) {}

// The reader is detached and is not joined here. Shutting the stream down ends its read; it then
// finds the weak owner expired and still fails the calls left in its channel.
HelperConnection::~HelperConnection() {
    std::lock_guard lock(mutex_);
    if (channel_) channel_->stream.shutdown();
}

// The channel is dropped at once, so the next call connects without waiting for the old reader to
// finish. The old calls are failed by that reader. A connect already under way is not affected.
void HelperConnection::invalidate() {
    std::lock_guard lock(mutex_);
    if (channel_) channel_->stream.shutdown();
    channel_.reset();
}

// Clears the channel only if it is still the current one. If invalidate() dropped channel A and a
// later call stored B, the end of A's reader must leave B in place.
void HelperConnection::channelEnded(const Channel* channel) {
    std::lock_guard lock(mutex_);
    if (channel_.get() == channel) channel_.reset();
}

support::Result<std::shared_ptr<HelperConnection::Channel>, HelperFailure> HelperConnection::currentChannel(
    support::SteadyTime deadline) {
    auto& clock = *options_.clock;
    {
        // One connection is made at a time; other callers wait for it (within their deadline)
        // without any lock held while the connecting call works.
        std::unique_lock lock(mutex_);
        // Rechecks after each wake-up, because the connecting call may have failed. Then channel_
        // is null and connecting_ is false, so the first waiter to get the lock makes the next
        // attempt and the others wait again.
        for (;;) {
            if (channel_) return channel_;
            if (!connecting_) break;
            if (clock.waitUntil(lock, connectedChanged_, deadline, {}, [&] { return channel_ || !connecting_; }) ==
                support::WaitResult::timedOut)
                return support::unexpected(unavailable("timed out"));
        }
        // From here every way out must go through finish(); otherwise connecting_ stays true and
        // later callers wait until their deadlines.
        connecting_ = true;
    }
    // Ends the attempt, with null for a failed one. The channel is stored in the same locked step
    // that lowers the flag, so no waiter can see both unset after a success and connect a second
    // time.
    auto finish = [&](std::shared_ptr<Channel> channel) {
        std::lock_guard lock(mutex_);
        connecting_ = false;
        if (channel) channel_ = channel;
        connectedChanged_.notify_all();
    };

    support::Result<platform::UnixStream, platform::SocketError> stream =
        platform::UnixStream::connectWithoutWaiting(options_.socketPath);
    // A full queue of connections: the helper is busy; try again in short steps until the deadline.
    while (!stream && stream.error().code == EAGAIN) {
        // The sleep is cut to the deadline: with 20 ms left it lasts 20 ms, not 50. One more
        // attempt follows, and if the queue is still full this check gives up.
        if (clock.steadyNow() >= deadline ||
            clock.sleepUntil(std::min(deadline, clock.steadyNow() + std::chrono::milliseconds(50))) ==
                support::WaitResult::stopped) {
            finish(nullptr);
            return support::unexpected(unavailable("timed out"));
        }
        stream = platform::UnixStream::connectWithoutWaiting(options_.socketPath);
    }
    // Errors other than a full queue, such as a missing socket, are not retried.
    if (!stream) {
        finish(nullptr);
        return support::unexpected(unavailable(stream.error().description()));
    }
    auto peer = stream->peerCredentials();
    if (!peer) {
        finish(nullptr);
        return support::unexpected(unavailable(peer.error().description()));
    }
    // The peer's user is checked before the channel exists, so no request, and no authorization in
    // it, is sent to a server running as another user.
    if (peer->uid != options_.serverUser) {
        finish(nullptr);
        return support::unexpected(unavailable("the helper isn't running as root"));
    }
    platform::Logger(platform::processSubsystem(), "helper")
        .info("Connected to {}; requirement: {}", serviceName_, requirement_);
    auto channel = std::make_shared<Channel>();
    channel->stream = std::move(stream).value();
    std::thread(runReader, channel, weak_from_this()).detach();
    finish(channel);
    return channel;
}

// One deadline is fixed at the start and shared by all steps: with a 120 s timeout, 30 s spent
// connecting leaves 90 s for writing and waiting.
support::Result<std::string, HelperFailure> HelperConnection::exchange(
    Selector selector, std::string body, const std::optional<platform::AuthorizationExternalForm>& authorization) {
    auto& clock = *options_.clock;
    const support::SteadyTime deadline = clock.steadyNow() + options_.callTimeout;
    auto channel = currentChannel(deadline);
    if (!channel) return support::unexpected(std::move(channel).error());
    // Enrolled before the frame is written, because the reply may reach the reader before
    // writeAll() returns and must find its entry.
    auto enrolled = (*channel)->enroll();
    // The channel can close between currentChannel() returning it and this point.
    if (!enrolled) return support::unexpected(unavailable("the connection was closed"));
    auto [id, future] = std::move(*enrolled);

    helper_protocol::HelperFrame::Frame frame;
    frame.kind = helper_protocol::HelperFrame::Kind::request;
    frame.requestID = id;
    frame.selector = std::string(helper_protocol::selectorName(selector));
    if (authorization) frame.authorization.assign(authorization->begin(), authorization->end());
    frame.body = std::move(body);
    if (frame.body.size() > 0xFFFFFFFFu) frame.body.clear();  // the helper refuses an empty body as invalid
    {
        std::lock_guard lock((*channel)->writeMutex);
        auto written = (*channel)->stream.writeAll(helper_protocol::HelperFrame::encode(frame),
                                                   [&] { return clock.steadyNow() >= deadline; });
        // There is no return here: the future is settled and read below like any other. If the
        // reader has already settled the call, its outcome stands and this one is dropped.
        if (!written) {
            // A frame cut short leaves the stream out of step: the connection is given up.
            (*channel)->stream.shutdown();
            (*channel)->settle(id, written.error().code == ETIMEDOUT ? unavailable("timed out")
                                                                     : unavailable(written.error().description()));
        }
    }

    const auto now = clock.steadyNow();
    // Writing may have used up the deadline, so the remaining time is kept from going negative.
    const support::Duration remaining =
        now >= deadline ? support::Duration::zero() : std::chrono::duration_cast<support::Duration>(deadline - now);
    // Settles instead of returning the timeout directly. If a reply took the entry just before,
    // this does nothing and get() delivers that reply.
    if (future.waitFor(clock, remaining) == support::WaitResult::timedOut)
        (*channel)->settle(id, unavailable("timed out"));
    const Outcome& outcome = future.get();
    if (auto* bytes = std::get_if<std::string>(&outcome)) return *bytes;
    if (std::holds_alternative<UnknownSelector>(outcome)) return support::unexpected(interfaceMismatch());
    if (std::holds_alternative<TooLarge>(outcome)) return support::unexpected(helper_protocol::HelperWire::tooLarge());
    return support::unexpected(std::get<HelperFailure>(outcome));
}

}  // namespace helper_client

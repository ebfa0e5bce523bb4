#include "helper/core/HelperServer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>

#include "helper-protocol/HelperFrame.h"
#include "platform/services/UserNamespace.h"

namespace helper {

namespace HelperFrame = helper_protocol::HelperFrame;

struct HelperServer::Connection {
    std::uint64_t id = 0;  ///< the order of acceptance
    platform::UnixStream stream;
    /// The peer as it was accepted: its credentials and the very process.
    std::shared_ptr<const platform::PeerProcess> peer;
    ConnectionAccounts::Account account = 0;
    support::SteadyTime accepted;

    // The event loop's alone (never touched while a worker serves the connection).
    HelperFrame::Decoder decoder;

    // Under the server's mutex.
    std::deque<HelperFrame::Frame> frames;  ///< whole frames waiting for a worker
    bool busy = false;                      ///< a worker serves it
    bool closing = false;                   ///< to be closed by the event loop
    std::optional<support::SteadyTime> frameStarted;
    std::optional<support::SteadyTime> lastReply;

    // The serving worker's alone (one at a time).
    std::optional<HelperService> service;
    bool refused = false;
};

namespace {

/// The account a peer counts against: the owner of its user namespace, or its own user in the
/// helper's namespace. Where the namespace cannot be read (another user's process, which the
/// helper's confinement gives it no ptrace access to; or the peer has ended), its own user.
ConnectionAccounts::Account accountOf(const platform::PeerProcess& peer) {
    const auto& credentials = peer.credentials();
    auto owner = platform::userNamespaceOwner(credentials.pid, peer.descriptor());
    if (!owner) return static_cast<ConnectionAccounts::Account>(credentials.uid);
    return static_cast<ConnectionAccounts::Account>(owner->value_or(credentials.uid));
}

/// Whether the peer still is what connected: running, with the user it connected as for its real
/// and its effective user. A process that has run a set-user-ID program since, or changed its
/// user, is no longer that caller: the request is refused, and why is logged.
bool stillTheCaller(const platform::PeerProcess& peer, const platform::Logger& log) {
    const auto& connected = peer.credentials();
    const auto now = peer.identity();
    if (!now) {
        if (now.error().code == ESRCH)
            log.info("Refused an administrator request of user {}: its process {} has ended", connected.uid,
                     connected.pid);
        else
            log.error("Refused an administrator request of user {}: its process {} can't be looked at: {}",
                      connected.uid, connected.pid, now.error().description());
        return false;
    }
    if (now->realUser != connected.uid || now->effectiveUser != connected.uid) {
        log.error(
            "Refused an administrator request of user {}: its process {} now runs as user {} with effective user {} "
            "(it ran a set-user-ID program or changed its user)",
            connected.uid, connected.pid, now->realUser, now->effectiveUser);
        return false;
    }
    return true;
}

}  // namespace

HelperServer::HelperServer(platform::UnixListener listener, Options options)
    : listener_(std::move(listener)),
      options_(std::move(options)),
      idle_(*options_.clock),
      accounts_({options_.connectionsPerUser, options_.connections, options_.busyPerUser}) {
    options_.workers = std::max<std::size_t>(options_.workers, 1);
    if (!options_.callerFor) options_.callerFor = &Caller::make;
}

HelperServer::~HelperServer() {
    stop();
}

void HelperServer::wake() {
    wakeSignal_.wake();
}

void HelperServer::stop() {
    stop_.request_stop();
    listener_.shutdown();
    wake();
}

bool HelperServer::run() {
    std::thread loop([this] { eventLoop(); });
    std::vector<std::jthread> workers;
    for (std::size_t i = 0; i < options_.workers; ++i)
        workers.emplace_back([this](std::stop_token stop) { work(stop); });
    std::jthread watcher([this](std::stop_token stop) { watchdog(stop); });
    const bool idle = idle_.waitUntilIdle(stop_.get_token(), [this] { return !listener_.hasPendingConnection(); });
    stop();
    loop.join();
    {
        // A worker still writing a reply sees its connection end.
        std::lock_guard lock(mutex_);
        for (auto& connection : connections_) connection->stream.shutdown();
    }
    for (auto& worker : workers) worker.request_stop();
    workers.clear();  // joins
    watcher.request_stop();
    watcher.join();
    std::lock_guard lock(mutex_);
    for (const auto& connection : connections_) accounts_.remove(connection->id);
    connections_.clear();
    byID_.clear();
    return idle;
}

// ---- the event loop ----

void HelperServer::eventLoop() {
    std::vector<int> polled;
    std::vector<ConnectionPointer> watched;
    while (!stop_.stop_requested()) {
        polled.clear();
        watched.clear();
        polled.push_back(wakeSignal_.descriptor());
        int listenerSlot = -1;
        {
            std::lock_guard lock(mutex_);
            // Closed here, by the loop alone, once no worker serves them.
            for (auto it = connections_.begin(); it != connections_.end();) {
                auto connection = *it++;
                if (connection->closing && !connection->busy) close(connection);
            }
            if (waitingForDescriptors_ && dropLongestWaiting()) waitingForDescriptors_ = false;
            if (!waitingForDescriptors_) {
                listenerSlot = static_cast<int>(polled.size());
                polled.push_back(listener_.descriptor());
            }
            for (auto& connection : connections_) {
                if (connection->busy || connection->closing || !connection->frames.empty()) continue;
                polled.push_back(connection->stream.descriptor());
                watched.push_back(connection);
            }
        }
        const auto ready = platform::waitForInput(polled);
        if (!ready) {
            options_.logger->error("The helper's event loop failed: {}", platform::errnoText(ready.error().code));
            stop();
            return;
        }
        if ((*ready)[0]) wakeSignal_.drain();
        if (stop_.stop_requested()) return;
        if (listenerSlot >= 0 && (*ready)[static_cast<std::size_t>(listenerSlot)]) acceptWaiting();
        const std::size_t first = listenerSlot >= 0 ? 2 : 1;
        for (std::size_t i = 0; i < watched.size(); ++i)
            if ((*ready)[first + i]) readFrom(watched[i]);
    }
}

void HelperServer::acceptWaiting() {
    // A bounded batch, so that reading the others is never held up for long.
    for (int i = 0; i < 64; ++i) {
        auto accepted = listener_.acceptWaiting();
        if (!accepted) {
            const platform::SystemError& error = accepted.error();
            if (error.code == EMFILE || error.code == ENFILE || error.code == ENOBUFS || error.code == ENOMEM) {
                // Out of descriptors: the connection that has waited longest makes room; with none
                // waiting the socket waits (its clients stay queued) until a connection ends.
                std::lock_guard lock(mutex_);
                if (dropLongestWaiting()) continue;
                if (!waitingForDescriptors_)
                    options_.logger->error("Out of descriptors with no connection waiting; new ones wait");
                waitingForDescriptors_ = true;
                return;
            }
            if (!stop_.stop_requested()) options_.logger->error("Couldn't accept a connection: {}", error.code);
            return;
        }
        if (!*accepted) return;
        admit(std::move(**accepted));
    }
}

bool HelperServer::admit(platform::UnixStream stream) {
    // The peer is pinned here, at accept: its credentials, its process descriptor and start time.
    auto peer = platform::PeerProcess::of(stream);
    if (!peer) return false;
    auto process = std::make_shared<const platform::PeerProcess>(std::move(peer).value());
    const ConnectionAccounts::Account account = accountOf(*process);
    {
        std::lock_guard lock(mutex_);
        const std::uint64_t id = nextID_++;
        // Past a limit, the connection that has waited longest gives way, or the new one is refused.
        const auto admission = accounts_.admit(id, account, options_.clock->steadyNow());
        if (!admission.admitted) {
            options_.logger->info("Refused a connection of user {}: too many open", account);
            return false;
        }
        for (const auto dropped : admission.dropped)
            if (const auto found = byID_.find(dropped); found != byID_.end()) close(ConnectionPointer(found->second));
        auto connection = std::make_shared<Connection>();
        connection->id = id;
        connection->stream = std::move(stream);
        connection->peer = std::move(process);
        connection->account = account;
        connection->accepted = options_.clock->steadyNow();
        byID_.emplace(id, connection);
        connections_.push_back(std::move(connection));
        ++generation_;
    }
    timesChanged_.notify_all();
    idle_.connectionOpened();
    return true;
}

bool HelperServer::dropLongestWaiting() {
    const auto longest = accounts_.longestWaiting();
    if (!longest) return false;
    const auto found = byID_.find(*longest);
    if (found == byID_.end()) {
        accounts_.remove(*longest);
        return true;
    }
    close(ConnectionPointer(found->second));
    return true;
}

void HelperServer::close(const ConnectionPointer& connection) {
    // Under the mutex, from the event loop, never while a worker serves the connection.
    connection->stream.shutdown();
    connections_.remove(connection);
    byID_.erase(connection->id);
    accounts_.remove(connection->id);
    waitingForDescriptors_ = false;  // a descriptor came free
    ++generation_;
    timesChanged_.notify_all();
    idle_.connectionClosed();
}

void HelperServer::readFrom(const ConnectionPointer& connection) {
    std::vector<HelperFrame::Frame> arrived;
    bool ended = false;
    char buffer[65536];
    for (int round = 0; round < 4 && arrived.empty() && !ended; ++round) {
        auto got = connection->stream.readAvailable(buffer, sizeof buffer);
        if (!got) {
            ended = true;
            break;
        }
        if (*got == 0) break;
        if (!connection->decoder.feed(std::string_view(buffer, *got))) {
            ended = true;
            break;
        }
        while (auto frame = connection->decoder.next()) arrived.push_back(std::move(*frame));
    }
    bool lined = false;
    {
        std::lock_guard lock(mutex_);
        if (ended) {
            connection->closing = true;
            accounts_.closing(connection->id);
        } else {
            lined = connection->frames.empty() && !arrived.empty();
            for (auto& frame : arrived) connection->frames.push_back(std::move(frame));
            if (lined) accounts_.frameWaiting(connection->id);
            // A frame that has begun must arrive whole within the frame deadline.
            if (!connection->decoder.partial())
                connection->frameStarted.reset();
            else if (!connection->frameStarted || !arrived.empty())
                connection->frameStarted = options_.clock->steadyNow();
        }
        ++generation_;
    }
    timesChanged_.notify_all();
    if (lined) {
        workReady_.notify_all();
        if (options_.frameWaiting) options_.frameWaiting();
    }
    if (ended) wake();
}

// ---- the workers ----

HelperServer::ConnectionPointer HelperServer::nextWork() {
    for (auto next = accounts_.takeNext(); next; next = accounts_.takeNext()) {
        const auto found = byID_.find(*next);
        if (found != byID_.end() && !found->second->frames.empty()) return found->second;
        accounts_.closing(*next);  // off the list already: set aside until it leaves the books
    }
    return nullptr;
}

void HelperServer::work(std::stop_token stop) {
    for (;;) {
        ConnectionPointer connection;
        HelperFrame::Frame frame;
        {
            std::unique_lock lock(mutex_);
            if (!workReady_.wait(lock, stop, [&] { return (connection = nextWork()) != nullptr; })) return;
            connection->busy = true;
            frame = std::move(connection->frames.front());
            connection->frames.pop_front();
            ++generation_;
        }
        timesChanged_.notify_all();
        serve(*connection, std::move(frame));
        {
            std::lock_guard lock(mutex_);
            connection->busy = false;
            connection->lastReply = options_.clock->steadyNow();
            if (connection->closing)
                accounts_.closing(connection->id);
            else
                accounts_.served(connection->id, !connection->frames.empty(), *connection->lastReply);
            ++generation_;
        }
        timesChanged_.notify_all();
        workReady_.notify_all();
        wake();  // the loop reads the connection again, or closes it
    }
}

void HelperServer::serve(Connection& connection, HelperFrame::Frame frame) {
    const auto& log = *options_.logger;
    auto finish = [&] {
        std::lock_guard lock(mutex_);
        connection.closing = true;
    };
    if (connection.refused) return finish();
    if (!connection.service) {
        // The caller comes from the socket's peer credentials, looked up at the first frame.
        auto caller = options_.callerFor(static_cast<std::uint32_t>(connection.peer->credentials().uid));
        if (!caller) {
            log.error("Refused a connection from a user without a home folder");
            connection.refused = true;
            return finish();
        }
        // The administrator check is about the peer pinned at accept, never about whatever its pid
        // names later: before and after the authority's answer, the process must still run with
        // the user it connected as (its real and effective user), or the answer does not count.
        connection.service.emplace(
            HelperService::Parts{*caller, options_.configuration, &idle_,
                                 [this, peer = connection.peer] {
                                     if (!options_.isAdministrator || !stillTheCaller(*peer, *options_.logger))
                                         return false;
                                     const bool granted = options_.isAdministrator(*peer);
                                     return granted && stillTheCaller(*peer, *options_.logger);
                                 },
                                 options_.snapshots, options_.logger, options_.clock->now(), options_.recordFolder});
    }
    if (frame.kind != HelperFrame::Kind::request) return finish();
    const bool counted =
        frame.selector != "helloWithReply:" && helper_protocol::makeHelperInterface().find(frame.selector).has_value();
    auto reply = connection.service->handle(frame);
    const auto deadline = options_.clock->steadyNow() + options_.frameDeadline;
    auto written =
        connection.stream.writeAll(HelperFrame::encode(reply), [&] { return options_.clock->steadyNow() >= deadline; });
    if (counted) idle_.requestFinished();
    if (!written) finish();
}

// ---- the time-outs ----

std::optional<support::SteadyTime> HelperServer::deadlineOf(const Connection& connection) const {
    if (connection.busy || connection.closing || !connection.frames.empty()) return std::nullopt;
    if (connection.frameStarted) return *connection.frameStarted + options_.frameDeadline;
    if (!connection.lastReply) return connection.accepted + options_.firstFrameDeadline;
    return *connection.lastReply + options_.idleDeadline;
}

void HelperServer::watchdog(std::stop_token stop) {
    auto& clock = *options_.clock;
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        std::optional<support::SteadyTime> earliest;
        for (const auto& connection : connections_)
            if (auto due = deadlineOf(*connection); due && (!earliest || *due < *earliest)) earliest = due;
        // Any change wakes the wait, so that a newer, earlier deadline counts; without a deadline
        // nothing waits on the clock.
        const std::uint64_t seen = generation_;
        auto changed = [&] { return generation_ != seen; };
        if (!earliest)
            timesChanged_.wait(lock, stop, changed);
        else
            clock.waitUntil(lock, timesChanged_, *earliest, stop, changed);
        const auto now = clock.steadyNow();
        bool expired = false;
        for (auto& connection : connections_) {
            auto due = deadlineOf(*connection);
            if (!due || now < *due) continue;
            connection->stream.shutdown();
            connection->closing = true;
            accounts_.closing(connection->id);
            expired = true;
        }
        if (expired) {
            ++generation_;
            wake();
        }
    }
}

}  // namespace helper

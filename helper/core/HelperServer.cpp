#include "helper/core/HelperServer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>

#include "helper-protocol/HelperFrame.h"

namespace helper {

namespace HelperFrame = helper_protocol::HelperFrame;

struct HelperServer::Connection {
    std::uint64_t id = 0;  ///< the order of acceptance
    platform::UnixStream stream;
    platform::PeerCredentials peer;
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

    bool isIdle() const { return !busy && !closing && frames.empty() && !frameStarted; }
};

HelperServer::HelperServer(platform::UnixListener listener, Options options)
    : listener_(std::move(listener)), options_(std::move(options)), idle_(*options_.clock) {
    options_.workers = std::max<std::size_t>(options_.workers, 1);
    options_.busyPerUser = std::max<std::size_t>(options_.busyPerUser, 1);
    options_.connectionsPerUser = std::max<std::size_t>(options_.connectionsPerUser, 1);
    options_.connections = std::max<std::size_t>(options_.connections, 1);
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
    connections_.clear();
    perUser_.clear();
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
            if (waitingForDescriptors_ && dropOldestIdle(std::nullopt)) waitingForDescriptors_ = false;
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
                // Out of descriptors: the oldest idle connection makes room; with none idle the
                // socket waits (its clients stay queued) until a connection ends.
                std::lock_guard lock(mutex_);
                if (dropOldestIdle(std::nullopt)) continue;
                if (!waitingForDescriptors_)
                    options_.logger->error("Out of descriptors with no idle connection; new ones wait");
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
    auto peer = stream.peerCredentials();
    if (!peer) return false;
    const uid_t user = peer->uid;
    {
        std::lock_guard lock(mutex_);
        // Past a limit, the new connection takes the place of the oldest idle one, or is refused.
        if (perUser_[user] >= options_.connectionsPerUser && !dropOldestIdle(user)) {
            options_.logger->info("Refused a connection of user {}: too many open", user);
            return false;
        }
        if (connections_.size() >= options_.connections && !dropOldestIdle(std::nullopt)) {
            options_.logger->info("Refused a connection: too many open");
            return false;
        }
        auto connection = std::make_shared<Connection>();
        connection->id = nextID_++;
        connection->stream = std::move(stream);
        connection->peer = *peer;
        connection->accepted = options_.clock->steadyNow();
        connections_.push_back(std::move(connection));
        ++perUser_[user];
        ++generation_;
    }
    timesChanged_.notify_all();
    idle_.connectionOpened();
    return true;
}

bool HelperServer::dropOldestIdle(std::optional<uid_t> user) {
    if (!user) {
        // The user with the most connections gives one up first.
        uid_t most = 0;
        std::size_t count = 0;
        for (const auto& connection : connections_) {
            const auto held = perUser_[connection->peer.uid];
            if (connection->isIdle() && held > count) {
                most = connection->peer.uid;
                count = held;
            }
        }
        if (count == 0) return false;
        user = most;
    }
    for (auto& connection : connections_) {
        if (connection->peer.uid != *user || !connection->isIdle()) continue;
        auto dropped = connection;
        close(dropped);
        return true;
    }
    return false;
}

void HelperServer::close(const ConnectionPointer& connection) {
    // Under the mutex, from the event loop, never while a worker serves the connection.
    connection->stream.shutdown();
    connections_.remove(connection);
    if (auto held = perUser_.find(connection->peer.uid); held != perUser_.end() && --held->second == 0)
        perUser_.erase(held);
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
    {
        std::lock_guard lock(mutex_);
        if (ended) {
            connection->closing = true;
        } else {
            for (auto& frame : arrived) connection->frames.push_back(std::move(frame));
            // A frame that has begun must arrive whole within the frame deadline.
            if (!connection->decoder.partial())
                connection->frameStarted.reset();
            else if (!connection->frameStarted || !arrived.empty())
                connection->frameStarted = options_.clock->steadyNow();
        }
        ++generation_;
    }
    timesChanged_.notify_all();
    if (!arrived.empty()) workReady_.notify_all();
    if (ended) wake();
}

// ---- the workers ----

HelperServer::ConnectionPointer HelperServer::nextWork() {
    for (auto& connection : connections_) {
        if (connection->busy || connection->closing || connection->frames.empty()) continue;
        if (busyPerUser_[connection->peer.uid] >= options_.busyPerUser) continue;
        return connection;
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
            ++busyPerUser_[connection->peer.uid];
            frame = std::move(connection->frames.front());
            connection->frames.pop_front();
            ++generation_;
        }
        timesChanged_.notify_all();
        serve(*connection, std::move(frame));
        {
            std::lock_guard lock(mutex_);
            connection->busy = false;
            if (auto busy = busyPerUser_.find(connection->peer.uid); busy != busyPerUser_.end() && --busy->second == 0)
                busyPerUser_.erase(busy);
            connection->lastReply = options_.clock->steadyNow();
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
        auto caller = Caller::make(static_cast<std::uint32_t>(connection.peer.uid));
        if (!caller) {
            log.error("Refused a connection from a user without a home folder");
            connection.refused = true;
            return finish();
        }
        const platform::PeerCredentials credentials = connection.peer;
        // The peer process itself, held for the connection's life: its pid counts only while this
        // very process still runs, so a pid reused by another process after the peer exited never
        // passes the administrator check. Kernels without it leave the pid alone.
        auto process = std::make_shared<platform::UniqueFd>(connection.stream.peerProcessDescriptor());
        connection.service.emplace(HelperService::Parts{
            *caller, options_.configuration, &idle_,
            [this, credentials, process] {
                if (!options_.isAdministrator) return false;
                if (process->valid() && !platform::processDescriptorIsAlive(process->get())) return false;
                const bool granted = options_.isAdministrator(credentials);
                return granted && (!process->valid() || platform::processDescriptorIsAlive(process->get()));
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
            expired = true;
        }
        if (expired) {
            ++generation_;
            wake();
        }
    }
}

}  // namespace helper

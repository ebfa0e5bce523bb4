#include "helper/core/HelperServer.h"

#include <poll.h>

#include "helper-protocol/HelperFrame.h"
#include "platform/UniqueFd.h"

namespace helper {

namespace HelperFrame = helper_protocol::HelperFrame;

struct HelperServer::Connection {
    platform::UnixStream stream;
    std::optional<support::SteadyTime> frameStarted;  ///< under the server's mutex
    bool finished = false;
};

HelperServer::HelperServer(platform::UnixListener listener, Options options)
    : listener_(std::move(listener)), options_(std::move(options)), idle_(*options_.clock) {}

HelperServer::~HelperServer() {
    stop();
}

void HelperServer::stop() {
    stop_.request_stop();
    listener_.shutdown();
    std::lock_guard lock(mutex_);
    for (auto& connection : connections_) connection->stream.shutdown();
    changed_.notify_all();
}

bool HelperServer::run() {
    std::thread acceptor([this] { acceptLoop(); });
    std::jthread watcher([this](std::stop_token stop) { watchdog(stop); });
    const bool idle = idle_.waitUntilIdle(stop_.get_token(), [this] { return !listener_.hasPendingConnection(); });
    stop_.request_stop();
    listener_.shutdown();
    acceptor.join();
    watcher.request_stop();
    {
        std::lock_guard lock(mutex_);
        for (auto& connection : connections_) connection->stream.shutdown();
        changed_.notify_all();
    }
    watcher.join();
    std::list<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        workers.swap(workers_);
    }
    for (auto& worker : workers) worker.thread.join();
    return idle;
}

void HelperServer::acceptLoop() {
    while (!stop_.stop_requested()) {
        auto accepted = listener_.accept();
        if (!accepted) return;
        auto connection = std::make_shared<Connection>();
        connection->stream = std::move(accepted).value();
        std::list<Worker> done;
        {
            std::lock_guard lock(mutex_);
            if (stop_.stop_requested()) return;
            for (auto it = workers_.begin(); it != workers_.end();) {
                auto next = std::next(it);
                if (it->connection->finished) done.splice(done.end(), workers_, it);
                it = next;
            }
            connections_.push_back(connection);
            workers_.push_back(Worker{connection, std::thread([this, connection] { serve(connection); })});
        }
        for (auto& worker : done) worker.thread.join();
    }
}

void HelperServer::serve(std::shared_ptr<Connection> connection) {
    const auto& log = *options_.logger;
    auto finish = [&] {
        std::lock_guard lock(mutex_);
        connections_.remove(connection);
        connection->finished = true;
        connection->stream.shutdown();
    };
    auto peer = connection->stream.peerCredentials();
    std::optional<Caller> caller;
    if (peer) caller = Caller::make(static_cast<std::uint32_t>(peer->uid));
    if (!caller) {
        log.error("Refused a connection from a user without a home folder");
        finish();
        return;
    }
    const platform::PeerCredentials credentials = *peer;
    // The peer process itself, held for the connection's life: its pid counts only while this
    // very process still runs, so a pid reused by another process after the peer exited never
    // passes the administrator check. Kernels without it leave the pid alone.
    auto process = std::make_shared<platform::UniqueFd>(connection->stream.peerProcessDescriptor());
    HelperService service(HelperService::Parts{
        *caller, options_.configuration, &idle_,
        [this, credentials, process] {
            if (!options_.isAdministrator) return false;
            if (process->valid() && !platform::processDescriptorIsAlive(process->get())) return false;
            const bool granted = options_.isAdministrator(credentials);
            return granted && (!process->valid() || platform::processDescriptorIsAlive(process->get()));
        },
        options_.snapshots, options_.logger, options_.clock->now(), options_.recordFolder});
    idle_.connectionOpened();
    const int fd = connection->stream.descriptor();
    for (;;) {
        // Wait for the first byte of a frame without a deadline; from then on the frame has one.
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (stop_.stop_requested()) break;
        {
            std::lock_guard lock(mutex_);
            connection->frameStarted = options_.clock->steadyNow();
            changed_.notify_all();
        }
        auto frame = HelperFrame::read(connection->stream);
        {
            std::lock_guard lock(mutex_);
            connection->frameStarted.reset();
        }
        if (!frame) break;
        if (frame->kind != HelperFrame::Kind::request) break;
        const bool counted = frame->selector != "helloWithReply:" &&
                             helper_protocol::makeHelperInterface().find(frame->selector).has_value();
        auto reply = service.handle(*frame);
        const auto deadline = options_.clock->steadyNow() + options_.frameDeadline;
        auto written = connection->stream.writeAll(HelperFrame::encode(reply),
                                                   [&] { return options_.clock->steadyNow() >= deadline; });
        if (counted) idle_.requestFinished();
        if (!written) break;
    }
    idle_.connectionClosed();
    finish();
}

void HelperServer::watchdog(std::stop_token stop) {
    auto& clock = *options_.clock;
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        auto earliest = support::SteadyTime::max();
        for (auto& connection : connections_)
            if (connection->frameStarted)
                earliest = std::min(earliest, *connection->frameStarted + options_.frameDeadline);
        bool changed = false;
        // Any change of a frame's start wakes the wait, so that a newer, earlier deadline counts.
        auto snapshot = earliest;
        auto moved = [&] {
            auto now = support::SteadyTime::max();
            for (auto& connection : connections_)
                if (connection->frameStarted) now = std::min(now, *connection->frameStarted + options_.frameDeadline);
            changed = now != snapshot;
            return changed;
        };
        // Only a frame under way waits on the clock; without one nothing is due.
        if (snapshot == support::SteadyTime::max())
            changed_.wait(lock, stop, moved);
        else
            clock.waitUntil(lock, changed_, snapshot, stop, moved);
        const auto now = clock.steadyNow();
        for (auto& connection : connections_) {
            if (connection->frameStarted && now >= *connection->frameStarted + options_.frameDeadline) {
                connection->stream.shutdown();
                connection->frameStarted.reset();
            }
        }
    }
}

}  // namespace helper

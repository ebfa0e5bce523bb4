#pragma once
// The helper's listener: accepts connections on its socket (handed down by the service manager or
// opened for tests) and serves them with one event loop and a small pool of workers, never a
// thread per connection:
//
// - The event loop waits (poll) on the socket and on every connection that is not being served,
//   reads what arrives without blocking and cuts it into frames. A connection whose frame is whole
//   goes to the pool; while a worker serves it, its socket is not read.
// - The peer is pinned at accept: the credentials the socket recorded (SO_PEERCRED), a process
//   descriptor of that very process and its start time (platform::PeerProcess). A worker takes the
//   caller from those credentials at the first frame (refusing root and users without a usable
//   home folder), keeps one HelperService per connection, answers the frame and writes the reply.
//   The administrator check asks about that pinned process as the user it connected as, and counts
//   only while the process still runs with that user as its real and effective one (a process
//   that ran a set-user-ID program since is refused, and the refusal logged). An account has at most `busyPerUser` frames served at once, so
//   that one user's slow requests never take every worker.
// - Limits and turns (ConnectionAccounts): connections count against the account of the user who
//   answers for the peer: its own user, or, for a peer inside a user namespace, the user who owns
//   the namespace, so that the identifiers one user maps through a namespace share one account
//   (where the helper may read the namespace: without ptrace access to another user's process,
//   as its unit confines it, each peer counts against its own user, never one shared account). At
//   most `connectionsPerUser` connections of an account and `connections` in all; past a limit, the
//   connection that has waited longest without a whole frame (nothing sent, part of a frame, or
//   idle after a reply) gives way to the new one, which is closed at once when none can. When the
//   process runs out of descriptors, such a connection is closed as well; with none, the socket
//   waits until a connection ends. Queued clients are never left behind by a stopped accept loop.
//   Whole frames are served in turn across accounts, in the order they arrived within an account.
// - Time-outs on the injected clock: the first frame must begin within `firstFrameDeadline` of the
//   connection, a frame that has begun must arrive whole within `frameDeadline`, and a connection
//   with nothing under way is closed `idleDeadline` after its last reply. Others are served
//   meanwhile.
//
// run() returns when the helper has been idle long enough (and, on a shared socket, no connection
// waits in its queue: queued clients stay with the service manager for the next start) or after
// stop().

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <unordered_map>
#include <vector>

#include "helper/core/ConnectionAccounts.h"
#include "helper/core/HelperService.h"
#include "platform/UniqueFd.h"
#include "platform/services/InputWait.h"
#include "platform/services/PeerProcess.h"
#include "platform/services/UnixSocket.h"

namespace helper {

class HelperServer {
public:
    struct Options {
        std::shared_ptr<const HelperConfiguration> configuration;
        /// The administrator check for a peer process: the peer pinned at accept (its pid, start
        /// time and the user it connected as). The server checks before and after that the peer
        /// still runs as that user.
        std::function<bool(const platform::PeerProcess& peer)> isAdministrator;
        support::Clock* clock = nullptr;
        support::Duration frameDeadline = std::chrono::seconds(30);
        support::Duration firstFrameDeadline = std::chrono::seconds(10);
        support::Duration idleDeadline = std::chrono::seconds(60);
        std::size_t connectionsPerUser = 16;
        std::size_t connections = 512;
        std::size_t workers = 4;
        std::size_t busyPerUser = 2;
        const platform::Logger* logger = nullptr;
        std::shared_ptr<LocalSnapshotTool> snapshots;
        /// The journal's folder; empty: the configuration's.
        std::string recordFolder;
        /// The caller of a user (Caller::make when unset).
        std::function<std::optional<Caller>(std::uint32_t uid)> callerFor;
        /// Called (without the server's lock) each time a connection's whole frame is set to wait
        /// for a worker; tests follow the line with it.
        std::function<void()> frameWaiting;
    };

    HelperServer(platform::UnixListener listener, Options options);
    ~HelperServer();
    HelperServer(const HelperServer&) = delete;
    HelperServer& operator=(const HelperServer&) = delete;

    /// Serves until idle (true) or stop() (false).
    bool run();
    void stop();
    IdleExit& idle() { return idle_; }

private:
    struct Connection;
    using ConnectionPointer = std::shared_ptr<Connection>;

    void eventLoop();
    void acceptWaiting();
    bool admit(platform::UnixStream stream);
    bool dropLongestWaiting();
    void readFrom(const ConnectionPointer& connection);
    void close(const ConnectionPointer& connection);
    void work(std::stop_token stop);
    ConnectionPointer nextWork();
    void serve(Connection& connection, helper_protocol::HelperFrame::Frame frame);
    void watchdog(std::stop_token stop);
    std::optional<support::SteadyTime> deadlineOf(const Connection& connection) const;
    void wake();

    platform::UnixListener listener_;
    Options options_;
    IdleExit idle_;
    std::stop_source stop_;
    platform::WakeSignal wakeSignal_;

    std::mutex mutex_;
    std::condition_variable_any workReady_;     ///< a frame waits, or a user's slot came free
    std::condition_variable_any timesChanged_;  ///< a deadline came or went
    std::uint64_t generation_ = 0;              ///< bumped with every change of a deadline
    std::list<ConnectionPointer> connections_;  ///< oldest first; the event loop adds and closes
    std::unordered_map<ConnectionAccounts::ID, ConnectionPointer> byID_;
    ConnectionAccounts accounts_;
    std::uint64_t nextID_ = 0;
    bool waitingForDescriptors_ = false;  ///< out of descriptors with none idle: the socket waits
};

}  // namespace helper

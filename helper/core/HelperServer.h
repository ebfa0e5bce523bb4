#pragma once
// The helper's listener: accepts connections on its socket (handed down by the service manager or
// opened for tests), takes the caller from the socket's peer credentials, refuses root and users
// without a usable home folder, and serves each accepted connection on a thread of its own with
// its own HelperService. A frame that has begun must arrive whole within the frame deadline on the
// injected clock; a client that stalls part-way is dropped then, and others are served meanwhile.
//
// run() returns when the helper has been idle long enough (and, on a shared socket, no connection
// waits in its queue: queued clients stay with the service manager for the next start) or after
// stop().

#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "helper/core/HelperService.h"
#include "platform/services/UnixSocket.h"

namespace helper {

class HelperServer {
public:
    struct Options {
        std::shared_ptr<const HelperConfiguration> configuration;
        /// The administrator check for a peer process (pid as the socket reported it).
        std::function<bool(const platform::PeerCredentials& peer)> isAdministrator;
        support::Clock* clock = nullptr;
        support::Duration frameDeadline = std::chrono::seconds(30);
        const platform::Logger* logger = nullptr;
        std::shared_ptr<LocalSnapshotTool> snapshots;
        /// The journal's folder; empty: the configuration's.
        std::string recordFolder;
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
    void acceptLoop();
    void serve(std::shared_ptr<Connection> connection);
    void watchdog(std::stop_token stop);

    platform::UnixListener listener_;
    Options options_;
    IdleExit idle_;
    std::stop_source stop_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::list<std::shared_ptr<Connection>> connections_;
    struct Worker {
        std::shared_ptr<Connection> connection;
        std::thread thread;
    };
    std::list<Worker> workers_;
};

}  // namespace helper

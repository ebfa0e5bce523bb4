#pragma once
// The scanner's entry point (DiskScanner) and the handle of a running scan (ScanSession):
// progress at any moment, a look at the growing tree, cancellation, and the finished DiskScan
// or ScanError once the last worker has returned. The session owns its worker threads and
// joins them when it goes away, so nothing of a scan runs after its session is gone.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "node-model/DiskScan.h"
#include "scanner/ScanOptions.h"
#include "scanner/Walker.h"
#include "support/Clock.h"
#include "support/Future.h"
#include "support/Result.h"
#include "support/UniqueFunction.h"

namespace scanner {

using ScanOutcome = support::Result<node_model::DiskScan, ScanError>;

struct ScanProgress {
    std::int64_t entriesFound = 0;
    std::int64_t directoriesRead = 0;
    std::uint64_t allocatedBytesFound = 0;
    double elapsedSeconds = 0;
    bool isFinished = false;
    friend bool operator==(const ScanProgress&, const ScanProgress&) = default;
};

/// What a scan takes from its surroundings; tests replace parts of it.
struct ScanEnvironment {
    /// The clock that measures the scan.
    support::Clock* clock = nullptr;  ///< the system clock when null
    /// The change-journal marker taken when a scan starts (the standard one asks the event history).
    std::function<std::optional<node_model::JournalMarker>(const node_model::VolumeIdentity&)> journalMarker;
    /// Whether the clone self-test passed (the process-wide outcome when null).
    std::function<bool()> cloneSelfTestPassed;

    static const ScanEnvironment& standard();
};

class ScanSession {
public:
    ScanSession(std::unique_ptr<Walker> walker, node_model::ScanInfo info, support::Clock& clock);
    /// Cancels a running scan and waits for its threads.
    ~ScanSession();
    ScanSession(const ScanSession&) = delete;
    ScanSession& operator=(const ScanSession&) = delete;

    ScanProgress progress() const;
    /// Runs the body with the current table under the walker's lock.
    template <class F>
    decltype(auto) withTree(F&& body) {
        return walker_->withTree([&](TreeState& state) -> decltype(auto) { return body(std::as_const(state.table)); });
    }
    void cancel();
    bool isCancelled() const { return walker_->isCancelled.load(); }
    const std::string& rootPath() const { return info_.rootPath; }
    const node_model::ScanInfo& startInfo() const { return info_; }

    /// The outcome, resolved once by the last worker; any number of callers may wait on it.
    support::Future<ScanOutcome> result() const { return promise_.future(); }
    /// Waits for the outcome; a stop request cancels the scan first. Valid while the session is.
    const ScanOutcome& wait(std::stop_token stop = {});
    /// Hands the outcome to `receiver`, on the thread that finishes the scan, just before result()
    /// resolves; a finished scan is moved to the receiver and result() then holds its facts over an
    /// empty table, so that the one owner of a scan gets the tree without a copy. False, and the
    /// receiver is dropped uncalled, when the scan had already finished (result() holds it all).
    bool handOver(support::UniqueFunction<void(ScanOutcome)> receiver);

    /// Starts the workers (once); a session that never started them finishes nothing.
    void startWorkers(int count);

    /// The full names of the threads that run scans, by thread ("ScanEngine worker 1", ...);
    /// the kernel keeps a shortened form of at most 15 bytes.
    static std::optional<std::string> threadName(std::thread::id id);
    /// The names of this session's workers, in order.
    std::vector<std::string> workerNames() const;

private:
    void finish();

    std::unique_ptr<Walker> walker_;
    node_model::ScanInfo info_;
    support::Clock& clock_;
    support::SteadyTime startedAt_;
    mutable std::mutex finishedLock_;
    std::optional<support::Duration> finishedAfter_;
    support::UniqueFunction<void(ScanOutcome)> receiver_;  ///< under finishedLock_
    support::Promise<ScanOutcome> promise_;
    std::atomic<std::int64_t> activeWorkers_{0};
    std::vector<std::thread> threads_;
};

namespace DiskScanner {

/// `realpath`, then the resolved path must be a folder (ScanRoot::open, for callers that need only the path).
support::Result<std::string, ScanError> resolveRoot(const std::string& path);
/// The volume facts of a path, read through its ScanRoot.
support::Result<node_model::VolumeIdentity, ScanError> readVolumeIdentity(const std::string& path);

/// A whole scan.
support::Result<std::shared_ptr<ScanSession>, ScanError> start(
    const std::string& root, const ScanOptions& options,
    const ScanEnvironment& environment = ScanEnvironment::standard());
/// The common start; a rescan passes the root of the scan it updates as the policy root.
support::Result<std::shared_ptr<ScanSession>, ScanError> startSession(
    const std::string& root, const ScanOptions& options, const std::optional<std::string>& policyRoot,
    const ScanEnvironment& environment = ScanEnvironment::standard());
/// Everything startSession does but starting the workers (ScanSession::startWorkers).
support::Result<std::shared_ptr<ScanSession>, ScanError> prepareSession(
    const std::string& root, const ScanOptions& options, const std::optional<std::string>& policyRoot,
    const ScanEnvironment& environment = ScanEnvironment::standard());
/// Starts and waits (a stop request cancels).
ScanOutcome scan(const std::string& root, const ScanOptions& options, std::stop_token stop = {},
                 const ScanEnvironment& environment = ScanEnvironment::standard());
/// Rescans one folder of a scan and splices the fresh subtree into it.
support::Result<std::pair<node_model::DiskScan, node_model::NodeIDMap>, ScanError> rescanFolder(
    const node_model::DiskScan& scan, node_model::NodeID folder, const ScanOptions& options, std::stop_token stop = {},
    const ScanEnvironment& environment = ScanEnvironment::standard());

}  // namespace DiskScanner

}  // namespace scanner

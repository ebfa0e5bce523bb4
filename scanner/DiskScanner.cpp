/*
 * Sets up a scan, runs it on worker threads and publishes its outcome once. prepareSession opens
 * the root and settles the device, the skip policy and the clone accounting before any thread
 * exists, then packs them into a Walker and a ScanSession. startWorkers queues the root folder,
 * and the last worker to return runs finish, which takes the tree and resolves the promise.
 * Callers can meanwhile read progress, cancel, or register a receiver, which must happen before
 * finish records the duration. A rescan takes the same path with the old scan's root as policy
 * root and then splices the result.
 */
#include "scanner/DiskScanner.h"

#include <algorithm>
#include <cerrno>
#include <unordered_map>

#include "platform/ProcessResources.h"
#include "platform/files/DeviceNumbers.h"
#include "platform/fsops/FileOps.h"
#include "scanner/CloneSelfTest.h"
#include "scanner/change-journal/ChangeJournal.h"
#include "support/ThreadName.h"

namespace scanner {

using node_model::DiskScan;
using node_model::NodeID;
using node_model::ScanInfo;

namespace {

// Guards the map below, which all sessions of the process share; each access holds it.
std::mutex threadNamesLock;
std::unordered_map<std::thread::id, std::string>& threadNames() {
    static std::unordered_map<std::thread::id, std::string> names;
    return names;
}

// Room for as many nodes as the volume holds files (up to a bound), taken as address space
// only: pages become memory when the scan fills them. Growing the columns step by step would
// copy them and fault their pages in while the workers wait for the tree's lock. A tree has more
// entries than its volume has files in use (every name of a hard-linked file is an entry, and
// files appear while the scan runs), so the room has some to spare: running out of it late in
// a scan would copy the whole table and hold both copies at once.
void reserveForVolume(node_model::NodeTable& table, std::uint64_t inodesInUse) {
    // A volume with 1,000,000 inodes in use gets room for 1,000,000 + 125,000 + 65,536 = 1,190,536
    // nodes. Below 65,536 inodes nothing is reserved, and the upper bound is 16,777,216 nodes.
    constexpr std::uint64_t smallest = 65'536, largest = 16u << 20;
    if (inodesInUse < smallest) return;
    std::uint64_t expected = inodesInUse + inodesInUse / 8 + smallest;
    std::size_t nodes = static_cast<std::size_t>(std::min(expected, largest));
    table.reserveCapacity(nodes, nodes * 24);
}

}  // namespace

const ScanEnvironment& ScanEnvironment::standard() {
    static const ScanEnvironment environment = [] {
        // The clock and the self-test hook stay unset, so prepareSession falls back to the system
        // clock and the process-wide self-test outcome.
        ScanEnvironment standard;
        standard.journalMarker = [](const node_model::VolumeIdentity& volume) {
            return std::optional<node_model::JournalMarker>(ChangeJournal::currentMarker(volume.deviceID));
        };
        return standard;
    }();
    return environment;
}

// The steady clock is read here, so the measured duration starts with the construction of the
// session, not with startWorkers.
ScanSession::ScanSession(std::unique_ptr<Walker> walker, ScanInfo info, support::Clock& clock)
    : walker_(std::move(walker)), info_(std::move(info)), clock_(clock), startedAt_(clock.steadyNow()) {}

ScanSession::~ScanSession() {
    // Comes first so that the joins below wait only for workers that are stopping, not for the
    // whole walk.
    walker_->cancel();
    {
        std::lock_guard lock(threadNamesLock);
        // The names must go before the joins: a joined or detached std::thread no longer reports
        // the id under which its name is stored.
        for (auto& t : threads_) threadNames().erase(t.get_id());
    }
    for (auto& t : threads_) {
        if (!t.joinable()) continue;
        // A continuation run by the last worker may drop the last reference to the session;
        // that worker touches nothing of the session after it resolved the outcome.
        if (t.get_id() == std::this_thread::get_id()) {
            // A thread cannot join itself, and destroying a std::thread that is still joinable
            // would end the process.
            t.detach();
        } else {
            t.join();
        }
    }
}

std::vector<std::string> ScanSession::workerNames() const {
    std::vector<std::string> names;
    for (const auto& t : threads_) names.push_back(threadName(t.get_id()).value_or(""));
    return names;
}

std::optional<std::string> ScanSession::threadName(std::thread::id id) {
    // The name is returned as a copy, so it stays valid after the session removes its entry.
    std::lock_guard lock(threadNamesLock);
    auto it = threadNames().find(id);
    if (it == threadNames().end()) return std::nullopt;
    return it->second;
}

void ScanSession::startWorkers(int count) {
    // A second call on the same session fails here, since threads_ is never emptied.
    PARDLE_PRECONDITION(threads_.empty() && count >= 1);
    // The full count is stored before the first thread starts. Counting up per thread would let a
    // quick first worker see itself as the last and finish the scan while others were still being
    // created.
    activeWorkers_.store(count);
    walker_->queue.push({DirectoryJob{NodeID::root, {}, nullptr}});
    threads_.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
        std::string name = "ScanEngine worker " + std::to_string(i);
        // Held across both the creation of the thread and the storing of its name, so a threadName
        // lookup made by the new worker waits until its name is there.
        std::lock_guard lock(threadNamesLock);
        threads_.emplace_back([this, name] {
            support::detail::nameCurrentThread(name);
            walker_->runWorker();
            // fetch_sub returns the value before the subtraction: with three workers the calls
            // return 3, 2 and 1, and only the one that gets 1 runs finish.
            if (activeWorkers_.fetch_sub(1) == 1) finish();
        });
        threadNames()[threads_.back().get_id()] = name;
    }
}

void ScanSession::finish() {
    support::Duration duration = clock_.steadyNow() - startedAt_;
    support::UniqueFunction<void(ScanOutcome)> receiver;
    {
        // Recording the duration and taking the receiver under one lock decides the race with
        // handOver: a receiver is either stored in time and called below, or refused because
        // finishedAfter_ is set. The receiver itself runs outside the lock, so it may call
        // progress or handOver without a deadlock.
        std::lock_guard lock(finishedLock_);
        finishedAfter_ = duration;
        receiver = std::move(receiver_);
    }
    // From here on a cancel no longer changes the kind of outcome: the flag is tested once, and a
    // scan that passes is delivered as finished.
    if (walker_->isCancelled.load()) {
        auto promise = promise_;  // the session may go away while the waiters run
        if (receiver) receiver(ScanOutcome(support::unexpected(ScanError::cancelled())));
        promise.resolve(ScanOutcome(support::unexpected(ScanError::cancelled())));
        return;
    }
    TreeState state = walker_->takeTree();
    // Works on a copy because startInfo and rootPath hand out references to info_, which other
    // threads may be reading.
    ScanInfo info = info_;
    info.duration = support::secondsOf(duration);
    info.counts = state.counts;
    info.issues = std::move(state.issues);
    // Orders the issues by node, as workers add them in no fixed order; issues of the same node
    // keep their relative order.
    std::stable_sort(info.issues.begin(), info.issues.end(),
                     [](const node_model::ScanIssue& a, const node_model::ScanIssue& b) { return a.node < b.node; });
    // As in the cancelled case, the local copy keeps the promise usable if a waiter drops the
    // session during resolve.
    auto promise = promise_;
    if (receiver) {
        // The table is moved to the receiver and the facts are copied, because the promise below
        // still needs the facts.
        receiver(ScanOutcome(DiskScan{std::move(state.table), info}));
        promise.resolve(
            ScanOutcome(DiskScan{node_model::NodeTable(node_model::NodeTable::Columns{}), std::move(info)}));
        return;
    }
    promise.resolve(ScanOutcome(DiskScan{std::move(state.table), std::move(info)}));
}

bool ScanSession::handOver(support::UniqueFunction<void(ScanOutcome)> receiver) {
    std::lock_guard lock(finishedLock_);
    // Once finish has recorded the duration, nobody would call a receiver stored here.
    if (finishedAfter_) return false;
    receiver_ = std::move(receiver);
    return true;
}

ScanProgress ScanSession::progress() const {
    std::optional<support::Duration> finished;
    {
        // Only the finishing time needs the lock. The counters are read one by one with relaxed
        // order, so during a scan they may belong to slightly different moments. isFinished can
        // turn true shortly before the result resolves.
        std::lock_guard lock(finishedLock_);
        finished = finishedAfter_;
    }
    ScanProgress p;
    p.entriesFound = walker_->entriesFound.load(std::memory_order_relaxed);
    p.directoriesRead = walker_->directoriesRead.load(std::memory_order_relaxed);
    p.allocatedBytesFound = walker_->allocatedFound.load(std::memory_order_relaxed);
    p.elapsedSeconds = support::secondsOf(finished ? *finished : clock_.steadyNow() - startedAt_);
    p.isFinished = finished.has_value();
    return p;
}

void ScanSession::cancel() {
    walker_->cancel();
}

const ScanOutcome& ScanSession::wait(std::stop_token stop) {
    auto future = result();
    if (future.wait(stop) == support::WaitResult::stopped) {
        // Cancelling only asks the workers to stop; the second wait, without the token, lasts
        // until the last of them has resolved the outcome. If the scan finished just before the
        // cancel, its full result is returned.
        cancel();
        future.wait();
    }
    return *future.tryGet();
}

namespace DiskScanner {

support::Result<std::string, ScanError> resolveRoot(const std::string& path) {
    auto root = ScanRoot::open(path);
    if (!root) return support::unexpected(std::move(root).error());
    return std::move(root->path);
}

support::Result<node_model::VolumeIdentity, ScanError> readVolumeIdentity(const std::string& path) {
    auto root = ScanRoot::open(path);
    if (!root) return support::unexpected(std::move(root).error());
    return std::move(root->volume);
}

support::Result<std::shared_ptr<ScanSession>, ScanError> start(const std::string& root, const ScanOptions& options,
                                                               const ScanEnvironment& environment) {
    // Without a policy root the scan's own root takes that role.
    return startSession(root, options, std::nullopt, environment);
}

support::Result<std::shared_ptr<ScanSession>, ScanError> startSession(const std::string& root,
                                                                      const ScanOptions& options,
                                                                      const std::optional<std::string>& policyRoot,
                                                                      const ScanEnvironment& environment) {
    // The workers start only after preparation succeeded; on an error no thread was ever created.
    auto session = prepareSession(root, options, policyRoot, environment);
    if (session) (*session)->startWorkers(options.effectiveThreadCount());
    return session;
}

support::Result<std::shared_ptr<ScanSession>, ScanError> prepareSession(const std::string& root,
                                                                        const ScanOptions& options,
                                                                        const std::optional<std::string>& policyRoot,
                                                                        const ScanEnvironment& environment) {
    // The root is resolved and opened once; everything else about it comes from that handle.
    auto opened = ScanRoot::open(root);
    if (!opened) return support::unexpected(std::move(opened).error());
    ScanRoot& scanRoot = *opened;
    const std::string rootPath = scanRoot.path;
    platform::raiseOpenFileLimit(4096);
    const node_model::VolumeIdentity& volume = scanRoot.volume;
    // Tested before the self-test, the journal and the table, so a refused network volume costs
    // none of them.
    if (!volume.isLocal && !options.allowsNetworkVolumes)
        return support::unexpected(ScanError::networkVolume(rootPath));

    // The self-test is consulted only if the caller wants clones counted once and the file system
    // can clone at all. If it fails, the scan still runs and counts each path in full.
    bool clonesOnce = false;
    if (options.countsClonesOnce && fileSystemClones(volume.fileSystemType)) {
        clonesOnce =
            environment.cloneSelfTestPassed ? environment.cloneSelfTestPassed() : CloneSelfTest::outcome().passed;
    }
    std::optional<node_model::JournalMarker> journal;
    // Taken before any worker lists a folder, so changes made during the scan come later than the
    // marker.
    if (environment.journalMarker) journal = environment.journalMarker(volume);

    ScanPolicy policy(policyRoot ? *policyRoot : rootPath, Firmlink::loadAll(), options.skippedFolders);

    // A whole scan stays on the device of its root. A rescan uses the device of the old scan's
    // root instead, so a folder that has since become a mount point does not bring another volume
    // into the tree. If that root cannot be examined, the folder's own device remains.
    std::int32_t rootDevice = volume.deviceID;
    std::uint32_t rootModified = 0;
    std::optional<node_model::ScanIssue::Reason> skippedRoot;
    if (policyRoot) {
        // The scan this one updates stays on its own device.
        if (auto status = platform::statusAtPath(*policyRoot))
            rootDevice = platform::deviceNumber32(static_cast<dev_t>(status->device));
        if (*policyRoot != rootPath) {
            // Applies only to a rescan below the old root: the folder becomes an ordinary node
            // again after splicing, so it needs its modification time and the skip rule it would
            // meet in a whole scan.
            rootModified = clampedModified(scanRoot.modifiedSeconds);
            skippedRoot = policy.rootSkipReason(rootPath);
        }
    }

    node_model::NodeTable table(rootPath, node_model::NodeKind::directory, node_model::NodeSizes::zero, rootModified,
                                options.tracksFreeable);
    reserveForVolume(table, scanRoot.inodesInUse);
    support::Clock& clock = environment.clock ? *environment.clock : support::SystemClock::shared();
    ScanInfo info;
    info.rootPath = rootPath;
    info.startedAt = clock.now();
    info.duration = 0;
    // Copied here, since `volume` refers into scanRoot, which is moved into the walker below.
    info.volume = volume;
    info.tracksFreeable = options.tracksFreeable;
    info.cloneAccounting =
        clonesOnce ? node_model::CloneAccounting::countedOnce : node_model::CloneAccounting::countedPerPath;
    info.journal = journal;

    auto walker = std::make_unique<Walker>(std::move(scanRoot), options, std::move(policy), rootDevice, clonesOnce,
                                           skippedRoot, std::move(table));
    return std::make_shared<ScanSession>(std::move(walker), std::move(info), clock);
}

ScanOutcome scan(const std::string& root, const ScanOptions& options, std::stop_token stop,
                 const ScanEnvironment& environment) {
    auto session = start(root, options, environment);
    if (!session) return support::unexpected(session.error());
    // Returns a copy of the outcome, because the session that holds it ends with this function.
    return (*session)->wait(stop);
}

support::Result<std::pair<DiskScan, node_model::NodeIDMap>, ScanError> rescanFolder(
    const DiskScan& scan, NodeID folder, const ScanOptions& options, std::stop_token stop,
    const ScanEnvironment& environment) {
    PARDLE_PRECONDITION(folder.value < scan.tree.count());
    std::string path = scan.tree.path(folder);
    ScanOptions rescanOptions = options;
    // Both settings follow the old scan rather than the caller, so that the fresh subtree is
    // measured like the tree around it.
    rescanOptions.tracksFreeable = scan.info.tracksFreeable;
    rescanOptions.countsClonesOnce = scan.info.cloneAccounting == node_model::CloneAccounting::countedOnce;
    auto session = startSession(path, rescanOptions, scan.info.rootPath, environment);
    if (!session) return support::unexpected(session.error());
    // Refers to the outcome held by the session, so the session must stay alive until the splice
    // is done.
    const ScanOutcome& fresh = (*session)->wait(stop);
    if (!fresh) return support::unexpected(fresh.error());
    // The scan succeeded, yet its tree may not fit in place of this node; the old scan is then
    // left as it was.
    if (!scan.tree.canSplice(fresh->tree, folder)) return support::unexpected(ScanError::notADirectory(path));
    return scan.splicing(*fresh, folder);
}

}  // namespace DiskScanner
}  // namespace scanner

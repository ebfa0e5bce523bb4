/*
 * Runs whole scans over temporary trees and compares the node tree, counts and issues with what
 * was put on disk. DiskScanner::start or scan drives most tests; some build a Walker and a
 * ScanSession by hand to choose the node table, or call the walker's readFolder directly to
 * control what happens between two folders. Workers merge their folders under the tree's lock, so
 * a test that holds it through withTree can cancel while the scan is certain to be unfinished.
 * Node numbers depend on the order of merging, so trees from different scans are compared by path.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <thread>
#include <tuple>

#include "scanner/DiskScanner.h"
#include "scanner/Walker.h"
#include "scanner/tests/Fixtures.h"
#include "support/Clock.h"
#include "support/Future.h"
#include "support/ThreadName.h"

namespace scanner {
namespace {

using node_model::DiskScan;
using node_model::NodeFlags;
using node_model::NodeID;
using node_model::NodeKind;
using node_model::NodeSizes;
using Reason = node_model::ScanIssue::Reason;
using testing::TempTree;

ScanOptions options(int threads = 4, PathSet skipped = {}) {
    return ScanOptions{.threadCount = threads, .skippedFolders = std::move(skipped)};
}

// For roots that have to be scannable; tests that expect a failure call the scanner themselves and
// look at the error.
DiskScan scanned(const std::string& root, const ScanOptions& o = options()) {
    auto outcome = DiskScanner::scan(root, o);
    EXPECT_TRUE(outcome) << (outcome ? "" : outcome.error().message());
    return *outcome;
}

// A missing path is recorded as a failure and the root is returned in its place, so the test can
// go on without reading an empty optional.
NodeID node(const DiskScan& scan, const std::string& path) {
    auto id = scan.tree.nodeAtPath(path);
    EXPECT_TRUE(id) << path;
    return id.value_or(NodeID::root);
}

// Uses lstat so that a symlink is measured itself and not its target. The result is in bytes, as
// st_blocks counts 512-byte units.
std::uint64_t blocksOf(const std::string& path) {
    struct stat st;
    ::lstat(path.c_str(), &st);
    return static_cast<std::uint64_t>(st.st_blocks) * 512;
}

// A small tree with the hard cases; the same at every thread count.
void build(const TempTree& t) {
    // Makes 14 entries: five folders, seven names of files and two symlinks. Three of the file
    // names are links to one inode, which leaves two hard-link duplicates. Several tests rely on
    // these numbers, so a new entry here changes their expected counts.
    t.folder("a");
    t.folder("a/b");
    t.folder("empty");
    t.file("a/one", 5000);
    t.file("a/b/two", 100);
    t.hardLink("a/one", "a/one-again");    // inside one folder
    t.hardLink("a/one", "a/b/one-there");  // across folders
    t.sparseFile("a/sparse", 4 << 20);
    // Points back to an ancestor, so a walk that followed it would go round in circles. Its own
    // logical size is the length of the target, four bytes.
    t.symlink("../a", "a/b/loop");  // never followed
    t.symlink("/", "a/to-root");
    t.folder("bad-\xff-name");
    t.file("bad-\xff-name/inside", 3000);
    t.folder("bad-\xff-name/deeper");
    t.file("bad-\xff-name/deeper/more", 10);
}

TEST(DiskScanner, ScansTheHardCasesTheSameAtEveryThreadCount) {
    TempTree t;
    build(t);
    for (int threads : {1, 2, 8}) {
        DiskScan scan = scanned(t.root(), options(threads));
        const auto& c = scan.info.counts;
        // The 14 entries and the root, which has a row in the tree but isn't counted as an entry.
        EXPECT_EQ(scan.tree.count(), 15u) << threads;
        EXPECT_EQ(c.entries, 14);
        EXPECT_EQ(c.directories, 5);
        EXPECT_EQ(c.files, 7);
        EXPECT_EQ(c.symlinks, 2);
        EXPECT_EQ(c.hardLinkDuplicates, 2);
        EXPECT_TRUE(scan.info.issues.empty());
        // One of the three links carries the sizes, the others none and the flag.
        int full = 0, duplicates = 0;
        // Which link is met first can change with the threads, so the loop counts the roles and
        // does not tie them to a name.
        for (auto path : {"a/one", "a/one-again", "a/b/one-there"}) {
            NodeID id = node(scan, t.path(path));
            if (scan.tree.flags(id).contains(NodeFlags::hardLinkDuplicate)) {
                ++duplicates;
                EXPECT_EQ(scan.tree.sizes(id), NodeSizes::zero);
            } else {
                ++full;
                EXPECT_EQ(scan.tree.sizes(id).logical, 5000u);
            }
        }
        EXPECT_EQ(full, 1);
        EXPECT_EQ(duplicates, 2);
        NodeID sparse = node(scan, t.path("a/sparse"));
        EXPECT_TRUE(scan.tree.flags(sparse).contains(NodeFlags::sparse));
        EXPECT_EQ(scan.tree.sizes(sparse).logical, 4u << 20);
        EXPECT_EQ(scan.tree.sizes(sparse).allocated, blocksOf(t.path("a/sparse")));
        EXPECT_EQ(scan.tree.kind(node(scan, t.path("a/b/loop"))), NodeKind::symlink);
        EXPECT_EQ(scan.tree.children(node(scan, t.path("empty"))).size(), 0);
        // The folder whose name is not UTF-8 is entered and keeps its whole subtree.
        auto bad = scan.tree.nodeAtPath(t.path("bad-\xff-name"));
        ASSERT_TRUE(bad);
        // The stored bytes stay as they are on disk, while the name for display has the invalid
        // byte replaced by the three-byte replacement character U+FFFD.
        EXPECT_EQ(scan.tree.nameBytes(*bad), "bad-\xff-name");
        EXPECT_EQ(scan.tree.name(*bad), "bad-\xef\xbf\xbd-name");
        EXPECT_EQ(scan.tree.children(*bad).size(), 2);
        // 3000 bytes in the folder and 10 in the one below it. Folders add no logical size of
        // their own.
        EXPECT_EQ(scan.tree.sizes(*bad).logical, 3010u);
        // Parents before children, sizes summed upward.
        for (std::size_t i = 1; i < scan.tree.count(); ++i) {
            EXPECT_LT(scan.tree.parent(NodeID(static_cast<std::uint32_t>(i)))->value, i);
        }
        // The 5000 bytes behind three names enter the sum once. The sparse file counts with its
        // full logical 4 MiB, however few blocks it has.
        EXPECT_EQ(scan.tree.sizes(NodeID::root).logical, 5000u + 100 + (4u << 20) + 3010 +
                                                             scan.tree.sizes(node(scan, t.path("a/b/loop"))).logical +
                                                             scan.tree.sizes(node(scan, t.path("a/to-root"))).logical);
    }
}

TEST(DiskScanner, WorkersWritingRowsWhileTheTableGrowsGiveTheSameTree) {
    // A table without room reserved up front must move its columns several times while workers
    // write rows outside the lock; every node comes out as a one-thread scan of the same tree
    // gives it.
    TempTree t;
    for (int i = 0; i < 600; ++i) {
        std::string folder = "f" + std::to_string(i);
        t.folder(folder);
        t.folder(folder + "/sub");
        t.file(folder + "/a-file-with-a-longer-name-" + std::to_string(i), static_cast<std::size_t>(i));
        t.file(folder + "/sub/x", 4096);
    }
    // Keyed by path because the same file can have a different number in each scan. The value
    // holds kind, flags, sizes, time and number of children, so a row written to the wrong place
    // shows up as a difference.
    auto byPath = [](const node_model::NodeTable& table) {
        std::map<std::string, std::tuple<NodeKind, std::uint8_t, NodeSizes, std::uint32_t, std::int64_t>> nodes;
        for (std::uint32_t i = 0; i < table.count(); ++i) {
            NodeID id(i);
            nodes[table.path(id)] = {table.kind(id), table.flags(id).value, table.sizes(id), table.modifiedTime(id),
                                     table.children(id).size()};
        }
        return nodes;
    };
    DiskScan one = scanned(t.root(), options(1));
    auto root = ScanRoot::open(t.root());
    ASSERT_TRUE(root);
    // Has to be read before root is moved into the walker below.
    const std::int32_t device = root->volume.deviceID;
    node_model::NodeTable unreserved(t.root(), NodeKind::directory, NodeSizes::zero, 0, false);
    // Checks the premise of the test: with room already there, the columns might never move and
    // the case would not be covered.
    ASSERT_FALSE(unreserved.hasRoomFor(1024, 0));
    // Builds the walker by hand because this is how the test can supply its own table. The session
    // then takes over the walker, and eight workers share it.
    auto walker = std::make_unique<Walker>(std::move(*root), options(8), ScanPolicy(t.root(), {}, {}), device, false,
                                           std::nullopt, std::move(unreserved));
    node_model::ScanInfo info = one.info;
    ScanSession session(std::move(walker), info, support::SystemClock::shared());
    session.startWorkers(8);
    // A reference to the outcome that the session keeps, so the session must stay alive as long as
    // it is used.
    const ScanOutcome& eight = session.wait();
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->tree.count(), one.tree.count());
    // Each of the 600 rounds adds a folder, its subfolder and two files, which with the root makes
    // 2401 rows.
    EXPECT_EQ(eight->tree.count(), 1u + 600 * 4);
    EXPECT_EQ(byPath(eight->tree), byPath(one.tree));
    EXPECT_EQ(eight->info.counts, one.info.counts);
}

TEST(DiskScanner, ATreeLargerThanTheRoomReservedForItGivesTheSameTree) {
    // The room reserved up front (with its pages faulted in ahead of the workers) runs out in
    // the middle of the scan: the columns move while other workers read folders, and the rows
    // go on in the new columns. Every node comes out as a one-thread scan gives it.
    TempTree t;
    // Gives 34 times 2001 rows plus the root, 68035 in all. The number must stay above the room
    // reserved below, or the columns would never have to move.
    const int folders = 34, filesPerFolder = 2000;
    for (int i = 0; i < folders; ++i) {
        std::string folder = "f" + std::to_string(i);
        t.folder(folder);
        for (int j = 0; j < filesPerFolder; ++j) t.file(folder + "/" + std::to_string(j) + "-entry");
    }
    DiskScan one = scanned(t.root(), options(1));
    ASSERT_EQ(one.tree.count(), 1u + folders * (1 + filesPerFolder));
    auto root = ScanRoot::open(t.root());
    ASSERT_TRUE(root);
    const std::int32_t device = root->volume.deviceID;
    node_model::NodeTable reserved(t.root(), NodeKind::directory, NodeSizes::zero, 0, false);
    reserved.reserveCapacity(TablePrefaulter::rowsAhead + 1000, 16 * (TablePrefaulter::rowsAhead + 1000));
    // Makes sure that the reservation really is too small. If rowsAhead grew past the size of this
    // tree, the test would stop here instead of passing without a move.
    ASSERT_LT(reserved.columns().parents.capacity(), one.tree.count());
    auto walker = std::make_unique<Walker>(std::move(*root), options(8), ScanPolicy(t.root(), {}, {}), device, false,
                                           std::nullopt, std::move(reserved));
    ScanSession session(std::move(walker), one.info, support::SystemClock::shared());
    session.startWorkers(8);
    const ScanOutcome& eight = session.wait();
    ASSERT_TRUE(eight);
    ASSERT_EQ(eight->tree.count(), one.tree.count());
    for (std::uint32_t i = 0; i < one.tree.count(); ++i) {
        NodeID id(i);
        // Looks up the path of each node from the first scan. As both trees have the same count,
        // finding every path also means that the second tree has no extra ones.
        auto same = eight->tree.nodeAtPath(one.tree.path(id));
        ASSERT_TRUE(same) << one.tree.path(id);
        EXPECT_EQ(eight->tree.kind(*same), one.tree.kind(id));
        EXPECT_EQ(eight->tree.sizes(*same), one.tree.sizes(id));
        EXPECT_EQ(eight->tree.modifiedTime(*same), one.tree.modifiedTime(id));
        EXPECT_EQ(eight->tree.children(*same).size(), one.tree.children(id).size());
    }
    EXPECT_EQ(eight->info.counts, one.info.counts);
}

TEST(DiskScanner, RootErrors) {
    TempTree t;
    t.file("plain", 10);
    t.folder("real");
    t.symlink("real", "link");
    // All three fail in start itself, before there is a session to wait for. The error names the
    // whole path asked for, even when its parent is what is missing.
    struct Case {
        std::string path;
        ScanError expected;
    } cases[] = {
        {t.path("plain"), ScanError::notADirectory(t.path("plain"))},
        {t.path("missing"), ScanError::cannotOpen({"open", t.path("missing"), ENOENT})},
        {t.path("missing/deeper"), ScanError::cannotOpen({"open", t.path("missing/deeper"), ENOENT})},
    };
    for (const auto& c : cases) {
        auto started = DiskScanner::start(c.path, options());
        ASSERT_FALSE(started) << c.path;
        EXPECT_EQ(started.error(), c.expected);
    }
    EXPECT_TRUE(ScanError::cannotOpen({"open", t.path("missing"), ENOENT})
                    .message()
                    .ends_with(std::string(std::strerror(ENOENT)) + "."));
    // A root given through a symlink scans the target and records its path.
    DiskScan viaLink = scanned(t.path("link"));
    // Later lookups by path have to use the resolved path, as the nodes are not filed under the
    // name of the link.
    EXPECT_EQ(viaLink.info.rootPath, t.path("real"));
}

TEST(DiskScanner, AFolderThatCannotBeReadIsFlaggedAndTheWalkGoesOn) {
    TempTree t;
    t.folder("open");
    t.file("open/f", 10);
    t.folder("closed", 0700);
    t.file("closed/secret", 10);
    t.folder("skipped");
    t.file("skipped/x", 10);
    // As nobody, "closed" cannot be opened; "skipped" is left out by the options.
    int status = testing::exitCodeAsNobody([&] {
        // Each check returns a number of its own, so the exit code tells which one failed; 0 means
        // that all of them held.
        auto outcome = DiskScanner::scan(t.root(), options(3, {t.path("skipped")}));
        if (!outcome) return 1;
        const DiskScan& scan = *outcome;
        auto closed = scan.tree.nodeAtPath(t.path("closed"));
        auto skipped = scan.tree.nodeAtPath(t.path("skipped"));
        if (!closed || !skipped) return 2;
        if (!scan.tree.flags(*closed).contains(NodeFlags::unreadable)) return 3;
        // Both folders carry the same flag. Only the reason in the issue tells a folder that was
        // left out from one that refused to open.
        if (!scan.tree.flags(*skipped).contains(NodeFlags::unreadable)) return 4;
        if (scan.tree.children(*skipped).size() != 0) return 5;
        if (scan.info.issues.size() != 2) return 6;
        for (const auto& issue : scan.info.issues) {
            if (issue.node == *closed && (issue.reason != Reason::permissionDenied || issue.errorCode != EACCES))
                return 7;
            // The skipped folder has no error code, since no system call failed for it.
            if (issue.node == *skipped && (issue.reason != Reason::needsPermission || issue.errorCode)) return 8;
        }
        if (!scan.tree.nodeAtPath(t.path("open/f"))) return 9;
        // Issues in ascending node order.
        if (scan.info.issues[0].node > scan.info.issues[1].node) return 10;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

// Runs one folder job through a walker of the tree, as a worker would.
struct SingleWalker {
    // Runs without a session or threads, so a test decides when each folder is read and can change
    // the disk in between. The device number is looked up separately from opening the root.
    explicit SingleWalker(const std::string& root)
        : walker(opened(root), options(), ScanPolicy(root, {}, {}), rootDevice(root), false, std::nullopt,
                 node_model::NodeTable(root, NodeKind::directory, NodeSizes::zero, 0, false)) {}
    static ScanRoot opened(const std::string& root) { return std::move(ScanRoot::open(root).value()); }
    static std::int32_t rootDevice(const std::string& root) { return DiskScanner::readVolumeIdentity(root)->deviceID; }
    Walker walker;
    DirectoryReader reader{false};
    Walker::Scratch scratch;
};

TEST(Walker, AFolderThatVanishesOrTurnsIntoALinkBeforeItIsOpened) {
    TempTree t;
    t.folder("gone");
    t.folder("swapped");
    t.folder("target");
    SingleWalker w(t.root());
    // Reading the root gives one job for each subfolder but opens none of them yet. The changes
    // that follow thus fall between listing a folder and opening it, which in a real scan would
    // depend on timing.
    auto jobs = w.walker.readFolder(DirectoryJob{NodeID::root, {}, nullptr}, w.reader, w.scratch);
    ASSERT_EQ(jobs.size(), 3u);
    ::rmdir(t.path("gone").c_str());
    ::rmdir(t.path("swapped").c_str());
    // The link leads to a folder that exists, so opening it would succeed if links were followed.
    // The error expected below shows that they are not.
    t.symlink("target", "swapped");
    for (const auto& job : jobs) {
        EXPECT_TRUE(w.walker.readFolder(job, w.reader, w.scratch).empty());
    }
    TreeState state = w.walker.takeTree();
    // Only the two changed folders leave an issue; target is read normally and, being empty, gives
    // no jobs.
    ASSERT_EQ(state.issues.size(), 2u);
    for (const auto& issue : state.issues) {
        std::string name = state.table.name(issue.node);
        EXPECT_TRUE(state.table.flags(issue.node).contains(NodeFlags::unreadable));
        if (name == "gone") {
            EXPECT_EQ(issue.reason, Reason::hiddenOrRemoved);
            EXPECT_EQ(issue.errorCode, ENOENT);
        } else {
            EXPECT_EQ(name, "swapped");
            EXPECT_EQ(issue.reason, Reason::readError);
            // Which error a refused link gives depends on the platform and on whether the open
            // also asks for a directory, so both are accepted.
            EXPECT_TRUE(issue.errorCode == ELOOP || issue.errorCode == ENOTDIR) << *issue.errorCode;
        }
    }
}

TEST(Walker, AFolderOnAnotherDeviceIsNotEntered) {
    // /proc is another file system below "/": a job for it is recorded as a mount point.
    Walker walker(SingleWalker::opened("/"), options(), ScanPolicy("/tmp", {}, {}), SingleWalker::rootDevice("/"),
                  false, std::nullopt, node_model::NodeTable("/", NodeKind::directory, NodeSizes::zero, 0, false));
    DirectoryReader reader(false);
    Walker::Scratch scratch;
    // Reads just the top folder; none of the returned jobs is run, so the state below comes from
    // that single listing.
    auto jobs = walker.readFolder(DirectoryJob{NodeID::root, {}, nullptr}, reader, scratch);
    TreeState state = walker.takeTree();
    auto proc = state.table.nodeAtPath("/proc");
    ASSERT_TRUE(proc);
    EXPECT_TRUE(state.table.flags(*proc).contains(NodeFlags::notEntered));
    bool found = false;
    // Searches for the one issue instead of counting them, since a machine can have other mounts
    // directly below the root.
    for (const auto& issue : state.issues) found |= issue.node == *proc && issue.reason == Reason::mountPoint;
    EXPECT_TRUE(found);
    for (const auto& job : jobs) EXPECT_NE(job.rawName, "proc");
}

TEST(ScanSession, ResultProgressAndClock) {
    TempTree t;
    build(t);
    // The environment holds only a pointer to this clock. It is declared ahead of the session and
    // so outlives it.
    support::ManualClock clock;
    ScanEnvironment environment;
    environment.clock = &clock;
    environment.journalMarker = [](const node_model::VolumeIdentity&) {
        return std::optional<node_model::JournalMarker>(node_model::JournalMarker{42, "uuid"});
    };
    auto started = DiskScanner::start(t.root(), options(2), environment);
    ASSERT_TRUE(started);
    auto session = *started;
    ScanProgress early = session->progress();
    // The workers may already be busy, but elapsed time comes from the clock in the environment,
    // which moves only when the test advances it.
    EXPECT_EQ(early.elapsedSeconds, 0.0);  // the manual clock has not moved
    // The scan may finish before or after this step, so its duration is either 0 or 1.5 seconds.
    // The checks below compare with the recorded value for that reason and not with 1.5.
    clock.advance(1.5);
    const ScanOutcome& first = session->wait();
    ASSERT_TRUE(first);
    ScanProgress done = session->progress();
    EXPECT_TRUE(done.isFinished);
    EXPECT_EQ(done.entriesFound, 14);
    // The five folders and the root, which is read too. The 14 entries above leave the root out.
    EXPECT_EQ(done.directoriesRead, 6);
    clock.advance(10);
    // Ten more seconds have passed on the clock, but the time stopped with the scan, and the same
    // value is stored as its duration.
    EXPECT_EQ(session->progress().elapsedSeconds, done.elapsedSeconds);
    EXPECT_EQ(first->info.duration, done.elapsedSeconds);
    EXPECT_EQ(first->info.journal, (node_model::JournalMarker{42, "uuid"}));
    EXPECT_EQ(first->info.cloneAccounting, node_model::CloneAccounting::countedPerPath);
    // Awaited again: the same outcome.
    const ScanOutcome& second = session->result().get();
    // Compares addresses: wait and the future give access to one stored outcome, not to two equal
    // copies.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(session->rootPath(), t.root());
}

TEST(ScanSession, WorkerThreadsCarryTheirNames) {
    TempTree t;
    build(t);
    auto session = *DiskScanner::start(t.root(), options(3));
    EXPECT_EQ(session->workerNames(),
              (std::vector<std::string>{"ScanEngine worker 1", "ScanEngine worker 2", "ScanEngine worker 3"}));
    session->wait();
    // Linux keeps at most 15 characters of a thread name besides the terminator, and this one has
    // 19.
    EXPECT_EQ(support::shortThreadName("ScanEngine worker 1").size(), 15u);
}

TEST(ScanSession, CancellingMidScanGivesCancelled) {
    TempTree t;
    build(t);
    // Sets up the session without starting workers, so the test can take the lock first and start
    // them while holding it. With start they would already be running.
    auto session = *DiskScanner::prepareSession(t.root(), options(2), std::nullopt);
    // While the tree's lock is held no folder can be merged, so the scan cannot finish first.
    session->withTree([&](const node_model::NodeTable& table) {
        session->startWorkers(2);
        // Two workers are running, yet the table still has just the root's row, because merging
        // needs the lock held here.
        EXPECT_EQ(table.count(), 1u);
        session->cancel();
    });
    const ScanOutcome& outcome = session->wait();
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), ScanError::cancelled());
    EXPECT_TRUE(session->progress().isFinished);
    // A worker may have read the root folder before it noticed the cancellation, so one folder is
    // allowed but not required.
    EXPECT_LE(session->progress().directoriesRead, 1);
}

TEST(ScanSession, AHandedOverScanGoesToItsReceiverWithoutACopy) {
    TempTree t;
    build(t);
    const DiskScan expected = scanned(t.root(), options(1));
    struct Case {
        const char* what;
        bool cancels;
    } cases[] = {{"finished", false}, {"cancelled", true}};
    for (const auto& c : cases) {
        auto session = *DiskScanner::prepareSession(t.root(), options(2), std::nullopt);
        std::optional<ScanOutcome> received;
        // The receiver is registered before a worker starts, so the scan can't finish ahead of it
        // and the call has to return true.
        ASSERT_TRUE(session->handOver([&](ScanOutcome outcome) {
            // The receiver runs before the result resolves.
            EXPECT_FALSE(session->result().tryGet());
            received = std::move(outcome);
        })) << c.what;
        // Cancelling under the same lock that the workers need makes the second case certain: the
        // scan cannot have finished by then.
        session->withTree([&](const node_model::NodeTable&) {
            session->startWorkers(2);
            if (c.cancels) session->cancel();
        });
        // The receiver has run by the time the result resolves, so received can be read after this
        // wait without further locking.
        const ScanOutcome& kept = session->wait();
        ASSERT_TRUE(received) << c.what;
        if (c.cancels) {
            ASSERT_FALSE(*received);
            EXPECT_EQ(received->error(), ScanError::cancelled());
            ASSERT_FALSE(kept);
            EXPECT_EQ(kept.error(), ScanError::cancelled());
        } else {
            ASSERT_TRUE(*received) << c.what;
            EXPECT_EQ((*received)->tree.count(), expected.tree.count());
            EXPECT_EQ((*received)->info.counts, expected.info.counts);
            // The session keeps the facts, not the tree.
            ASSERT_TRUE(kept);
            // Not even the root row is left, because the tree went to the receiver. The counts
            // stay with the session and match those handed over.
            EXPECT_EQ(kept->tree.count(), 0u);
            EXPECT_EQ(kept->info.counts, (*received)->info.counts);
        }
        // Too late for a finished scan: the receiver is not called.
        bool called = false;
        // The return value tells the caller whether the receiver was accepted. After false it must
        // take the outcome from the session instead.
        EXPECT_FALSE(session->handOver([&](ScanOutcome) { called = true; })) << c.what;
        EXPECT_FALSE(called);
    }
}

TEST(ScanSession, AStoppedWaiterCancelsTheScan) {
    TempTree t;
    build(t);
    auto session = *DiskScanner::prepareSession(t.root(), options(2), std::nullopt);
    std::stop_source stop;
    std::optional<ScanError> error;
    // Declared outside the callback because the thread is started under the lock but can be joined
    // only after the lock is released, when the workers are able to finish.
    std::thread waiter;
    session->withTree([&](const node_model::NodeTable&) {
        session->startWorkers(2);
        waiter = std::thread([&] {
            const ScanOutcome& outcome = session->wait(stop.get_token());
            if (!outcome) error = outcome.error();
        });
        // The stop has to turn into a cancellation while the lock is held. If the lock were
        // released earlier, the scan could complete and the waiter would see a normal outcome.
        stop.request_stop();
        while (!session->isCancelled()) std::this_thread::yield();
        // Leaving the body lets the workers merge and finish.
    });
    // The waiter writes error, so it is read only after the join.
    waiter.join();
    EXPECT_EQ(error, ScanError::cancelled());
}

TEST(ScanSession, DroppingARunningSessionJoinsItsWorkers) {
    TempTree t;
    build(t);
    support::Future<ScanOutcome> outcome;
    {
        // The session is dropped at the end of this block, possibly in the middle of the scan. The
        // future is kept outside, so the outcome can still be checked afterwards.
        auto session = *DiskScanner::start(t.root(), options(4));
        outcome = session->result();
    }
    // Every worker had returned, and the last had published the outcome, before the session went away.
    EXPECT_TRUE(outcome.isReady());
}

TEST(DiskScanner, RescanSplicesTheFreshFolderIntoTheOldScan) {
    TempTree t;
    build(t);
    DiskScan old = scanned(t.root());
    // Holds the number of a/b, not of a, and it is valid in the old scan only. The map returned by
    // the rescan translates it.
    NodeID a = node(old, t.path("a/b"));
    // The folder changes; so does its parent.
    t.file("a/b/new", 7000);
    ::unlink(t.path("a/b/two").c_str());
    t.file("a/sibling", 10);
    auto rescanned = DiskScanner::rescanFolder(old, a, options());
    ASSERT_TRUE(rescanned) << rescanned.error().message();
    const auto& [scan, map] = *rescanned;
    // The folder's logical size comes to 12004 bytes: 7000 for the new file, 5000 for the hard
    // link and 4 for the symlink, whose target is four characters long.
    auto b = scan.tree.nodeAtPath(t.path("a/b"));
    ASSERT_TRUE(b);
    EXPECT_TRUE(scan.tree.nodeAtPath(t.path("a/b/new")));
    EXPECT_FALSE(scan.tree.nodeAtPath(t.path("a/b/two")));
    EXPECT_FALSE(scan.tree.nodeAtPath(t.path("a/sibling")));  // only the folder was read again
    // The fresh walk has its own hard-link keys: the link in the folder counts in full again.
    EXPECT_EQ(scan.tree.sizes(*b).logical, 7000u + 5000u + 4u);
    EXPECT_EQ(map.newID(a), *b);
    // A rescan of a folder that no longer exists fails as a start error.
    ::unlink(t.path("a/b/new").c_str());
    ::unlink(t.path("a/b/loop").c_str());
    ::unlink(t.path("a/b/one-there").c_str());
    ::rmdir(t.path("a/b").c_str());
    // Uses the old scan again, which still lists the folder, so the error comes from opening it on
    // disk and not from a failed lookup in the tree.
    auto gone = DiskScanner::rescanFolder(old, a, options());
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error(), ScanError::cannotOpen({"open", t.path("a/b"), ENOENT}));
}

TEST(DiskScanner, RescanOfAFolderThePolicyWouldSkipKeepsOnlyItsRoot) {
    TempTree t;
    t.folder("keep");
    t.folder("keep/.fseventsd");
    t.file("keep/.fseventsd/log", 100);
    DiskScan old = scanned(t.root());
    NodeID managed = node(old, t.path("keep/.fseventsd"));
    // The first scan lists the folder but does not go in, so the rescan starts from a node without
    // children.
    EXPECT_TRUE(old.tree.flags(managed).contains(NodeFlags::notEntered));
    auto rescanned = DiskScanner::rescanFolder(old, managed, options());
    ASSERT_TRUE(rescanned);
    const auto& scan = rescanned->first;
    auto id = scan.tree.nodeAtPath(t.path("keep/.fseventsd"));
    ASSERT_TRUE(id);
    // Asking for the folder directly does not override the policy: the log file stays out, and the
    // folder keeps the flag it had in the old scan.
    EXPECT_EQ(scan.tree.children(*id).size(), 0);
    EXPECT_TRUE(scan.tree.flags(*id).contains(NodeFlags::notEntered));
}

}  // namespace
}  // namespace scanner

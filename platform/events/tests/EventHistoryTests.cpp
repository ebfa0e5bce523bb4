/*
 * Runs the event history against real folders in a temporary tree and compares the paths it
 * reports with the changes made. The replay tests build a fixture, wait until its change times are
 * past, take a marker, make the change and then replay; that order matters, since a marker taken
 * too early would count the fixture itself as changed. The helper replay turns the asynchronous
 * stream into a plain list, and ordinaryPaths reduces the list to the folders reported. Other
 * tests use a fixed clock, another user or a manually run executor to reach incomplete histories,
 * closed folders and a stop in mid-delivery.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/events/LinuxEventHistory.h"
#include "platform/events/testing/ChangeTimes.h"
#include "platform/files/DeviceNumbers.h"
#include "support/Clock.h"
#include "support/Future.h"
#include "support/testing/AsNobody.h"
#include "support/testing/TempFolder.h"

namespace {

using platform::HistoryEvent;
using platform::LinuxEventHistory;
using platform::EventFlag::historyDone;

// The shared temporary folder, with paths relative to it ("" is the folder itself), folders and
// files appended to.
class TempTree : public support::testing::TempFolder {
public:
    TempTree() : TempFolder("pardle-events") {}
    const std::string& root() const { return TempFolder::path(); }
    std::string path(const std::string& relative) const { return relative.empty() ? root() : root() + "/" + relative; }
    // A failed assertion leaves only this helper; the test that called it goes on and reports its
    // own failures too.
    void folder(const std::string& relative) const { ASSERT_EQ(::mkdir(path(relative).c_str(), 0755), 0) << relative; }
    // Appends, so on an existing file it grows the file in place without touching its folder's
    // entries, while a new name adds an entry and so changes the folder. The tests rely on both.
    void file(const std::string& relative, const std::string& content = "x") const {
        std::ofstream(path(relative), std::ios::binary | std::ios::app) << content;
    }
};

// Replays the tree's history since `since` and gives every event delivered, history-done included.
std::vector<HistoryEvent> replay(platform::EventHistory& history, const std::string& root, std::uint64_t since) {
    // The handler holds the promise and the list by reference, so both are declared before the
    // stream and are destroyed after it.
    support::Promise<std::vector<HistoryEvent>> done;
    std::vector<HistoryEvent> events;  // touched only by the delivering thread until `done`
    auto stream = history.createStream(root, since, support::InlineExecutor::shared(),
                                       [&](const std::vector<HistoryEvent>& batch) {
                                           for (const auto& event : batch) {
                                               events.push_back(event);
                                               // History-done is appended before the promise is
                                               // resolved, so the result includes it as its last
                                               // event.
                                               if (event.flags & historyDone) done.resolve(events);
                                           }
                                       });
    EXPECT_NE(stream, nullptr);
    if (!stream || !stream->start()) return {};
    auto result = done.future();
    // A safety net against a hung replay, not a timing.
    EXPECT_EQ(result.waitFor(support::SystemClock::shared(), std::chrono::seconds(60)), support::WaitResult::ready);
    stream->stop();
    // After a timeout the list is empty, which the callers' checks for a final history-done event
    // then report as a failure.
    return result.isReady() ? result.get() : std::vector<HistoryEvent>{};
}

// Leaves out events with a flag, history-done among them. A set merges repeated paths, so tests
// that care about duplicates have to count them themselves.
std::set<std::string> ordinaryPaths(const std::vector<HistoryEvent>& events) {
    std::set<std::string> paths;
    for (const auto& event : events) {
        if (event.flags == platform::EventFlag::none) paths.insert(event.path);
    }
    return paths;
}

TEST(EventHistory, LinuxReplayReportsTheFoldersWhoseEntriesChanged) {
    // The paths in `changed` are relative to the tree, with "" for the root, and name the folders
    // expected in the replay, not the files touched.
    const struct {
        const char* label;
        void (*change)(const TempTree&);
        std::vector<std::string> changed;
    } cases[] = {
        {"nothing happened", [](const TempTree&) {}, {}},
        {"a file added in a subfolder", [](const TempTree& t) { t.file("a/b/new.txt"); }, {"a/b"}},
        {"a file added at the root", [](const TempTree& t) { t.file("top.txt"); }, {""}},
        {"a file moved between folders",
         [](const TempTree& t) { ASSERT_EQ(::rename(t.path("a/old.txt").c_str(), t.path("d/old.txt").c_str()), 0); },
         {"a", "d"}},
        {"a folder removed", [](const TempTree& t) { ASSERT_EQ(::rmdir(t.path("a/b/c").c_str()), 0); }, {"a/b"}},
        {"a file that grew in place is not seen", [](const TempTree& t) { t.file("a/old.txt", "more bytes"); }, {}},
        {"a folder added with a file in it",
         [](const TempTree& t) {
             // Two folders change here: making "d/e" adds an entry to "d", and the file adds one
             // to "d/e".
             t.folder("d/e");
             t.file("d/e/f.txt");
         },
         {"d", "d/e"}},
    };
    for (const auto& c : cases) {
        // Each case gets a new tree, so the change of one cannot show up in the replay of the
        // next.
        TempTree tree;
        tree.folder("a");
        tree.folder("a/b");
        tree.folder("a/b/c");
        tree.folder("d");
        tree.file("a/old.txt");
        // A replay that followed links would report "link" as well as "a/b" when a file is added
        // there, and the exact comparison below would fail.
        ASSERT_EQ(::symlink(tree.path("a/b").c_str(), tree.path("link").c_str()), 0);
        // Has to come after the last step of the fixture and before the marker, or the folders
        // just made could be reported in the case where nothing happened.
        ASSERT_TRUE(platform::testing::waitUntilChangeTimesArePast(tree.root())) << c.label;
        LinuxEventHistory history;
        const std::uint64_t marker = history.currentEventID();
        c.change(tree);
        const auto events = replay(history, tree.root(), marker);
        std::set<std::string> expected;
        for (const auto& relative : c.changed) expected.insert(tree.path(relative));
        EXPECT_EQ(ordinaryPaths(events), expected) << c.label;
        ASSERT_FALSE(events.empty()) << c.label;
        EXPECT_EQ(events.back().flags, historyDone) << c.label;
        for (const auto& event : events) {
            if (event.flags == platform::EventFlag::none) {
                EXPECT_GE(event.id, marker) << c.label;
            }
        }
    }
}

TEST(EventHistory, LinuxReplayWalksDeepChainsAndEverySibling) {
    // A chain of 300 folders, each with a sibling beside it; the replay holds a listing per level
    // and comes back to each level after its last folder.
    TempTree tree;
    std::string chain;
    // Each round goes one level down, "c", "c/c" and so on, and puts an "s" beside the new "c".
    // After n rounds the chain is 2n - 1 characters long.
    for (int level = 0; level < 300; ++level) {
        const std::string parent = chain;
        chain += (chain.empty() ? "" : "/") + std::string("c");
        tree.folder(chain);
        tree.folder(parent.empty() ? "s" : parent + "/s");
    }
    ASSERT_TRUE(platform::testing::waitUntilChangeTimesArePast(tree.root()));
    LinuxEventHistory history;
    const std::uint64_t marker = history.currentEventID();
    // The three changes lie at the deepest folder, at the top and halfway down, so the walk has to
    // reach the bottom and still visit the siblings on its way back.
    tree.file(chain + "/new.txt");
    tree.file("s/new.txt");
    // The first 2 * 150 - 1 = 299 characters are the chain of 150 folders, whose "s" was made in
    // the round for level 150.
    tree.file(chain.substr(0, 2 * 150 - 1) + "/s/new.txt");
    const auto events = replay(history, tree.root(), marker);
    EXPECT_EQ(ordinaryPaths(events), (std::set<std::string>{tree.path(chain), tree.path("s"),
                                                            tree.path(chain.substr(0, 2 * 150 - 1) + "/s")}));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().flags, historyDone);
}

TEST(EventHistory, LinuxReplayGivesTheReasonsOfAnIncompleteHistory) {
    TempTree tree;
    // The clock went back before the marker: identifiers wrapped.
    LinuxEventHistory earlier([] { return std::uint64_t{1000}; });
    // The marker 5000 lies ahead of the fixed clock at 1000, so the replay gives the reason and
    // the end, and no folder.
    auto events = replay(earlier, tree.root(), 5000);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].flags, platform::EventFlag::eventIdsWrapped);
    EXPECT_EQ(events[1].flags, historyDone);

    // The root is gone, or is no folder.
    LinuxEventHistory history;
    tree.file("plain");
    // One path does not exist and the other is a plain file; both must give the same reason,
    // followed by history-done.
    for (const std::string& root : {tree.path("gone"), tree.path("plain")}) {
        events = replay(history, root, 0);
        ASSERT_EQ(events.size(), 2u) << root;
        // The identifier is compared with itself, so this checks the path and the flag and leaves
        // the identifier open.
        EXPECT_EQ(events[0], (HistoryEvent{root, platform::EventFlag::rootChanged, events[0].id})) << root;
        EXPECT_EQ(events[1].flags, historyDone);
    }
}

TEST(EventHistory, LinuxReplayPassesOverFoldersThisUserMayNotRead) {
    TempTree tree;
    // The other user has to be able to list the root itself, or the replay would find nothing
    // below it. Changing a mode also sets the change time, so this and the later chmod come before
    // the wait.
    ASSERT_EQ(::chmod(tree.root().c_str(), 0755), 0);
    tree.folder("a");
    tree.folder("secret");
    tree.folder("secret/inner");
    ASSERT_EQ(::chmod(tree.path("secret").c_str(), 0700), 0);  // root's, closed to others
    ASSERT_TRUE(platform::testing::waitUntilChangeTimesArePast(tree.root()));
    LinuxEventHistory history;
    const std::uint64_t marker = history.currentEventID();
    tree.file("a/new.txt");
    // Changes only "secret/inner"; the change time of "secret" stays before the marker, so
    // "secret" is not expected even where it can be read.
    tree.file("secret/inner/hidden.txt");

    // As another user, in a child: the closed folder is passed over without a flag, as the scan
    // passed over it, and the change inside it stays unseen.
    EXPECT_EQ(support::testing::exitCodeAsNobody([&]() -> int {
                  // The child can report only an exit code, so each check has its own: 11 for a
                  // replay that did not end, 12 for an unexpected flag, 13 for the wrong folders
                  // and 0 for success.
                  const auto events = replay(history, tree.root(), marker);
                  if (events.empty() || events.back().flags != historyDone) return 11;
                  for (const auto& event : events) {
                      if (event.flags != platform::EventFlag::none && event.flags != historyDone) return 12;
                  }
                  return ordinaryPaths(events) == std::set<std::string>{tree.path("a")} ? 0 : 13;
              }),
              0);

    // Root sees both.
    EXPECT_EQ(ordinaryPaths(replay(history, tree.root(), marker)),
              (std::set<std::string>{tree.path("a"), tree.path("secret/inner")}));
}

TEST(EventHistory, LinuxStreamDeliversItsWalkInBatchesAndNothingAfterItStopped) {
    TempTree tree;
    // The root is reported like any other folder, which makes 601 folders with the 600 below it.
    std::set<std::string> folders = {tree.root()};
    for (int i = 0; i < 600; ++i) {
        tree.folder("f" + std::to_string(i));  // more than two batches
        folders.insert(tree.path("f" + std::to_string(i)));
    }
    LinuxEventHistory history;
    // Batches wait here until the test runs them, so the handlers run on the test's thread and can
    // fill plain variables without a lock.
    support::ManualExecutor executor;
    // Runs the executor until the condition holds; the walk runs on its own thread, and a limit
    // of real time guards against a hung test.
    auto runUntil = [&](auto condition) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Yields only when nothing was waiting, to let the walking thread produce the next batch.
        while (!condition() && std::chrono::steady_clock::now() < limit)
            if (executor.runAll() == 0) std::this_thread::yield();
        return condition();
    };

    // Unstopped: each folder once, the end of the history last, in full batches but the last.
    std::vector<std::vector<HistoryEvent>> batches;
    // With 0 as the identifier no folder's change time lies before it, so the whole tree is
    // reported and neither a wait nor a marker is needed.
    auto full = history.createStream(tree.root(), 0, executor,
                                     [&](const std::vector<HistoryEvent>& batch) { batches.push_back(batch); });
    ASSERT_TRUE(full->start());
    ASSERT_TRUE(runUntil([&] { return !batches.empty() && batches.back().back().flags == historyDone; }));
    std::vector<std::size_t> sizes;
    // A multiset keeps repeats, so a folder delivered twice makes the comparison fail.
    std::multiset<std::string> seen;
    for (const auto& batch : batches) {
        sizes.push_back(batch.size());
        for (const auto& event : batch)
            if (event.flags != historyDone) seen.insert(event.path);
    }
    EXPECT_EQ(seen, std::multiset<std::string>(folders.begin(), folders.end()));
    // 601 folders and history-done are 602 events: two batches of 256 and a last one of 602 - 512
    // = 90.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{256, 256, 601 + 1 - 512}));
    EXPECT_EQ(LinuxEventHistory::batchSize, 256u);

    // Stopped while a batch waits on the executor: the batch is dropped, and nothing else comes.
    int delivered = 0;
    auto stream =
        history.createStream(tree.root(), 0, executor, [&](const std::vector<HistoryEvent>&) { ++delivered; });
    ASSERT_TRUE(stream->start());
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (executor.pendingCount() == 0 && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    // Without a batch already waiting, the stop below would not show that a queued batch is
    // dropped.
    ASSERT_GT(executor.pendingCount(), 0u);
    stream->stop();  // joins the walk
    // Runs what was queued before the stop; the handler must still not be called.
    executor.runAll();
    EXPECT_EQ(delivered, 0);
    stream->stop();  // a second stop is harmless
    EXPECT_EQ(executor.runAll(), 0u);
}

TEST(EventHistory, DeviceIdentifiersNameTheFileSystem) {
    struct stat info {};
    ASSERT_EQ(::stat("/tmp", &info), 0);
    const auto device = platform::deviceNumber32(info.st_dev);
    // Encoding and decoding must give back the number stat reported, because deviceIdentifier
    // finds the mount by comparing it.
    EXPECT_EQ(platform::decodedDevice(device), info.st_dev);
    LinuxEventHistory history;
    const auto identifier = history.deviceIdentifier(device);
    // Ends the test when there is no identifier, since the next line reads through it.
    ASSERT_TRUE(identifier);
    EXPECT_FALSE(identifier->empty());
    EXPECT_EQ(history.deviceIdentifier(device), identifier);  // stable
    // A device mounted nowhere has none.
    EXPECT_EQ(history.deviceIdentifier(platform::deviceNumber32(makedev(4000, 999999))), std::nullopt);

    // Covers a minor number above 255, whose bits are split in the encoding (300 is 0x12c, stored
    // as 0x2c and 0x100), and the largest values that fit, 12 bits of major and 20 of minor, which
    // set all 32 bits.
    for (const dev_t number :
         {makedev(0, 0), makedev(8, 1), makedev(259, 3), makedev(253, 300), makedev(4095, 1048575)}) {
        EXPECT_EQ(platform::decodedDevice(platform::deviceNumber32(number)), number);
    }
}

}  // namespace

// The growth baselines: what a baseline holds, the five classes, the store's sequence of files,
// lookups that overlap, and a save killed half-way.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <latch>
#include <limits>
#include <thread>

#include "app/history/GrowthStore.h"
#include "node-model/NodeBatch.h"
#include "platform/ReadFile.h"
#include "support/testing/TempFolder.h"

namespace app {
namespace {

using node_model::NodeBatch;
using node_model::NodeID;
using node_model::NodeKind;
using node_model::NodeSizes;
using node_model::NodeTable;
using node_model::SizeMode;

constexpr std::uint64_t MB = 1'000'000;
constexpr std::uint64_t GB = 1'000'000'000;

/// A root with one folder per entry, each holding one file of the given size (logical: half).
NodeTable tree(const std::string& root, const std::vector<std::pair<std::string, std::uint64_t>>& folders) {
    NodeTable table(root, NodeKind::directory, NodeSizes{}, 0, false);
    NodeBatch batch;
    for (const auto& [name, size] : folders) batch.append(name, NodeKind::directory, {}, {}, 0);
    const auto made = table.appendChildren(batch, NodeID::root);
    for (std::size_t i = 0; i < folders.size(); ++i) {
        batch.removeAll();
        batch.append("data", NodeKind::file, {}, NodeSizes{folders[i].second, folders[i].second / 2, 0}, 0);
        table.appendChildren(batch, made[made.startIndex + static_cast<std::int64_t>(i)]);
    }
    table.rollUpSizes();
    return table;
}

std::uint8_t classOf(const NodeTable& table, const std::vector<std::uint8_t>& classes, const std::string& path) {
    return classes[table.nodeAtPath(path)->value];
}

TEST(GrowthBaseline, HoldsEveryNodeOfTenMegabytesOrMoreByPath) {
    const auto table = tree("/r", {{"big", 10 * MB}, {"small", 10 * MB - 1}, {"half", 19 * MB}});
    const auto baseline = makeGrowthBaseline(table, support::Date{1000.25});
    EXPECT_EQ(baseline.rootPath, "/r");
    EXPECT_EQ(baseline.date, support::Date{1000.25});
    // "half" has a logical size under the floor but an allocated one over it: both maps hold it.
    EXPECT_EQ(baseline.allocated, (std::map<std::string, std::uint64_t>{{"/r", 39 * MB - 1},
                                                                        {"/r/big", 10 * MB},
                                                                        {"/r/big/data", 10 * MB},
                                                                        {"/r/half", 19 * MB},
                                                                        {"/r/half/data", 19 * MB}}));
    EXPECT_EQ(baseline.logical.at("/r/half"), 9'500'000u);
    EXPECT_EQ(decodeGrowthBaseline(*encodeGrowthBaseline(baseline)), baseline);
}

TEST(GrowthBaseline, ReadsBackEverySizeAndRefusesWhatIsNoBaseline) {
    constexpr auto top = std::numeric_limits<std::uint64_t>::max();
    constexpr std::uint64_t signedTop = std::numeric_limits<std::int64_t>::max();
    GrowthBaseline baseline;
    baseline.rootPath = "/r";
    baseline.allocated = {{"/r", top}, {"/r/a", signedTop + 1}, {"/r/b", signedTop}, {"/r/c", 0}};
    baseline.logical = {{"/r", 1}, {"/r/only logical", top - 1}};
    for (const double date : {1000.25, 8e8 + 0.5, -1000.25}) {
        baseline.date = support::Date{date};
        EXPECT_EQ(decodeGrowthBaseline(*encodeGrowthBaseline(baseline)), baseline) << date;
    }

    // Sizes are unsigned: a negative integer reads as its bit pattern, as it always did.
    const auto xml = [](const std::string& rootPath, const std::string& date, const std::string& size) {
        return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>rootPath</key>" + rootPath + date +
               "<key>allocated</key><dict><key>/r</key>" + size + "</dict><key>logical</key><dict/></dict></plist>";
    };
    const std::string path = "<string>/r</string>";
    const std::string date = "<key>date</key><date>2001-01-01T00:16:40Z</date>";
    const auto read = decodeGrowthBaseline(xml(path, date, "<integer>-1</integer>"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->allocated.at("/r"), top);
    EXPECT_EQ(read->date, support::Date{1000});
    EXPECT_TRUE(read->logical.empty());
    const struct {
        const char* name;
        std::string bytes;
    } refused[] = {
        {"a size that is no integer", xml(path, date, "<real>1</real>")},
        {"a size that is a string", xml(path, date, "<string>1</string>")},
        {"no date", xml(path, "", "<integer>1</integer>")},
        {"a date that is no date", xml(path, "<key>date</key><real>1000</real>", "<integer>1</integer>")},
        {"no root path", xml("<integer>3</integer>", date, "<integer>1</integer>")},
        {"no sizes",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>rootPath</key>" + path + date + "</dict></plist>"},
    };
    for (const auto& c : refused) EXPECT_FALSE(decodeGrowthBaseline(c.bytes)) << c.name;
}

TEST(GrowthClasses, EachChangeGetsItsClass) {
    struct Case {
        std::uint64_t before;
        std::uint64_t after;
        GrowthClass expected;
    };
    const Case cases[] = {
        {2 * GB, 2300 * MB, GrowthClass::grew},       {2 * GB, 2150 * MB, GrowthClass::same},
        {100 * MB, 160 * MB, GrowthClass::grew},      {100 * MB, 140 * MB, GrowthClass::same},
        {100 * MB, 40 * MB, GrowthClass::shrank},     {100 * MB, 60 * MB, GrowthClass::same},
        {800 * MB, 1900 * MB, GrowthClass::grewALot}, {500 * MB, 550 * MB, GrowthClass::grew},
        {500 * MB, 549 * MB, GrowthClass::same},      {499 * MB, 549 * MB, GrowthClass::grew},
    };
    for (const auto& c : cases) {
        GrowthBaseline baseline{"/r", {}, {{"/r/f", c.before}}, {{"/r/f", c.before / 2}}};
        const auto table = tree("/r", {{"f", c.after}});
        EXPECT_EQ(classOf(table, classifyGrowth(table, SizeMode::allocated, baseline), "/r/f"),
                  static_cast<std::uint8_t>(c.expected))
            << c.before << " -> " << c.after;
        // The logical sizes are judged against the logical map.
        baseline.logical["/r/f"] = c.before;
        baseline.allocated["/r/f"] = 0;
        const auto logicalTable = tree("/r", {{"f", c.after * 2}});
        EXPECT_EQ(classOf(logicalTable, classifyGrowth(logicalTable, SizeMode::logical, baseline), "/r/f"),
                  static_cast<std::uint8_t>(c.expected));
    }
}

TEST(GrowthClasses, NewFoldersColourTheirContentsAndSmallRootsStaySame) {
    const auto table = tree("/r", {{"new", 20 * MB}, {"grown", 200 * MB}, {"tiny", MB}});
    GrowthBaseline baseline{"/r", {}, {{"/r", 150 * MB}, {"/r/grown", 100 * MB}, {"/r/grown/data", 100 * MB}}, {}};
    const auto classes = classifyGrowth(table, SizeMode::allocated, baseline);
    EXPECT_EQ(classOf(table, classes, "/r/new"), static_cast<std::uint8_t>(GrowthClass::added));
    EXPECT_EQ(classOf(table, classes, "/r/new/data"), static_cast<std::uint8_t>(GrowthClass::added));
    EXPECT_EQ(classOf(table, classes, "/r/grown"), static_cast<std::uint8_t>(GrowthClass::grew));
    // Too small to judge: the same, even inside a grown folder.
    EXPECT_EQ(classOf(table, classes, "/r/tiny/data"), static_cast<std::uint8_t>(GrowthClass::same));
    // A small root is never judged.
    const auto small = tree("/s", {{"a", MB}});
    EXPECT_EQ(classifyGrowth(small, SizeMode::allocated, GrowthBaseline{})[0], 0);
    // With an empty baseline every judged node is new.
    EXPECT_EQ(classifyGrowth(table, SizeMode::allocated, GrowthBaseline{})[0],
              static_cast<std::uint8_t>(GrowthClass::added));
}

struct StoreFolder {
    support::testing::TempFolder folder{"pardle-growth"};
    std::string file(std::string_view name) const { return folder.path() + "/Scans/" + std::string(name); }
    std::optional<GrowthBaseline> read(std::string_view name) const {
        auto bytes = platform::readFile(file(name), {.limit = 1 << 26});
        if (!bytes) return std::nullopt;
        return decodeGrowthBaseline(*bytes);
    }
};

TEST(GrowthStore, KeepsTheBaselineOfTheScanBeforeThroughEachStep) {
    StoreFolder files;
    int writes = 0;
    GrowthStore store(files.folder.path() + "/Scans", {[&](std::string_view) { ++writes; }});
    const auto first = tree("/r", {{"a", 100 * MB}});
    const auto second = tree("/r", {{"a", 200 * MB}});
    const support::Date d1{1000}, d2{2000};

    // The first scan ever: nothing to compare with; the current file is written.
    EXPECT_FALSE(store.loadBaseline(first, d1));
    EXPECT_EQ(files.read(GrowthStore::currentName), makeGrowthBaseline(first, d1));
    EXPECT_FALSE(std::filesystem::exists(files.file(GrowthStore::previousName)));

    // A second, later scan: the first becomes the previous baseline and is returned.
    EXPECT_EQ(store.loadBaseline(second, d2), makeGrowthBaseline(first, d1));
    EXPECT_EQ(files.read(GrowthStore::previousName), makeGrowthBaseline(first, d1));

    // The same scan again (a relaunch): the same answer, nothing written.
    writes = 0;
    EXPECT_EQ(store.loadBaseline(second, d2), makeGrowthBaseline(first, d1));
    EXPECT_EQ(writes, 0);

    // An older snapshot reloaded: the previous baseline is newer than it, so there is nothing older
    // to compare with (comparing would show its shrinkage as growth); nothing written.
    EXPECT_FALSE(store.loadBaseline(first, support::Date{500}));
    // The scan of the previous baseline itself compares with nothing older either.
    EXPECT_FALSE(store.loadBaseline(first, d1));
    EXPECT_EQ(writes, 0);

    // Another root: nothing to compare with, and the previous file is gone.
    EXPECT_FALSE(store.loadBaseline(tree("/v", {{"a", 50 * MB}}), support::Date{3000}));
    EXPECT_FALSE(std::filesystem::exists(files.file(GrowthStore::previousName)));
    // And back to the first root: again nothing.
    EXPECT_FALSE(store.loadBaseline(second, support::Date{4000}));
    EXPECT_FALSE(std::filesystem::exists(files.file(GrowthStore::previousName)));

    // A damaged current file counts as none: replaced by the next scan's, no previous file.
    EXPECT_EQ(store.loadBaseline(second, support::Date{5000}), makeGrowthBaseline(second, support::Date{4000}));
    for (std::string damaged : {std::string("not a property list"), std::string("bplist00\x01\x02", 10)}) {
        std::ofstream(files.file(GrowthStore::currentName), std::ios::trunc) << damaged;
        EXPECT_FALSE(store.loadBaseline(second, support::Date{6000}));
        EXPECT_FALSE(std::filesystem::exists(files.file(GrowthStore::previousName)));
        EXPECT_EQ(files.read(GrowthStore::currentName), makeGrowthBaseline(second, support::Date{6000}));
    }
    // A property list of something else counts as none too.
    EXPECT_FALSE(decodeGrowthBaseline(
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>rootPath</key><integer>3</integer></dict></plist>"));
    EXPECT_FALSE(decodeGrowthBaseline("<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"));
}

TEST(GrowthStore, OverlappingLookupsRunOneAfterTheOther) {
    StoreFolder files;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::latch entered(1);
    std::latch release(1);
    std::atomic<bool> first{true};
    GrowthStore store(files.folder.path() + "/Scans", {[&](std::string_view) {
                          if (++inside > 1) overlapped = true;
                          if (first.exchange(false)) {
                              entered.count_down();
                              release.wait();
                          }
                          --inside;
                      }});
    const auto a = tree("/r", {{"a", 100 * MB}});
    const auto b = tree("/r", {{"a", 300 * MB}});
    std::optional<GrowthBaseline> resultA, resultB;
    std::jthread one([&] { resultA = store.loadBaseline(a, support::Date{1000}); });
    entered.wait();
    std::jthread two([&] { resultB = store.loadBaseline(b, support::Date{2000}); });
    release.count_down();
    one.join();
    two.join();
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(resultA);
    EXPECT_EQ(resultB, makeGrowthBaseline(a, support::Date{1000}));
    EXPECT_EQ(files.read(GrowthStore::currentName), makeGrowthBaseline(b, support::Date{2000}));
    EXPECT_EQ(files.read(GrowthStore::previousName), makeGrowthBaseline(a, support::Date{1000}));
}

TEST(GrowthStore, ASaveKilledHalfWayLeavesEachFileWhole) {
    for (std::string_view killedAt : {GrowthStore::previousName, GrowthStore::currentName}) {
        StoreFolder files;
        const auto a = tree("/r", {{"a", 100 * MB}});
        const auto b = tree("/r", {{"a", 300 * MB}});
        const auto older = makeGrowthBaseline(tree("/r", {{"a", 50 * MB}}), support::Date{500});
        ASSERT_TRUE(GrowthStore(files.folder.path() + "/Scans").save(older));
        ASSERT_TRUE(GrowthStore(files.folder.path() + "/Scans").save(makeGrowthBaseline(a, support::Date{1000})));
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            GrowthStore store(files.folder.path() + "/Scans", {[&](std::string_view name) {
                                  if (name != killedAt) return;
                                  (void)::write(pipe[1], "x", 1);
                                  for (;;) ::pause();
                              }});
            store.loadBaseline(b, support::Date{2000});
            ::_exit(0);
        }
        char byte = 0;
        ASSERT_EQ(::read(pipe[0], &byte, 1), 1);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(pipe[0]);
        ::close(pipe[1]);
        EXPECT_TRUE(WIFSIGNALED(status));
        // Each file is whole: the old current one, and the previous one old or new.
        EXPECT_EQ(files.read(GrowthStore::currentName), makeGrowthBaseline(a, support::Date{1000})) << killedAt;
        const auto previous = files.read(GrowthStore::previousName);
        ASSERT_TRUE(previous) << killedAt;
        EXPECT_TRUE(*previous == older || *previous == makeGrowthBaseline(a, support::Date{1000})) << killedAt;
    }
}

}  // namespace
}  // namespace app

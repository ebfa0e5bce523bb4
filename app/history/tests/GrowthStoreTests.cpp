// The growth baselines: what a baseline holds, the five classes, the store's sequence of files,
// lookups that overlap, and a save killed half-way.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <limits>
#include <thread>

#include "app/history/GrowthStore.h"
#include "node-model/NodeBatch.h"
#include "platform/ReadFile.h"
#include "platform/WriteFile.h"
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
    // The folders that only wrap their one large file are told by the file's path.
    EXPECT_EQ(baseline.allocated, (std::map<std::string, std::uint64_t>{
                                      {"/r", 39 * MB - 1}, {"/r/big/data", 10 * MB}, {"/r/half/data", 19 * MB}}));
    EXPECT_EQ(baseline.logical.at("/r/half/data"), 9'500'000u);
    EXPECT_EQ(decodeGrowthBaseline(*encodeGrowthBaseline(baseline)), baseline);
}

/// A folder "/r/f" holding one large file and the given small items, and a second large file when
/// `twoLarge`; each size allocated and logical alike, but for the logical extra.
NodeTable folderWith(std::uint64_t large, std::vector<std::uint64_t> small, bool twoLarge = false,
                     std::uint64_t logicalExtra = 0) {
    NodeTable table("/r", NodeKind::directory, NodeSizes{}, 0, false);
    NodeBatch batch;
    batch.append("f", NodeKind::directory, {}, NodeSizes{4096, 0, 0}, 0);
    const auto folder = *table.appendChildren(batch, NodeID::root).begin();
    batch.removeAll();
    batch.append("large", NodeKind::file, {}, NodeSizes{large, large, 0}, 0);
    if (twoLarge) batch.append("second", NodeKind::file, {}, NodeSizes{growthFloor, growthFloor, 0}, 0);
    if (logicalExtra) batch.append("sparse", NodeKind::file, {}, NodeSizes{0, logicalExtra, 0}, 0);
    for (std::size_t i = 0; i < small.size(); ++i)
        batch.append("small" + std::to_string(i), NodeKind::file, {}, NodeSizes{small[i], small[i], 0}, 0);
    table.appendChildren(batch, folder);
    table.rollUpSizes();
    return table;
}

TEST(GrowthBaseline, LeavesOutOnlyTheFoldersThatAddNothingToTheirOneLargeChild) {
    const struct {
        const char* name;
        NodeTable table;
        bool kept;
    } cases[] = {
        {"its own blocks only", folderWith(20 * MB, {}), false},
        {"small files just under the rest", folderWith(20 * MB, {400'000, 595'903}), false},
        {"small files that reach the rest", folderWith(20 * MB, {400'000, 595'904}), true},
        {"a rest in the logical size only", folderWith(20 * MB, {}, false, growthLeftOutRest), true},
        {"a second large child", folderWith(20 * MB, {}, true), true},
        {"small files that reach the floor together", folderWith(20 * MB, {6 * MB, 6 * MB}), true},
    };
    for (const auto& c : cases) {
        const auto baseline = makeGrowthBaseline(c.table, support::Date{1});
        EXPECT_EQ(baseline.allocated.contains("/r/f"), c.kept) << c.name;
        EXPECT_EQ(baseline.logical.contains("/r/f"), c.kept) << c.name;
        EXPECT_TRUE(baseline.allocated.contains("/r") && baseline.allocated.contains("/r/f/large")) << c.name;
    }
    // The root is always kept, even when it only wraps one large child.
    const auto root = tree("/r", {{"a", 50 * MB}});
    EXPECT_EQ(makeGrowthBaseline(root, support::Date{1}).allocated,
              (std::map<std::string, std::uint64_t>{{"/r", 50 * MB}, {"/r/a/data", 50 * MB}}));
}

/// The baseline an earlier version wrote: every node of at least 10 MB, by path.
GrowthBaseline everyLargeNode(const NodeTable& table, support::Date date) {
    GrowthBaseline baseline{table.rootPath(), date, {}, {}};
    for (std::uint32_t i = 0; i < table.count(); ++i) {
        const auto sizes = table.sizes(NodeID(i));
        if (sizes.allocated < growthFloor && sizes.logical < growthFloor) continue;
        baseline.allocated[table.path(NodeID(i))] = sizes.allocated;
        baseline.logical[table.path(NodeID(i))] = sizes.logical;
    }
    return baseline;
}

/// "/r" holding a chain of `depth` folders "d", the deepest of them holding the file "big" and, when
/// `beside`, a file "beside" of that size; each folder of the chain has a small file of `rest(level)`
/// bytes (none for 0), level 0 the top.
NodeTable chain(std::size_t depth, std::uint64_t big, const std::function<std::uint64_t(std::size_t)>& rest = {},
                std::uint64_t beside = 0) {
    NodeTable table("/r", NodeKind::directory, NodeSizes{}, 0, false);
    table.reserveCapacity(2 * depth + 4, 4 * depth + 64);
    NodeBatch batch;
    NodeID at = NodeID::root;
    for (std::size_t level = 0; level < depth; ++level) {
        batch.removeAll();
        batch.append("d", NodeKind::directory, {}, NodeSizes{4096, 0, 0}, 0);
        if (level > 0 && rest && rest(level - 1) > 0)
            batch.append("s", NodeKind::file, {}, NodeSizes{rest(level - 1), rest(level - 1), 0}, 0);
        at = *table.appendChildren(batch, at).begin();
    }
    batch.removeAll();
    batch.append("big", NodeKind::file, {}, NodeSizes{big, big, 0}, 0);
    if (beside > 0) batch.append("beside", NodeKind::file, {}, NodeSizes{beside, beside, 0}, 0);
    if (rest && rest(depth - 1) > 0)
        batch.append("s", NodeKind::file, {}, NodeSizes{rest(depth - 1), rest(depth - 1), 0}, 0);
    table.appendChildren(batch, at);
    table.rollUpSizes();
    return table;
}

TEST(GrowthClasses, TheFoldersLeftOutAreJudgedAsWhenTheyWereKept) {
    const auto none = [](std::size_t) -> std::uint64_t { return 0; };
    const auto some = [](std::size_t level) -> std::uint64_t { return 1000 * (level % 7); };
    const struct {
        const char* name;
        NodeTable before;
        NodeTable after;
    } cases[] = {
        {"the same", chain(40, 300 * MB), chain(40, 300 * MB)},
        {"the file grew a lot", chain(40, 300 * MB), chain(40, 1400 * MB)},
        {"the file grew", chain(40, 300 * MB, some), chain(40, 360 * MB, some)},
        {"the file shrank", chain(40, 300 * MB), chain(40, 200 * MB)},
        {"a file beside it came", chain(40, 300 * MB), chain(40, 300 * MB, none, 60 * MB)},
        {"the chain got deeper", chain(40, 300 * MB), chain(60, 300 * MB)},
        {"the chain got shorter", chain(60, 300 * MB), chain(40, 300 * MB)},
        {"a large file came to a folder of the chain", chain(40, 300 * MB),
         chain(40, 300 * MB, [](std::size_t level) -> std::uint64_t { return level == 20 ? 80 * MB : 0; })},
    };
    for (const auto& c : cases) {
        const auto baseline = makeGrowthBaseline(c.before, support::Date{1});
        const auto earlier = everyLargeNode(c.before, support::Date{1});
        EXPECT_LT(baseline.allocated.size(), 6u) << c.name;
        for (const auto mode : {SizeMode::allocated, SizeMode::logical})
            EXPECT_EQ(classifyGrowth(c.after, mode, baseline), classifyGrowth(c.after, mode, earlier)) << c.name;
    }
    // Small files that came to every folder of the chain add up where every folder was kept, but
    // each is taken as there before, up to the rest a left-out folder may hold: 40 folders of 2 MB
    // are 80 MB, less 40 MB taken as there, so the top grew by 40 MB and is about the same.
    const auto grown = chain(40, 300 * MB, [](std::size_t) -> std::uint64_t { return 2 * MB; });
    const auto before = chain(40, 300 * MB);
    EXPECT_EQ(classifyGrowth(grown, SizeMode::allocated, everyLargeNode(before, {}))[1],
              static_cast<std::uint8_t>(GrowthClass::grew));
    EXPECT_EQ(classifyGrowth(grown, SizeMode::allocated, makeGrowthBaseline(before, {}))[1],
              static_cast<std::uint8_t>(GrowthClass::same));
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

TEST(GrowthStore, AChainTenThousandFoldersDeepCostsOnePathAndAnEarlierFileIsStillRead) {
    StoreFolder files;
    GrowthStore store(files.folder.path() + "/Scans");
    const auto first = chain(10'000, 300 * MB);
    const auto second = chain(10'000, 1400 * MB);
    EXPECT_FALSE(store.loadBaseline(first, support::Date{1000}));
    const auto baseline = store.loadBaseline(second, support::Date{2000});
    ASSERT_TRUE(baseline);
    for (const auto name : {GrowthStore::currentName, GrowthStore::previousName})
        EXPECT_LE(std::filesystem::file_size(files.file(name)), 64'000u) << name;
    EXPECT_EQ(baseline->allocated.size(), 2u);
    const auto classes = classifyGrowth(second, SizeMode::allocated, *baseline);
    EXPECT_EQ(std::count(classes.begin(), classes.end(), static_cast<std::uint8_t>(GrowthClass::grewALot)),
              10'002);  // the root, the chain and the file

    // A baseline an earlier version wrote, with every folder of a chain under its full path: read,
    // and judged alike; the next scan writes the short form.
    StoreFolder earlier;
    const auto before = chain(500, 300 * MB), after = chain(500, 360 * MB);
    std::filesystem::create_directories(earlier.folder.path() + "/Scans");
    const auto old = everyLargeNode(before, support::Date{1000});
    ASSERT_TRUE(platform::replaceFile(earlier.file(GrowthStore::currentName), *encodeGrowthBaseline(old)));
    const auto read = GrowthStore(earlier.folder.path() + "/Scans").loadBaseline(after, support::Date{2000});
    EXPECT_EQ(read, old);
    EXPECT_EQ(classifyGrowth(after, SizeMode::logical, *read),
              classifyGrowth(after, SizeMode::logical, makeGrowthBaseline(before, support::Date{1000})));
    EXPECT_EQ(earlier.read(GrowthStore::currentName), makeGrowthBaseline(after, support::Date{2000}));
    EXPECT_EQ(earlier.read(GrowthStore::currentName)->allocated.size(), 2u);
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

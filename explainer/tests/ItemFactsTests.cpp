/*
 * Checks the facts gathered about one file or folder: its size, counts, dates, largest children,
 * extension groups and notes. The tests build an in-memory table from rows, call gather() with a
 * node's id and compare the fields of the result. A row starts with the index of its parent, -1
 * for the root, and its own index serves as its node id, so the order of rows matters. One folder
 * of eight rows is shared by three tests; the others build tables of their own.
 */
#include <gtest/gtest.h>

#include <stop_token>

#include "explainer/ItemFacts.h"
#include "node-model/tests/Fixtures.h"

namespace explainer {
namespace {

using node_model::NodeFlags;
using node_model::NodeID;
using node_model::NodeKind;
using node_model::testing::buildTable;
using node_model::testing::Row;
using node_model::testing::sz;

support::Date unix(double seconds) {
    return support::Date::fromUnix(seconds);
}

// 0 /proj.app (folder, time 50)
//   1 b.dat   file 300  t=100
//   2 a.dat   file 300  t=0
//   3 src     folder    t=400
//   4 link    symlink   t=900
//   5   IMG.JPG  file 10  t=200
//   6   img.jpg  file 20  t=0
//   7   README   file 5   t=300
std::vector<Row> folderRows() {
    // The sizes add up to 636: 600 for the .dat files, 35 inside src and 1 for the link. The
    // folders' own rows have size 0.
    return {
        {-1, "/home/u/proj.app", NodeKind::directory, sz(0), {}, 50},
        {0, "b.dat", NodeKind::file, sz(300), {}, 100},
        {0, "a.dat", NodeKind::file, sz(300), {}, 0},
        {0, "src", NodeKind::directory, sz(0), {}, 400},
        {0, "link", NodeKind::symlink, sz(1), {}, 900},
        {3, "IMG.JPG", NodeKind::file, sz(10), {}, 200},
        {3, "img.jpg", NodeKind::file, sz(20), {}, 0},
        {3, "README", NodeKind::file, sz(5), {}, 300},
    };
}

TEST(ItemFacts, AFileHasNoCountsAndItsOwnDates) {
    // A modification time of 0 means that none is known, so no date is expected rather than one in
    // 1970.
    const struct {
        std::uint32_t modified;
        std::optional<support::Date> date;
    } cases[] = {{1000, unix(1000)}, {0, std::nullopt}};
    for (const auto& c : cases) {
        auto table =
            buildTable({{-1, "/r", NodeKind::directory}, {0, "notes.TXT", NodeKind::file, sz(42), {}, c.modified}});
        FileKindDescriber describe = [](std::string_view ext) -> std::optional<std::string> {
            // Matches the upper-case form only, so the test also fails if the extension is
            // lower-cased before it reaches the describer.
            if (ext == "TXT") return "plain text document";
            return std::nullopt;
        };
        auto facts = ItemFacts::gather(NodeID(1), table, "/r/notes.TXT", ItemFacts::Limits::standard, std::nullopt, {},
                                       describe);
        EXPECT_FALSE(facts.isFolder);
        EXPECT_EQ(facts.fileKind, "plain text document");
        EXPECT_EQ(facts.bytes, 42u);
        EXPECT_EQ(facts.files, 0);
        EXPECT_EQ(facts.folders, 0);
        EXPECT_FALSE(facts.countsAreLowerBounds);
        EXPECT_TRUE(facts.largest.empty());
        EXPECT_TRUE(facts.extensions.empty());
        EXPECT_EQ(facts.newestChange, c.date);
        EXPECT_EQ(facts.oldestChange, c.date);
        EXPECT_TRUE(facts.notes.empty()) << "a file with an extension gets no package note";
    }
}

TEST(ItemFacts, AFolderIsSummedFromItsWalk) {
    auto table = buildTable(folderRows());
    ItemFacts::App app{"com.example.tool", std::string("Tool"), true};
    auto facts =
        ItemFacts::gather(NodeID::root, table, "~/proj.app", ItemFacts::Limits::standard, app, {"Xcode caches"});
    EXPECT_TRUE(facts.isFolder);
    EXPECT_EQ(facts.fileKind, std::nullopt);
    EXPECT_EQ(facts.bytes, 636u);
    // Two .dat files and three files in src; the link is in neither count, nor is the folder
    // itself.
    EXPECT_EQ(facts.files, 5);
    EXPECT_EQ(facts.folders, 1);
    EXPECT_FALSE(facts.countsAreLowerBounds);
    // The symbolic link's time counts; times of 0 do not; the folder's own time does not lower the oldest.
    EXPECT_EQ(facts.newestChange, unix(900));
    EXPECT_EQ(facts.oldestChange, unix(100));
    // Equal sizes in name order.
    ASSERT_EQ(facts.largest.size(), 4u);
    EXPECT_EQ(facts.largest[0], (ItemFacts::Entry{"a.dat", 300, false}));
    EXPECT_EQ(facts.largest[1], (ItemFacts::Entry{"b.dat", 300, false}));
    // A child folder ranks by the sum of what it holds: 10 + 20 + 5.
    EXPECT_EQ(facts.largest[2], (ItemFacts::Entry{"src", 35, true}));
    EXPECT_EQ(facts.largest[3], (ItemFacts::Entry{"link", 1, false}));
    // IMG.JPG and img.jpg are one group; README is in the group without a name.
    ASSERT_EQ(facts.extensions.size(), 3u);
    // Largest total first: 300 + 300, then 10 + 20, then 5. The link joins no group.
    EXPECT_EQ(facts.extensions[0], (ItemFacts::Extension{"dat", 2, 600}));
    EXPECT_EQ(facts.extensions[1], (ItemFacts::Extension{"jpg", 2, 30}));
    EXPECT_EQ(facts.extensions[2], (ItemFacts::Extension{"", 1, 5}));
    EXPECT_EQ(facts.app, app);
    EXPECT_EQ(facts.explainedInside, std::vector<std::string>{"Xcode caches"});
    EXPECT_EQ(facts.notes,
              std::vector<std::string>{"Its name ends in .app, so it may be a package that Files shows as one file."});
}

TEST(ItemFacts, LimitsCutTheListsAndTheWalk) {
    auto table = buildTable(folderRows());
    auto facts = ItemFacts::gather(NodeID::root, table, "/p", ItemFacts::Limits{2, 1, 5}, std::nullopt, {});
    EXPECT_EQ(facts.largest.size(), 2u);
    ASSERT_EQ(facts.extensions.size(), 1u);
    // The walk was cut short, so the counts are only minimums. Of the five nodes examined, the
    // link counts neither as a file nor as a folder, which leaves b.dat, a.dat, src and IMG.JPG.
    EXPECT_TRUE(facts.countsAreLowerBounds);
    // Four children of the root, then the first child of src: five examined, the sixth stops the walk.
    EXPECT_EQ(facts.files + facts.folders, 4);

    // 4096 is the smallest context that gets the standard limits; 4095 still gets the compact
    // ones.
    EXPECT_EQ(ItemFacts::Limits::forContextSize(4095), ItemFacts::Limits::compact);
    EXPECT_EQ(ItemFacts::Limits::forContextSize(4096), ItemFacts::Limits::standard);
    EXPECT_EQ(ItemFacts::Limits::compact, (ItemFacts::Limits{5, 4, 200000}));
    EXPECT_EQ(ItemFacts::Limits::standard, (ItemFacts::Limits{8, 6, 200000}));
}

TEST(ItemFacts, TheWalkStopsWhenCancelledAndAtItsLimit) {
    std::vector<Row> rows{{-1, "/big", NodeKind::directory, sz(0), {}, 7}};
    // More than 65,536 files, so that the walk gets far enough to notice the cancellation.
    for (int i = 0; i < 70000; ++i) rows.push_back({0, "f" + std::to_string(i), NodeKind::file, sz(1), {}, 0});
    auto table = buildTable(rows);
    std::stop_source stop;
    stop.request_stop();
    auto cancelled = ItemFacts::gather(NodeID::root, table, "/big", ItemFacts::Limits::standard, std::nullopt, {}, {},
                                       stop.get_token());
    EXPECT_TRUE(cancelled.countsAreLowerBounds);
    // The token was stopped before the walk began, yet 65,535 files are counted: the stop is
    // noticed at node 65,536, before that node is added. The figure depends on how often the walk
    // looks at the token.
    EXPECT_EQ(cancelled.files, 65535);

    auto limited = ItemFacts::gather(NodeID::root, table, "/big", ItemFacts::Limits{8, 6, 60000}, std::nullopt, {});
    EXPECT_TRUE(limited.countsAreLowerBounds);
    EXPECT_EQ(limited.files, 60000);
    // No child has a time: both dates are the folder's own.
    EXPECT_EQ(limited.newestChange, unix(7));
    EXPECT_EQ(limited.oldestChange, unix(7));

    // The same table fits under the standard limit of 200,000 nodes, so the count is exact.
    auto whole = ItemFacts::gather(NodeID::root, table, "/big", ItemFacts::Limits::standard, std::nullopt, {});
    EXPECT_FALSE(whole.countsAreLowerBounds);
    EXPECT_EQ(whole.files, 70000);
}

TEST(ItemFacts, StorageNotesInOrder) {
    auto table = buildTable({{-1, "/r", NodeKind::directory},
                             {0, "Disk.vmwarevm", NodeKind::directory, sz(1),
                              NodeFlags{NodeFlags::sparse, NodeFlags::dataless, NodeFlags::purgeable}, 0}});
    auto facts = ItemFacts::gather(NodeID(1), table, "/r/Disk.vmwarevm", ItemFacts::Limits::standard, std::nullopt, {});
    // Compared as a whole list, so the order matters too: sparse, dataless, purgeable, then the
    // package note.
    EXPECT_EQ(facts.notes, (std::vector<std::string>{
                               std::string(StorageNotes::sparse), std::string(StorageNotes::dataless),
                               std::string(StorageNotes::purgeable),
                               "Its name ends in .vmwarevm, so it may be a package that Files shows as one file."}));
    // The folder has no children and its own time is 0, so there is no date to fall back on.
    EXPECT_EQ(facts.newestChange, std::nullopt);
}

TEST(ItemFacts, JsonRoundTrip) {
    auto table = buildTable(folderRows());
    // Has an app without a name and, being a folder, no file kind, so absent optionals take part
    // in the round trip.
    auto facts = ItemFacts::gather(NodeID::root, table, "~/proj.app", ItemFacts::Limits::standard,
                                   ItemFacts::App{"com.example.tool", std::nullopt, false}, {"A"});
    auto text = support::json::encode(facts);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->find("fileKind"), std::string::npos) << "absent optionals are left out";
    auto back = support::json::decode<ItemFacts>(*text);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, facts);
    // Equal facts must have equal hashes, or a hash lookup would miss a decoded copy.
    EXPECT_EQ(std::hash<ItemFacts>{}(*back), std::hash<ItemFacts>{}(facts));
}

}  // namespace
}  // namespace explainer

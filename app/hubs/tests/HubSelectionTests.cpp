// Selection, choice and review of hub rows: which rows a page's selection and chosen set stand
// for, the Space key, the notes a review carries (keyed as the planner names its steps), the sets
// across rescans, the command's title, and opening an application by its desktop entry.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/cleanup/CleanupFeature.h"
#include "app/hubs/HubValues.h"
#include "app/hubs/HubsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/testing/ModelFixture.h"
#include "app/testing/TestEnvironment.h"
#include "platform/desktop/DesktopApplications.h"
#include "platform/qt/ProcessMonitorApp.h"

namespace app {
namespace {

using Ids = std::vector<std::string>;

HubRow row(std::string id, std::optional<std::vector<HubRow>> children = std::nullopt) {
    HubRow r;
    r.id = id;
    r.title = id;
    r.children = std::move(children);
    return r;
}
HubRow items(std::string id, std::vector<std::int64_t> indexes, std::optional<std::string> note = std::nullopt) {
    HubRow r = row(std::move(id));
    r.removal = HubRemoval{HubRemoval::Items{std::move(indexes)}};
    r.note = std::move(note);
    return r;
}
dev_data::ToolAction action(std::vector<std::string> argv) {
    dev_data::ToolAction a;
    a.argv = std::move(argv);
    a.ruleID = std::string(dev_data::RuleIDs::dockerDiskImage);
    a.title = "Prune";
    a.path = "/home/bob/.docker";
    return a;
}
HubRow tool(std::string id, std::vector<std::string> argv, std::optional<std::string> note = std::nullopt) {
    HubRow r = row(std::move(id));
    r.removal = HubRemoval{action(std::move(argv))};
    r.usesCommand = true;
    r.note = std::move(note);
    return r;
}
Ids ids(const std::vector<HubRow>& rows) {
    Ids out;
    for (const auto& r : rows) out.push_back(r.id);
    return out;
}
Ids ids(const std::vector<const HubRow*>& rows) {
    Ids out;
    for (const auto* r : rows) out.push_back(r->id);
    return out;
}

/// The page of the tests: a group without a removal of its own holding an item and a tool row, a
/// group that is itself removable with one child, and a plain row without a removal.
std::vector<HubRow> pageRows() {
    HubRow removableGroup = items("group:b", {2});
    removableGroup.children = std::vector<HubRow>{items("item:1", {1})};
    return {row("group:a", std::vector<HubRow>{items("item:0", {0}), tool("docker:x", {"docker", "image", "prune"})}),
            removableGroup, row("info")};
}

struct SelectionRig : testing::ModelFixture {
    std::unique_ptr<AppModel> model;
    SelectionRig() {
        model = ModelFixture::model();
        install(*model, testing::homeDocument(3));
        HubPage page;
        page.rows = pageRows();
        page.revision = 3;
        model->hubs().setHubPages({{SidebarItem::caches, page}});
    }
    void select(Ids selected) {
        model->hubs().setHubSelection({{SidebarItem::caches, std::set<std::string>(selected.begin(), selected.end())}});
    }
    std::set<std::string> chosen() {
        const auto& all = model->hubs().hubChosen();
        const auto found = all.find(SidebarItem::caches);
        return found == all.end() ? std::set<std::string>{} : found->second;
    }
};

TEST(HubSelection, SelectedRowsAndRowsForCleanup) {
    struct Case {
        Ids selected;
        Ids rows;        // selectedHubRows
        Ids forCleanup;  // hubRowsForCleanup
        std::string title;
    };
    const Case cases[] = {
        // A group without a removal stands for its removable descendants; a tool among them
        // makes the command "Clean Up…".
        {{"group:a"}, {"group:a"}, {"item:0", "docker:x"}, "Clean Up\u2026"},
        // A removable group stands for itself and its children; selecting a child too lists it once.
        {{"group:b", "item:1"}, {"group:b", "item:1"}, {"group:b", "item:1"}, "Move to Trash\u2026"},
        {{"item:1", "group:b"}, {"group:b", "item:1"}, {"group:b", "item:1"}, "Move to Trash\u2026"},
        // A row without a removal is selected but cleans up nothing; an id no longer on the page matches nothing.
        {{"info", "item:gone"}, {"info"}, {}, "Move to Trash\u2026"},
        {{}, {}, {}, "Move to Trash\u2026"},
    };
    for (const Case& c : cases) {
        SelectionRig rig;
        rig.select(c.selected);
        const auto& hubs = rig.model->hubs();
        EXPECT_EQ(ids(hubs.selectedHubRows(SidebarItem::caches)), c.rows);
        const auto forCleanup = hubs.hubRowsForCleanup(SidebarItem::caches);
        EXPECT_EQ(ids(forCleanup), c.forCleanup);
        EXPECT_EQ(HubsFeature::hubCleanupTitle(forCleanup), c.title);
        // The page of another document stands for nothing, though the set stays.
        testing::ModelFixture::install(*rig.model, testing::homeDocument(3));  // same revision: kept
        EXPECT_EQ(ids(hubs.selectedHubRows(SidebarItem::caches)), c.rows);
        rig.model->hubs().setHubPages({{SidebarItem::caches, [] {
                                            HubPage p;
                                            p.rows = pageRows();
                                            p.revision = 2;
                                            return p;
                                        }()}});
        EXPECT_TRUE(hubs.selectedHubRows(SidebarItem::caches).empty());
        EXPECT_TRUE(hubs.hubRowsForCleanup(SidebarItem::caches).empty());
    }
}

TEST(HubSelection, FewAndManyIDsOnALargePage) {
    // The rows are placed by looking ids up one by one when they are few against the page, by
    // walking both in order when they are many; both give the page's order.
    SelectionRig rig;
    HubPage page;
    page.revision = 3;
    for (int i = 99; i >= 0; --i) page.rows.push_back(items("item:" + std::to_string(i), {i % 3}));
    rig.model->hubs().setHubPages({{SidebarItem::caches, page}});
    rig.select({"item:7", "item:42", "nothing"});
    EXPECT_EQ(ids(rig.model->hubs().selectedHubRows(SidebarItem::caches)), (Ids{"item:42", "item:7"}));
    Ids many;
    for (int i = 0; i < 100; i += 2) many.push_back("item:" + std::to_string(i));
    rig.select(many);
    const auto rows = rig.model->hubs().hubRowsForCleanup(SidebarItem::caches);
    ASSERT_EQ(rows.size(), 50u);
    EXPECT_EQ(rows.front()->id, "item:98");
    EXPECT_EQ(rows.back()->id, "item:0");
}

TEST(HubSelection, ChoosingAndTheSpaceKey) {
    SelectionRig rig;
    auto& hubs = rig.model->hubs();
    // Unchoosing on a page that never had a chosen row leaves an empty set there.
    hubs.setHubRowsChosen({pageRows()[0]}, false, SidebarItem::caches);
    ASSERT_TRUE(hubs.hubChosen().contains(SidebarItem::caches));
    EXPECT_TRUE(rig.chosen().empty());

    // Space without a selection, or with one that removes nothing, is not used.
    EXPECT_FALSE(hubs.toggleHubChoice(SidebarItem::caches));
    rig.select({"info"});
    EXPECT_FALSE(hubs.toggleHubChoice(SidebarItem::caches));

    // Some chosen: Space chooses all; again: unchooses all. The group's own id never enters.
    rig.select({"group:a", "item:1"});
    hubs.setHubRowsChosen({items("item:0", {0})}, true, SidebarItem::caches);
    EXPECT_TRUE(hubs.toggleHubChoice(SidebarItem::caches));
    EXPECT_EQ(rig.chosen(), (std::set<std::string>{"item:0", "docker:x", "item:1"}));
    EXPECT_EQ(ids(hubs.chosenHubRows(SidebarItem::caches)), (Ids{"item:0", "docker:x", "item:1"}));
    EXPECT_TRUE(hubs.toggleHubChoice(SidebarItem::caches));
    EXPECT_TRUE(rig.chosen().empty());

    // While a scan runs Space is not used and nothing changes.
    rig.model->scan().setActivity(Activity::scanning);
    EXPECT_FALSE(hubs.toggleHubChoice(SidebarItem::caches));
    EXPECT_TRUE(rig.chosen().empty());
    rig.model->scan().setActivity(Activity::idle);

    // Installing a document of the same revision keeps both sets; a new revision empties them.
    EXPECT_TRUE(hubs.toggleHubChoice(SidebarItem::caches));
    rig.model->installDocument(testing::homeDocument(3), false);
    EXPECT_FALSE(rig.chosen().empty());
    EXPECT_FALSE(hubs.hubSelection().empty());
    rig.model->installDocument(testing::homeDocument(4), false);
    EXPECT_TRUE(hubs.hubChosen().empty());
    EXPECT_TRUE(hubs.hubSelection().empty());
}

TEST(HubReview, NotesAreKeyedAsThePlannerNamesItsSteps) {
    using Notes = std::map<std::string, std::string>;
    const cleanup::CleanupPart part{1, NodeID{5}, "Part"};
    HubRow partRow = row("part:x");
    partRow.removal = HubRemoval{part};
    partRow.note = "a part";
    struct Case {
        const char* what;
        std::vector<HubRow> rows;
        std::vector<std::int64_t> items;
        std::size_t tools;
        Notes notes;
    };
    const Case cases[] = {
        {"an items removal with three indexes names three steps",
         {items("item:g", {0, 1, 2}, "three")},
         {0, 1, 2},
         0,
         {{"item:0", "three"}, {"item:1", "three"}, {"item:2", "three"}}},
        {"two rows with one removal and different notes: the later wins; descendants are not added",
         {items("a", {1}, "first"), items("b", {1}, "second"), row("group", std::vector{items("c", {2}, "child")})},
         {1, 1},
         0,
         {{"item:1", "second"}}},
        {"a later removal without a note takes the earlier one's away",
         {items("a", {1}, "first"), items("b", {1, 2})},
         {1, 1, 2},
         0,
         {}},
        {"a duplicate row id counts once",
         {items("a", {0}, "kept"), items("a", {1}, "dropped")},
         {0},
         0,
         {{"item:0", "kept"}}},
        {"a part and a tool",
         {partRow, tool("t", {"docker", "image", "prune"}, "tool note")},
         {},
         1,
         {{"part:1:5", "a part"}, {"tool:docker image prune", "tool note"}}},
        {"two actions whose arguments join alike get no note",
         {tool("t1", {"docker", "a b"}, "one"), tool("t2", {"docker", "a", "b"}, "two"), items("i", {0}, "item")},
         {0},
         2,
         {{"item:0", "item"}}},
        {"one action twice keeps its note",
         {tool("t1", {"docker", "x"}, "one"), tool("t2", {"docker", "x"}, "two")},
         {},
         2,
         {{"tool:docker x", "two"}}},
    };
    for (const Case& c : cases) {
        SelectionRig rig;
        rig.model->hubs().reviewHubRows(c.rows);
        const auto& review = rig.model->cleanup().review();
        ASSERT_TRUE(review) << c.what;
        EXPECT_EQ(review->notes, c.notes) << c.what;
    }
}

TEST(HubReview, PageActionsRefusedReviewsAndAReviewAlreadyOpen) {
    SelectionRig rig;
    auto& hubs = rig.model->hubs();
    // An action without a note: an empty notes dictionary.
    HubPageAction plain{"Remove", "help", {HubRemoval{HubRemoval::Items{{0}}}}, std::nullopt};
    hubs.reviewHubAction(plain);
    ASSERT_TRUE(rig.model->cleanup().review());
    EXPECT_TRUE(rig.model->cleanup().review()->notes.empty());
    const std::string open = rig.model->cleanup().review()->id;

    // Another review while one is open: none opens, the open one's notes stay.
    HubPageAction noted{"Remove", "help", {HubRemoval{HubRemoval::Items{{1, 2}}}}, "noted"};
    hubs.reviewHubAction(noted);
    EXPECT_EQ(rig.model->cleanup().review()->id, open);
    EXPECT_TRUE(rig.model->cleanup().review()->notes.empty());
    rig.model->cleanup().closeCleanupReview();
    ASSERT_FALSE(rig.model->cleanup().review());

    // An index outside the analysis: the review refuses, nothing is kept.
    hubs.reviewHubRows({items("far", {1'000'000}, "far")});
    EXPECT_FALSE(rig.model->cleanup().review());
    // No rows with a removal: nothing.
    hubs.reviewHubRows({row("info")});
    EXPECT_FALSE(rig.model->cleanup().review());

    hubs.reviewHubAction(noted);
    ASSERT_TRUE(rig.model->cleanup().review());
    EXPECT_EQ(rig.model->cleanup().review()->notes,
              (std::map<std::string, std::string>{{"item:1", "noted"}, {"item:2", "noted"}}));
}

TEST(HubReview, RemovingDuplicateRowsKeepsTheFirstOfEachID) {
    EXPECT_EQ(ids(HubsFeature::removingDuplicateHubRows({row("a"), row("b"), row("a"), row("c"), row("b")})),
              (Ids{"a", "b", "c"}));
    EXPECT_TRUE(HubsFeature::removingDuplicateHubRows({}).empty());
}

/// A desktop entry in the test's XDG_DATA_HOME whose Exec runs a script under a path with a space,
/// with a field code, which writes to a named pipe the test reads.
TEST(OpenApplication, LaunchesAnInstalledEntryAndNothingElse) {
    const std::string home = testing::testHome();
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    ASSERT_TRUE(dataHome);
    const std::string applications = std::string(dataHome) + "/applications";
    const std::string scripts = home + "/my tools";
    std::filesystem::create_directories(applications);
    std::filesystem::create_directories(scripts);
    const std::string marker = home + "/launched";
    ::unlink(marker.c_str());
    ASSERT_EQ(::mkfifo(marker.c_str(), 0600), 0);
    const std::string script = scripts + "/run me.sh";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\necho \"started $#\" > '" << marker << "'\n";
    }
    ::chmod(script.c_str(), 0755);
    {
        std::ofstream out(applications + "/org.example.Launched.desktop");
        out << "[Desktop Entry]\nType=Application\nName=Launched\nExec=\"" << script << "\" %U\n";
    }
    {
        std::ofstream out(applications + "/org.example.NoExec.desktop");
        out << "[Desktop Entry]\nType=Application\nName=No Exec\n";
    }

    testing::ModelFixture fixture;
    auto environment = fixture.environment();
    fillHubs(environment.hubs);
    AppModel model(SnapshotStore{fixture.folder.path() + "/Scans"}, fixture.defaults(), std::nullopt, environment);
    EXPECT_TRUE(environment.hubs.canOpenApplication("org.example.Launched"));
    EXPECT_FALSE(environment.hubs.canOpenApplication("org.example.Unknown"));

    // Unknown ids, an entry without Exec and names that are no file name start nothing.
    for (const char* id : {"org.example.Unknown", "org.example.NoExec", "../applications/org.example.Launched", ""}) {
        model.hubs().openApplication(id);
        EXPECT_FALSE(platform::findDesktopApp(id, platform::DesktopApplications::folders())) << id;
    }
    model.hubs().openApplication("org.example.Launched");

    // The script's line arrives (the field code gave no argument); nothing else was started before it.
    const int fd = ::open(marker.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    std::string text;
    pollfd readable{fd, POLLIN, 0};
    while (text.find('\n') == std::string::npos && ::poll(&readable, 1, 20'000) == 1) {
        char buffer[64];
        const auto got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) continue;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    EXPECT_EQ(text, "started 0\n");
}

}  // namespace
}  // namespace app

// The item sheet's operations of the model: opening, following, busy answers and refusals on a small
// built document; moves and put backs end to end on the test's temporary home with the desktop
// Trash and a real scan.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "app/applications/ApplicationsFeature.h"
#include "app/cleanup/CleanupFeature.h"
#include "app/hubs/HubsFeature.h"
#include "app/item-sheet/ItemSheetFeature.h"
#include "app/item-sheet/ItemSheetModel.h"
#include "app/item-sheet/ItemSheetTexts.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/SettingsFeature.h"
#include "app/testing/CleanupHarness.h"
#include "cleanup/restore/PutBack.h"
#include "cleanup/restore/UserTrash.h"
#include "cleanup/run/CleanupRunner.h"
#include "cleanup/run/ToolCommand.h"
#include "rules/tests/TestSupport.h"
#include "scanner/DiskScanner.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using testing::CleanupHarness;
using Method = rules::RuleRemoval::Method;

// The rule covers one path and is removed by running a command. makeRule only takes the method, so
// argv is filled in afterwards; tests that need another tool or an empty command overwrite it on
// the returned rule.
rules::Rule commandRule(std::string id, std::string path) {
    auto rule = rules::testing::makeRule(std::move(id), {std::move(path)}, rules::Rule::Safety::safe, Method::command);
    rule.removal.argv = std::vector<std::string>{"pardle-fake-tool", "clean"};
    return rule;
}

/// "/Users/bob": a command-removed cache, a Trash-removed cache, an item managed by its owner, a
/// loose file, a key folder, and a folder with one file.
std::shared_ptr<const ScanDocument> builtDocument(std::int64_t revision) {
    using namespace rules::testing;
    node_model::DiskScan scan{
        buildTree("/Users/bob", {file("cmd/x", 4000), file("tr/y", 3000), file("man/z", 2000), file("free.txt", 1000),
                                 file(".ssh/config", 10), file("box/one", 500)}),
        {}};
    scan.info.rootPath = "/Users/bob";
    // Only cmd, tr and man have a rule here. free.txt, box and .ssh match none of the three, so
    // the refusal to move .ssh in a later test does not come from these rules.
    auto matcher = makeMatcher({commandRule("cmd", "~/cmd"), makeRule("tr", {"~/tr"}),
                                makeRule("man", {"~/man"}, rules::Rule::Safety::review, Method::manual)});
    return std::make_shared<const ScanDocument>(
        ScanDocument::make(std::move(scan), matcher, revision, support::Date{}));
}

// Turns a path below the scan root into its node; an empty string means the root itself, without a
// trailing slash. It reads the current document, so call it before a test sets the document to
// null. An unknown path is recorded as a failure and the root is returned, which lets the test run
// on.
NodeID at(const AppModel& model, const std::string& relative) {
    auto node = model.scan().document()->scan.tree.nodeAtPath("/Users/bob" + (relative.empty() ? "" : "/" + relative));
    EXPECT_TRUE(node) << relative;
    return node.value_or(NodeID::root);
}

// Each case puts one obstacle in the way on a fresh model and expects openItemSheet to leave the
// sheet exactly as it was. The part after the loop opens a sheet with no obstacle; without it, an
// openItemSheet that never opened anything would pass every case.
TEST(ItemSheetOperations, OpensOnlyWhenNothingElseIsShown) {
    struct Case {
        const char* name;
        std::function<void(AppModel&)> arrange;
        // Cases that need a real node use -1, because node numbers depend on the built tree. The
        // others give the number directly, such as 10'000, which is far more than the handful of
        // nodes in the document.
        std::int64_t node;  // -1: the node "free.txt"
    };
    const Case cases[] = {
        {"no document", [](AppCore& m) { m.scan().setDocument(nullptr); }, 1},
        {"node beyond the tree", [](AppCore&) {}, 10'000},
        {"a sheet is open",
         [](AppCore& m) {
             // This sheet has its own id and path, so the comparison below also shows that an open
             // sheet is not replaced or turned to free.txt.
             m.itemSheet().setSheet(ItemSheet{"other", "/Users/bob", {}, false});
         },
         -1},
        {"a review is open", [](AppCore& m) { m.cleanup().setReview(CleanupReview{}); }, -1},
        {"an uninstall review is open", [](AppCore& m) { m.applications().setUninstallReview(UninstallReview{}); }, -1},
        {"onboarding", [](AppCore& m) { m.settings().setShowsOnboarding(true); }, -1},
        {"access issues", [](AppCore& m) { m.settings().setShowsAccessIssues(true); }, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CleanupHarness harness;
        auto model = harness.model();
        model->scan().setDocument(builtDocument(1));
        // Resolved before the case is arranged: the arrangement may take the document away, and
        // the lookup needs it.
        const NodeID node = c.node < 0 ? at(*model, "free.txt") : NodeID(static_cast<std::uint32_t>(c.node));
        c.arrange(*model);
        // Taken after the arrangement, so it is the hand-made sheet in the case that has one and
        // empty in the rest.
        const auto before = model->itemSheet().sheet();
        model->itemSheet().openItemSheet(node);
        EXPECT_EQ(model->itemSheet().sheet(), before);
    }

    CleanupHarness harness;
    auto model = harness.model();
    model->scan().setDocument(builtDocument(1));
    model->itemSheet().openItemSheet(at(*model, "free.txt"));
    ASSERT_TRUE(model->itemSheet().sheet());
    EXPECT_EQ(model->itemSheet().sheet()->path, "/Users/bob/free.txt");
    EXPECT_FALSE(model->itemSheet().sheet()->id.empty());
    EXPECT_FALSE(model->itemSheet().sheet()->lastMove);
    EXPECT_FALSE(model->itemSheet().sheet()->isMoving);
    EXPECT_EQ(model->itemSheet().itemSheetNode(), at(*model, "free.txt"));

    // A second opening gets a new identity.
    const auto first = model->itemSheet().sheet()->id;
    // The sheet has to be closed first. While one is open a second opening is refused, as the
    // table above shows, and the id would stay the same.
    model->itemSheet().setSheet(std::nullopt);
    model->itemSheet().openItemSheet(at(*model, "free.txt"));
    EXPECT_NE(model->itemSheet().sheet()->id, first);
}

// Following changes the path the sheet shows and nothing else: its id and the record of its last
// move survive. The steps build on one another, so their order matters: the sheet stays on box
// through both refused requests.
TEST(ItemSheetOperations, FollowingAnotherNodeKeepsTheSheet) {
    CleanupHarness harness;
    auto model = harness.model();
    model->scan().setDocument(builtDocument(1));
    model->itemSheet().openItemSheet(at(*model, "free.txt"));
    // A move filled in by hand, since only its survival is checked; no run takes place.
    ItemSheetMove move;
    move.id = "m";
    move.name = "earlier";
    model->itemSheet().mutateSheet([&](std::optional<ItemSheet>& sheet) { sheet->lastMove = move; });
    const auto id = model->itemSheet().sheet()->id;

    model->itemSheet().showInItemSheet(at(*model, "box"));
    EXPECT_EQ(model->itemSheet().sheet()->path, "/Users/bob/box");
    EXPECT_EQ(model->itemSheet().sheet()->id, id);
    EXPECT_EQ(model->itemSheet().sheet()->lastMove, move);

    // A node outside the tree is ignored rather than closing the sheet or clearing its path.
    model->itemSheet().showInItemSheet(NodeID(10'000));  // beyond the tree
    EXPECT_EQ(model->itemSheet().sheet()->path, "/Users/bob/box");
    // While a move runs the sheet is pinned to its item. tr is a valid node, so only this flag can
    // be what holds the sheet on box.
    model->itemSheet().mutateSheet([](std::optional<ItemSheet>& sheet) { sheet->isMoving = true; });
    model->itemSheet().showInItemSheet(at(*model, "tr"));
    EXPECT_EQ(model->itemSheet().sheet()->path, "/Users/bob/box");

    // A path the scan no longer holds has no node; without a document neither.
    model->itemSheet().mutateSheet([](std::optional<ItemSheet>& sheet) { sheet->path = "/Users/bob/gone"; });
    // The sheet keeps a path, and its node is looked up from that path in the current document, so
    // it can be open and still have no node.
    EXPECT_FALSE(model->itemSheet().itemSheetNode());
    model->scan().setDocument(nullptr);
    EXPECT_FALSE(model->itemSheet().itemSheetNode());
}

// Busy depends on the sheet's own move and on scan work. The second half checks which nodes the
// sheet treats as a command's item.
TEST(ItemSheetOperations, BusyAndCommandTitles) {
    CleanupHarness harness;
    auto model = harness.model();
    model->scan().setDocument(builtDocument(1));
    EXPECT_FALSE(model->itemSheet().isItemSheetBusy());
    model->itemSheet().openItemSheet(at(*model, "free.txt"));
    EXPECT_FALSE(model->itemSheet().isItemSheetBusy());

    // Each entry can switch its state on and off again, so the loop can show that this state alone
    // makes the sheet busy and that the next entry starts from idle. The moving entry dereferences
    // the sheet, so a sheet must already be open.
    const std::pair<const char*, std::function<void(AppModel&, bool)>> flags[] = {
        {"moving", [](AppCore& m, bool on) { m.itemSheet().mutateSheet([&](auto& sheet) { sheet->isMoving = on; }); }},
        {"scanning", [](AppCore& m, bool on) { m.scan().setActivity(on ? Activity::scanning : Activity::idle); }},
        {"analyzing", [](AppCore& m, bool on) { m.scan().setActivity(on ? Activity::analyzing : Activity::idle); }},
        {"updating the scan", [](AppCore& m, bool on) { m.scan().setIsUpdatingScan(on); }},
    };
    for (const auto& [name, set] : flags) {
        SCOPED_TRACE(name);
        set(*model, true);
        EXPECT_TRUE(model->itemSheet().isItemSheetBusy());
        set(*model, false);
        EXPECT_FALSE(model->itemSheet().isItemSheetBusy());
    }
    // A put back or the emptying of the Trash do not make the buttons wait (the move refuses).
    model->cleanup().setIsPuttingBack(true);
    // Both flags are on together and stay on for the rest of the test; the command answers below
    // do not depend on them.
    model->cleanup().setIsEmptyingTrash(true);
    EXPECT_FALSE(model->itemSheet().isItemSheetBusy());

    // Only the item that the command rule names counts. cmd answers true, while cmd/x inside it
    // answers false, as do the Trash rule's item, the loose file and the root.
    const std::pair<const char*, bool> commands[] = {{"cmd", true},   {"cmd/x", false},    {"tr", false},
                                                     {"tr/y", false}, {"free.txt", false}, {"", false}};
    for (const auto& [path, expected] : commands)
        EXPECT_EQ(model->itemSheet().itemSheetRunsCommand(at(*model, path)), expected) << path;
    EXPECT_FALSE(model->itemSheet().itemSheetRunsCommand(NodeID(10'000)));
    model->scan().setDocument(nullptr);
    // The node is given by number because at() needs a document to look it up.
    EXPECT_FALSE(model->itemSheet().itemSheetRunsCommand(NodeID(1)));
}

// A refused move changes nothing in the sheet and starts no work. The first rows vary the model's
// state or the revision around a movable file; the last four leave the state alone and choose a
// node that may not be moved.
TEST(ItemSheetOperations, MovesAreRefusedSilently) {
    struct Case {
        const char* name;
        std::function<void(AppModel&)> arrange;
        const char* node = "free.txt";
        // The same revision that builtDocument is given below, so a case that doesn't name one
        // passes the revision check and is refused for its own reason. The first case passes 0
        // against a document of revision 1.
        std::int64_t revision = 1;
    };
    const Case cases[] = {
        {"an older revision", [](AppCore&) {}, "free.txt", 0},
        {"no sheet", [](AppCore& m) { m.itemSheet().setSheet(std::nullopt); }},
        {"already moving", [](AppCore& m) { m.itemSheet().mutateSheet([](auto& s) { s->isMoving = true; }); }},
        {"scanning", [](AppCore& m) { m.scan().setActivity(Activity::scanning); }},
        {"updating the scan", [](AppCore& m) { m.scan().setIsUpdatingScan(true); }},
        {"putting back", [](AppCore& m) { m.cleanup().setIsPuttingBack(true); }},
        {"emptying the Trash", [](AppCore& m) { m.cleanup().setIsEmptyingTrash(true); }},
        {"whole item only", [](AppCore&) {}, "cmd/x"},
        {"managed", [](AppCore&) {}, "man"},
        {"protected key folder", [](AppCore&) {}, ".ssh"},
        {"the scan root", [](AppCore&) {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CleanupHarness harness;
        auto model = harness.model();
        model->scan().setDocument(builtDocument(1));
        // The sheet shows free.txt in all cases. The move is given its node separately, so the
        // last cases ask for a different node than the one on show.
        model->itemSheet().openItemSheet(at(*model, "free.txt"));
        c.arrange(*model);
        const auto before = model->itemSheet().sheet();
        model->itemSheet().moveItemSheetItemToTrash(at(*model, c.node), c.revision);
        EXPECT_EQ(model->itemSheet().sheet(), before);
        // The comparison of sheets alone would miss a run that was queued but had not yet
        // reported. Zero tasks on both queues shows that nothing was started.
        EXPECT_EQ(harness.background->runAll() + harness.main->runAll(), 0u);
    }
    // Without a document, or for a node beyond the tree, nothing either.
    CleanupHarness harness;
    // These two are outside the table because their nodes cannot be looked up by path: one is
    // beyond the tree, the other is asked for after the document has gone.
    auto model = harness.model();
    model->scan().setDocument(builtDocument(1));
    model->itemSheet().openItemSheet(at(*model, "free.txt"));
    model->itemSheet().moveItemSheetItemToTrash(NodeID(10'000), 1);
    model->scan().setDocument(nullptr);
    model->itemSheet().moveItemSheetItemToTrash(NodeID(1), 1);
    EXPECT_FALSE(model->itemSheet().sheet()->isMoving);
}

// Starts from a move that can be put back, then breaks one condition at a time: first in the move
// itself, then in the rest of the model. No put back is run, so the item's paths need not exist.
TEST(ItemSheetOperations, PutBackWaitsForEverythingElse) {
    CleanupHarness harness;
    auto model = harness.model();
    model->scan().setDocument(builtDocument(1));
    model->itemSheet().openItemSheet(at(*model, "free.txt"));
    ItemSheetMove move;
    move.id = "m";
    move.name = "free.txt";
    move.runID = "run";
    cleanup::TrashedItem item;
    item.path = "/Users/bob/free.txt";
    item.trashPath = "/t/free.txt";
    move.trashed = {item};
    // Writes the good move back before applying the change, so changes don't pile up. After "no
    // run" has cleared runID, "nothing trashed" starts again with runID "run" and fails only for
    // its empty list.
    auto withMove = [&](auto change) {
        model->itemSheet().mutateSheet([&](std::optional<ItemSheet>& sheet) {
            sheet->lastMove = move;
            change(*sheet->lastMove);
        });
    };
    withMove([](ItemSheetMove&) {});
    EXPECT_TRUE(model->itemSheet().canPutBackItemSheetMove());

    const std::pair<const char*, std::function<void(ItemSheetMove&)>> moves[] = {
        {"no run", [](ItemSheetMove& m) { m.runID.reset(); }},
        {"nothing trashed", [](ItemSheetMove& m) { m.trashed.clear(); }},
        {"already put back", [](ItemSheetMove& m) { m.isPutBack = true; }},
    };
    for (const auto& [name, change] : moves) {
        withMove(change);
        EXPECT_FALSE(model->itemSheet().canPutBackItemSheetMove()) << name;
    }
    // The last case left the move marked as put back, so the good one is restored before the
    // model's flags are tried.
    withMove([](ItemSheetMove&) {});

    auto running = [] {
        CleanupReview review;
        review.phase = CleanupReview::Phase::running();
        return review;
    };
    // Covers the sheet's move, another put back, the emptying of the Trash, a review that checks
    // or runs, and an uninstall that runs. A default CleanupReview is the checking case; the
    // running one needs its phase set by the helper above.
    const std::pair<const char*, std::function<void(AppModel&, bool)>> flags[] = {
        {"moving", [](AppCore& m, bool on) { m.itemSheet().mutateSheet([&](auto& sheet) { sheet->isMoving = on; }); }},
        {"putting back", [](AppCore& m, bool on) { m.cleanup().setIsPuttingBack(on); }},
        {"emptying the Trash", [](AppCore& m, bool on) { m.cleanup().setIsEmptyingTrash(on); }},
        {"a review checks",
         [](AppCore& m, bool on) { m.cleanup().setReview(on ? std::optional(CleanupReview{}) : std::nullopt); }},
        {"a review runs",
         [&](AppCore& m, bool on) { m.cleanup().setReview(on ? std::optional(running()) : std::nullopt); }},
        {"an uninstall runs",
         [](AppCore& m, bool on) {
             m.applications().setUninstallReview(
                 on ? std::optional(UninstallReview::of("a.b", UninstallReview::Phase::running())) : std::nullopt);
         }},
    };
    for (const auto& [name, set] : flags) {
        set(*model, true);
        EXPECT_FALSE(model->itemSheet().canPutBackItemSheetMove()) << name;
        set(*model, false);
        // Being offered again after each state is switched off shows that this state was the
        // cause, and that it doesn't carry over into the next entry.
        EXPECT_TRUE(model->itemSheet().canPutBackItemSheetMove()) << name;
    }
    // A finished review does not hold it back.
    CleanupReview finished;
    finished.phase = CleanupReview::Phase::finished({});
    model->cleanup().setReview(finished);
    EXPECT_TRUE(model->itemSheet().canPutBackItemSheetMove());
}

// ---- end to end on the temporary home ----

support::Date nowDate() {
    // The system clock counts from the Unix epoch; converting to duration<double> gives seconds
    // and keeps the fraction.
    return support::Date::fromUnix(
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// A model working on real folders under the test's home: work is scanned and trash is the desktop
// Trash of that home. Member order matters: work and trash are initialised from home, and the
// model, declared after the harness and the undo manager, is destroyed before them.
struct HomeRig {
    CleanupHarness harness;
    std::string home = testing::testHome();
    std::string work = home + "/work";
    std::string trash = cleanup::UserTrash::homeTrashFolder(home);
    std::shared_ptr<UndoManager> undo = std::make_shared<UndoManager>();
    std::unique_ptr<AppModel> model;
    int hubRefreshes = 0;

    // Both folders are wiped first, so what an earlier test left behind can't be counted. The hub
    // hook has to be in the environment before the model is made from it; it captures this, so a
    // rig must stay where it was constructed.
    HomeRig() {
        fs::remove_all(work);
        fs::remove_all(trash);
        // Created up front so that trashInfos can list the info folder even when nothing has been
        // moved; iterating a missing folder would throw.
        fs::create_directories(trash + "/files");
        fs::create_directories(trash + "/info");
        auto environment = harness.environment();
        environment.hubs.refreshHubTools = [this](HubsFeature&) { ++hubRefreshes; };
        model = harness.model(std::nullopt, std::move(environment));
        // Moves register their undo here, which lets the tests read the action's name and trigger
        // it as the window would.
        model->setWindowUndoManager(undo);
    }
    ~HomeRig() {
        fs::remove_all(work);
        fs::remove_all(trash);
    }

    /// Files (and their folders) under the work folder, all dated an hour back.
    void make(const std::vector<std::string>& files) {
        for (const auto& relative : files) {
            fs::create_directories(fs::path(work + "/" + relative).parent_path());
            std::ofstream(work + "/" + relative) << std::string(5000, 'x');
        }
        // The dates are set once all files exist, because creating an entry renews its folder's
        // date.
        const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
        for (const auto& entry : fs::recursive_directory_iterator(work)) fs::last_write_time(entry.path(), old);
        // The iterator yields what is inside work but not work itself, so its own date is set
        // separately.
        fs::last_write_time(work, old);
    }

    // Scans the work folder as it is on disk now and makes the result the model's document under a
    // new revision. If the scan fails, the assertion leaves only this function and the document
    // stays as it was.
    void scan(std::vector<rules::Rule> rules = {}) {
        auto scanned = scanner::DiskScanner::scan(work, {});
        ASSERT_TRUE(scanned.has_value());
        // With no rules given, one is added whose path matches nothing in the work folder, so the
        // files there count as loose files.
        if (rules.empty()) rules.push_back(rules::testing::makeRule("unused", {"/nowhere"}));
        // The test's home is what "~" stands for, so a rule for "~/work/toolcache" reaches the
        // scanned folder.
        rules::RuleMatcher matcher(rules::testing::makeCatalog(std::move(rules)), rules::PathContext("/", home),
                                   rules::Denylist::builtIn(), nowDate());
        model->scan().setDocument(std::make_shared<const ScanDocument>(
            ScanDocument::make(std::move(scanned).value(), std::move(matcher), model->nextRevision(), nowDate())));
    }

    // Looks the path up in the current document each time, so it can be used again after a rescan.
    // The part below work must not be empty; a missing path is reported and gives the root.
    NodeID node(const std::string& relative) {
        auto found = model->scan().document()->scan.tree.nodeAtPath(work + "/" + relative);
        EXPECT_TRUE(found) << relative;
        return found.value_or(NodeID::root);
    }

    // Asks for the move with the current revision, so it is never refused as outdated. It only
    // starts the move: the file goes, and the sheet learns of it, when the test runs the harness's
    // queues.
    void move(const std::string& relative) {
        model->itemSheet().moveItemSheetItemToTrash(node(relative), model->scan().document()->revision);
    }

    // The desktop Trash keeps one information file for each trashed item, so the length of this
    // list is the number of items in it.
    std::vector<std::string> trashInfos() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(trash + "/info")) names.push_back(entry.path().filename());
        return names;
    }
};

TEST(ItemSheetMoves, ChosenFileWithANonUTF8NameGoesAndComesBack) {
    HomeRig rig;
    // The byte E9 is "é" in Latin-1 but no complete character in UTF-8. The escape ends at the
    // dot, which is not a hex digit, so the name is "caf", one byte, and ".txt".
    const std::string name = "caf\xE9.txt";
    rig.make({"docs/" + name, "docs/other.txt"});
    rig.scan();
    rig.model->itemSheet().openItemSheet(rig.node("docs/" + name));
    const auto sheetID = rig.model->itemSheet().sheet()->id;
    rig.move("docs/" + name);
    // Marked at once, before any queued work has run, so the sheet is busy from the moment of the
    // request.
    EXPECT_TRUE(rig.model->itemSheet().sheet()->isMoving);
    EXPECT_TRUE(rig.model->itemSheet().isItemSheetBusy());
    rig.harness.runAll();

    // The file lies in the desktop Trash with its information file.
    EXPECT_FALSE(fs::exists(rig.work + "/docs/" + name));
    ASSERT_EQ(rig.trashInfos().size(), 1u);
    // The Trash started empty, so the file keeps its name there instead of getting another to
    // avoid a clash.
    EXPECT_TRUE(fs::exists(rig.trash + "/files/" + name));

    const auto& sheet = *rig.model->itemSheet().sheet();
    EXPECT_EQ(sheet.id, sheetID);
    EXPECT_FALSE(sheet.isMoving);
    ASSERT_TRUE(sheet.lastMove);
    EXPECT_EQ(sheet.lastMove->name, "caf\uFFFD.txt");  // names are repaired for display; paths stay bytes
    ASSERT_EQ(sheet.lastMove->trashed.size(), 1u);
    EXPECT_EQ(sheet.lastMove->trashed[0].path, rig.work + "/docs/" + name);
    EXPECT_TRUE(sheet.lastMove->runID);
    EXPECT_FALSE(sheet.lastMove->problem);
    // The file left the scan: the sheet shows its folder; the scan was updated without it.
    EXPECT_EQ(sheet.path, rig.work + "/docs");
    EXPECT_FALSE(rig.model->scan().document()->scan.tree.nodeAtPath(rig.work + "/docs/" + name));
    EXPECT_FALSE(rig.model->scan().isUpdatingScan());
    EXPECT_EQ(rig.harness.announcements.back(), "Moved caf\uFFFD.txt to the Trash.");
    EXPECT_EQ(rig.undo->undoActionName(), "Move to Trash");
    EXPECT_TRUE(rig.model->keepsUndoTarget(*sheet.lastMove->runID));
    // The map tools follow the edited tree; no tool's command ran, so the hubs are not asked.
    EXPECT_EQ(rig.model->mapTools().state().optionsRevision, rig.model->scan().document()->revision);
    EXPECT_EQ(rig.hubRefreshes, 0);

    // Put back: the same bytes come back, and the sheet marks its move.
    ASSERT_TRUE(rig.model->itemSheet().canPutBackItemSheetMove());
    rig.model->itemSheet().putBackItemSheetMove();
    rig.harness.runAll();
    EXPECT_TRUE(fs::exists(rig.work + "/docs/" + name));
    // The information file has to go along with the file; one left behind would describe an item
    // that the Trash no longer holds.
    EXPECT_TRUE(rig.trashInfos().empty());
    EXPECT_TRUE(rig.model->itemSheet().sheet()->lastMove->isPutBack);
    EXPECT_FALSE(rig.model->itemSheet().canPutBackItemSheetMove());
    EXPECT_EQ(rig.model->mapTools().state().optionsRevision, rig.model->scan().document()->revision);
}

// The sheet shows the very folder that is moved, so its path would point at nothing afterwards. It
// turns to outer, the nearest folder still in the scan.
TEST(ItemSheetMoves, MovingTheSheetsFolderTurnsItToTheParent) {
    HomeRig rig;
    rig.make({"outer/inner/a.bin", "outer/inner/deep/b.bin", "outer/keep.bin"});
    rig.scan();
    rig.model->itemSheet().openItemSheet(rig.node("outer/inner"));
    rig.move("outer/inner");
    rig.harness.runAll();
    const auto& sheet = *rig.model->itemSheet().sheet();
    EXPECT_EQ(sheet.path, rig.work + "/outer");
    EXPECT_EQ(rig.model->itemSheet().itemSheetNode(),
              rig.model->scan().document()->scan.tree.nodeAtPath(rig.work + "/outer"));
    ASSERT_TRUE(sheet.lastMove);
    EXPECT_EQ(sheet.lastMove->name, "inner");
    // A folder goes as one item, whatever it holds: a.bin and deep/b.bin are not listed on their
    // own.
    EXPECT_EQ(sheet.lastMove->trashed.size(), 1u);
    EXPECT_TRUE(fs::exists(rig.work + "/outer/keep.bin"));

    // Undo from the window puts it back without marking the sheet's move.
    rig.undo->undo();
    rig.harness.runAll();
    EXPECT_TRUE(fs::exists(rig.work + "/outer/inner/deep/b.bin"));
    EXPECT_FALSE(rig.model->itemSheet().sheet()->lastMove->isPutBack);
}

// Drives a put back that is accepted as a request but refused when its turn comes, and checks that
// the sheet doesn't mark the move as put back too early.
TEST(ItemSheetMoves, ARefusedPutBackLeavesTheMoveAsItWas) {
    HomeRig rig;
    rig.make({"f.bin"});
    rig.scan();
    rig.model->itemSheet().openItemSheet(rig.node("f.bin"));
    rig.move("f.bin");
    rig.harness.runAll();
    // The put back waits for a scan update; another put back starts meanwhile, so it is refused.
    rig.model->scan().setIsUpdatingScan(true);
    rig.model->itemSheet().putBackItemSheetMove();
    // The order is what creates the case. Set before the request, this flag would already make
    // canPutBackItemSheetMove answer false; set while the request waits, it meets it only once the
    // scan update ends.
    rig.model->cleanup().setIsPuttingBack(true);
    rig.model->scan().setIsUpdatingScan(false);
    rig.harness.runAll();
    EXPECT_FALSE(fs::exists(rig.work + "/f.bin"));
    EXPECT_FALSE(rig.model->itemSheet().sheet()->lastMove->isPutBack);
    rig.model->cleanup().setIsPuttingBack(false);
    // The move is still complete, with its run and its trashed file, so the put back is offered
    // again as soon as the other one is over.
    EXPECT_TRUE(rig.model->itemSheet().canPutBackItemSheetMove());
}

// A finishing move reports to the sheet that started it and not to whichever sheet is open by
// then.
TEST(ItemSheetMoves, ASheetClosedOrReplacedDuringTheMoveIsLeftAlone) {
    HomeRig rig;
    rig.make({"a.bin", "b.bin"});
    rig.scan();
    rig.model->itemSheet().openItemSheet(rig.node("a.bin"));
    rig.move("a.bin");
    // Closing comes first because an open sheet refuses another opening. The sheet on b.bin then
    // has an id of its own.
    rig.model->itemSheet().setSheet(std::nullopt);
    rig.model->itemSheet().openItemSheet(rig.node("b.bin"));
    // A copy of the whole sheet, so the later comparison would notice a changed path, a last move
    // or a moving mark.
    const auto second = rig.model->itemSheet().sheet();
    rig.harness.runAll();
    // The run finished: journaled, undoable, the scan updated; the new sheet is untouched.
    EXPECT_FALSE(fs::exists(rig.work + "/a.bin"));
    EXPECT_EQ(rig.model->itemSheet().sheet(), second);
    EXPECT_TRUE(rig.undo->canUndo());
    EXPECT_FALSE(rig.model->scan().document()->scan.tree.nodeAtPath(rig.work + "/a.bin"));
}

TEST(ItemSheetMoves, ADocumentReplacedDuringTheMoveIsNotEdited) {
    HomeRig rig;
    rig.make({"a.bin", "b.bin"});
    rig.scan();
    rig.model->itemSheet().openItemSheet(rig.node("a.bin"));
    rig.move("a.bin");
    // Only the background queue runs here. a.bin is already in the Trash, while the step that
    // updates the document and the sheet still waits on the main queue.
    rig.harness.background->runAll();  // the run, not yet its finish
    rig.scan();                        // a rescan put a newer document in place (without a.bin)
    const auto rescanned = rig.model->scan().document();
    rig.harness.runAll();
    // Compares the document pointers, so even an edited copy with equal contents in place of the
    // rescan's document would fail.
    EXPECT_EQ(rig.model->scan().document(), rescanned);
    // a.bin lies directly in the work folder, so its parent is the scan root. The sheet still
    // turns to it and records the move, although the document is left alone.
    EXPECT_EQ(rig.model->itemSheet().sheet()->path, rig.work);
    EXPECT_EQ(rig.model->itemSheet().sheet()->lastMove->trashed.size(), 1u);
}

// Moving an item with a command rule runs the tool and leaves the Trash and undo out of it. The
// tool here is a small script that deletes the one file in the cache.
TEST(ItemSheetMoves, ACommandRuleIsCleanedUpNotMoved) {
    HomeRig rig;
    rig.make({"toolcache/blob"});
    // The file name equals the first word of the rule's command, and the tool is found in the
    // home's .local/bin. The script also needs its execute permission to be started.
    const std::string tool = rig.home + "/.local/bin/pardle-fake-tool";
    fs::create_directories(fs::path(tool).parent_path());
    std::ofstream(tool) << "#!/bin/sh\nrm -f '" << rig.work << "/toolcache/blob'\n";
    fs::permissions(tool, fs::perms::owner_all);
    rig.scan({commandRule("tool-cache", "~/work/toolcache")});
    ASSERT_TRUE(rig.model->itemSheet().itemSheetRunsCommand(rig.node("toolcache")));
    rig.model->itemSheet().openItemSheet(rig.node("toolcache"));
    rig.move("toolcache");
    rig.harness.runAll();
    // The rig clears only the work folder and the Trash, so the tool is removed here to keep later
    // tests from finding it.
    fs::remove(tool);

    EXPECT_FALSE(fs::exists(rig.work + "/toolcache/blob"));
    const auto& move = *rig.model->itemSheet().sheet()->lastMove;
    EXPECT_TRUE(move.ranCommand);
    EXPECT_TRUE(move.trashed.empty());
    EXPECT_FALSE(move.problem);
    EXPECT_EQ(rig.harness.announcements.back(), "Cleaned up \u201Ctoolcache\u201D.");
    // A tool's command may change what the hubs show, so they are asked to refresh once; a plain
    // move to the Trash leaves this count at 0.
    EXPECT_EQ(rig.hubRefreshes, 1);
    EXPECT_FALSE(rig.undo->canUndo());
    EXPECT_FALSE(rig.model->itemSheet().canPutBackItemSheetMove());
    EXPECT_TRUE(rig.trashInfos().empty());
}

/// A folder of downloaded packages that one root-only command empties ("apt-get clean" as a
/// stand-in): the sheet offers the command once with what it frees, and runs it through the
/// administrator's launcher; a refusal, or a command run as the user without the rights, says so.
struct PackagesRig : HomeRig {
    std::string tool = home + "/.local/bin/pardle-fake-apt";
    std::string launcher = home + "/launcher";
    std::string calls = home + "/launcher-calls";
    // The steps handed to the runner, kept so that a test can see how many there were and whether
    // they asked for the administrator.
    std::vector<cleanup::CleanupStep> ran;
    std::uint64_t packages = 0;

    /// `launcherStatus`: what the launcher answers without running the tool (0: it runs it);
    /// `toolOutput`, `toolStatus`: what the tool says and ends with after emptying the folder.
    PackagesRig(bool userCanRun, int launcherStatus, const std::string& toolOutput = {}, int toolStatus = 0) {
        // HomeRig has already made a model with the plain environment. This one replaces it, so
        // the hub hook and the undo manager have to be set again.
        auto environment = harness.environment();
        environment.hubs.refreshHubTools = [this](HubsFeature&) { ++hubRefreshes; };
        // Decides which way the command goes: false makes it need the administrator's launcher,
        // true lets it run directly as the user.
        environment.cleanup.canRunCommand = [userCanRun](const cleanup::CleanupStep&) { return userCanRun; };
        environment.cleanup.runCleanupSteps = [this](const auto& steps, const cleanup::CleanupEnvironment& given,
                                                     const auto& progress, std::stop_token stop) {
            ran = steps;
            // The given environment is constant, so a copy gets the script as its launcher. The
            // real runner then does the work, and only the password prompt is replaced.
            auto run = given;
            run.administratorLauncher = launcher;
            return cleanup::CleanupRunner::run(steps, run, progress, stop);
        };
        model = harness.model(std::nullopt, std::move(environment));
        model->setWindowUndoManager(undo);
        // Three packages and a lock file: the rule's "*.deb" leaves the lock out, so tests expect
        // 3 items from 4 files.
        make({"archives/a.deb", "archives/b.deb", "archives/c.deb", "archives/lock"});
        fs::create_directories(fs::path(tool).parent_path());
        // The pattern stands outside the quotes so that the shell expands it, while the quoted
        // folder may hold spaces. The script empties the folder first and only then prints its
        // message and ends with its status.
        std::ofstream(tool) << "#!/bin/sh\nrm -f '" << work << "/archives/'*.deb\n"
                            << (toolOutput.empty() ? "" : "echo '" + toolOutput + "' >&2\n") << "exit " << toolStatus
                            << "\n";
        fs::permissions(tool, fs::perms::owner_all);
        // Notes its arguments, then either ends with the given status without starting the tool,
        // or becomes the tool through exec, so that the tool's own status is what the runner sees.
        std::ofstream(launcher) << "#!/bin/sh\necho \"$@\" >> '" << calls << "'\n"
                                << (launcherStatus != 0 ? "exit " + std::to_string(launcherStatus) + "\n"
                                                        : std::string("exec \"$@\"\n"));
        fs::permissions(launcher, fs::perms::owner_all);
        auto rule = commandRule("apt", "~/work/archives/*.deb");
        rule.removal.argv = std::vector<std::string>{"pardle-fake-apt", "clean"};
        rule.title = "Downloaded packages";
        scan({rule});
        // Added up before any test runs the command, while the scan still holds the packages. It
        // counts space on disk: with blocks of 4096 bytes, a file of 5000 bytes counts as 8192.
        for (const char* name : {"a.deb", "b.deb", "c.deb"})
            packages += model->scan().document()->scan.tree.size(node("archives/" + std::string(name)),
                                                                 node_model::SizeMode::allocated);
    }
    // Runs before HomeRig's destructor, which would leave these files in place. The launcher's
    // notes exist only if it was started; removing a missing file is no error.
    ~PackagesRig() {
        fs::remove(tool);
        fs::remove(launcher);
        fs::remove(calls);
    }
    // Gives the first noted call, or an empty string if the launcher was never started.
    std::string launched() const {
        std::ifstream in(calls);
        std::string line;
        std::getline(in, line);
        return line;
    }
};

TEST(ItemSheetMoves, ARootOnlyCommandIsOfferedOnceWithItsTrueSizeAndRunsAsAdministrator) {
    PackagesRig rig(/*userCanRun=*/false, /*launcherStatus=*/0);
    rig.model->itemSheet().openItemSheet(rig.node("archives"));
    // The folder itself is not named by the rule, but three items inside it are. They share one
    // command, so the sheet offers it once instead of three times.
    const auto commands = rig.model->itemSheet().itemSheetCommands(rig.node("archives"));
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].title, "Downloaded packages");
    EXPECT_EQ(commands[0].command, "pardle-fake-apt clean");
    EXPECT_EQ(commands[0].items, 3);
    EXPECT_EQ(commands[0].bytes, rig.packages) << "what the command frees: every package, not one";
    EXPECT_TRUE(commands[0].needsAdministrator);
    EXPECT_EQ(commands[0].folder, "~/work/archives");
    // One package's own command is the same command, with the same true size.
    EXPECT_EQ(rig.model->itemSheet().itemSheetCommands(rig.node("archives/b.deb")), commands);

    // One package is asked for and all three go, because the command works on the folder as a
    // whole. That is why the offer has to state the size of all of them.
    rig.move("archives/b.deb");
    rig.harness.runAll();
    ASSERT_EQ(rig.ran.size(), 1u);
    const auto& command = std::get<cleanup::CleanupStep::Command>(rig.ran[0].action);
    EXPECT_TRUE(command.asAdministrator);
    // The launcher gets the tool's full path, not the bare name from the rule, followed by the
    // rule's arguments.
    EXPECT_EQ(rig.launched(), rig.tool + " clean");
    for (const char* name : {"a.deb", "b.deb", "c.deb"}) EXPECT_FALSE(fs::exists(rig.work + "/archives/" + name));
    const auto& move = *rig.model->itemSheet().sheet()->lastMove;
    EXPECT_TRUE(move.ranCommand);
    EXPECT_EQ(moveResult(move).kind, MoveResult::Kind::cleanedUp);
}

TEST(ItemSheetMoves, ARefusedAdministratorOrACommandWithoutRightsSaysSo) {
    struct Case {
        const char* name;
        bool userCanRun;
        int launcherStatus;
        std::string toolOutput;
        int toolStatus;
        std::string help;
    };
    const std::string runAgain =
        "Its command can only run as an administrator. Run it again and give an administrator's password when asked.";
    // In the first case the launcher ends with 126 and the tool never starts. In the second the
    // tool runs directly as the user, prints a denial and ends with 100, although its script has
    // already deleted the packages; the result follows the failure, not what is left in the
    // folder.
    const Case cases[] = {
        {"the password was refused", false, 126, "", 0, cleanup::CleanupRunner::authorisationRefused},
        {"run as the user, denied", true, 0,
         "E: Could not open lock file /var/cache/apt/archives/lock - open (13: Permission denied)", 100, runAgain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PackagesRig rig(c.userCanRun, c.launcherStatus, c.toolOutput, c.toolStatus);
        rig.model->itemSheet().openItemSheet(rig.node("archives"));
        rig.move("archives/a.deb");
        rig.harness.runAll();
        const auto& move = *rig.model->itemSheet().sheet()->lastMove;
        EXPECT_FALSE(move.ranCommand);
        const auto result = moveResult(move);
        EXPECT_EQ(result.kind, MoveResult::Kind::notMoved);
        // Both cases give the same title; only the help text tells a refused password from a
        // command that ran without the rights.
        EXPECT_EQ(result.label.title, "\u201Ca.deb\u201D wasn't cleaned up: it needs an administrator's rights.");
        EXPECT_EQ(result.help, c.help);
    }
}

TEST(ItemSheetMoves, AnItemThatCannotGoIsReported) {
    HomeRig rig;
    rig.make({"gone.bin"});
    rig.scan();
    rig.model->itemSheet().openItemSheet(rig.node("gone.bin"));
    // Removed after the scan, so the document still has the node and the move is accepted. The
    // absence shows only when the run reaches the file.
    fs::remove(rig.work + "/gone.bin");  // removed behind the scan's back
    rig.move("gone.bin");
    rig.harness.runAll();
    const auto& move = *rig.model->itemSheet().sheet()->lastMove;
    EXPECT_TRUE(move.trashed.empty());
    EXPECT_FALSE(move.ranCommand);
    EXPECT_EQ(move.problem, cleanup::CleanupProblem::missing);
    EXPECT_EQ(rig.harness.announcements.back(), "gone.bin wasn't moved.");
    EXPECT_FALSE(rig.undo->canUndo());
}

TEST(ItemSheetMoves, AnItemThePlannerRefusesSaysWhy) {
    HomeRig rig;
    rig.make({"toolcache/blob"});
    auto rule = commandRule("tool-cache", "~/work/toolcache");
    rule.removal.argv = std::vector<std::string>{};  // a command rule without its command
    rig.scan({rule});
    rig.model->itemSheet().openItemSheet(rig.node("toolcache"));
    rig.move("toolcache");
    rig.harness.runAll();
    EXPECT_TRUE(fs::exists(rig.work + "/toolcache/blob"));
    const auto& move = *rig.model->itemSheet().sheet()->lastMove;
    // A problem comes from a run that tried the item, a refusal from the plan made before it. Here
    // the plan already turns the item down, so only the refusal is set and the file stays.
    EXPECT_FALSE(move.problem);
    EXPECT_EQ(move.refusal, cleanup::CleanupPlan::Refusal::notRemovable);
    const auto result = moveResult(move);
    EXPECT_EQ(result.label.title, "\u201Ctoolcache\u201D wasn't moved: its rule doesn't remove it.");
    EXPECT_EQ(result.help, refusalDetail(cleanup::CleanupPlan::Refusal::notRemovable));
    EXPECT_EQ(rig.harness.announcements.back(), "toolcache wasn't moved.");
}

TEST(ItemSheetMoves, AMoveWhoseLogCannotBeWrittenSaysSo) {
    HomeRig rig;
    rig.make({"f.bin"});
    rig.scan();
    // A file where the journals' folder belongs: no user, root included, can log there.
    const std::string journals = rig.model->cleanup().journalFolder();
    // An earlier run may have left a real folder here, which would let the log be written. It is
    // cleared and its parent made again, so that the file below can take its place.
    fs::remove_all(journals);
    fs::create_directories(fs::path(journals).parent_path());
    std::ofstream(journals) << "a file where the folder belongs";
    rig.model->itemSheet().openItemSheet(rig.node("f.bin"));
    rig.move("f.bin");
    rig.harness.runAll();
    // The log comes before the move: when it can't be written, the file isn't touched. Without a
    // run id there is also nothing to put back.
    EXPECT_TRUE(fs::exists(rig.work + "/f.bin"));
    const auto& move = *rig.model->itemSheet().sheet()->lastMove;
    EXPECT_TRUE(move.journalFailed);
    EXPECT_FALSE(move.runID);
    EXPECT_EQ(moveResult(move).label.title, "\u201Cf.bin\u201D wasn't moved: its log couldn't be written.");
    // The rig doesn't clear this path, and a file left here would keep later tests on the same
    // home from writing their logs.
    fs::remove(journals);
}

}  // namespace
}  // namespace app

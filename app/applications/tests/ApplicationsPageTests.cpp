// The Applications page's load and measuring on a fixture root, and opening and checking an
// uninstall review.

#include <gtest/gtest.h>

#include "app/applications/ApplicationsFeature.h"
#include "app/applications/ApplicationsPage.h"
#include "app/applications/tests/ApplicationsRig.h"
#include "app/cleanup/CleanupFeature.h"
#include "app/core/MapTools.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/UrlRoutes.h"

namespace app {
namespace {

using namespace app::testing;
using Kind = UninstallReview::Phase::Kind;

// Runs the applications feature on a small tree of apps, caches and settings, and checks what the
// page and the uninstall review hold once the queued work has run. The fixture writes the tree and
// the record of one removed app before a model exists, because the first load must find them. A
// test then makes the model, loads the page through the rig and reads rows, change signals or
// announcements. Reviews start from rows and removed apps already on the page, so the load comes
// before them. A review opens in the checking phase and reaches ready after the queue has been
// run.
struct PageFixture : ApplicationsRig {
    // These initializers use root and home from the base, which is constructed before the members.
    // The constructor body then writes files at the same paths, so a test can look up a row or
    // leftover by the member it was made from.
    std::string editor = root + "/Applications/Editor.app";
    std::string pardle = root + "/Applications/Pardle.app";
    std::string tool = home + "/Applications/Tool-1.0-x86_64.AppImage";
    std::string cache = home + "/.cache/com.acme.editor";
    std::string config = home + "/.config/com.acme.editor";
    std::string player = "org.example.Player";

    PageFixture() {
        makeApp(editor, "com.acme.editor", 5000);
        makeApp(pardle, "org.example.Pardle");
        writeBytes(tool, 7000);
        makeFlatpak(home + "/.local/share/flatpak", player, "Player");
        writeBytes(home + "/.var/app/" + player + "/config/settings", 300);
        // The cache and the settings file below hold 2000 + 100 = 2100 bytes, the lower bound that
        // the load test puts on the editor's leftovers.
        writeBytes(cache + "/blob", 2000);
        writeBytes(config + "/settings.ini", 100);
        // No bundle exists for this folder's app. Together with the removal recorded under the
        // same bundle ID below, it makes the one entry in the list of removed apps.
        writeBytes(home + "/.cache/com.gone.app/blob", 900);
        app_evidence::AppIdentity gone;
        gone.path = root + "/Applications/Gone.app";
        gone.bundleID = "com.gone.app";
        gone.name = "Gone";
        recordRemoval(gone);
    }

    // The result refers to the row inside the page, so look it up again after a reload or a change
    // to the rows. An unknown id throws, which ends the test with the id in the message instead of
    // reading through a null pointer.
    const AppRow& row(const AppModel& model, const std::string& id) {
        const auto* found = model.applications().applicationsPage().row(id);
        if (!found) throw std::runtime_error("no row " + id);
        return *found;
    }
};

TEST(ApplicationsPage, LoadsBundlesAnAppImageAFlatpakAndRemovedApps) {
    PageFixture f;
    auto model = f.model();
    f.load(*model);
    const auto& page = model->applications().applicationsPage();
    EXPECT_EQ(page.phase, ApplicationsPage::Phase::loaded);
    EXPECT_FALSE(page.isMeasuring);
    // Editor, Pardle, the AppImage and the Flatpak app make four. Gone has a record but no bundle,
    // so it belongs in the removed list and must not add a row.
    ASSERT_EQ(page.rows.size(), 4u);

    const auto& editor = f.row(*model, f.editor);
    EXPECT_FALSE(editor.blocked);
    ASSERT_TRUE(editor.appSizes);
    // A lower bound, since 5000 is just the size passed to makeApp for the bundle.
    EXPECT_GE(editor.appSizes->logical, 5000u);
    std::set<std::string> paths;
    for (const auto& leftover : editor.leftovers) {
        paths.insert(leftover.path);
        EXPECT_TRUE(leftover.sizes) << leftover.path;
    }
    EXPECT_TRUE(paths.count(f.cache));
    EXPECT_TRUE(paths.count(f.config));
    // Logical sizes are compared because they follow the bytes written, while allocated sizes
    // depend on the file system.
    EXPECT_GE(editor.leftoverBytes(node_model::SizeMode::logical), 2100u);

    // This program's own row is blocked; no row has a last-opened date under a fixture root.
    EXPECT_EQ(f.row(*model, f.pardle).blocked, AppRow::Blocked::thisApp);
    // The count shows that the lookup is not even made, which an empty date alone could not tell
    // apart from a lookup that found nothing.
    EXPECT_EQ(f.lastOpenedAsked, 0);
    for (const auto& row : page.rows) EXPECT_FALSE(row.lastOpened);

    // The AppImage is a file measured as one; the Flatpak app keeps its data in ~/.var/app.
    EXPECT_EQ(f.row(*model, f.tool).appSizes->logical, 7000u);
    // The Flatpak row is found by its bundle ID, since its path lies inside the installation tree
    // that makeFlatpak lays out and the fixture keeps no member for it.
    const AppRow* flatpak = nullptr;
    for (const auto& row : page.rows)
        if (row.app.bundleID == f.player) flatpak = &row;
    ASSERT_TRUE(flatpak);
    ASSERT_TRUE(flatpak->appSizes);
    EXPECT_GE(flatpak->appSizes->logical, 3000u);
    // The leftover is expected to be the app's whole folder under ~/.var/app, not the settings
    // file that the fixture wrote two levels below it.
    bool container = false;
    for (const auto& leftover : flatpak->leftovers)
        container = container || leftover.path == f.home + "/.var/app/" + f.player;
    EXPECT_TRUE(container);

    // The recorded removal, read from the history database, lists its leftover.
    ASSERT_EQ(page.removed.size(), 1u);
    EXPECT_EQ(page.removed[0].id, "com.gone.app");
    EXPECT_TRUE(page.removed[0].isRecorded());
    // Asserted, not just expected, because the next line indexes the first leftover.
    ASSERT_EQ(page.removed[0].leftovers.size(), 1u);
    EXPECT_TRUE(page.removed[0].leftovers[0].sizes);
}

TEST(ApplicationsPage, AnAppImagesMenuEntryIsOfferedWithItAndShownInOneRequest) {
    PageFixture f;
    // The menu entry a desktop integration wrote for the AppImage, named after neither.
    const std::string entry = f.home + "/.local/share/applications/appimagekit_5c1d-Tool.desktop";
    // Exec holds the AppImage's full path in quotes, followed by the %U field for URLs, so the
    // path has to be taken out of its quotes and parted from the argument before it equals the
    // row's path.
    app_evidence::fixtures::writeFile(entry, "[Desktop Entry]\nType=Application\nName=Tool\nExec=\"" + f.tool +
                                                 "\" %U\nIcon=appimagekit_5c1d-tool\n");
    std::vector<std::vector<std::string>> requests;
    // The hook is set before the model is made so that the model starts with the recording
    // callback. The list it fills is declared before the model and therefore outlives it.
    f.adjust = [&](AppModelEnvironment& env) {
        env.revealItemsInFileManager = [&](const std::vector<std::string>& urls) { requests.push_back(urls); };
    };
    auto model = f.model();
    f.load(*model);
    const auto& tool = f.row(*model, f.tool);
    EXPECT_EQ(tool.app.name, "Tool");
    const auto found = std::find_if(tool.leftovers.begin(), tool.leftovers.end(),
                                    [&](const uninstaller::Leftover& leftover) { return leftover.path == entry; });
    // Must stop the test here on failure, since the iterator is dereferenced on the next line.
    ASSERT_NE(found, tool.leftovers.end()) << "the menu entry that opens it";
    EXPECT_EQ(found->logicalPath, "~/.local/share/applications/appimagekit_5c1d-Tool.desktop");

    // "Show in Files" of many items is one request of the file manager, with every item.
    std::vector<std::string> paths;
    // None of these twenty files is created: the paths are handed on as given, whether or not
    // something is there.
    for (int i = 0; i < 20; ++i) paths.push_back(f.home + "/.cache/item-" + std::to_string(i));
    model->applications().revealPaths(*model, paths);
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_EQ(requests[0].size(), 20u);
    // The file manager gets file URLs, not plain paths. Checking the first and the last of them
    // covers both the order and the ends of the list.
    EXPECT_EQ(requests[0][0], fileURL(paths[0], false));
    EXPECT_EQ(requests[0][19], fileURL(paths[19], false));
}

TEST(ApplicationsPage, ForcedLoadsRunOneAtATimeAndSelectionsFollowTheRows) {
    PageFixture f;
    auto model = f.model();
    auto& feature = model->applications();
    // One pair is kept for each change signal. A single load can signal several times in the same
    // phase, so the loop further down has to skip repeats.
    std::vector<std::pair<ApplicationsPage::Phase, std::int64_t>> seen;
    QObject::connect(&feature, &ApplicationsFeature::applicationsPageChanged, [&] {
        seen.emplace_back(feature.applicationsPage().phase, feature.applicationsPage().generation);
    });
    feature.loadApplications(false);
    feature.loadApplications(false);  // not forced while loading: nothing
    EXPECT_EQ(feature.applicationsPage().generation, 1);
    // Forced while loading: it waits for the running load, then reads the page once more; so do
    // any more asked for meanwhile (two loads in all, one after the other).
    int joined = 0;
    feature.loadApplications(true, [&] { ++joined; });
    feature.loadApplications(true, [&] { ++joined; });
    EXPECT_EQ(feature.applicationsPage().generation, 1);
    f.runAll();
    // Both callbacks run although the two forced requests were answered by one shared load.
    EXPECT_EQ(joined, 2);
    std::vector<std::int64_t> applied;
    std::int64_t lastLoading = 0;
    // Replays the signals in order. When generation 2 starts loading, lastLoading is 1 and applied
    // must already hold one entry. Had the second load started before the first was applied,
    // applied would still be empty and the comparison 0 == 1 would fail.
    for (auto [phase, generation] : seen) {
        if (phase == ApplicationsPage::Phase::loaded && (applied.empty() || applied.back() != generation))
            applied.push_back(generation);
        if (phase == ApplicationsPage::Phase::loading && generation != lastLoading) {
            EXPECT_EQ(applied.size(), static_cast<std::size_t>(lastLoading)) << "one load at a time";
            lastLoading = generation;
        }
    }
    EXPECT_EQ(applied, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(feature.applicationsPage().generation, 2);
    // Still four after two loads: the second result replaces the rows and does not add to them.
    EXPECT_EQ(feature.applicationsPage().rows.size(), 4u);

    // Both selections are set so that the reload can show one being dropped and the other kept:
    // the editor's bundle is deleted next, while the removed app stays listed.
    feature.mutateApplicationsPage([&](ApplicationsPage& page) {
        page.selection = f.editor;
        page.removedSelection = "com.gone.app";
    });
    afs::remove_all(f.editor);
    f.load(*model);
    EXPECT_FALSE(feature.applicationsPage().selection);
    EXPECT_EQ(feature.applicationsPage().removedSelection, "com.gone.app");
    EXPECT_EQ(feature.applicationsPage().selectedRemovedApp()->name, "Gone");
}

TEST(ApplicationsPage, LeftoversAddressesInARowShareTheLoadsAndTheFirstOpensItsReview) {
    PageFixture f;
    auto model = f.model();
    // Three addresses before any load ends: the first names a removed app, the others none that
    // is recorded. Each is looked up on a page read after it arrived, and the first one's review
    // opens; the burst costs two loads.
    handleOpenURL(*model, "org.example.Pardle://leftovers?id=COM.GONE.APP");
    // An address without an id names no app, so it must neither open a review nor take the place
    // of the one the first address asked for.
    handleOpenURL(*model, "org.example.Pardle://leftovers");
    handleOpenURL(*model, "org.example.Pardle://leftovers?id=com.nothing.here");
    auto& feature = model->applications();
    // Waits for the review and for the end of the second load, since either alone could be reached
    // while the other is still pending.
    ASSERT_TRUE(f.runUntil([&] {
        return feature.uninstallReview() && feature.applicationsPage().generation == 2 &&
               feature.applicationsPage().phase == ApplicationsPage::Phase::loaded;
    }));
    // Runs whatever is still queued, so that a third load or a review opened by a later address
    // would show in the checks below.
    f.runAll();
    // The address gave the id in capitals and still found com.gone.app. Addresses are matched
    // without regard to case, unlike a direct call of beginLeftoverReview.
    EXPECT_EQ(feature.uninstallReview()->subject.bundleID, "com.gone.app");
    EXPECT_FALSE(feature.uninstallReview()->subject.app);
    EXPECT_EQ(feature.applicationsPage().generation, 2);
    EXPECT_EQ(feature.applicationsPage().removedSelection, "com.gone.app");
    EXPECT_EQ(model->section(), SidebarItem::applications);
}

TEST(ApplicationsPage, MeasuresThirteenEntriesTwelveThenOne) {
    // The plain rig is used here because the apps of PageFixture would add to the thirteen and
    // change the batch counts.
    ApplicationsRig f;
    for (int i = 1; i <= 13; ++i)
        makeApp(f.root + "/Applications/App " + std::to_string(i) + ".app", "com.x.a" + std::to_string(i));
    auto model = f.model();
    auto& feature = model->applications();
    // Collects how many rows have a size at each signal sent while measuring, leaving out repeats
    // of the same count.
    std::vector<std::size_t> measured;
    QObject::connect(&feature, &ApplicationsFeature::applicationsPageChanged, [&] {
        if (!feature.applicationsPage().isMeasuring) return;
        std::size_t count = 0;
        for (const auto& row : feature.applicationsPage().rows) count += row.appSizes ? 1 : 0;
        if (measured.empty() || measured.back() != count) measured.push_back(count);
    });
    f.load(*model);
    // Measuring starts with no sizes, publishes a first batch of 12, then the remaining 1. A
    // signal after each single row would show as counts in between.
    EXPECT_EQ(measured, (std::vector<std::size_t>{0, 12, 13}));
    EXPECT_FALSE(feature.applicationsPage().isMeasuring);

    // A newer load during measuring: the older run stops after its batch, and the newer one
    // (with nothing left to measure once the sizes are known) still ends measuring.
    feature.loadApplications(true);
    f.runUntil([&] { return feature.applicationsPage().isMeasuring; });
    feature.loadApplications(true);
    f.runAll();
    EXPECT_EQ(feature.applicationsPage().phase, ApplicationsPage::Phase::loaded);
    EXPECT_FALSE(feature.applicationsPage().isMeasuring);
    for (const auto& row : feature.applicationsPage().rows) EXPECT_TRUE(row.appSizes);
}

TEST(UninstallCheck, RefusalsOpenNothing) {
    PageFixture f;
    auto model = f.model();
    f.load(*model);
    auto& feature = model->applications();
    // Each case puts one obstacle in place and takes it away again, so a refusal has one cause and
    // does not carry over to the next case.
    struct Case {
        const char* what;
        std::function<void()> set;
        std::function<void()> unset;
        std::string id;
    };
    const Case cases[] = {
        {"a scan update", [&] { model->scan().setIsUpdatingScan(true); },
         [&] { model->scan().setIsUpdatingScan(false); }, f.editor},
        {"a put back", [&] { model->cleanup().setIsPuttingBack(true); },
         [&] { model->cleanup().setIsPuttingBack(false); }, f.editor},
        {"an emptying Trash", [&] { model->cleanup().setIsEmptyingTrash(true); },
         [&] { model->cleanup().setIsEmptyingTrash(false); }, f.editor},
        {"a cleanup review", [&] { model->cleanup().setReview(CleanupReview{}); },
         [&] { model->cleanup().setReview(std::nullopt); }, f.editor},
        {"an unknown row", [] {}, [] {}, f.root + "/Applications/None.app"},
        {"this program's row", [] {}, [] {}, f.pardle},
    };
    for (const auto& c : cases) {
        c.set();
        feature.beginUninstall(c.id);
        // Has to be read before unset runs, while the obstacle is still in place.
        EXPECT_FALSE(feature.uninstallReview()) << c.what;
        c.unset();
    }
    feature.beginLeftoverReview("com.GONE.app");  // exact comparison
    EXPECT_FALSE(feature.uninstallReview());
    // Also shows that the cases above left nothing behind that blocks a review, since this one
    // opens.
    feature.beginLeftoverReview("com.gone.app");
    ASSERT_TRUE(feature.uninstallReview());
    // Copied, because the comparison after the second attempt needs the id that the review had
    // before it.
    const auto first = feature.uninstallReview()->id;
    feature.beginUninstall(f.editor);  // one review at a time
    EXPECT_EQ(feature.uninstallReview()->id, first);
}

TEST(UninstallCheck, FindsLeftoversAgainKeepsSizesAndPreselects) {
    PageFixture f;
    auto model = f.model();
    f.load(*model);
    auto& feature = model->applications();
    // Called on the spot to copy the cache's size before the file below makes the folder larger. A
    // reference would not do, because the later comparison needs the old value.
    const auto rowCache = [&] {
        for (const auto& leftover : f.row(*model, f.editor).leftovers)
            if (leftover.path == f.cache) return *leftover.sizes;
        throw std::runtime_error("no cache");
    }();
    writeBytes(f.cache + "/more", 50000);  // known sizes are kept, not measured again
    feature.beginUninstall(f.editor);
    ASSERT_TRUE(feature.uninstallReview());
    // The call returns before the leftovers have been looked for: the review is open at once, and
    // its result comes when the queue runs.
    EXPECT_EQ(feature.uninstallReview()->phase.kind, Kind::checking);
    const auto* review = f.waitForReview(*model, Kind::ready);
    ASSERT_TRUE(review);
    EXPECT_TRUE(review->helperCanVouch == false);
    // The chosen set holds paths, and the application's own path is among them beside its
    // leftovers.
    EXPECT_TRUE(review->chosen.count(f.editor));
    EXPECT_TRUE(review->chosen.count(f.cache));
    for (const auto& leftover : review->leftovers)
        if (leftover.path == f.cache) {
            EXPECT_EQ(*leftover.sizes, rowCache);
        }
    EXPECT_TRUE(review->problems.empty());
    ASSERT_FALSE(f.announcements.empty());
    // The announced count is the size of the chosen set, so it includes the application itself.
    EXPECT_EQ(f.announcements.back(), "Checked. " + std::to_string(review->chosen.size()) + " items chosen.");

    // Choices: a blocked path is never chosen; leaving one out takes it away.
    feature.setUninstallChoice({f.cache}, false);
    EXPECT_FALSE(feature.uninstallReview()->chosen.count(f.cache));
    // One call with a leftover's path and an unknown one: the first is applied and the second
    // ignored, so a bad path does not void the whole call.
    feature.setUninstallChoice({f.cache, "/not/a/leftover"}, true);
    EXPECT_TRUE(feature.uninstallReview()->chosen.count(f.cache));
    EXPECT_FALSE(feature.uninstallReview()->chosen.count("/not/a/leftover"));
}

TEST(UninstallCheck, AReviewClosedWhileCheckingStoresNothing) {
    PageFixture f;
    auto model = f.model();
    f.load(*model);
    auto& feature = model->applications();
    // Drops what the load may have announced, so the count below covers just the reviews.
    f.announcements.clear();
    feature.beginUninstall(f.editor);
    // Closed before the queue has run, so the first check is still pending when the second review
    // opens. Both are for the same app, and the review's id is what tells them apart.
    feature.closeUninstallReview();
    feature.beginUninstall(f.editor);
    const auto second = feature.uninstallReview()->id;
    f.runAll();
    ASSERT_TRUE(feature.uninstallReview());
    EXPECT_EQ(feature.uninstallReview()->id, second);
    EXPECT_EQ(feature.uninstallReview()->phase.kind, Kind::ready);
    // One announcement for two started checks: the abandoned one neither fills the new review nor
    // speaks.
    EXPECT_EQ(f.announcements.size(), 1u);

    // The same again with no new review behind it: a late result must not bring a closed review
    // back.
    feature.closeUninstallReview();
    feature.beginUninstall(f.editor);
    feature.closeUninstallReview();
    f.runAll();
    EXPECT_FALSE(feature.uninstallReview());
}

TEST(UninstallCheck, ClosedLeftoversStayUnmeasuredAndUnrecordedRemovalsChooseNothing) {
    PageFixture f;
    auto model = f.model();
    f.load(*model);
    auto& feature = model->applications();
    uninstaller::Leftover closed;
    closed.path = f.home + "/.var/app/com.other.app";
    closed.logicalPath = "~/.var/app/com.other.app";
    closed.kind = app_evidence::LeftoverKind::container;
    closed.itemKind = node_model::NodeKind::directory;
    closed.evidence = {uninstaller::Evidence::bundleID("com.other.app")};
    closed.isClosed = true;
    // The closed folder really holds a file, so an absent size later comes from isClosed and not
    // from an empty or absent folder.
    writeBytes(closed.path + "/data", 10);
    // The copy keeps the evidence and differs in path, kind and isClosed, so the two leftovers can
    // be compared side by side in the same review.
    uninstaller::Leftover open = closed;
    open.path = f.home + "/.cache/com.other.app";
    open.logicalPath = "~/.cache/com.other.app";
    open.kind = app_evidence::LeftoverKind::caches;
    open.isClosed = false;
    writeBytes(open.path + "/data", 10);
    feature.mutateApplicationsPage([&](ApplicationsPage& page) {
        // The two empty values are the identity and the removal date. Without an identity the
        // removal counts as not recorded, which is what turns preselection off.
        page.removed.push_back(
            uninstaller::RemovedApp{"com.other.app", "Other", std::nullopt, std::nullopt, {closed, open}});
    });
    feature.beginLeftoverReview("com.other.app");
    EXPECT_FALSE(feature.uninstallReview()->preselects);
    EXPECT_FALSE(feature.uninstallReview()->helperCanVouch);
    const auto* review = f.waitForReview(*model, Kind::ready);
    ASSERT_TRUE(review);
    ASSERT_EQ(review->leftovers.size(), 2u);
    // The review keeps the order given above: the closed leftover comes first and has no size, the
    // open one second and measured.
    EXPECT_FALSE(review->leftovers[0].sizes);
    EXPECT_TRUE(review->leftovers[1].sizes);
    // Stays empty even after the check has finished, where the editor's review had its items
    // chosen by then.
    EXPECT_TRUE(review->chosen.empty());
}

}  // namespace
}  // namespace app

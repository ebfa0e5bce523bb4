/*
 * Draws the applications page, its two cards and the uninstall sheet in a series of states and
 * saves them as PNG files, once in light and once in dark. No real application is looked up or
 * removed: fixture functions build the pages and reviews, and these are set on the features of a
 * model made for the pictures. The view or sheet stays open while the model under it changes, so a
 * step starts from what the step before left, and appsFlush has to run between a change and its
 * picture. Failed saves and text checks are gathered into one bool, and the remaining pictures are
 * still made.
 */
#include "app/bench/ApplicationsShots.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <memory>

#include "app/applications/AppCards.h"
#include "app/applications/ApplicationsFeature.h"
#include "app/applications/ApplicationsView.h"
#include "app/applications/UninstallReviewSheet.h"
#include "app/bench/PictureSupport.h"
#include "app/cleanup/CleanupFeature.h"
#include "app/cleanup/tests/CleanupViewsFixtures.h"
#include "app/core/Appearance.h"
#include "app/helper/HelperFeature.h"
#include "support/Executor.h"
#include "support/testing/TempFolder.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using node_model::NodeSizes;
using uninstaller::Evidence;
using uninstaller::Leftover;
using LeftoverKind = app_evidence::LeftoverKind;

// Lets the widgets catch up with the model before a picture. processEvents alone doesn't deliver
// the deletions that deleteLater posts, so they are sent by hand first, or replaced widgets could
// linger in the picture. Handling one event may post another, hence several rounds; the fixed
// count keeps the number of rounds bounded.
void appsFlush() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Holds a model and what it stands on. The folder, executor and clock are declared before the
// model, so they are destroyed after it. Main and background share one executor, which nothing
// here drives: the pictures show the state set by hand.
struct AppsWorld {
    support::testing::TempFolder folder{"pardle-apps-shots"};
    std::shared_ptr<support::ManualExecutor> main = std::make_shared<support::ManualExecutor>();
    std::shared_ptr<support::ManualClock> clock = std::make_shared<support::ManualClock>();
    std::unique_ptr<AppModel> model;

    AppsWorld() {
        AppModelEnvironment environment;
        environment.mainExecutor = main;
        environment.backgroundExecutor = main;
        environment.clock = clock;
        // Called before the places, identifier and running instances are filled in, so the values
        // below are the ones that stand.
        leaveOutUnderTestHost(environment);
        environment.places = AppPlaces{rules::PathContext("/", "/home/u"), "/", folder.path(), std::nullopt};
        environment.bundleIdentifier = "org.example.Pardle";
        // The path is the one the editor has in appsLoadedPage and appsEditorReview. Change it in
        // all three places or the running process no longer belongs to the pictured application.
        environment.applications.runningInstances = [] {
            return std::vector<ApplicationsEnvironment::RunningInstance>{
                {4242, "Editor-4.2-x86_64.AppImage", "/home/u/Applications/Editor-4.2-x86_64.AppImage"}};
        };
        model = std::make_unique<AppModel>(SnapshotStore{folder.path() + "/Scans"},
                                           *platform::UserDefaults::suite("org.example.Pardle", folder.path()),
                                           std::nullopt, std::move(environment));
    }
    // The fixtures count their dates back from this clock and not from the system's, so the ages
    // don't depend on the day of the run.
    support::Date now() const { return clock->now(); }
};

// Builds a leftover from its logical path. A leading ~ becomes /home/u, the home given to the
// PathContext in AppsWorld: ~/.cache/x turns into /home/u/.cache/x, and a path without ~ is kept
// as it is. Without bytes the sizes stay unset, as for an item not measured yet. The default
// evidence names the Editor, so leftovers of other applications must pass their own.
Leftover appsLeftover(const std::string& logical, LeftoverKind kind, std::optional<std::uint64_t> bytes,
                      Evidence evidence = Evidence::bundleID("org.example.Editor")) {
    Leftover item;
    item.logicalPath = logical;
    item.path = logical.starts_with("~") ? "/home/u" + logical.substr(1) : logical;
    item.kind = kind;
    item.evidence = {std::move(evidence)};
    if (bytes) item.sizes = NodeSizes{*bytes, *bytes, *bytes};
    return item;
}

// Passing no bytes leaves appSizes unset, which is how appsLoadedPage makes the row that is still
// waiting for its size.
AppRow appsRow(const std::string& path, const std::string& id, const std::string& name,
               std::optional<std::uint64_t> bytes, std::optional<std::string> version) {
    AppRow row;
    row.app.path = path;
    row.app.bundleID = id;
    row.app.name = name;
    row.app.version = std::move(version);
    if (bytes) row.appSizes = NodeSizes{*bytes, *bytes, *bytes};
    return row;
}

// Builds the full page for both tabs. The rows differ on purpose in what they lack: tool has no
// leftovers and no last opening, and viewer also has no size and belongs to another user.
ApplicationsPage appsLoadedPage(support::Date now) {
    ApplicationsPage page;
    page.phase = ApplicationsPage::Phase::loaded;
    page.isMeasuring = true;
    // This system's applications: AppImages in ~/Applications and Flatpak apps, user and system.
    auto editor =
        appsRow("/home/u/Applications/Editor-4.2-x86_64.AppImage", "appimage.editor", "Editor", 412'000'000, "4.2");
    editor.leftovers = {
        appsLeftover("~/.cache/org.example.Editor", LeftoverKind::caches, 96'000'000),
        appsLeftover("~/.config/org.example.Editor", LeftoverKind::preferences, 80'000),
        appsLeftover("~/.local/share/applications/appimagekit_5c1d-Editor.desktop", LeftoverKind::preferences, 4'000,
                     Evidence::launchdJob("appimagekit_5c1d-Editor"))};
    editor.lastOpened = now.adding(-86400);
    auto player = appsRow("/home/u/.local/share/flatpak/app/org.example.Player", "org.example.Player", "Player",
                          230'000'000, "1.8.1");
    player.leftovers = {appsLeftover("~/.var/app/org.example.Player", LeftoverKind::container, 18'000'000,
                                     Evidence::bundleID("org.example.Player"))};
    // The offsets are in seconds: 3 * 7 * 86400 is 1,814,400, or three weeks back.
    player.lastOpened = now.adding(-3 * 7 * 86400);
    auto tool = appsRow("/home/u/Applications/org.example.Tool-1.0-x86_64.AppImage", "org.example.Tool", "Tool",
                        88'000'000, "1.0");
    auto viewer =
        appsRow("/var/lib/flatpak/app/org.example.Viewer", "org.example.Viewer", "Viewer", std::nullopt, "2.0");
    viewer.app.isOwnedByAnotherUser = true;
    // The rows are copied here, so later changes to editor or the others wouldn't reach the page,
    // while editor.id() can still be read below.
    page.rows = {editor, player, tool, viewer};
    page.selection = editor.id();
    uninstaller::RemovedApp gone;
    gone.id = "org.example.Gone";
    gone.name = "Gone";
    // Registers the made-up name as fixture text before the page is drawn and its texts are
    // checked by textsTranslated.
    app_bench::passOverFixtureTexts({"Gone"});
    gone.identity = app_evidence::AppIdentity{};
    gone.removedAt = now.adding(-2 * 86400);
    gone.leftovers = {appsLeftover("~/.cache/org.example.Gone", LeftoverKind::caches, 240'000'000,
                                   Evidence::bundleID("org.example.Gone")),
                      appsLeftover("~/.local/share/org.example.Gone", LeftoverKind::appData, 12'000'000,
                                   Evidence::bundleID("org.example.Gone"))};
    // The counterpart of the entry above: no identity and no removal date, just a name that its
    // one leftover was matched by.
    uninstaller::RemovedApp named;
    named.id = "oldgame";
    named.name = "OldGame";
    named.leftovers = {
        appsLeftover("~/.local/share/OldGame", LeftoverKind::appData, 1'200'000'000, Evidence::appName("OldGame"))};
    page.removed = {gone, named};
    // Each tab has its own selection. This one is set now, so the later switch to the removed tab
    // needs to change nothing but the tab.
    page.removedSelection = gone.id;
    return page;
}

// Builds the Editor's review, ready and preselected, with a problem on one leftover and an
// administrator's need on another. It is called anew for each use, so changes made to one copy
// don't carry over.
UninstallReview appsEditorReview(support::Date now) {
    UninstallReview review;
    review.id = "review";
    app_evidence::AppIdentity app;
    app.path = "/home/u/Applications/Editor-4.2-x86_64.AppImage";
    app.bundleID = "appimage.editor";
    app.name = "Editor";
    app.version = "4.2";
    review.subject = uninstaller::UninstallSubject::of(app, NodeSizes{412'000'000, 400'000'000, 412'000'000});
    review.identity = app;
    review.helperCanVouch = false;
    review.leftovers = {
        appsLeftover("~/.cache/org.example.Editor", LeftoverKind::caches, 96'000'000),
        appsLeftover("~/.config/org.example.Editor", LeftoverKind::preferences, 80'000),
        appsLeftover("~/.local/share/org.example.Editor", LeftoverKind::appData, 2'400'000),
        appsLeftover("~/.config/systemd/user/editor-sync.service", LeftoverKind::launchAgent, 400,
                     Evidence::launchdJob("editor-sync")),
        appsLeftover("~/.local/share/applications/appimagekit_5c1d-Editor.desktop", LeftoverKind::preferences, 4'000,
                     Evidence::launchdJob("appimagekit_5c1d-Editor")),
        appsLeftover("~/.local/share/org.example.Editor.shared", LeftoverKind::appData, 5'000'000),
        appsLeftover("~/.cache/editor-thumbnails", LeftoverKind::caches, 700'000, Evidence::similarName("editor")),
    };
    // Left by an installer run as root: only an administrator could move it.
    review.leftovers[5].needsAdministrator = true;
    // Problems are keyed by the full path, so this must equal what appsLeftover makes of
    // ~/.cache/editor-thumbnails.
    review.problems["/home/u/.cache/editor-thumbnails"] = cleanup::CleanupProblem::locked;
    review.phase = UninstallReview::Phase::ready();
    // Comes after the leftovers, the administrator mark and the problem are set, so that the
    // choice is made with all of them known.
    review.preselect();
    // Twelve seconds before the world's clock; the ready picture and the force quit step both
    // start from this request.
    review.quitAskedAt = now.adding(-12);
    return review;
}

// Makes all pictures for one appearance. The page and the sheet each get a world of their own, so
// nothing set for the first reaches the second. The &= on a bool always evaluates its right side,
// so after a failure the later pictures are still written and the result stays false.
bool appsShotsIn(const fs::path& out, const std::string& suffix) {
    bool written = true;
    // Puts the appearance into the file name, so that the dark run doesn't overwrite the light
    // one: app-card becomes app-card-light.png.
    auto name = [&](const std::string& base) { return base + "-" + suffix + ".png"; };
    {
        AppsWorld world;
        // Declared after the world, so the view is destroyed before the model it works on.
        ApplicationsView page(world.model->applications(), world.model->mapTools(), world.model->cleanup(),
                              world.model->scan(), *world.model, applicationsCommands(world.model->applications()));
        page.resize(900, 560);
        // Set before the page is shown, so its first drawing is already the loading state.
        world.model->applications().mutateApplicationsPage(
            [](ApplicationsPage& p) { p.phase = ApplicationsPage::Phase::loading; });
        page.show();
        appsFlush();
        written &= app_bench::textsTranslated(page, out, name("applications-loading"));
        written &= app_bench::save(page.grab(), out, name("applications-loading"));
        world.model->applications().setApplicationsPage(appsLoadedPage(world.now()));
        appsFlush();
        // One app is still being measured: the footer's busy bar says so.
        written &= app_bench::save(page, out, name("applications-installed"), app_bench::Waiting::shown);
        world.model->applications().mutateApplicationsPage(
            [](ApplicationsPage& p) { p.tab = ApplicationsPage::Tab::removed; });
        appsFlush();
        written &= app_bench::textsTranslated(page, out, name("applications-left-behind"));
        written &= app_bench::save(page.grab(), out, name("applications-left-behind"));
        {
            const auto& loaded = world.model->applications().applicationsPage();
            auto& model = *world.model;
            // The card is a widget of its own, pictured apart from the page. rows[0] is the
            // Editor, and removed[0] further down is Gone, the entry with an identity and a
            // removal date. Both cards are destroyed at the end of this block, before the page's
            // data changes again.
            AppCard card(model.applications(), model.mapTools(), model, applicationsCommands(model.applications()),
                         model.applications().canBeginUninstall(), loaded.rows[0]);
            card.resize(360, 760);
            card.show();
            appsFlush();
            written &= app_bench::textsTranslated(card, out, name("app-card"));
            written &= app_bench::save(card.grab(), out, name("app-card"));
            RemovedAppCard removed(model.applications(), model.mapTools(), model,
                                   applicationsCommands(model.applications()), model.applications().canBeginUninstall(),
                                   loaded.removed[0]);
            removed.resize(360, 520);
            removed.show();
            appsFlush();
            written &= app_bench::textsTranslated(removed, out, name("removed-app-card"));
            written &= app_bench::save(removed.grab(), out, name("removed-app-card"));
        }
        // Edits the loaded page in place, so the rows stay and the note appears along with a
        // filled list. Measuring ends here too.
        world.model->applications().mutateApplicationsPage([](ApplicationsPage& p) {
            p.tab = ApplicationsPage::Tab::installed;
            p.fullDiskAccess = false;
            p.isMeasuring = false;
        });
        appsFlush();
        written &= app_bench::textsTranslated(page, out, name("applications-access-note"));
        written &= app_bench::save(page.grab(), out, name("applications-access-note"));
        // A fresh page and not an edit: the rows, selections and access flag of the steps before
        // are dropped with the old one.
        ApplicationsPage empty;
        empty.phase = ApplicationsPage::Phase::loaded;
        world.model->applications().setApplicationsPage(empty);
        appsFlush();
        written &= app_bench::textsTranslated(page, out, name("applications-no-apps"));
        written &= app_bench::save(page.grab(), out, name("applications-no-apps"));
        empty.tab = ApplicationsPage::Tab::removed;
        world.model->applications().setApplicationsPage(empty);
        appsFlush();
        written &= app_bench::textsTranslated(page, out, name("applications-nothing-left-behind"));
        written &= app_bench::save(page.grab(), out, name("applications-nothing-left-behind"));
    }
    {
        AppsWorld world;
        auto review = appsEditorReview(world.now());
        // The fixture comes back as ready, so the phase is set back before the sheet is built on
        // it.
        review.phase = UninstallReview::Phase::checking();
        world.model->applications().setUninstallReview(review);
        UninstallReviewSheet sheet(world.model->applications(), world.model->cleanup(), world.model->helper(),
                                   world.model->mapTools(), *world.model,
                                   applicationsCommands(world.model->applications()));
        sheet.show();
        appsFlush();
        written &= app_bench::textsTranslated(sheet, out, name("uninstall-checking"));
        written &= app_bench::save(sheet.grab(), out, name("uninstall-checking"));

        // The helper's status, the running application and the new review are all set before one
        // flush, so the sheet is pictured with the three together.
        HelperState helper;
        helper.status = helper_client::HelperDaemon::Status::notRegistered;
        world.model->helper().setHelperState(helper);
        // The same file name that AppsWorld gives its running instance. It is emptied again before
        // the running phase.
        world.model->cleanup().setRunningApps({"Editor-4.2-x86_64.AppImage"});
        world.model->applications().setUninstallReview(appsEditorReview(world.now()));
        sheet.resize(680, 1100);
        appsFlush();
        written &= app_bench::save(sheet, out, name("uninstall-ready"));

        // The button is found by its object name, so renaming it in the sheet means changing it
        // here. Without the button or its confirmation box, the force quit picture is left out and
        // the result is unaffected.
        if (auto* force = sheet.findChild<QPushButton*>(QStringLiteral("forceQuit"))) force->click();
        appsFlush();
        if (QMessageBox* box = sheet.forceQuitConfirmation()) {
            // The box is a window of its own and isn't part of what the sheet's grab returns. The
            // picture is therefore put together by hand: the sheet, a translucent black layer over
            // it (alpha 60 of 255), and the box centred 80 from the top. With a sheet 680 wide and
            // a box 400 wide, the box starts at 140.
            QPixmap picture = sheet.grab();
            box->adjustSize();
            const QPixmap boxPicture = box->grab();
            QPainter painter(&picture);
            painter.fillRect(picture.rect(), QColor(0, 0, 0, 60));
            painter.drawPixmap((picture.width() - boxPicture.width()) / 2, 80, boxPicture);
            // Painting on the pixmap has to be finished before it is saved.
            painter.end();
            written &= app_bench::save(picture, out, name("uninstall-force-quit"));
            // Closed and flushed so that the box is gone before the sheet is resized and takes its
            // next state.
            box->close();
            appsFlush();
        }
        sheet.resize(680, 640);
        world.model->cleanup().setRunningApps({});
        // Writes through the optional, which holds the review set for the ready picture.
        world.model->applications().mutateUninstallReview(
            [](std::optional<UninstallReview>& r) { r->phase = UninstallReview::Phase::running(); });
        cleanup::CleanupProgress progress;
        progress.completed = 2;
        progress.total = 5;
        // The sum of two finished items, the cache with 96,000,000 and the settings with 80,000,
        // to go with completed = 2. The total of 5 is the number of items in the report below.
        progress.trashedBytes = 96'080'000;
        progress.currentPath = "/home/u/.local/share/org.example.Editor";
        world.model->applications().setUninstallProgress(progress);
        appsFlush();
        written &= app_bench::textsTranslated(sheet, out, name("uninstall-running"));
        written &= app_bench::save(sheet.grab(), out, name("uninstall-running"));

        cleanup::CleanupReport report;
        report.runID = "run";
        // Makes an entry of the report, with its place in the Trash taken from the last part of
        // the logical path: ~/.cache/org.example.Editor ends up as files/org.example.Editor. Used
        // again for the Flatpak report.
        auto item = [](const std::string& path, const std::string& logical, std::uint64_t bytes) {
            cleanup::TrashedItem trashed;
            trashed.path = path;
            trashed.logicalPath = logical;
            trashed.trashPath = "/home/u/.local/share/Trash/files/" + logical.substr(logical.rfind('/') + 1);
            trashed.bytes = bytes;
            return trashed;
        };
        // Everything checked moved; what needed an administrator wasn't checked.
        report.trashed = {
            item("/home/u/Applications/Editor-4.2-x86_64.AppImage", "~/Applications/Editor-4.2-x86_64.AppImage",
                 412'000'000),
            item("/home/u/.config/systemd/user/editor-sync.service", "~/.config/systemd/user/editor-sync.service", 400),
            item("/home/u/.cache/org.example.Editor", "~/.cache/org.example.Editor", 96'000'000),
            item("/home/u/.config/org.example.Editor", "~/.config/org.example.Editor", 80'000),
            item("/home/u/.local/share/applications/appimagekit_5c1d-Editor.desktop",
                 "~/.local/share/applications/appimagekit_5c1d-Editor.desktop", 4'000)};
        // Progress is cleared and the phase set to finished with no flush between them, so no
        // picture catches the state halfway.
        world.model->applications().setUninstallProgress(std::nullopt);
        world.model->applications().mutateUninstallReview(
            [&](std::optional<UninstallReview>& r) { r->phase = UninstallReview::Phase::finished(report); });
        appsFlush();
        written &= app_bench::textsTranslated(sheet, out, name("uninstall-result"));
        written &= app_bench::save(sheet.grab(), out, name("uninstall-result"));
        // The review stays finished; the results of putting back are added to it. The report's
        // five items give four restored and one occupied.
        world.model->applications().mutateUninstallReview([&](std::optional<UninstallReview>& r) {
            // Everything came back but the settings: something new is in their place.
            std::vector<cleanup::PutBack::Result> back;
            for (const auto& trashed : report.trashed)
                back.push_back({trashed,
                                trashed.logicalPath == "~/.config/org.example.Editor"
                                    ? cleanup::PutBackOutcome::occupied
                                    : cleanup::PutBackOutcome::restored,
                                {}});
            r->putBack = std::move(back);
        });
        appsFlush();
        written &= app_bench::textsTranslated(sheet, out, name("uninstall-finished"));
        written &= app_bench::save(sheet.grab(), out, name("uninstall-finished"));

        // A Flatpak app removed by its tool, its data in the Trash.
        UninstallReview flatpak;
        // Another id than the Editor's review, as the same open sheet now shows a different
        // removal.
        flatpak.id = "flatpak";
        app_evidence::AppIdentity player;
        player.path = "/home/u/.local/share/flatpak/app/org.example.Player";
        player.bundleID = "org.example.Player";
        player.name = "Player";
        flatpak.subject = uninstaller::UninstallSubject::of(player, NodeSizes{230'000'000, 230'000'000, 230'000'000});
        flatpak.leftovers = {appsLeftover("~/.var/app/org.example.Player", LeftoverKind::container, 18'000'000,
                                          Evidence::bundleID("org.example.Player"))};
        // Ready, the app alone checked: its tool removes it, nothing goes to the Trash.
        flatpak.chosen = {player.path};
        flatpak.phase = UninstallReview::Phase::ready();
        world.model->applications().setUninstallReview(flatpak);
        appsFlush();
        written &= app_bench::textsTranslated(sheet, out, name("uninstall-flatpak-ready"));
        written &= app_bench::save(sheet.grab(), out, name("uninstall-flatpak-ready"));
        // Now the data is checked as well, to agree with the report below, where the app appears
        // as a command and its data as a trashed item.
        flatpak.chosen = {player.path, flatpak.leftovers[0].path};
        cleanup::CleanupReport removed;
        removed.runID = "run2";
        removed.trashed = {item("/home/u/.var/app/org.example.Player", "~/.var/app/org.example.Player", 18'000'000)};
        cleanup::CommandOutcome command;
        command.path = player.path;
        command.logicalPath = "~/.local/share/flatpak/app/org.example.Player";
        command.title = "Player";
        // Plain data for the picture; nothing here starts the command. The bytes before it equal
        // the size given to the app above.
        command.argv = {"flatpak", "uninstall", "--noninteractive", "--user", "org.example.Player"};
        command.bytesBefore = 230'000'000;
        command.measured = true;
        removed.commands = {command};
        flatpak.phase = UninstallReview::Phase::finished(removed);
        world.model->applications().setUninstallReview(flatpak);
        appsFlush();
        written &= app_bench::textsTranslated(sheet, out, name("uninstall-flatpak-result"));
        written &= app_bench::save(sheet.grab(), out, name("uninstall-flatpak-result"));

        // The same where Flatpak's own tool isn't installed: the app stays, and the result says why.
        removed.commands[0].problem = cleanup::CleanupProblem::toolNotFound;
        flatpak.phase = UninstallReview::Phase::finished(removed);
        world.model->applications().setUninstallReview(flatpak);
        appsFlush();
        written &= app_bench::textsTranslated(sheet, out, name("uninstall-flatpak-left-alone"));
        written &= app_bench::save(sheet.grab(), out, name("uninstall-flatpak-left-alone"));
    }
    return written;
}

}  // namespace

// Makes the whole set in both appearances and returns false if a save or a text check failed. The
// locale is pinned before any widget exists, so that texts, numbers and dates come out alike from
// run to run.
bool writeApplicationsShots(const fs::path& out) {
    testing::pinLocale();
    fs::create_directories(out);
    bool written = true;
    for (const auto appearance : {AppAppearance::light, AppAppearance::dark}) {
        // Applied before appsShotsIn builds its widgets, so they are created in this appearance.
        applyAppearance(appearance);
        written &= appsShotsIn(out, appearance == AppAppearance::light ? "light" : "dark");
    }
    // Leaves the application in light, whatever it had before the call, so pictures made
    // afterwards don't come out dark.
    applyAppearance(AppAppearance::light);
    return written;
}

}  // namespace app

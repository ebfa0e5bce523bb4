#include "app/bench/ApplicationsShots.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <memory>

#include "app/bench/PictureSupport.h"
#include "app/model/ApplicationsFeature.h"
#include "app/model/CleanupFeature.h"
#include "app/model/HelperFeature.h"
#include "app/model/tests/CleanupViewsFixtures.h"
#include "app/views/AppCards.h"
#include "app/views/Appearance.h"
#include "app/views/ApplicationsView.h"
#include "app/views/UninstallReviewSheet.h"
#include "support/Executor.h"
#include "support/testing/TempFolder.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using node_model::NodeSizes;
using uninstaller::Evidence;
using uninstaller::Leftover;
using LeftoverKind = app_evidence::LeftoverKind;

void appsFlush() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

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
        environment.isRunningTests = true;
        environment.places = AppPlaces{rules::PathContext("/", "/home/u"), "/", folder.path(), std::nullopt};
        environment.bundleIdentifier = "org.example.Pardle";
        environment.applications.runningInstances = [] {
            return std::vector<ApplicationsEnvironment::RunningInstance>{{4242, "org.example.Editor", {}}};
        };
        model = std::make_unique<AppModel>(SnapshotStore{folder.path() + "/Scans"},
                                           *platform::UserDefaults::suite("org.example.Pardle", folder.path()),
                                           std::nullopt, std::move(environment));
    }
    support::Date now() const { return clock->now(); }
};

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

ApplicationsPage appsLoadedPage(support::Date now) {
    ApplicationsPage page;
    page.phase = ApplicationsPage::Phase::loaded;
    page.isMeasuring = true;
    auto editor = appsRow("/opt/Applications/Editor.app", "org.example.Editor", "Editor", 412'000'000, "4.2");
    editor.app.teamID = "ABCDE12345";
    editor.app.signer = app_evidence::AppIdentity::Signer::developer("Example Software Ltd");
    editor.leftovers = {appsLeftover("~/.cache/org.example.Editor", LeftoverKind::caches, 96'000'000),
                        appsLeftover("~/.config/org.example.Editor", LeftoverKind::preferences, 80'000)};
    editor.lastOpened = now.adding(-86400);
    auto player = appsRow("/home/u/.local/share/flatpak/app/org.example.Player", "org.example.Player", "Player",
                          230'000'000, "1.8.1");
    player.leftovers = {appsLeftover("~/.var/app/org.example.Player", LeftoverKind::container, 18'000'000)};
    player.lastOpened = now.adding(-3 * 7 * 86400);
    auto tool =
        appsRow("/home/u/Applications/Tool-1.0-x86_64.AppImage", "appimage.tool", "Tool", 88'000'000, std::nullopt);
    auto viewer = appsRow("/opt/Applications/Viewer.app", "org.example.Viewer", "Viewer", std::nullopt, "2.0");
    auto self = appsRow("/opt/Applications/Pardle.app", "org.example.Pardle", "Pardle", 31'000'000, "1.0");
    self.blocked = AppRow::Blocked::thisApp;
    page.rows = {editor, player, tool, viewer, self};
    page.selection = editor.id();
    uninstaller::RemovedApp gone;
    gone.id = "org.example.Gone";
    gone.name = "Gone";
    gone.identity = app_evidence::AppIdentity{};
    gone.removedAt = now.adding(-2 * 86400);
    gone.leftovers = {appsLeftover("~/.cache/org.example.Gone", LeftoverKind::caches, 240'000'000),
                      appsLeftover("~/.local/share/org.example.Gone", LeftoverKind::appData, 12'000'000)};
    uninstaller::RemovedApp named;
    named.id = "oldgame";
    named.name = "OldGame";
    named.leftovers = {
        appsLeftover("~/.local/share/OldGame", LeftoverKind::appData, 1'200'000'000, Evidence::appName("OldGame"))};
    page.removed = {gone, named};
    page.removedSelection = gone.id;
    return page;
}

UninstallReview appsEditorReview(support::Date now) {
    UninstallReview review;
    review.id = "review";
    app_evidence::AppIdentity app;
    app.path = "/opt/Applications/Editor.app";
    app.bundleID = "org.example.Editor";
    app.name = "Editor";
    app.teamID = "ABCDE12345";
    review.subject = uninstaller::UninstallSubject::of(app, NodeSizes{412'000'000, 400'000'000, 412'000'000});
    review.identity = app;
    review.helperCanVouch = true;
    review.leftovers = {
        appsLeftover("~/.cache/org.example.Editor", LeftoverKind::caches, 96'000'000),
        appsLeftover("~/.config/org.example.Editor", LeftoverKind::preferences, 80'000),
        appsLeftover("~/.local/share/org.example.Editor", LeftoverKind::appData, 2'400'000),
        appsLeftover("/Library/Caches/org.example.Editor", LeftoverKind::caches, 5'000'000),
        appsLeftover("~/.cache/editor-thumbnails", LeftoverKind::caches, 700'000, Evidence::similarName("editor")),
    };
    review.leftovers[3].needsAdministrator = true;
    review.problems["/home/u/.cache/editor-thumbnails"] = cleanup::CleanupProblem::locked;
    review.phase = UninstallReview::Phase::ready();
    review.preselect();
    review.quitAskedAt = now.adding(-12);
    return review;
}

bool appsShotsIn(const fs::path& out, const std::string& suffix) {
    bool written = true;
    auto name = [&](const std::string& base) { return base + "-" + suffix + ".png"; };
    {
        AppsWorld world;
        ApplicationsView page(*world.model);
        page.resize(900, 560);
        world.model->applications().mutateApplicationsPage(
            [](ApplicationsPage& p) { p.phase = ApplicationsPage::Phase::loading; });
        page.show();
        appsFlush();
        written &= app_bench::save(page.grab(), out, name("applications-loading"));
        world.model->applications().setApplicationsPage(appsLoadedPage(world.now()));
        appsFlush();
        // One app is still being measured: the footer's busy bar says so.
        written &= app_bench::save(page, out, name("applications-installed"), app_bench::Waiting::shown);
        world.model->applications().mutateApplicationsPage(
            [](ApplicationsPage& p) { p.tab = ApplicationsPage::Tab::removed; });
        appsFlush();
        written &= app_bench::save(page.grab(), out, name("applications-left-behind"));
        {
            const auto& loaded = world.model->applications().applicationsPage();
            AppCard card(*world.model, loaded.rows[0]);
            card.resize(360, 760);
            card.show();
            appsFlush();
            written &= app_bench::save(card.grab(), out, name("app-card"));
            RemovedAppCard removed(*world.model, loaded.removed[0]);
            removed.resize(360, 520);
            removed.show();
            appsFlush();
            written &= app_bench::save(removed.grab(), out, name("removed-app-card"));
        }
        world.model->applications().mutateApplicationsPage([](ApplicationsPage& p) {
            p.tab = ApplicationsPage::Tab::installed;
            p.fullDiskAccess = false;
            p.isMeasuring = false;
        });
        appsFlush();
        written &= app_bench::save(page.grab(), out, name("applications-access-note"));
        ApplicationsPage empty;
        empty.phase = ApplicationsPage::Phase::loaded;
        world.model->applications().setApplicationsPage(empty);
        appsFlush();
        written &= app_bench::save(page.grab(), out, name("applications-no-apps"));
        empty.tab = ApplicationsPage::Tab::removed;
        world.model->applications().setApplicationsPage(empty);
        appsFlush();
        written &= app_bench::save(page.grab(), out, name("applications-nothing-left-behind"));
    }
    {
        AppsWorld world;
        auto review = appsEditorReview(world.now());
        review.phase = UninstallReview::Phase::checking();
        world.model->applications().setUninstallReview(review);
        UninstallReviewSheet sheet(*world.model);
        sheet.show();
        appsFlush();
        written &= app_bench::save(sheet.grab(), out, name("uninstall-checking"));

        HelperState helper;
        helper.status = helper_client::HelperDaemon::Status::notRegistered;
        world.model->helper().setHelperState(helper);
        world.model->cleanup().setRunningApps({"org.example.Editor"});
        world.model->applications().setUninstallReview(appsEditorReview(world.now()));
        sheet.resize(680, 1100);
        appsFlush();
        written &= app_bench::save(sheet, out, name("uninstall-ready"));

        if (auto* force = sheet.findChild<QPushButton*>(QStringLiteral("forceQuit"))) force->click();
        appsFlush();
        if (QMessageBox* box = sheet.forceQuitConfirmation()) {
            QPixmap picture = sheet.grab();
            box->adjustSize();
            const QPixmap boxPicture = box->grab();
            QPainter painter(&picture);
            painter.fillRect(picture.rect(), QColor(0, 0, 0, 60));
            painter.drawPixmap((picture.width() - boxPicture.width()) / 2, 80, boxPicture);
            painter.end();
            written &= app_bench::save(picture, out, name("uninstall-force-quit"));
            box->close();
            appsFlush();
        }
        sheet.resize(680, 640);
        world.model->cleanup().setRunningApps({});
        world.model->applications().mutateUninstallReview(
            [](std::optional<UninstallReview>& r) { r->phase = UninstallReview::Phase::running(); });
        cleanup::CleanupProgress progress;
        progress.completed = 2;
        progress.total = 5;
        progress.trashedBytes = 96'080'000;
        progress.currentPath = "/home/u/.local/share/org.example.Editor";
        world.model->applications().setUninstallProgress(progress);
        appsFlush();
        written &= app_bench::save(sheet.grab(), out, name("uninstall-running"));

        cleanup::CleanupReport report;
        report.runID = "run";
        auto item = [](const std::string& path, const std::string& logical, std::uint64_t bytes) {
            cleanup::TrashedItem trashed;
            trashed.path = path;
            trashed.logicalPath = logical;
            trashed.trashPath = "/home/u/.local/share/Trash/files/" + logical.substr(logical.rfind('/') + 1);
            trashed.bytes = bytes;
            return trashed;
        };
        report.trashed = {item("/opt/Applications/Editor.app", "/opt/Applications/Editor.app", 412'000'000),
                          item("/home/u/.cache/org.example.Editor", "~/.cache/org.example.Editor", 96'000'000),
                          item("/home/u/.config/org.example.Editor", "~/.config/org.example.Editor", 80'000)};
        report.skipped = {{"/Library/Caches/org.example.Editor",
                           "/Library/Caches/org.example.Editor",
                           "uninstall",
                           5'000'000,
                           cleanup::CleanupProblem::needsAdministrator,
                           {}}};
        world.model->applications().setUninstallProgress(std::nullopt);
        world.model->applications().mutateUninstallReview([&](std::optional<UninstallReview>& r) {
            r->phase = UninstallReview::Phase::finished(report);
            r->putBack =
                std::vector<cleanup::PutBack::Result>{{report.trashed[0], cleanup::PutBackOutcome::restored, {}},
                                                      {report.trashed[1], cleanup::PutBackOutcome::restored, {}},
                                                      {report.trashed[2], cleanup::PutBackOutcome::occupied, {}}};
        });
        appsFlush();
        written &= app_bench::save(sheet.grab(), out, name("uninstall-finished"));

        // A Flatpak app removed by its tool, its data in the Trash.
        UninstallReview flatpak;
        flatpak.id = "flatpak";
        app_evidence::AppIdentity player;
        player.path = "/home/u/.local/share/flatpak/app/org.example.Player";
        player.bundleID = "org.example.Player";
        player.name = "Player";
        flatpak.subject = uninstaller::UninstallSubject::of(player, NodeSizes{230'000'000, 230'000'000, 230'000'000});
        flatpak.leftovers = {appsLeftover("~/.var/app/org.example.Player", LeftoverKind::container, 18'000'000,
                                          Evidence::bundleID("org.example.Player"))};
        flatpak.chosen = {player.path, flatpak.leftovers[0].path};
        cleanup::CleanupReport removed;
        removed.runID = "run2";
        removed.trashed = {item("/home/u/.var/app/org.example.Player", "~/.var/app/org.example.Player", 18'000'000)};
        cleanup::CommandOutcome command;
        command.path = player.path;
        command.logicalPath = "~/.local/share/flatpak/app/org.example.Player";
        command.title = "Player";
        command.argv = {"flatpak", "uninstall", "--noninteractive", "--user", "org.example.Player"};
        command.bytesBefore = 230'000'000;
        command.measured = true;
        removed.commands = {command};
        flatpak.phase = UninstallReview::Phase::finished(removed);
        world.model->applications().setUninstallReview(flatpak);
        appsFlush();
        written &= app_bench::save(sheet.grab(), out, name("uninstall-flatpak-result"));
    }
    return written;
}

}  // namespace

bool writeApplicationsShots(const fs::path& out) {
    testing::pinLocale();
    fs::create_directories(out);
    bool written = true;
    for (const auto appearance : {AppAppearance::light, AppAppearance::dark}) {
        applyAppearance(appearance);
        written &= appsShotsIn(out, appearance == AppAppearance::light ? "light" : "dark");
    }
    applyAppearance(AppAppearance::light);
    return written;
}

}  // namespace app

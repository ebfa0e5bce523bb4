// Pictures of the main window for a reviewer, made offscreen: app_screenshots OUT writes PNGs into
// OUT. It lays out a home folder (caches, node_modules, documents, a large file) under a fixture
// root in a temporary folder, points HOME and the XDG folders there, makes the real model with the
// program's environment, scans the home with the real scanner, and draws the windows: the Map as
// treemap and sunburst in light and dark, a scan in progress, a tool page, the alert and the
// keyboard shortcuts window. Prints the path of each picture written; exits 1 on a failure.
//
// It draws with the fonts and desktop theme of the machine it runs on, as the application would.
// With --fixed-look it draws with fixed fonts and no desktop theme (see `useFixedLook`), so that its
// pictures and their verdicts are the same on every machine: the test runs it so. With --locale NAME
// it draws in that language, from this build's catalogs, as for a user whose LANG names it; in the
// pseudo-locale (--locale en_XA) it also fails on a text that is not translated or is cut short
// (see PictureTexts.h), writing each to OUT/texts.txt.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "app/bench/ApplicationsShots.h"
#include "app/bench/BreakdownScreenshots.h"
#include "app/bench/CleanupViewShots.h"
#include "app/bench/DeveloperHubScreenshots.h"
#include "app/bench/GuidanceScreenshots.h"
#include "app/bench/HubScreenshots.h"
#include "app/bench/InspectorPictures.h"
#include "app/bench/ItemSheetScreenshots.h"
#include "app/bench/MapPageScreenshots.h"
#include "app/bench/MonitorScreenshots.h"
#include "app/bench/OwnFilesShots.h"
#include "app/bench/PictureSupport.h"
#include "app/bench/SnapshotsScreenshots.h"
#include "app/bench/WhatChangedScreenshots.h"
#include "app/core/Announcer.h"
#include "app/core/Appearance.h"
#include "app/core/Labels.h"
#include "app/core/NodePaint.h"
#include "app/map/MapToolsFeature.h"
#include "app/map/OverviewView.h"
#include "app/monitor/SystemMonitorModel.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/AppModel.h"
#include "app/shell/AppShell.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RootView.h"
#include "platform/qt/Translations.h"
#include "rules/RuleCatalog.h"
#include "rules/RuleMatcher.h"
#include "scanner/DiskScanner.h"
#include "support/Translation.h"
#include "support/testing/TempFolder.h"

namespace fs = std::filesystem;
using app_bench::save;
using app_bench::settle;
using app_bench::settleMap;
using app_bench::Waiting;
using app_bench::writeBytes;

namespace {

/// A home folder as a developer's might look, small enough to make in a moment.
void layOutHome(const fs::path& home) {
    writeBytes(home / ".cache/pip/http/wheels/a1/numpy.whl", 3'000'000);
    writeBytes(home / ".cache/thumbnails/large/0001.png", 400'000);
    writeBytes(home / ".cache/mozilla/firefox/profile/cache2/entries/A1", 1'200'000);
    writeBytes(home / ".npm/_cacache/content-v2/sha512/ab/cd", 900'000);
    for (int i = 0; i < 6; ++i)
        writeBytes(home / "Projects/site/node_modules" / ("package-" + std::to_string(i)) / "index.js",
                   250'000 + 90'000 * static_cast<std::size_t>(i));
    writeBytes(home / "Projects/site/package.json", 2'000);
    writeBytes(home / "Projects/site/src/main.ts", 30'000);
    writeBytes(home / "Projects/tool/target/debug/tool", 2'500'000);
    writeBytes(home / "Projects/tool/src/main.rs", 20'000);
    writeBytes(home / "Documents/Report.pdf", 700'000);
    writeBytes(home / "Documents/Budget.ods", 150'000);
    writeBytes(home / "Documents/Letters/Letter.odt", 60'000);
    writeBytes(home / "Pictures/Holiday/IMG_0001.jpg", 1'800'000);
    writeBytes(home / "Pictures/Holiday/IMG_0002.jpg", 1'600'000);
    writeBytes(home / "Music/Album/01.flac", 2'200'000);
    writeBytes(home / "Videos/Holiday.mp4", 8'000'000);
    writeBytes(home / "Downloads/debian-netinst.iso", 12'000'000);
}

/// The window with its window-modal box drawn over it, centred, as the user sees it.
QPixmap withBox(QWidget& window, QWidget& box) {
    QPixmap picture = window.grab();
    box.adjustSize();
    const QPixmap boxPicture = box.grab();
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), QColor(0, 0, 0, 60));
    const QPoint at((picture.width() - boxPicture.width()) / 2, picture.height() / 4);
    painter.setPen(QColor(0, 0, 0, 90));
    painter.drawRect(QRect(at, boxPicture.size()).adjusted(-1, -1, 0, 0));
    painter.drawPixmap(at, boxPicture);
    return picture;
}

/// Each menu of the window (the menu bar's, their submenus and the toolbar's), light and dark, as it
/// opens: "menus/<title>-light.png".
bool saveMenus(QWidget& window, QMenuBar* bar, const fs::path& out) {
    std::vector<std::pair<std::string, QMenu*>> menus;
    const auto add = [&](const std::string& name, QMenu* menu, const auto& self) -> void {
        if (!menu) return;
        menus.emplace_back(name, menu);
        for (QAction* action : menu->actions())
            if (action->isVisible() && action->menu())
                self(name + "-" + action->text().remove('&').toStdString(), action->menu(), self);
    };
    if (bar)
        for (QAction* action : bar->actions())
            if (action->menu()) add(action->text().remove('&').toStdString(), action->menu(), add);
    for (auto* button : window.findChildren<QToolButton*>())
        if (button->menu() && button->isVisible())
            add("toolbar-" + (button->objectName().isEmpty() ? button->toolTip().left(24) : button->objectName())
                                 .remove('&')
                                 .toStdString(),
                button->menu(), add);
    bool written = !menus.empty();
    fs::create_directories(out / "menus");
    for (const auto appearance : {app::AppAppearance::light, app::AppAppearance::dark}) {
        app::applyAppearance(appearance);
        settle(50);
        for (auto& [name, menu] : menus) {
            std::string file = name;
            for (char& c : file)
                if (c == ' ' || c == '/' || c == '&') c = '-';
            QMetaObject::invokeMethod(menu, "aboutToShow");
            menu->ensurePolished();
            menu->adjustSize();
            written &= app_bench::menuTextsTranslated(*menu, out / "menus", file);
            written &= save(menu->grab(), out / "menus",
                            file + (appearance == app::AppAppearance::light ? "-light.png" : "-dark.png"));
        }
    }
    app::applyAppearance(app::AppAppearance::light);
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    bool fixedLook = false;
    std::string locale;
    int next = 1;
    for (; next < argc - 1; ++next) {
        const std::string_view option = argv[next];
        if (option == "--fixed-look") {
            fixedLook = true;
        } else if (option == "--locale" && next + 1 < argc - 1) {
            locale = argv[++next];
        } else {
            break;
        }
    }
    if (next != argc - 1 || std::string_view(argv[argc - 1]).starts_with("-")) {
        std::fprintf(stderr, "Usage: app_screenshots [--fixed-look] [--locale NAME] OUT\n");
        return 2;
    }
    const fs::path out = fs::absolute(argv[argc - 1]);
    fs::create_directories(out);
    // In the locale asked for, with this build's catalogs, as a user whose LANG names it.
    if (!locale.empty()) {
        ::setenv("LANG", (locale + ".UTF-8").c_str(), 1);
        for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) ::unsetenv(variable);
        if (!platform::loadTranslations({fs::path(PARDLE_BUILD_RESOURCES) / "translations"})) {
            std::fprintf(stderr, "No catalog for %s in %s/translations\n", locale.c_str(), PARDLE_BUILD_RESOURCES);
            return 1;
        }
    }

    // A private world: the fixture root holds the home the model works on, and every settings and
    // cache folder lies in the temporary folder too.
    support::testing::TempFolder world("pardle-screenshots");
    if (fixedLook) app_bench::useFixedLook(fs::path(world.path()) / "fonts");
    const fs::path root = fs::path(world.path()) / "root";
    const fs::path home = root / "Users/tester";
    layOutHome(home);
    // The pseudo-locale shows at once a text that is not translated or is cut short.
    if (locale == "en_XA" && !app_bench::checkTranslatedTexts(PARDLE_SOURCE_CATALOG, world.path())) {
        std::fprintf(stderr, "The catalog %s has no texts to check the pictures against\n", PARDLE_SOURCE_CATALOG);
        return 1;
    }
    const fs::path xdg = fs::path(world.path()) / "xdg";
    for (const char* folder : {"config", "data", "cache"}) fs::create_directories(xdg / folder);
    ::setenv("HOME", (fs::path(world.path()) / "user").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (xdg / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (xdg / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (xdg / "cache").c_str(), 1);
    ::setenv("PARDLE_FIXTURE_ROOT", root.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The rules catalog of this build.
    ::setenv("PARDLE_RESOURCES", PARDLE_BUILD_RESOURCES, 0);

    int qtArguments = 1;
    QApplication application(qtArguments, argv);
    // Named as the application is, for the texts that name it.
    QApplication::setApplicationName(QStringLiteral("Pardle"));
    // The application's own light look from the start (each picture sets its own).
    app::applyAppearance(app::AppAppearance::light);
    auto environment = app::AppModelEnvironment::standard();
    // The pictures show what a user who is not an administrator sees: a command that acts outside
    // the home needs one (this program itself may run as root).
    environment.cleanup.canRunCommand = [home = environment.places.context.home()](const cleanup::CleanupStep& step) {
        return step.path.rfind(home + "/", 0) == 0;
    };
    app::Announcer announcer(platform::Logger("org.pardle.Pardle", "announcements"));
    environment.announce = [&announcer](const std::string& text) { announcer.announce(text); };
    const fs::path homePath = environment.places.context.home();
    auto defaults =
        platform::UserDefaults::suite("org.pardle.Pardle", platform::UserDefaults::folder("org.pardle.Pardle"));
    app::SnapshotStore store{environment.places.cache() / "Scans"};
    app::AppModel model(store, std::move(*defaults), std::nullopt, environment);
    app::AppShell shell(model, announcer);
    shell.startServices();

    // The scan of the home with the real scanner and the shipped catalog, installed in the model.
    auto scanned = scanner::DiskScanner::scan(homePath.string(), scanner::ScanOptions{});
    if (!scanned) {
        std::fprintf(stderr, "The scan failed: %s\n", scanned.error().message().c_str());
        return 1;
    }
    auto catalog = rules::RuleCatalog::loadBundled();
    if (!catalog) {
        std::fprintf(stderr, "The catalog didn't load: %s\n", catalog.error().description().c_str());
        return 1;
    }
    const auto now = support::SystemClock::shared().now();
    rules::RuleMatcher matcher(std::move(catalog).value(), environment.places.context, rules::Denylist::builtIn(), now);
    const std::int64_t entries = scanned.value().info.counts.entries;
    auto document = std::make_shared<const app::ScanDocument>(
        app::ScanDocument::make(std::move(scanned).value(), matcher, model.nextRevision(), now, app::makeNodePaint));
    model.scan().setDocument(document);
    model.scan().setActivity(app::Activity::idle);
    model.mapTools().setShowsInspector(true);
    model.setSection(app::SidebarItem::overview);
    // The inspector describes a selected folder.
    if (auto selected = document->scan.tree.nodeAtPath((homePath / "Projects/site/node_modules").string()))
        model.mapTools().setSelection(*selected);

    auto* window = shell.openMainWindow();
    if (!window) return 1;
    // What the scan announces when it ends (the figure of the home's safe items).
    announcer.announce(support::trFormat("Scan", "Scan finished. {0} safe to remove.")(app::formatBytes(8'400'000)));
    bool written = true;

    struct Look {
        app::AppAppearance appearance;
        visualizer::MapStyle style;
        const char* name;
    };
    for (const Look& look : {Look{app::AppAppearance::light, visualizer::MapStyle::treemap, "map-treemap-light.png"},
                             Look{app::AppAppearance::light, visualizer::MapStyle::sunburst, "map-sunburst-light.png"},
                             Look{app::AppAppearance::dark, visualizer::MapStyle::treemap, "map-treemap-dark.png"},
                             Look{app::AppAppearance::dark, visualizer::MapStyle::sunburst, "map-sunburst-dark.png"}}) {
        app::applyAppearance(look.appearance);
        model.mapTools().setMapStyle(look.style);
        settleMap(*window);
        written &= save(*window, out, look.name);
    }
    app::applyAppearance(app::AppAppearance::light);
    model.mapTools().setMapStyle(visualizer::MapStyle::treemap);
    written &= writeMapPageScreenshots(model, *window, homePath, out);

    // A scan in progress: the live tree on the map and the progress in the inspector.
    app::LiveScan live;
    live.path = homePath.string();
    live.progress = scanner::ScanProgress{entries / 2, 12, 18'000'000, 1.4, false};
    live.tree = std::shared_ptr<const node_model::NodeTable>(document, &document->scan.tree);
    live.revision = model.nextRevision();
    model.scan().setLive(live);
    model.scan().setActivity(app::Activity::scanning);
    settleMap(*window);
    written &= save(*window, out, "scan-in-progress.png", Waiting::shown);
    model.scan().setActivity(app::Activity::idle);
    model.scan().setLive(std::nullopt);

    // The System Monitor page on this machine's own sampler, after three samples.
    model.setSection(app::SidebarItem::systemMonitor);
    for (const auto appearance : {app::AppAppearance::light, app::AppAppearance::dark}) {
        app::applyAppearance(appearance);
        settle(appearance == app::AppAppearance::light ? 3600 : 300);
        // The programs of the machine this runs on are named by themselves (their files, their
        // desktop entries); a group the page names is translated.
        if (const auto& monitor = model.systemMonitor()) {
            QStringList names;
            for (const auto& row : monitor->rows())
                if (!row.family) names << QString::fromStdString(row.title);
            app_bench::passOverFixtureTexts(names);
        }
        written &=
            save(*window, out,
                 appearance == app::AppAppearance::light ? "system-monitor-light.png" : "system-monitor-dark.png");
    }
    app::applyAppearance(app::AppAppearance::light);
    model.setSection(app::SidebarItem::overview);
    settleMap(*window);
    written &= app_bench::writeMonitorScreenshots(out / "system-monitor");

    // The alert.
    model.setAlert(app::AppAlert{"Couldn't Scan", "The scan was stopped."});
    settle(100);
    if (auto* box = window->rootView()->alertBox()) {
        written &= save(withBox(*window, *box), out, "alert.png");
    } else {
        std::fprintf(stderr, "The alert didn't show\n");
        written = false;
    }
    model.setAlert(std::nullopt);

    // The item sheet.
    written &= app::saveItemSheetPictures(model, homePath, out);

    // The keyboard shortcuts window.
    QWidget* shortcuts = shell.windows().open("keyboard-shortcuts");
    settle(100);
    if (shortcuts) written &= save(*shortcuts, out, "keyboard-shortcuts.png");

    // The menus.
    written &= saveMenus(*window, window->menuBar(), out);

    written &= writeGuidanceScreenshots(model, *window, homePath, out);
    written &= app::writeBreakdownScreenshots(model, *window, fs::path(world.path()), out / "breakdown");
    written &= app::writeHubScreenshots(model, *window, fs::path(world.path()), out / "hubs");
    written &= app::writeOwnFilesShots(model, *window, fs::path(world.path()), out / "own-files");
    written &= app_bench::writeWhatChangedScreenshots(model, *window, homePath, out / "what-changed");
    // Last of the window's pictures: it adds a developer's data to the home.
    written &=
        app::writeDeveloperHubScreenshots(model, *window, homePath, fs::path(world.path()), out / "developer-hubs");

    shell.windows().closeAll();
    written &= app::writeCleanupViewShots(out / "cleanup-views");
    written &= app::writeInspectorPictures(out);
    written &= app_bench::writeSnapshotsScreenshots(out);
    written &= app::writeApplicationsShots(out / "applications");
    return written ? 0 : 1;
}

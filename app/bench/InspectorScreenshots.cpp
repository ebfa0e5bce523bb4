// Pictures of the inspector column for a reviewer, made offscreen: inspector_screenshots OUT writes
// PNGs into OUT, light and dark. It lays out a small home folder in a temporary folder, scans it
// with the real scanner and the shipped catalog, and draws the node card of the root, of an item,
// of a node inside an item and of an unexplained folder, each before and after its evidence; the
// rule, group, snapshots and unexplained cards; a hub page's selection summary and the empty state.
// Prints the path of each picture written; exits 1 on a failure. Run it with PARDLE_TEST_RUN=1 from
// the build tree, so that the catalog is found there.

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/model/AppModel.h"
#include "app/views/InspectorView.h"
#include "rules/RuleCatalog.h"
#include "scanner/DiskScanner.h"
#include "support/testing/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// The parent folders are made first because std::ofstream does not create them. The stream is a
// temporary, closed at the end of its statement, so the file has its full size before the scan
// reads the folder.
void writeBytes(const fs::path& path, std::size_t bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

// setColor without a colour group sets the role for the active, inactive and disabled groups
// alike, so the window looks the same whether or not it has the focus.
QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(37, 37, 38));
    p.setColor(QPalette::WindowText, QColor(235, 235, 235));
    p.setColor(QPalette::Base, QColor(50, 50, 52));
    p.setColor(QPalette::AlternateBase, QColor(45, 45, 47));
    p.setColor(QPalette::Text, QColor(235, 235, 235));
    p.setColor(QPalette::Button, QColor(60, 60, 62));
    p.setColor(QPalette::ButtonText, QColor(235, 235, 235));
    p.setColor(QPalette::PlaceholderText, QColor(160, 160, 165));
    p.setColor(QPalette::Midlight, QColor(70, 70, 74));
    p.setColor(QPalette::Highlight, QColor(10, 132, 255));
    p.setColor(QPalette::Link, QColor(100, 170, 255));
    return p;
}

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: inspector_screenshots OUT\n");
        return 2;
    }
    const fs::path out = argv[1];
    fs::create_directories(out);
    support::testing::TempFolder folder("pardle-inspector-shots");
    // The folder that is scanned. The process's own HOME, set below, is the sibling folder "user",
    // so what the program keeps for itself does not turn up in the scan.
    const fs::path home = fs::path(folder.path()) / "home";
    writeBytes(home / ".cache/pip/http/wheels/a1/numpy.whl", 3'000'000);
    writeBytes(home / ".npm/_cacache/content-v2/sha512/ab/cd", 900'000);
    // Sizes rise in steps of 90,000 bytes, from 250,000 for site0 to 790,000 for site6; Projects
    // holds 3,640,000 bytes in all.
    for (int i = 0; i < 7; ++i)
        writeBytes(home / "Projects" / ("site" + std::to_string(i)) / "node_modules/pkg/index.js",
                   250'000 + 90'000 * static_cast<std::size_t>(i));
    writeBytes(home / "Documents/Report.pdf", 700'000);
    writeBytes(home / "Library/Application Support/org.example.Tool/data.db", 200'000);
    ::setenv("HOME", (folder.path() + "/user").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder.path() + "/user/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder.path() + "/user/.local/share").c_str(), 1);
    // Qt picks its platform plugin while QApplication is constructed, so this has to be set before
    // it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Taken after Fusion is set, so it is that style's palette, and kept because the dark pass
    // replaces the application's palette.
    const QPalette light = QApplication::style()->standardPalette();

    auto scanned = scanner::DiskScanner::scan(home.string(), scanner::ScanOptions{});
    auto catalog = rules::RuleCatalog::loadBundled();
    if (!scanned || !catalog) {
        std::fprintf(stderr, "inspector_screenshots: the scan or the catalog failed\n");
        return 1;
    }
    // The rules get the temporary home as their home folder; with the real one, their paths under
    // a home would not meet the scanned tree. The catalog is moved out here and not used again.
    rules::RuleMatcher matcher(std::move(catalog).value(), rules::PathContext("/", home.string()),
                               rules::Denylist::builtIn(), support::Date::fromUnix(nowSeconds()));
    auto document = std::make_shared<const app::ScanDocument>(
        app::ScanDocument::make(std::move(scanned).value(), matcher, 1, support::Date::fromUnix(nowSeconds())));

    // Work given to these waits until runAll is called. That is what lets a card be drawn before
    // its evidence has loaded.
    auto main = std::make_shared<support::ManualExecutor>();
    auto background = std::make_shared<support::ManualExecutor>();
    app::AppModelEnvironment environment;
    environment.mainExecutor = main;
    environment.backgroundExecutor = background;
    environment.clock = std::make_shared<support::ManualClock>(support::Date::fromUnix(nowSeconds()));
    environment.places = app::AppPlaces::make(std::string("org.example.Pardle"), app::processEnvironment, {});
    // Each path gets the same answer, 30 days (2,592,000 seconds) before now, so the cards do not
    // depend on the machine's records.
    environment.lastOpened = [](const std::string&) {
        return std::optional(support::Date::fromUnix(nowSeconds() - 86400 * 30));
    };
    app::AppModel model(app::SnapshotStore{folder.path() + "/Scans"},
                        *platform::UserDefaults::suite("org.example.Pardle", folder.path()), std::nullopt,
                        std::move(environment));
    model.setDocument(document);
    model.setSection(app::SidebarItem::overview);

    // An empty path means the scanned home itself. A path that is not in the tree gives the root,
    // so a folder renamed above must be renamed in these lookups too, or its picture shows the
    // root's card.
    auto nodeAt = [&](const std::string& relative) {
        return document->scan.tree.nodeAtPath(home.string() + (relative.empty() ? "" : "/" + relative))
            .value_or(app::NodeID::root);
    };
    const auto item = nodeAt(".cache/pip");
    const auto itemIndex = document->itemContaining(item);
    const std::string ruleID =
        itemIndex ? document->analysis.items()[static_cast<std::size_t>(*itemIndex)].rule->id : "";
    const std::string groupID =
        itemIndex ? document->analysis.items()[static_cast<std::size_t>(*itemIndex)].rule->group : "";
    using Kind = app::CardSubject::Kind;
    // One picture: the card's subject (none for the hub summary and the empty state), whether its
    // loads are run first, and the page selected meanwhile.
    struct Shot {
        std::string name;
        std::optional<app::CardSubject> subject;
        bool withEvidence = false;
        std::optional<app::SidebarItem> page = app::SidebarItem::overview;
    };
    const std::vector<Shot> shots = {
        {"node-root-loading", app::CardSubject{Kind::node, app::NodeID::root, {}}, false},
        {"node-root", app::CardSubject{Kind::node, app::NodeID::root, {}}, true},
        {"node-item-loading", app::CardSubject{Kind::node, item, {}}, false},
        {"node-item", app::CardSubject{Kind::node, item, {}}, true},
        {"node-inside-item-loading", app::CardSubject{Kind::node, nodeAt(".cache/pip/http/wheels"), {}}, false},
        {"node-inside-item", app::CardSubject{Kind::node, nodeAt(".cache/pip/http/wheels"), {}}, true},
        {"node-unexplained-loading", app::CardSubject{Kind::node, nodeAt("Projects"), {}}, false},
        {"node-unexplained", app::CardSubject{Kind::node, nodeAt("Projects"), {}}, true},
        {"rule", app::CardSubject{Kind::rule, {}, ruleID}, false},
        {"group", app::CardSubject{Kind::group, {}, groupID}, false},
        {"snapshots", app::CardSubject{Kind::snapshots, {}, {}}, false},
        {"unexplained", app::CardSubject{Kind::unexplained, {}, {}}, false},
        {"hub-summary", std::nullopt, false, app::SidebarItem::caches},
        {"empty", std::nullopt, false},
    };
    // Set once for the whole run: of the shots, only "hub-summary" selects the caches page, where
    // this selection of three belongs.
    model.setHubSelection({{app::SidebarItem::caches, {"a", "b", "c"}}});

    int failures = 0;
    // 14 shots in two looks make 28 pictures.
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? darkPalette() : light);
        for (const auto& shot : shots) {
            model.setSection(shot.page);
            app::InspectorView view(model);
            const auto subject = shot.subject;
            // Set before refresh, which needs the subject. The callback holds its own copy.
            view.subject = [subject] { return subject; };
            view.resize(340, 860);
            view.refresh();
            if (shot.withEvidence) {
                // Running one executor can queue work on the other, so both are run until a pass
                // finds nothing to do. This also makes the order in which the two calls are
                // evaluated unimportant.
                while (background->runAll() + main->runAll() > 0) {
                }
            }
            view.show();
            QApplication::processEvents();
            const fs::path file = out / ("inspector-" + shot.name + (dark ? "-dark" : "-light") + ".png");
            if (!view.grab().save(QString::fromStdString(file.string()))) {
                std::fprintf(stderr, "inspector_screenshots: could not write %s\n", file.c_str());
                // A failed picture is counted and the others are still tried; the count decides
                // the exit status.
                ++failures;
                continue;
            }
            std::printf("%s\n", file.c_str());
            // Loads left waiting belong to this view only.
            while (background->runAll() + main->runAll() > 0) {
            }
        }
    }
    return failures == 0 ? 0 : 1;
}

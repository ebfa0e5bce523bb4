/*
 * Drives a live model and main window through a series of states and saves each as a light and a
 * dark picture. Most pictures are of the window itself, after a section, a document or an activity
 * has been set on the model; the hub controls are drawn in a panel of their own over made-up
 * pages. Each change is followed by a wait, because tables and widgets catch up later through the
 * event loop. The model and the appearance are shared by all the steps, so each step puts the
 * appearance back to light and the last one brings back the earlier document and section. A
 * picture that fails is remembered in the result but doesn't stop the others.
 */
#include "app/bench/BreakdownScreenshots.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTreeView>
#include <QVBoxLayout>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

#include "app/bench/PictureSupport.h"
#include "app/core/Appearance.h"
#include "app/core/NodePaint.h"
#include "app/hubs/BreakdownView.h"
#include "app/hubs/HubControls.h"
#include "app/hubs/HubsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/HubPageActions.h"
#include "rules/RuleCatalog.h"
#include "rules/RuleMatcher.h"
#include "scanner/DiskScanner.h"

namespace fs = std::filesystem;
using app_bench::save;
using app_bench::settle;
using app_bench::writeBytes;

namespace app {

namespace {

/// A home as a Mac's looks: caches and logs, Xcode's build data and simulators, Mail, Messages,
/// a device backup, a photo library, package caches.
void layOutMacHome(const fs::path& home) {
    // Real files are written because this home goes through an actual scan, not a hand-made tree.
    // The different sizes give the pages rows of different weight.
    writeBytes(home / "Library/Caches/com.apple.Safari/Cache.db", 2'400'000);
    writeBytes(home / "Library/Caches/com.spotify.client/Data/0001", 3'100'000);
    writeBytes(home / "Library/Logs/DiagnosticReports/Editor.ips", 240'000);
    writeBytes(home / "Library/Developer/Xcode/DerivedData/Weather-abcdef/Build/Products/app", 5'200'000);
    writeBytes(home / "Library/Developer/CoreSimulator/Devices/1B2C/data/Containers/app", 4'100'000);
    writeBytes(home / "Library/Mail/V10/INBOX.mbox/Messages/1.emlx", 2'600'000);
    writeBytes(home / "Library/Messages/Attachments/ab/00/IMG_0042.heic", 3'300'000);
    writeBytes(home / "Library/Application Support/MobileSync/Backup/00008101-0011/Manifest.db", 6'500'000);
    writeBytes(home / "Pictures/Photos Library.photoslibrary/database/Photos.sqlite", 4'200'000);
    writeBytes(home / ".npm/_cacache/content-v2/sha512/ab", 1'100'000);
    writeBytes(home / ".cache/pip/http/wheel", 900'000);
    writeBytes(home / "Documents/Notes.txt", 40'000);
}

/// Waits for the tables of the current document.
void settleTables(AppModel& model) {
    // Polls for the System Data table and takes it as the sign that the tables are there. After
    // 100 rounds it goes on regardless, so a document without tables can't hang the run. The
    // longer wait below gives the page time to show them.
    for (int i = 0; i < 100 && !model.breakdownTable(SidebarItem::systemData); ++i) settle(20);
    settle(150);
}

/// The page, its first rows opened (and the first item row selected) so that a picture shows them.
void openRows(MainWindow& window, SidebarItem section) {
    for (auto* view : window.findChildren<BreakdownView*>()) {
        // The window can hold several breakdown pages. Only the visible one for this section is
        // opened, which is why the caller sets the section and waits first.
        if (view->section() != section || !view->isVisible()) continue;
        QTreeView* tree = view->tree();
        auto* table = view->tableModel();
        // Opens up to three top rows, and under the first of them its first child too, so a
        // picture shows all levels. A shorter or empty table just opens fewer.
        for (int row = 0; row < std::min(3, table->rowCount()); ++row) {
            const QModelIndex group = table->index(row, 0);
            tree->expand(group);
            if (row == 0 && table->rowCount(group) > 0) tree->expand(table->index(0, 0, group));
        }
    }
    settle(100);
}

// Shared by all the picture loops. Dark comes last, so a loop has to be followed by a return to
// light.
const std::pair<AppAppearance, const char*> looks[] = {{AppAppearance::light, "light"}, {AppAppearance::dark, "dark"}};

bool pagePictures(AppModel& model, MainWindow& window, SidebarItem section, const std::string& name,
                  const fs::path& out) {
    model.setSection(section);
    settle(150);
    openRows(window, section);
    bool written = true;
    for (const auto& [appearance, look] : looks) {
        applyAppearance(appearance);
        settle(150);
        // `&=` on the result still calls save after an earlier failure, so one bad picture doesn't
        // keep the rest from being tried.
        written &= save(window, out, name + "-" + look + ".png");
    }
    applyAppearance(AppAppearance::light);
    return written;
}

// Makes a hub row whose removal is either a tool's command or an item of the scan. The bytes of a
// command go on the action as well as on the row, so the two agree.
HubRow row(std::string id, std::string title, std::uint64_t bytes, bool command) {
    HubRow r;
    r.id = std::move(id);
    r.title = std::move(title);
    r.bytes = bytes;
    if (command) {
        dev_data::ToolAction action;
        action.argv = {"docker", "image", "prune", "--force"};
        action.bytes = bytes;
        r.removal = HubRemoval{action};
        r.usesCommand = true;
    } else {
        // Both file rows point at item 0. They are told apart by their row ids, which is what the
        // choices below refer to.
        r.removal = HubRemoval{HubRemoval::Items{{0}}};
    }
    return r;
}

/// The hub pages' controls in one panel: the bar in each of its states, the limits pickers and
/// three notices.
bool controlsPictures(AppModel& model, const fs::path& out) {
    // The made-up pages carry the current document's revision, so there must be a document.
    // Without one, nothing is drawn and the result is false.
    const auto& document = model.scan().document();
    if (!document) return false;
    HubRow group;
    group.id = "group:old";
    group.title = "Old Files";
    group.children =
        std::vector{row("item:1", "Holiday.mp4", 1'000'000'000, false), row("item:2", "debian.iso", 500'000'000, false),
                    row("docker:images", "Unused images", 2'000'000'000, true)};
    // One page per bar, each with its own choice.
    const std::vector<std::tuple<SidebarItem, QString, std::set<std::string>>> states = {
        {SidebarItem::largeFiles, QStringLiteral("Nothing chosen"), {}},
        {SidebarItem::installers, QStringLiteral("Files to the Trash"), {"item:1", "item:2"}},
        {SidebarItem::docker, QStringLiteral("A tool's own command"), {"docker:images"}},
        {SidebarItem::caches, QStringLiteral("Both"), {"item:1", "docker:images"}},
    };
    // Each section gets the same three rows and differs only in what is chosen, so the bars can be
    // compared side by side.
    std::map<SidebarItem, HubPage> pages;
    std::map<SidebarItem, std::set<std::string>> chosen;
    for (const auto& [section, name, ids] : states) {
        HubPage page;
        page.revision = document->revision;
        page.rows = {group};
        pages[section] = page;
        chosen[section] = ids;
    }
    // Pages and choices are set before any bar is made, so each bar finds its section's state when
    // it is constructed.
    model.hubs().setHubPages(pages);
    model.hubs().setHubChosen(chosen);

    // The panel lives on the stack and owns the layout, labels, notices and bars through Qt's
    // parent links, so they all go with it when the function returns.
    QWidget panel;
    panel.setObjectName(QStringLiteral("hubControls"));
    panel.resize(760, 0);
    auto* layout = new QVBoxLayout(&panel);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    auto title = [&](const QString& text) {
        auto* label = new QLabel(text, &panel);
        QFont font = label->font();
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
        layout->addWidget(label);
    };
    title(QStringLiteral("Notices"));
    layout->addWidget(new HubNoticeRow(
        hubPageContext(model),
        HubNotice{"a", "Files you opened in the last year are left out, even when they're large and old.", std::nullopt,
                  "info.circle"},
        &panel));
    layout->addWidget(new HubNoticeRow(
        hubPageContext(model),
        HubNotice{"b", "Docker isn't running, so its images and containers aren't listed. Open Docker, then Refresh.",
                  HubNotice::OpenApp{"com.docker.docker", "Open Docker"}, "exclamationmark.triangle"},
        &panel));
    title(QStringLiteral("Limits"));
    layout->addWidget(new LargeFileLimitsPicker(model.hubs(), &panel));
    for (const auto& [section, name, ids] : states) {
        title(QStringLiteral("Bar: ") + name);
        layout->addWidget(new HubBar(hubPageContext(model), section, &panel));
    }
    bool written = true;
    for (const auto& [appearance, look] : looks) {
        applyAppearance(appearance);
        // The panel is a window of its own and is given the application's palette again after each
        // change of look. Filling the background keeps the picture from being see-through behind
        // the controls.
        panel.setPalette(QApplication::palette());
        panel.setAutoFillBackground(true);
        // The width stays at 760 and the height follows the content, measured again for each look.
        panel.resize(QSize(760, panel.sizeHint().height()));
        panel.show();
        settle(100);
        const QPixmap picture = panel.grab();
        written &= save(picture, out, std::string("hub-controls-") + look + ".png");
    }
    panel.hide();
    // Empties the choices and the made-up pages, so they don't show in the window's later
    // pictures.
    model.hubs().setHubChosen({});
    model.hubs().setHubPages({});
    applyAppearance(AppAppearance::light);
    return written;
}

}  // namespace

bool writeBreakdownScreenshots(AppModel& model, MainWindow& window, const fs::path& scratch, const fs::path& out) {
    // Kept before anything changes. The shared pointer also keeps the earlier document alive while
    // the model holds the Mac-shaped one or none.
    const auto previousDocument = model.scan().document();
    const auto previousSection = model.section();
    fs::create_directories(out);
    bool written = true;

    // This computer's home: System Data (the home-scan label) and Developer Data.
    settleTables(model);
    written &= pagePictures(model, window, SidebarItem::systemData, "system-data", out);
    written &= pagePictures(model, window, SidebarItem::developerData, "developer-data", out);
    written &= controlsPictures(model, out);

    // A home shaped like a Mac's: all three pages.
    const fs::path macHome = scratch / "mac/Users/anna";
    layOutMacHome(macHome);
    // A failed scan counts as a failure, but the placeholder pictures after it are still made.
    if (auto mac = app_bench::scanHome(model, macHome)) {
        model.scan().setDocument(mac);
        // The tables belong to a document, so they are made again after each swap and waited for
        // before the pages are drawn.
        model.rebuildTables();
        settleTables(model);
        written &= pagePictures(model, window, SidebarItem::systemData, "mac-system-data", out);
        written &= pagePictures(model, window, SidebarItem::developerData, "mac-developer-data", out);
        written &= pagePictures(model, window, SidebarItem::appleData, "mac-apple-data", out);
    } else {
        std::fprintf(stderr, "The Mac-shaped home didn't scan\n");
        written = false;
    }

    // The placeholder: no scan yet, then opening the last scan.
    model.setSection(SidebarItem::systemData);
    // With no document the page falls back to its placeholder. The activity then decides which one
    // is seen: idle for no scan, loading for opening the last scan.
    model.scan().setDocument(nullptr);
    model.scan().setActivity(Activity::idle);
    settle(150);
    for (const auto& [appearance, look] : looks) {
        applyAppearance(appearance);
        settle(100);
        written &= save(window, out, std::string("no-scan-") + look + ".png");
    }
    model.scan().setActivity(Activity::loading);
    for (const auto& [appearance, look] : looks) {
        applyAppearance(appearance);
        settle(100);
        // Only this call passes Waiting::shown, because here the waiting state is the subject of
        // the picture.
        written &= save(window, out, std::string("no-scan-loading-") + look + ".png", app_bench::Waiting::shown);
    }
    applyAppearance(AppAppearance::light);
    model.scan().setActivity(Activity::idle);
    // The document goes back first, then its tables are rebuilt and waited for, and the section is
    // set last, so the window returns to a page that has its content.
    model.scan().setDocument(previousDocument);
    model.rebuildTables();
    settleTables(model);
    model.setSection(previousSection);
    settle(100);
    return written;
}

}  // namespace app

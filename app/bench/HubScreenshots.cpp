/*
 * Lays out a made-up developer's home on disk, scans it and saves pictures of the hub pages as PNG
 * files, once in light and once in dark. The scanned document and hand-made simulator data go into
 * the shared AppModel, and the pictures are grabbed either from the main window or from a separate
 * HubView. The steps build on one another: document and live data are set before the section is
 * switched, and later states replace the data that earlier pictures used. Waits stand between a
 * change to the model or the look and the window's grab. A picture that can't be saved turns the
 * result false while the run goes on to the next.
 */
#include "app/bench/HubScreenshots.h"

#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <fstream>

#include "app/bench/PictureSupport.h"
#include "app/core/Appearance.h"
#include "app/core/NodePaint.h"
#include "app/hubs/HubBuilder.h"
#include "app/hubs/HubTable.h"
#include "app/hubs/HubView.h"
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

namespace hub_pictures {

// phone and tablet name folders written by layOutXcodeHome as well as devices reported by
// simulators(), so the scan and the live data describe the same devices. old is only reported and
// gets no folder on disk.
constexpr const char* phone = "5F3C2A10-8B4D-4E6F-9A1B-2C3D4E5F6A01";
constexpr const char* tablet = "5F3C2A10-8B4D-4E6F-9A1B-2C3D4E5F6A02";
constexpr const char* old = "5F3C2A10-8B4D-4E6F-9A1B-2C3D4E5F6A03";
constexpr const char* runtime = "7A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";

// The parent folders are made first because std::ofstream doesn't create them. An existing file is
// replaced, and the temporary stream closes the file by the end of the statement.
void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// The body is inserted without escaping, so it has to be XML already, with every key element
// followed by its value element.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}

/// A Mac developer's home: two projects' build data (one project gone), device support, archives,
/// Xcode's caches and two simulators' folders.
void layOutXcodeHome(const fs::path& home) {
    const fs::path dd = home / "Library/Developer/Xcode/DerivedData";
    // Written at the very path that Weather's info.plist names below, so that build data belongs
    // to a project that exists.
    writeBytes(home / "Projects/Weather/Weather.xcodeproj/project.pbxproj", 20'000);
    writeText(dd / "Weather-abcdefghijklmnopqrstuvwxyzab/info.plist",
              plist("<key>WorkspacePath</key><string>" + (home / "Projects/Weather/Weather.xcodeproj").string() +
                    "</string><key>LastAccessedDate</key><date>2026-12-10T09:30:00Z</date>"));
    writeBytes(dd / "Weather-abcdefghijklmnopqrstuvwxyzab/Build/Products/Debug/Weather", 5'200'000);
    // The workspace path lies outside this home and nothing here creates it, which makes Legacy
    // the project that is gone.
    writeText(dd / "Legacy-bcdefghijklmnopqrstuvwxyzabc/info.plist",
              plist("<key>WorkspacePath</key><string>/Users/old/Code/Legacy/Legacy.xcworkspace</string>"
                    "<key>LastAccessedDate</key><date>2025-03-02T16:00:00Z</date>"));
    writeBytes(dd / "Legacy-bcdefghijklmnopqrstuvwxyzabc/Build/Intermediates/x", 3'100'000);
    // Sits beside the two project folders but has no info.plist, so nothing ties it to a project.
    writeBytes(dd / "ModuleCache.noindex/Foundation.pcm", 1'200'000);
    // The two support folders use the two forms of name: with a device model in front ("iPhone15,2
    // 17.5") and with the system version alone ("16.4").
    writeBytes(home / "Library/Developer/Xcode/iOS DeviceSupport/iPhone15,2 17.5 (21F79)/Symbols/dyld", 4'400'000);
    writeBytes(home / "Library/Developer/Xcode/iOS DeviceSupport/16.4 (20E247)/Symbols/dyld", 2'000'000);
    const fs::path archives = home / "Library/Developer/Xcode/Archives/2026-11-20";
    // The version, build and bundle identifier are nested under ApplicationProperties, while the
    // name and creation date stand at the top level.
    writeText(archives / "Weather 20-11-2026.xcarchive/Info.plist",
              plist("<key>Name</key><string>Weather</string><key>CreationDate</key><date>2026-11-20T14:12:00Z</date>"
                    "<key>ApplicationProperties</key><dict><key>CFBundleShortVersionString</key><string>2.1</string>"
                    "<key>CFBundleVersion</key><string>40</string><key>CFBundleIdentifier</key>"
                    "<string>com.example.weather</string></dict>"));
    writeBytes(archives / "Weather 20-11-2026.xcarchive/Products/Applications/Weather.app/Weather", 2'300'000);
    // An archive without an Info.plist, so there is no name or creation date to read and only the
    // folder itself to go by.
    writeBytes(archives / "Untitled.xcarchive/Products/x", 1'000'000);
    writeBytes(home / "Library/Caches/com.apple.dt.Xcode/Cache.db", 800'000);
    // The sizes agree with the dataSize that simulators() gives the same devices: 4,100,000 bytes
    // for phone and 2,200,000 for tablet.
    writeBytes(home / "Library/Developer/CoreSimulator/Devices" / phone / "data/Containers/app", 4'100'000);
    writeBytes(home / "Library/Developer/CoreSimulator/Devices" / tablet / "data/Containers/app", 2'200'000);
}

// Builds by hand what the simulator tools would report: three devices and two runtimes. The times
// of last use are counted back from `now`, so their distance from the day of the run stays the
// same.
dev_data::Simulators simulators(const fs::path& home, support::Date now) {
    auto device = [&](const char* udid, std::string name, std::uint64_t size, double daysAgo) {
        dev_data::SimulatorDevice d;
        d.udid = udid;
        d.name = std::move(name);
        d.runtimeIdentifier = "com.apple.CoreSimulator.SimRuntime.iOS-17-5";
        d.runtimeName = "iOS 17.5";
        d.state = "Shutdown";
        d.dataPath = (home / "Library/Developer/CoreSimulator/Devices" / udid / "data").string();
        d.dataSize = size;
        // Days become seconds: 3 days are 259,200 seconds back, and the 0.1 of the booted iPad is
        // 8,640 seconds, or 2 hours 24 minutes.
        d.lastUsed = now.adding(-daysAgo * 86400);
        return d;
    };
    auto booted = device(tablet, "iPad Air (5th generation)", 2'200'000, 0.1);
    booted.state = "Booted";
    // The lambda fills in iOS 17.5 for each device, so both runtime fields have to be overwritten
    // here. iOS 15.5 is missing from the runtimes returned below, in keeping with a device that is
    // marked unavailable.
    auto unavailable = device(old, "iPhone 8", 1'500'000, 400);
    unavailable.runtimeName = "iOS 15.5";
    unavailable.runtimeIdentifier = "com.apple.CoreSimulator.SimRuntime.iOS-15-5";
    unavailable.isAvailable = false;
    dev_data::SimulatorRuntime ios;
    ios.identifier = runtime;
    ios.runtimeIdentifier = "com.apple.CoreSimulator.SimRuntime.iOS-17-5";
    ios.platform = "iOS";
    ios.version = "17.5";
    ios.build = "21F79";
    ios.isDeletable = true;
    ios.bytes = 7'300'000'000;
    ios.lastUsed = now.adding(-2 * 86400);
    // Size, last use, runtimeIdentifier and isDeletable keep their defaults, in contrast to the
    // iOS runtime, which sets all four.
    dev_data::SimulatorRuntime watch;
    watch.identifier = "watchOS-10-5-bundled";
    watch.platform = "watchOS";
    watch.version = "10.5";
    watch.build = "21T575";
    return dev_data::Simulators{{device(phone, "iPhone 15 Pro", 4'100'000, 3), booted, unavailable}, {ios, watch}};
}

// The word beside the appearance ends up in the file name. Dark comes last, so a loop over this
// table leaves dark on until something applies light again.
const std::pair<AppAppearance, const char*> looks[] = {{AppAppearance::light, "light"}, {AppAppearance::dark, "dark"}};

/// Waits until the section's page of the current document is built.
void settlePages(AppModel& model, SidebarItem section) {
    // Stops at the first round that finds a page and gives up after 200 rounds of settle(20).
    // Running out isn't reported, so a caller that needs the page has to check hubPage itself. The
    // settle(100) after the loop runs in either case.
    for (int i = 0; i < 200 && !model.hubs().hubPage(section); ++i) settle(20);
    settle(100);
}

/// The widget with an open menu drawn over it where it pops up.
QPixmap withMenu(QWidget& base, QMenu& menu) {
    // A popup menu is a window of its own and isn't part of the base widget's grab, so the two are
    // grabbed separately and painted together.
    QPixmap picture = base.grab();
    const QPixmap popup = menu.grab();
    QPainter painter(&picture);
    // The menu's position is in screen coordinates and the picture's origin is the base's top left
    // corner. With the base at (100, 80) and the menu at (340, 300), the menu is drawn at (240,
    // 220). Whatever reaches beyond the base is cut off.
    painter.drawPixmap(menu.pos() - base.mapToGlobal(QPoint(0, 0)), popup);
    return picture;
}

// Being of the right section isn't enough: a hidden view of that section is passed over, and the
// result is null when no visible one is found. The window keeps ownership of the view.
HubView* shownHubView(MainWindow& window, SidebarItem section) {
    for (auto* view : window.findChildren<HubView*>())
        if (view->section() == section && view->isVisible()) return view;
    return nullptr;
}

/// Pictures of one state of a page alone, light and dark; `prepare` runs after it is shown.
bool standalone(AppModel& model, SidebarItem section, const std::string& name, const fs::path& out,
                const std::function<void(HubView&)>& prepare, QSize size = {900, 520}) {
    bool written = true;
    for (const auto& [appearance, look] : hub_pictures::looks) {
        applyAppearance(appearance);
        // A new view is built for each look after the appearance is applied, so nothing carries
        // over from the light picture except what `prepare` did to the model.
        HubView view(hubPageContext(model), section);
        view.resize(size);
        view.show();
        settle(30);
        // `prepare` runs once per look, so it has to bear being repeated. The explicit refresh
        // brings its changes into the view at once, with no further settle before the grab.
        prepare(view);
        view.refresh();
        // `&=` doesn't short-circuit as && would, so the text check and the save both run even
        // after an earlier failure.
        written &= app_bench::textsTranslated(view, out, name + "-" + look + ".png");
        written &= save(view.grab(), out, name + "-" + look + ".png");
    }
    applyAppearance(AppAppearance::light);
    return written;
}

/// A page stamped for the current document in place of the built one.
void inject(AppModel& model, SidebarItem section, HubPage page) {
    // Needs a current document, since its revision is read without a check. The callback below
    // moves the page out and replaces any page the section already had.
    page.revision = model.scan().document()->revision;
    model.hubs().mutateHubPages([&](HubPages& pages) { pages[section] = std::move(page); });
}

}  // namespace hub_pictures

using namespace hub_pictures;

bool writeHubScreenshots(AppModel& model, MainWindow& window, const fs::path& scratch, const fs::path& out) {
    // Taken before the first change to the model. `auto` makes keptLive a copy, so the
    // mutateHubLive calls further down can't alter it.
    const auto keptDocument = model.scan().document();
    const auto keptLive = model.hubs().hubLive();
    const auto keptSection = model.section();
    fs::create_directories(out);
    const fs::path home = scratch / "xcode-home";
    layOutXcodeHome(home);
    auto document = app_bench::scanHome(model, home);
    if (!document) {
        std::fprintf(stderr, "The Xcode home didn't scan\n");
        return false;
    }
    bool written = true;
    model.scan().setDocument(document);
    const auto now = support::SystemClock::shared().now();
    model.hubs().mutateHubLive([&](HubLive& live) {
        // An answer with a value and no failure. The not-installed state further down swaps the
        // two.
        live.simulators = LiveValue<dev_data::Simulators>{simulators(home, now), std::nullopt, false, true};
        ++live.revision;
    });

    // The page of a real build in the window: groups open, one simulator chosen, sorted by size.
    model.setSection(SidebarItem::xcode);
    settlePages(model, SidebarItem::xcode);
    HubView* view = shownHubView(window, SidebarItem::xcode);
    // Everything up to the row menu works on this view's table, so there is no point in going on
    // without it.
    if (!view) {
        std::fprintf(stderr, "The Xcode page isn't shown\n");
        return false;
    }
    for (const auto& [appearance, look] : hub_pictures::looks) {
        applyAppearance(appearance);
        settle(150);
        written &= app_bench::textsTranslated(window, out, std::string("xcode-") + look + ".png");
        written &= save(window.grab(), out, std::string("xcode-") + look + ".png");
    }
    // The rows are ticked in the order of the flattened tree, and the walk ends once the phone
    // simulator is ticked, so rows after it are left alone. Rows without a removal can't be
    // chosen, and Legacy is left out on purpose of the id test, so that ticked and unticked rows
    // appear together.
    if (const HubPage* page = model.hubs().hubPage(SidebarItem::xcode))
        for (const HubRow* row : HubRow::flattenAll(page->rows))
            if (row->id == std::string("simulator:") + phone || row->id.starts_with("node:"))
                if (row->removal && row->title != "Legacy") {
                    model.hubs().setHubRowsChosen({*row}, true, SidebarItem::xcode);
                    if (row->id.starts_with("simulator:")) break;
                }
    HubTable* table = view->table();
    // Sends the header's own signal as a click would, so the sort goes through the table's usual
    // handling without a mouse event.
    Q_EMIT table->header()->sectionClicked(HubTreeModel::size);
    settle(100);
    for (const auto& [appearance, look] : hub_pictures::looks) {
        applyAppearance(appearance);
        settle(150);
        written &= app_bench::textsTranslated(window, out, std::string("xcode-sorted-chosen-") + look + ".png");
        written &= save(window.grab(), out, std::string("xcode-sorted-chosen-") + look + ".png");
    }
    // The row menu of the chosen simulator.
    const QModelIndex chosen = table->tableModel()->indexOf(std::string("simulator:") + phone);
    for (const auto& [appearance, look] : hub_pictures::looks) {
        applyAppearance(appearance);
        settle(100);
        // The menu is opened anew for each look, after the appearance has changed, and closed
        // before the next one. The row's centre is given in the coordinates of the table's
        // viewport, as visualRect returns them.
        table->openMenuAt(table->visualRect(chosen).center());
        settle(100);
        if (QMenu* menu = table->openMenu()) {
            written &= save(withMenu(window, *menu), out, std::string("xcode-menu-") + look + ".png");
            menu->close();
        } else {
            std::fprintf(stderr, "The row menu didn't open\n");
            written = false;
        }
        settle(50);
    }
    applyAppearance(AppAppearance::light);

    // A narrow header: the actions in the "Clean Up" menu beside Refresh.
    for (const auto& [appearance, look] : hub_pictures::looks) {
        applyAppearance(appearance);
        // A view apart from the window's, 560 wide instead of the 900 that standalone uses, so the
        // header can turn narrow without resizing the main window.
        HubView narrow(hubPageContext(model), SidebarItem::xcode);
        narrow.resize(560, 520);
        narrow.show();
        settle(100);
        QToolButton* button = narrow.header()->cleanUpMenu();
        // The pointers are tested before they are used, and a header that stayed wide counts as a
        // failure too. `continue` still gives the other look its try.
        if (!button || !button->menu() || !narrow.header()->isNarrow()) {
            std::fprintf(stderr, "The narrow header shows no menu\n");
            written = false;
            continue;
        }
        // popup() returns at once, where exec() would block until the menu closed and leave no
        // chance to grab it. The point (0, height) puts the menu's corner at the button's lower
        // left.
        button->menu()->popup(button->mapToGlobal(QPoint(0, button->height())));
        settle(100);
        written &= save(withMenu(narrow, *button->menu()), out, std::string("xcode-narrow-menu-open-") + look + ".png");
        button->menu()->close();
    }
    applyAppearance(AppAppearance::light);

    // Xcode not installed: the notice, and the scan's simulator folders as plain rows.
    model.hubs().mutateHubLive([&](HubLive& live) {
        // The document is unchanged, so the folders of phone and tablet are still in the scan
        // although no tool answers for them.
        live.simulators = LiveValue<dev_data::Simulators>{
            std::nullopt, dev_data::ToolQuery::Failure::notInstalled("xcode"), false, true};
        ++live.revision;
    });
    // The page of the state before may already satisfy settlePages, so the longer wait after it
    // leaves time for the new state to arrive.
    settlePages(model, SidebarItem::xcode);
    settle(200);
    for (const auto& [appearance, look] : hub_pictures::looks) {
        applyAppearance(appearance);
        settle(150);
        written &= app_bench::textsTranslated(window, out, std::string("xcode-not-installed-") + look + ".png");
        written &= save(window.grab(), out, std::string("xcode-not-installed-") + look + ".png");
    }
    applyAppearance(AppAppearance::light);

    // The states in place of the page and of its rows.
    written &= standalone(model, SidebarItem::xcode, "sorting", out, [&](HubView&) {
        model.hubs().mutateHubPages([](HubPages& pages) { pages.erase(SidebarItem::xcode); });
    });
    // Here a page exists but has no rows, and docker is marked as loading. That flag stays set
    // until the kept live data is put back at the end.
    written &= standalone(model, SidebarItem::docker, "asking-the-tools", out, [&](HubView&) {
        inject(model, SidebarItem::docker, HubPage{});
        model.hubs().mutateHubLive([](HubLive& live) { live.docker.isLoading = true; });
    });
    // The same empty page as for docker, but without a loading flag being set.
    written &= standalone(model, SidebarItem::caches, "empty", out,
                          [&](HubView&) { inject(model, SidebarItem::caches, HubPage{}); });
    written &= standalone(model, SidebarItem::mail, "full-disk-access-needed", out, [&](HubView&) {
        HubPage page;
        // The page's texts of this picture are the fixture's own.
        app_bench::passOverFixtureTexts(
            {"Mail keeps its messages in a folder this program may not read yet.", "Mail downloads and attachments."});
        // Both strings must match the ones passed over above word for word, so change them
        // together.
        page.needsAccess = "Mail keeps its messages in a folder this program may not read yet.";
        page.summary = "Mail downloads and attachments.";
        inject(model, SidebarItem::mail, page);
    });

    // The kept live data also replaces the simulator failure and docker's loading flag set above.
    model.setSection(keptSection);
    model.hubs().setHubLive(keptLive);
    model.scan().setDocument(keptDocument);
    settle(100);
    return written;
}

}  // namespace app

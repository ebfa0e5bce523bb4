/*
 * Takes the pictures of the onboarding pages, the access issues sheet, the previewer and the
 * settings tabs from a live model and its main window. Each look is made the same way: the state
 * is set in the model, `settle` gives the widgets time to follow, and the result is grabbed and
 * saved. Sheets are drawn over a dimmed picture of the main window. A look that fails prints a
 * line or makes the result false, and the later ones are still tried. The document and the access
 * status are shared by these looks, so they are kept at the start and put back after each part
 * that replaces them.
 */
#include "app/bench/GuidanceScreenshots.h"

#include <sys/stat.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <fstream>

#include "app/bench/PictureSupport.h"
#include "app/core/Appearance.h"
#include "app/core/MapTools.h"
#include "app/core/NodePaint.h"
#include "app/helper/HelperFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/map/PreviewPanel.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/AccessIssuesDialog.h"
#include "app/settings/OnboardingDialog.h"
#include "app/settings/SettingsFeature.h"
#include "app/settings/UpdateFeed.h"
#include "app/shell/RootView.h"
#include "app/shell/SettingsWindow.h"
#include "node-model/SnapshotFile.h"
#include "rules/RuleCatalog.h"
#include "scanner/DiskScanner.h"
#include "support/Translation.h"
#include "support/testing/AsNobody.h"

namespace fs = std::filesystem;
using app_bench::save;
using app_bench::settle;
using app_bench::writeBytes;

namespace {

/// An update controller that last looked for updates at a fixed date and may look again now.
class CheckedController final : public app::UpdaterController {
public:
    bool canCheckForUpdates() const override { return true; }
    // A fixed date keeps the "last checked" text from depending on the day the pictures are taken.
    std::optional<support::Date> lastCheck() const override { return support::Date::fromUnix(1'790'000'000); }
    bool automaticallyChecksForUpdates() const override { return true; }
    // The switch is ignored and stays on, and the check below does nothing, so taking pictures
    // starts no real update.
    void setAutomaticallyChecksForUpdates(bool) override {}
    void checkForUpdates() override {}
    // The callback is dropped because nothing here changes. The token is still a real object, not
    // null, for a caller that tests or holds it.
    std::shared_ptr<void> observe(std::function<void()>) override { return std::make_shared<int>(0); }
};

}  // namespace

namespace {

/// The window dimmed with the sheet drawn over it, as the user sees a window-modal dialog.
QPixmap withSheet(QWidget& window, QWidget& sheet) {
    // Both are grabbed separately, since a grab of the window doesn't include another top-level
    // window over it.
    QPixmap picture = window.grab();
    const QPixmap sheetPicture = sheet.grab();
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), QColor(0, 0, 0, 60));
    // Centred across, with a third of the spare height above: a sheet of 600 by 500 in a window of
    // 1200 by 800 goes to (300, 100). A sheet taller than the window starts at the top edge, so
    // its title stays in the picture.
    const QPoint at((picture.width() - sheetPicture.width()) / 2,
                    std::max(0, (picture.height() - sheetPicture.height()) / 3));
    painter.setPen(QColor(0, 0, 0, 90));
    // An outline one pixel wide is drawn to the right of and below its rectangle, so moving just
    // the top left corner out by one puts the frame around the sheet on all four sides and none of
    // it under the sheet.
    painter.drawRect(QRect(at, sheetPicture.size()).adjusted(-1, -1, 0, 0));
    painter.drawPixmap(at, sheetPicture);
    return picture;
}

/// A scan made as the user nobody of a folder with a subfolder only root may read, with a mount
/// point added to its issues: both lists of the access issues sheet from a real scan.
std::shared_ptr<const app::ScanDocument> scanAsAnotherUser(app::AppModel& model, const fs::path& home) {
    const fs::path shared = home / "Shared";
    writeBytes(shared / "Photos/IMG_0100.jpg", 900'000);
    writeBytes(shared / "Music/track.flac", 700'000);
    writeBytes(shared / "Private/ledger.ods", 80'000);
    // Machine stays readable for others, unlike Private and Old; it gets its issue by hand after
    // the scan.
    writeBytes(shared / "Backups/Machine/disk.img", 400'000);
    writeBytes(shared / "Backups/Old/notes.txt", 4'000);
    ::chmod((shared / "Private").c_str(), 0700);
    ::chmod((shared / "Backups/Old").c_str(), 0700);
    // The way down to the folder may be walked by anyone.
    for (fs::path at = shared; at.has_relative_path() && at != at.root_path(); at = at.parent_path())
        ::chmod(at.c_str(), 0755);
    // The process ID keeps runs at the same time apart. The folder is opened to everyone because
    // the user nobody has to write the scan into it.
    const fs::path snapshot = fs::temp_directory_path() / ("pardle-nobody-" + std::to_string(::getpid()));
    fs::create_directories(snapshot);
    ::chmod(snapshot.c_str(), 0777);
    const std::string file = (snapshot / "scan").string();
    // The function's result comes back as an exit code alone, so the scan itself travels through
    // the file. 1 means that scanning failed and 2 that writing did.
    const int code = support::testing::exitCodeAsNobody([&shared, &file] {
        auto scanned = scanner::DiskScanner::scan(shared.string(), scanner::ScanOptions{});
        if (!scanned) return 1;
        return node_model::SnapshotFile::write(*scanned, file) ? 0 : 2;
    });
    if (code != 0) {
        std::fprintf(stderr, "The scan as another user failed (%d)\n", code);
        fs::remove_all(snapshot);
        return nullptr;
    }
    auto read = node_model::SnapshotFile::read(file);
    // Removed before the result is looked at, so the folder goes whether or not the file could be
    // read.
    fs::remove_all(snapshot);
    if (!read) return nullptr;
    auto scan = std::move(read).value();
    // If the folder isn't in the scanned tree, no issue is added and the scan is still used.
    if (auto machine = scan.tree.nodeAtPath((shared / "Backups/Machine").string()))
        scan.info.issues.push_back({*machine, node_model::ScanIssue::Reason::mountPoint, std::nullopt});
    auto catalog = rules::RuleCatalog::loadBundled();
    if (!catalog) return nullptr;
    // One time for both the matcher and the document, so that they agree on what "now" is.
    const auto now = support::SystemClock::shared().now();
    rules::RuleMatcher matcher(std::move(catalog).value(), model.environment().places.context,
                               rules::Denylist::builtIn(), now);
    // A revision of its own tells this document apart from the one the model showed before.
    return std::make_shared<const app::ScanDocument>(
        app::ScanDocument::make(std::move(scan), matcher, model.nextRevision(), now, app::makeNodePaint));
}

}  // namespace

bool writeGuidanceScreenshots(app::AppModel& model, app::MainWindow& window, const fs::path& home,
                              const fs::path& out) {
    // Gathered with `&=`, which runs each `save` even after one has failed; `&&` would skip the
    // rest.
    bool written = true;
    auto* root = window.rootView();
    // Kept here because the looks below replace both.
    const auto document = model.scan().document();
    const auto access = model.settings().access();

    // The access page in each state, and the panel page, as sheets of the main window.
    struct AccessLook {
        app::FullDiskAccessStatus access;
        bool withDocument;
        app::AppAppearance appearance;
        const char* name;
    };
    // The three access states in light and two of them in dark, with and without a scan behind the
    // sheet.
    const AccessLook looks[] = {
        {app::FullDiskAccessStatus::denied, false, app::AppAppearance::light, "access-page-denied-light.png"},
        {app::FullDiskAccessStatus::unknown, true, app::AppAppearance::light,
         "access-page-unknown-with-scan-light.png"},
        {app::FullDiskAccessStatus::granted, false, app::AppAppearance::light, "access-page-granted-light.png"},
        {app::FullDiskAccessStatus::denied, true, app::AppAppearance::dark, "access-page-denied-with-scan-dark.png"},
        {app::FullDiskAccessStatus::granted, true, app::AppAppearance::dark, "access-page-granted-with-scan-dark.png"},
    };
    for (const auto& look : looks) {
        app::applyAppearance(look.appearance);
        // Without a document the main window shows its state before a first scan behind the sheet.
        model.scan().setDocument(look.withDocument ? document : nullptr);
        // Set before the sheet opens, so that the page is made in this state, and once more after
        // the first wait.
        model.settings().setAccess(look.access);
        model.settings().setOnboardingPages({app::OnboardingPage::fullDiskAccess, app::OnboardingPage::menuBar});
        model.settings().setShowsOnboarding(true);
        settle(80);
        // The page refreshes the access when shown; the probe of this machine answers "granted".
        model.settings().setAccess(look.access);
        settle(40);
        // Null when the sheet isn't open. The look is then reported and the loop goes on with the
        // next.
        if (auto* sheet = root->sheet(app::SheetKind::onboarding)) {
            written &= save(withSheet(window, *sheet), out, look.name);
        } else {
            std::fprintf(stderr, "The onboarding sheet didn't show\n");
            written = false;
        }
        // Closed after each look, so the next one opens a sheet with its own state and not one
        // left over.
        model.settings().setShowsOnboarding(false);
        settle(40);
    }
    for (const auto appearance : {app::AppAppearance::light, app::AppAppearance::dark}) {
        app::applyAppearance(appearance);
        // With a single page in the list the sheet opens straight on the panel page.
        model.settings().setOnboardingPages({app::OnboardingPage::menuBar});
        model.settings().setShowsOnboarding(true);
        settle(80);
        if (auto* sheet = root->sheet(app::SheetKind::onboarding))
            written &= save(withSheet(window, *sheet), out,
                            appearance == app::AppAppearance::light ? "panel-page-light.png" : "panel-page-dark.png");
        model.settings().setShowsOnboarding(false);
        // An empty list leaves no page behind for a later part to show.
        model.settings().setOnboardingPages({});
        settle(40);
    }
    // Put back before the access issues part, which returns to the same two values when it is
    // done.
    model.scan().setDocument(document);
    model.settings().setAccess(access);

    // The access issues sheet over a scan made as another user.
    if (auto scanned = scanAsAnotherUser(model, home)) {
        // The sheet lists the issues of the model's document, so the scan has to be in place
        // before it is opened.
        model.scan().setDocument(scanned);
        // This system has no app-level privacy gate: access counts as granted.
        model.settings().setAccess(app::FullDiskAccessStatus::granted);
        for (const auto appearance : {app::AppAppearance::light, app::AppAppearance::dark}) {
            app::applyAppearance(appearance);
            // The sheet is opened anew for each list, so the unreadable one comes from a sheet as
            // the user first sees it.
            for (const bool skipped : {false, true}) {
                model.settings().setShowsAccessIssues(true);
                settle(80);
                // The cast gives null both when no sheet is open and when it is of another type,
                // so one test covers the two.
                auto* sheet = qobject_cast<app::AccessIssuesDialog*>(root->sheet(app::SheetKind::accessIssues));
                if (!sheet) {
                    std::fprintf(stderr, "The access issues sheet didn't show\n");
                    written = false;
                    // Leaves the loop over the two lists alone; the next appearance is still
                    // tried.
                    break;
                }
                // Switches to the second list. The other look needs no call, as it pictures the
                // list the sheet opens with.
                if (skipped) sheet->setKind(app::AccessIssuesView::Kind::skipped);
                settle(40);
                const std::string name = std::string("access-issues-") + (skipped ? "skipped" : "unreadable") +
                                         (appearance == app::AppAppearance::light ? "-light.png" : "-dark.png");
                written &= save(withSheet(window, *sheet), out, name);
                model.settings().setShowsAccessIssues(false);
                settle(40);
            }
        }
        model.scan().setDocument(document);
        model.settings().setAccess(access);
    } else {
        // Without the scan all four pictures of the sheet are missing, which counts as a failure.
        written = false;
    }
    // The loops above end in dark; the two previewer pictures are taken in light.
    app::applyAppearance(app::AppAppearance::light);

    // The previewer on an image and on a text file.
    const fs::path picture = home / "Pictures/Preview/Sunset.png";
    fs::create_directories(picture.parent_path());
    {
        QImage image(1600, 1000, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient sky(0, 0, 0, 1000);
        sky.setColorAt(0, QColor(40, 60, 140));
        sky.setColorAt(0.6, QColor(250, 140, 80));
        sky.setColorAt(1, QColor(60, 30, 40));
        painter.fillRect(image.rect(), sky);
        painter.setBrush(QColor(255, 220, 120));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(800, 640), 160, 160);
        painter.fillRect(QRect(0, 700, 1600, 300), QColor(30, 40, 70));
        // Painting has to end before the image is saved, so that everything drawn is in it.
        painter.end();
        image.save(QString::fromStdString(picture.string()), "PNG");
    }
    const fs::path text = home / "Documents/Notes/todo.txt";
    fs::create_directories(text.parent_path());
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the previewer reads it.
    std::ofstream(text) << "Things to tidy up\n\n- empty the downloads folder\n- move the holiday videos to the "
                           "backup disk\n- clear the pip and npm caches\n- look at what grew in ~/Projects\n";
    auto& panel = app::PreviewPanel::shared();
    int id = 0;
    for (const auto& [path, name] : {std::pair{picture, "preview-image.png"}, std::pair{text, "preview-text.png"}}) {
        // The IDs "shot1" and "shot2" keep the two requests apart.
        model.mapTools().setQuickLookRequest(
            app::QuickLookRequest{app::fileURL(path.string(), false), "shot" + std::to_string(++id)});
        settle(60);
        if (!panel.isVisible()) {
            std::fprintf(stderr, "The previewer didn't open\n");
            written = false;
            continue;
        }
        written &= save(panel, out, name);
        // Closed so that the visibility test for the next file can't be passed by the panel still
        // open from this one.
        panel.close();
    }

    // Every settings tab for each helper status.
    using Status = helper_client::HelperDaemon::Status;
    app::SettingsWindow settings(model, model.settings(), model.panelAgent(), model.helper(), model.cleanup(),
                                 model.applications(), model.snapshots(), model.itemSheet());
    settings.show();
    // The tabs this build offers (the Panel tab only with the panel agent).
    const int helperTab = settings.tabs()->count() - 1;
    for (const auto appearance : {app::AppAppearance::light, app::AppAppearance::dark}) {
        app::applyAppearance(appearance);
        const std::string suffix = appearance == app::AppAppearance::light ? "-light.png" : "-dark.png";
        for (int tab = 0; tab < helperTab; ++tab) {
            settings.tabs()->setCurrentIndex(tab);
            settle(40);
            // Named by the tab's page, whatever the language its title is in.
            const std::string page = settings.tabs()->widget(tab)->metaObject()->className();
            // Each page whose class name lacks "MenuBar" is saved as "general". A further tab
            // needs a name of its own here, or its picture would overwrite the General tab's.
            const std::string name = page.find("MenuBar") != std::string::npos ? "panel" : "general";
            written &= save(settings, out, "settings-" + name + suffix);
        }
        struct HelperLook {
            Status status;
            bool error;
            const char* name;
        };
        // Five looks from four statuses: "not-set-up" and "setup-failed" share one and differ by
        // the error text.
        for (const auto& look :
             {HelperLook{Status::notRegistered, false, "not-set-up"},
              HelperLook{Status::notRegistered, true, "setup-failed"},
              HelperLook{Status::waitingForApproval, false, "waiting"}, HelperLook{Status::enabled, false, "on"},
              HelperLook{Status::unavailable, false, "unavailable"}}) {
            // Status and error are set together, and the error is cleared when a look has none, so
            // "setup-failed" leaves nothing in the looks after it.
            model.helper().mutateHelperState([&look](app::HelperState& state) {
                state.status = look.status;
                state.setupError = look.error ? std::optional<std::string>(support::trText(
                                                    "Helper", "The system didn't register the helper. Try again."))
                                              : std::nullopt;
            });
            // Changes the tab for the first look alone; for the others it is already the current
            // one.
            settings.tabs()->setCurrentIndex(helperTab);
            settle(40);
            // The pane reads the status again when shown; show the looked-at one.
            model.helper().mutateHelperState([&look](app::HelperState& state) { state.status = look.status; });
            // The second change set the status alone, so the error from the first is left to the
            // pane. The wait lets it redraw before the picture.
            settle(20);
            written &= save(settings, out, std::string("settings-helper-") + look.name + suffix);
        }
    }
    settings.close();

    // The General tab of a build that names an update feed: the updater's switches, date and check.
    {
        // A copy of the model's settings for the updater to use. It lives to the end of this
        // block, longer than the updater, which goes when the previous one is put back.
        auto defaults = std::make_unique<platform::UserDefaults>(model.defaults());
        // The factory hands out the fixed controller above, so the tab shows a known date and the
        // check stays available.
        auto updater = std::make_unique<app::AppUpdater>(
            *defaults, false, true, [](const app::UpdateChannels&) { return std::make_unique<CheckedController>(); });
        // Must come before the windows below are made, so that they find this updater; the earlier
        // settings window was built with the previous one.
        auto previous = app::replaceAppUpdater(std::move(updater));
        for (const auto appearance : {app::AppAppearance::light, app::AppAppearance::dark}) {
            app::applyAppearance(appearance);
            // A new window for each appearance. No tab is chosen, so the picture shows the one it
            // opens with.
            app::SettingsWindow withFeed(model, model.settings(), model.panelAgent(), model.helper(), model.cleanup(),
                                         model.applications(), model.snapshots(), model.itemSheet());
            withFeed.show();
            settle(40);
            written &= save(withFeed, out,
                            std::string("settings-general-updater") +
                                (appearance == app::AppAppearance::light ? "-light.png" : "-dark.png"));
            withFeed.close();
        }
        // Put back after both windows are closed and while `defaults` still exists, since the
        // updater replaced here refers to it.
        app::replaceAppUpdater(std::move(previous));
    }
    // Whatever is pictured next starts in light, not in the dark of the last loop.
    app::applyAppearance(app::AppAppearance::light);
    return written;
}

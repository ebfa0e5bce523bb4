/*
 * Draws the local snapshots page in eleven states, each in a light and a dark appearance, and
 * saves the pictures in a "snapshots" folder. Every picture gets a stage of its own: a model fed a
 * made-up report, with fakes behind its helper. A shot's arrange function first puts the model
 * into the wanted state, then show() builds the view over it. The page is then saved as it is, or
 * with its alert painted on top.
 */
#include "app/bench/SnapshotsScreenshots.h"

#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/bench/PictureSupport.h"
#include "app/core/Appearance.h"
#include "app/helper/HelperFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/AppModel.h"
#include "app/snapshots/SnapshotsFeature.h"
#include "app/snapshots/SnapshotsView.h"
#include "helper-client/HelperClient.h"
#include "platform/services/AdminAuthority.h"
#include "platform/services/ServiceManager.h"
#include "support/Executor.h"
#include "support/Translation.h"
#include "support/testing/TempFolder.h"

namespace app_bench {

namespace {

using namespace app;
using Status = helper_client::HelperDaemon::Status;

// Leaves the middle value unset, so an entry is told apart only by its name and its purgeable
// state, which may be true, false or unknown (nullopt).
space_accounting::LocalSnapshot listed(std::string name, std::optional<bool> purgeable) {
    return {std::move(name), std::nullopt, purgeable};
}

/// A Mac's report: Time Machine's hourly snapshots (two in one minute), an update snapshot, another
/// app's and a Time Machine name without a stamp.
space_accounting::SpaceReport macReport() {
    space_accounting::SpaceReport report;
    report.path = "/";
    report.volumeName = "Macintosh HD";
    report.totalCapacity = 994'662'584'320;
    report.availableCapacity = 212'000'000'000;
    report.availableForImportantUsage = 251'000'000'000;
    // The shots select entries by these exact names, so a name changed here must change there too.
    // The list covers all three purgeable states and isn't in date order.
    report.snapshots = {
        listed("com.apple.TimeMachine.2026-12-16-091502.local", true),
        listed("com.apple.TimeMachine.2026-12-16-101507.local", true),
        listed("com.apple.TimeMachine.2026-12-16-101533.local", false),
        listed("com.apple.os.update-8F1E4C2A9B7D", std::nullopt),
        listed("com.apple.TimeMachine.2026-12-15-223010.local", std::nullopt),
        listed("com.example.backup.nightly", std::nullopt),
        listed("com.apple.TimeMachine.local", false),
    };
    return report;
}

/// The page over a model whose helper answers through fakes (nothing is ever sent).
struct Stage {
    support::testing::TempFolder folder{"pardle-snapshots-shots"};
    std::shared_ptr<support::ManualExecutor> main = std::make_shared<support::ManualExecutor>();
    std::shared_ptr<support::ManualClock> clock = std::make_shared<support::ManualClock>();
    std::shared_ptr<platform::FakeServiceManager> manager = std::make_shared<platform::FakeServiceManager>();
    std::shared_ptr<platform::FakeAdminAuthority> authority = std::make_shared<platform::FakeAdminAuthority>();
    // What the next load of the space report returns; nullopt makes that load fail. Shots that
    // replace the model's report set this as well, so that a later load doesn't bring the first
    // one back.
    std::optional<space_accounting::SpaceReport> onDisk = macReport();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<SnapshotsView> view;

    Stage() {
        AppModelEnvironment environment;
        environment.mainExecutor = main;
        // One executor serves as both main and background, so a single runAll() runs the work
        // queued for either, on the calling thread.
        environment.backgroundExecutor = main;
        environment.clock = clock;
        leaveOutUnderTestHost(environment);
        environment.places = AppPlaces::make(std::string("org.example.Pardle"), processEnvironment, {});
        environment.bundleIdentifier = "org.example.Pardle";
        // Reads onDisk at the time of each call, not when the stage is made, so a shot can still
        // change the outcome. It holds a pointer to the stage, which must therefore stay in place
        // for as long as the model lives.
        environment.loadSpaceReport = [this](const std::string&)
            -> support::Result<space_accounting::SpaceReport, space_accounting::SpaceReportError> {
            if (!onDisk) return support::unexpected(space_accounting::SpaceReportError(platform::SystemError{}));
            return *onDisk;
        };
        helper_client::HelperConnection::Options options;
        // The stage makes no socket at this path in its own temporary folder, so the connection
        // has no running helper to reach.
        options.socketPath = folder.path() + "/no-helper.sock";
        auto connection =
            helper_client::HelperConnection::make("org.example.Pardle", std::string("AB12CD34EF"), options);
        auto authorization = std::make_shared<helper_client::AdministratorAuthorization>(authority);
        PrivilegedHelper helper{helper_client::HelperDaemon("org.example.Pardle", manager, std::string("AB12CD34EF")),
                                helper_client::HelperClient(connection, authorization)};
        model = std::make_unique<AppModel>(SnapshotStore{folder.path() + "/Scans"},
                                           *platform::UserDefaults::suite("org.example.Pardle", folder.path()),
                                           std::move(helper), std::move(environment));
        // Every stage starts from an enabled helper and a loaded report; a shot changes only what
        // differs from that. The load is queued on the manual executor, so it needs the runAll()
        // below to finish.
        setStatus(Status::enabled);
        model->refreshSpaceReport();
        main->runAll();
    }
    // The view refers to parts of the model, so it has to go first.
    ~Stage() {
        view.reset();
        model.reset();
    }
    // Changes the status alone and leaves the rest of the helper's state, so a setup error can be
    // set separately.
    void setStatus(Status status) {
        model->helper().mutateHelperState([status](HelperState& state) { state.status = status; });
    }
    // Call it after the shot's changes, so that the view is built from them. Work queued while the
    // page appears runs next, and the refresh after it brings the page up to date with what that
    // work left; the second settle comes before any picture is taken.
    void show() {
        view.reset();
        view = std::make_unique<SnapshotsView>(model->snapshots(), model->scan(), model->helper(), *model);
        view->resize(900, 560);
        view->show();
        settle(100);
        main->runAll();
        view->refresh();
        settle(100);
    }
};

/// The page with its window-modal alert drawn over it, centred, as the user sees it.
QPixmap withAlert(QWidget& page, QWidget& box) {
    QPixmap picture = page.grab();
    // The box is brought to the size its content asks for before it is drawn and measured.
    box.adjustSize();
    const QPixmap boxPicture = box.grab();
    QPainter painter(&picture);
    // An alpha of 60 out of 255 darkens the page by about 24 %, and leaves it readable behind the
    // box.
    painter.fillRect(picture.rect(), QColor(0, 0, 0, 60));
    // Centred across, with its top a fifth of the way down: on a picture of 900 by 560 pixels, a
    // box 400 wide lands at (250, 112).
    const QPoint at((picture.width() - boxPicture.width()) / 2, picture.height() / 5);
    painter.drawPixmap(at, boxPicture);
    painter.setPen(QColor(0, 0, 0, 90));
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so the outline
    // is shrunk by one to stay on the box's own edge.
    painter.drawRect(QRect(at, boxPicture.size()).adjusted(0, 0, -1, -1));
    return picture;
}

}  // namespace

// Returns false when any picture failed to save or an alert didn't show. One failure doesn't stop
// the rest: the remaining shots are still taken.
bool writeSnapshotsScreenshots(const std::filesystem::path& out) {
    bool written = true;
    struct Shot {
        const char* name;
        std::function<void(Stage&)> arrange;
        // True for the shots whose state should open a message box, which is then drawn over the
        // page.
        bool alert = false;
    };
    const std::vector<Shot> shots = {
        {"listing",
         [](Stage& s) {
             // With nothing on disk a later load ends in an error instead of filling the list, and
             // the loading activity stands for a listing still under way.
             s.onDisk.reset();
             s.model->scan().setSpaceReport(std::nullopt);
             s.model->scan().setActivity(Activity::loading);
         }},
        {"failure",
         [](Stage& s) {
             auto report = macReport();
             // The report keeps its seven snapshots next to the error, so this is a failure with
             // entries present, not an empty list.
             report.snapshotError = "diskutil: the snapshots couldn't be listed";
             s.onDisk = report;
             s.model->scan().setSpaceReport(report);
         }},
        {"empty",
         [](Stage& s) {
             auto report = macReport();
             report.snapshots.clear();
             s.onDisk = report;
             s.model->scan().setSpaceReport(report);
             s.model->updateMeter();
         }},
        {"table",
         [](Stage& s) {
             s.model->snapshots().mutateSnapshotPage([](SnapshotPage& page) {
                 page.selection = {"com.apple.TimeMachine.2026-12-16-101507.local",
                                   "com.apple.TimeMachine.2026-12-16-101533.local"};
             });
         }},
        {"not-registered",
         [](Stage& s) {
             s.setStatus(Status::notRegistered);
             s.model->helper().mutateHelperState([](HelperState& state) {
                 state.setupError = support::trText("Helper", "The system didn't register the helper. Try again.");
             });
         }},
        {"waiting-for-approval", [](Stage& s) { s.setStatus(Status::waitingForApproval); }},
        {"unavailable", [](Stage& s) { s.setStatus(Status::unavailable); }},
        {"deletion-confirmation",
         [](Stage& s) {
             s.model->snapshots().mutateSnapshotPage([](SnapshotPage& page) {
                 page.selection = {"com.apple.TimeMachine.2026-12-16-101507.local",
                                   "com.apple.TimeMachine.2026-12-16-091502.local"};
                 page.showsDeletion = true;
             });
         },
         true},
        {"thinning-confirmation",
         [](Stage& s) {
             s.model->snapshots().mutateSnapshotPage([](SnapshotPage& page) { page.showsThinning = true; });
         },
         true},
        {"outcome",
         [](Stage& s) {
             s.model->snapshots().mutateSnapshotPage([](SnapshotPage& page) {
                 // The message is made by the page's own function, from a result with two stamps
                 // in its first list and one entry in its second. These are bare stamps, without
                 // the prefix and ".local" of the full names.
                 page.result = SnapshotPage::deletionMessage(
                     helper_protocol::SnapshotDeletionResult{{"2026-12-16-101507", "2026-12-16-091502"}, {"x"}, ""},
                     4'200'000'000, false);
             });
         },
         true},
        {"deleting",
         [](Stage& s) {
             s.model->snapshots().mutateSnapshotPage([](SnapshotPage& page) {
                 page.selection = {"com.apple.TimeMachine.2026-12-16-101507.local",
                                   "com.apple.TimeMachine.2026-12-16-091502.local"};
                 // The count matches the two selected names.
                 page.activity = SnapshotActivity::deleting(2);
             });
         }},
    };
    const std::filesystem::path folder = out / "snapshots";
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    for (const auto appearance : {AppAppearance::light, AppAppearance::dark}) {
        // Set before any stage of this round is made, so each view is built under the appearance
        // it is pictured in.
        applyAppearance(appearance);
        const std::string suffix = appearance == AppAppearance::light ? "-light.png" : "-dark.png";
        for (const auto& shot : shots) {
            // A fresh stage for each shot keeps one shot's selection, status or alert from showing
            // in the next.
            Stage stage;
            shot.arrange(stage);
            stage.show();
            if (shot.alert) {
                QMessageBox* box = stage.view->alert();
                if (!box) {
                    std::fprintf(stderr, "The %s alert didn't show\n", shot.name);
                    written = false;
                    continue;
                }
                written &= save(withAlert(*stage.view, *box), folder, shot.name + suffix);
            } else {
                // Listing and deleting show their busy bars.
                const bool busy = std::string_view(shot.name) == "listing" || std::string_view(shot.name) == "deleting";
                written &= save(*stage.view, folder, shot.name + suffix, busy ? Waiting::shown : Waiting::notShown);
            }
        }
    }
    // The appearance applies beyond this function, so the dark one of the last round isn't left on
    // for what runs next.
    applyAppearance(AppAppearance::light);
    return written;
}

}  // namespace app_bench

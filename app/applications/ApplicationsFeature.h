#pragma once
// The applications and uninstall feature of the model: the Applications page (its load and the
// measuring of what the last scan did not include), the uninstall review (opening, checking, the
// choice), the uninstall run (quitting the application, the run, undo, Put Back) and its progress.
// Its operations take the model they belong to; they run on the main thread, and work that waits
// for a result carries the page's generation or the review's id and applies only while it holds.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "app/core/ModelTypes.h"
#include "app/core/ObservedModel.h"
#include "cleanup/run/CleanupRunner.h"
#include "history/HistoryStore.h"
#include "support/Clock.h"
#include "uninstaller/BackgroundItems.h"

namespace app {

class AppModel;
struct AppModelEnvironment;
/// What an uninstall run keeps from its start for its finish.
struct UninstallCapture;

/// What the applications feature takes from its surroundings (each default answers nothing).
struct ApplicationsEnvironment {
    /// The id of the selected row of the Applications page's installed and removed tabs; that page.
    std::function<std::optional<std::string>(const AppModel&)> selectedApplication;
    std::function<std::optional<std::string>(const AppModel&)> selectedRemovedApp;
    /// The uninstall pages: whether an uninstall may begin, whether an installed application is
    /// blocked (the system's own, this program), and opening the uninstall or leftover review.
    std::function<bool(const AppModel&)> canBeginUninstall;
    std::function<bool(const AppModel&, const std::string&)> isApplicationBlocked;
    std::function<void(AppModel&, const std::string&)> beginUninstall;
    std::function<void(AppModel&, const std::string&)> beginLeftoverReview;
    /// Reloads the Applications page (forced); the uninstall pages.
    std::function<void(AppModel&)> reloadApplications;
    /// Loads the Applications page (again when forced, else only when not loaded or loading),
    /// then calls `done` on the main thread; the uninstall pages.
    std::function<void(AppModel&, bool force, std::function<void()> done)> loadApplications;

    // What the operations take from the system (fillApplications fills each; tests replace them).
    /// A process of the user that belongs to an application: its identifier and, when it runs from
    /// one, the application bundle or AppImage file (the file it runs, or the one its APPIMAGE names).
    struct RunningInstance {
        int pid = 0;
        std::string identifier;
        std::string bundlePath;
        friend bool operator==(const RunningInstance&, const RunningInstance&) = default;
    };
    /// The user's application processes. Blocking.
    std::function<std::vector<RunningInstance>()> runningInstances;
    /// Asks one process to quit (SIGTERM), or ends it (SIGKILL) when `force`.
    std::function<void(const RunningInstance&, bool force)> terminateInstance;
    /// Stops and starts the user's background jobs around a run (none with a fixture root).
    std::function<std::vector<uninstaller::BackgroundItems::Outcome>(
        const std::vector<uninstaller::BackgroundItems::UserJob>&)>
        stopJobs;
    std::function<int(const std::vector<uninstaller::BackgroundItems::Outcome>&)> startJobs;
    /// The engine's run of the groups and then the commands (the engine's own when empty).
    /// Blocking; stops when asked.
    std::function<cleanup::CleanupReport(const std::vector<cleanup::TrashGroup>&, cleanup::CleanupKind,
                                         const std::optional<std::string>& subject, const cleanup::CleanupEnvironment&,
                                         const cleanup::CleanupRunner::ProgressCallback&, std::stop_token,
                                         const std::vector<cleanup::CleanupStep>& commands)>
        runGroups;
};

/// The command that removes a Flatpak app (`flatpak uninstall --noninteractive --user|--system <id>`,
/// by the installation it lies in); none for an application of another form or an identifier that
/// is not a valid Flatpak id.
std::optional<cleanup::CleanupStep> removalCommand(const app_evidence::AppIdentity& app,
                                                   const rules::PathContext& context,
                                                   const std::optional<node_model::NodeSizes>& sizes);

/// Fills the applications feature's seams with this system's own.
void fillApplications(AppModelEnvironment& environment);

/// The Applications page and the uninstall review, observed.
class ApplicationsFeature final : public ObservedModel {
    Q_OBJECT

public:
    using ObservedModel::ObservedModel;

    const ApplicationsPage& applicationsPage() const { return applicationsPage_; }
    void setApplicationsPage(ApplicationsPage value) {
        assign<false>(Property::applicationsPage, applicationsPage_, std::move(value),
                      &ApplicationsFeature::applicationsPageChanged);
    }
    template <class F>
    void mutateApplicationsPage(F&& change) {
        mutate(Property::applicationsPage, applicationsPage_, std::forward<F>(change),
               &ApplicationsFeature::applicationsPageChanged);
    }
    const std::optional<UninstallReview>& uninstallReview() const { return uninstallReview_; }
    void setUninstallReview(std::optional<UninstallReview> value) {
        assign<false>(Property::uninstallReview, uninstallReview_, std::move(value),
                      &ApplicationsFeature::uninstallReviewChanged);
    }
    template <class F>
    void mutateUninstallReview(F&& change) {
        mutate(Property::uninstallReview, uninstallReview_, std::forward<F>(change),
               &ApplicationsFeature::uninstallReviewChanged);
    }
    const std::optional<cleanup::CleanupProgress>& uninstallProgress() const { return uninstallProgress_; }
    void setUninstallProgress(std::optional<cleanup::CleanupProgress> value) {
        assign<true>(Property::uninstallProgress, uninstallProgress_, std::move(value),
                     &ApplicationsFeature::uninstallProgressChanged);
    }
    template <class F>
    void mutateUninstallProgress(F&& change) {
        mutate(Property::uninstallProgress, uninstallProgress_, std::forward<F>(change),
               &ApplicationsFeature::uninstallProgressChanged);
    }

    // ---- the Applications page ----

    /// Loads the page (see ApplicationsInventory.h): not again unless forced; the result of a load
    /// applies only while no later load started; measuring follows. `done` runs when the result was
    /// applied or dropped. Forced loads are coalesced: one asked for while another runs waits for
    /// the single load that starts when the running one ends.
    void loadApplications(AppModel& model, bool force, std::function<void()> done = {});
    /// Measures, 12 paths a batch, the bundles and open leftovers that have no sizes.
    void measureApplications(AppModel& model, std::int64_t generation);
    void applyMeasuredSizes(const std::map<std::string, node_model::NodeSizes>& sizes);
    void finishMeasuring(std::int64_t generation);
    /// The identities of the rows, then those of the recorded removed applications.
    std::vector<app_evidence::AppIdentity> knownAppIdentities() const;
    /// Shows the items in the file manager.
    void revealPaths(AppModel& model, const std::vector<std::string>& paths) const;

    // ---- opening and checking a review ----

    /// No review of either kind is open, the scan is not being updated, nothing is put back or
    /// erased from the Trash.
    bool canBeginUninstall(const AppModel& model) const;
    /// Opens the review of a row (not of a blocked one) or of a removed application, and checks it.
    void beginUninstall(AppModel& model, const std::string& rowID);
    void beginLeftoverReview(AppModel& model, const std::string& removedID);
    /// Closes the review unless it runs.
    void closeUninstallReview();
    /// Chooses or leaves out the paths of the ready review (only unblocked ones are chosen).
    void setUninstallChoice(const std::vector<std::string>& paths, bool isOn);

    // ---- the run ----

    /// Whether the privileged helper exists and is enabled.
    static bool helperUsable(const AppModel& model);
    /// The processes of the reviewed application: by its identifiers, or by path (a program inside
    /// its bundle, or its AppImage file). The processes are read at most once a second.
    std::vector<ApplicationsEnvironment::RunningInstance> reviewedAppInstances(const AppModel& model) const;
    /// Drops the processes last read, so that the next question reads them afresh (the running
    /// applications changed).
    void forgetRunningInstances();
    void quitReviewedApp(AppModel& model);
    bool canForceQuitReviewedApp(const AppModel& model) const;
    void forceQuitReviewedApp(AppModel& model);
    /// The sheet's "Move to Trash".
    void confirmUninstall(AppModel& model);
    void startUninstall(AppModel& model);
    /// The sheet's "Stop".
    void stopUninstall(AppModel& model);
    /// The sheet's "Put Back".
    void putBackUninstall(AppModel& model);
    /// Records in "uninstallingApps" that the bundle at the path is being uninstalled now.
    static void markUninstalling(const AppModel& model, const std::string& path);

    /// The shared space-history store (the panel agent feature's `SharedHistoryStore`); `answer`
    /// gets it, or none when it could not be opened, on the main thread.
    void historyStore(AppModel& model, std::function<void(std::shared_ptr<history::HistoryStore>)> answer);

    /// The wait after a quit request before force quit is offered.
    static constexpr double quitWait = 10;
    /// Paths measured per batch.
    static constexpr std::size_t measuringBatch = 12;

    ~ApplicationsFeature() override;

Q_SIGNALS:
    void applicationsPageChanged();
    void uninstallReviewChanged();
    void uninstallProgressChanged();

private:
    void openUninstallReview(AppModel& model, UninstallReview review);
    void checkUninstallReview(AppModel& model, const std::string& id, std::vector<app_evidence::AppIdentity> known);
    void finishUninstall(AppModel& model, cleanup::CleanupReport report, std::string id,
                         std::optional<std::int64_t> revision, UninstallCapture capture);
    void publishUninstallProgress(const cleanup::CleanupProgress& progress, const std::string& id);

    /// A load runs; another is due when it ends, for these callers.
    bool isLoading_ = false;
    bool followUpLoad_ = false;
    std::vector<std::function<void()>> followUpDone_;

    std::unique_ptr<std::jthread> uninstallWorker_;
    /// The wait after a quit request, on the model's clock.
    support::Timer quitTimer_;
    /// The running instances last read, and when (the model's clock).
    mutable std::optional<std::pair<support::SteadyTime, std::vector<ApplicationsEnvironment::RunningInstance>>>
        instances_;

    ApplicationsPage applicationsPage_;
    std::optional<UninstallReview> uninstallReview_;
    std::optional<cleanup::CleanupProgress> uninstallProgress_;
};

}  // namespace app

#pragma once
// The applications and uninstall feature of the model: the Applications page (its load and the
// measuring of what the last scan did not include), the uninstall review (opening, checking, the
// choice), the uninstall run (quitting the application, the run, undo, Put Back) and its progress.
// It takes the application's services, its environment and the features below it that it reads (the
// scan, the map tools, the cleanup, the settings, the helper); what it asks of the others is in its
// `Neighbours`, what it does to them its signals (both wired in app/shell/FeatureWiring.cpp). Its
// operations run on the main thread, and work that waits for a result carries the page's generation
// or the review's id and applies only while it holds.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "app/applications/ApplicationsCommands.h"
#include "app/applications/ApplicationsEnvironment.h"
#include "app/applications/ApplicationsPage.h"
#include "app/applications/UninstallReview.h"
#include "app/core/CoreEnvironment.h"
#include "app/core/ModelTypes.h"
#include "app/core/ObservedModel.h"
#include "cleanup/restore/PutBack.h"
#include "cleanup/run/CleanupRunner.h"
#include "history/HistoryStore.h"
#include "support/Clock.h"
#include "uninstaller/BackgroundItems.h"

namespace app {

class CleanupFeature;
class FeatureServices;
class HelperFeature;
class MapToolsFeature;
class ScanFeature;
class SettingsFeature;
/// What an uninstall run keeps from its start for its finish.
struct UninstallCapture;

/// The command that removes a Flatpak app (`flatpak uninstall --noninteractive --user|--system <id>`,
/// by the installation it lies in); none for an application of another form or an identifier that
/// is not a valid Flatpak id.
std::optional<cleanup::CleanupStep> removalCommand(const app_evidence::AppIdentity& app,
                                                   const rules::PathContext& context,
                                                   const std::optional<node_model::NodeSizes>& sizes);

/// Fills the applications feature's seams with this system's own.
void fillApplications(ApplicationsEnvironment& applications);

class ApplicationsFeature;

/// The applications feature's operations, for its views.
ApplicationsCommands applicationsCommands(ApplicationsFeature& applications);

// The observed properties of the applications feature's model, in declaration order, numbered from 600 (see
// ObservedModel.h).
// clang-format off
#define PARDLE_APPLICATIONS_PROPERTIES(PROPERTY) \
    PROPERTY(applicationsPage) \
    PROPERTY(uninstallReview) \
    PROPERTY(uninstallProgress)
// clang-format on

/// The Applications page and the uninstall review, observed.
class ApplicationsFeature final : public ObservedModel {
    Q_OBJECT
    PARDLE_OBSERVED_PROPERTIES(PARDLE_APPLICATIONS_PROPERTIES, 600)

public:
    /// The feature takes the application's services, its environment, and the features below it
    /// that it reads: the scan's document and whether it is being updated, the map's size mode,
    /// the cleanup's review, put back, emptying and journal folder, the settings' access, the
    /// helper's state.
    ApplicationsFeature(FeatureServices& services, const ApplicationsEnvironment& environment, const ScanFeature& scan,
                        const MapToolsFeature& mapTools, const CleanupFeature& cleanup, const SettingsFeature& settings,
                        const HelperFeature& helper);
    /// What the feature takes from its surroundings.
    const ApplicationsEnvironment& environment() const { return environment_; }

    /// What the feature asks of the other features (the shell answers, app/shell/FeatureWiring.cpp).
    struct Neighbours {
        /// Hands the process's one space-history store (the panel agent's) to `answer` on the main
        /// thread, or none when it could not be opened; without one, none at once.
        std::function<void(std::function<void(std::shared_ptr<history::HistoryStore>)> answer)> historyStore;
        /// Asks for the administrator's right, with the prompt given or the default one; `answer`
        /// is told on the main thread whether it was granted. Without one, not granted.
        std::function<void(std::optional<std::string> prompt, std::function<void(bool granted)> answer)>
            requestAdministratorRight;
        /// Loads the space report again and rebuilds the meter, then runs `done`; without one,
        /// `done` runs at once.
        std::function<void(std::function<void()> done)> refreshSpaceReport;
    };
    void setNeighbours(Neighbours neighbours) { neighbours_ = std::move(neighbours); }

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
    void loadApplications(bool force, std::function<void()> done = {});
    /// Measures, 12 paths a batch, the bundles and open leftovers that have no sizes.
    void measureApplications(std::int64_t generation);
    void applyMeasuredSizes(const std::map<std::string, node_model::NodeSizes>& sizes);
    void finishMeasuring(std::int64_t generation);
    /// The identities of the rows, then those of the recorded removed applications.
    std::vector<app_evidence::AppIdentity> knownAppIdentities() const;
    /// Shows the items in the file manager (the services' environment's).
    void revealPaths(const FeatureServices& services, const std::vector<std::string>& paths) const;

    // ---- opening and checking a review ----

    /// No review of either kind is open, the scan is not being updated, nothing is put back or
    /// erased from the Trash.
    bool canBeginUninstall() const;
    bool canBeginUninstall(const CleanupFeature& cleanup, const ScanFeature& scan) const;
    /// Opens the review of a row (not of a blocked one) or of a removed application, and checks it.
    void beginUninstall(const std::string& rowID);
    void beginLeftoverReview(const std::string& removedID);
    /// Closes the review unless it runs.
    void closeUninstallReview();
    /// Chooses or leaves out the paths of the ready review (only unblocked ones are chosen).
    void setUninstallChoice(const std::vector<std::string>& paths, bool isOn);

    // ---- the run ----

    /// Whether the privileged helper exists and is enabled.
    bool helperUsable() const;
    /// The processes of the reviewed application: by its identifiers, or by path (a program inside
    /// its bundle, or its AppImage file). The processes are read at most once a second.
    std::vector<ApplicationsEnvironment::RunningInstance> reviewedAppInstances(const FeatureServices& services) const;
    /// Drops the processes last read, so that the next question reads them afresh (the running
    /// applications changed).
    void forgetRunningInstances();
    void quitReviewedApp();
    bool canForceQuitReviewedApp(const FeatureServices& services) const;
    void forceQuitReviewedApp(const FeatureServices& services);
    /// The sheet's "Move to Trash".
    void confirmUninstall();
    void startUninstall();
    /// The sheet's "Stop".
    void stopUninstall();
    /// The sheet's "Put Back".
    void putBackUninstall();
    /// Records in "uninstallingApps" that the bundle at the path is being uninstalled now.
    static void markUninstalling(const FeatureServices& services, const std::string& path);

    /// The shared space-history store (the neighbours'); `answer` gets it, or none when it could not
    /// be opened, on the main thread.
    void historyStore(std::function<void(std::shared_ptr<history::HistoryStore>)> answer);

    /// The wait after a quit request before force quit is offered.
    static constexpr double quitWait = 10;
    /// Paths measured per batch.
    static constexpr std::size_t measuringBatch = 12;

    ~ApplicationsFeature() override;

Q_SIGNALS:
    /// Items moved (an uninstall): the scan follows them
    /// through its edit gate while its document is still the one of `revision` (none: it does not),
    /// then `then` runs. The shell connects it to `ScanFeature::relocateMovedItems`.
    void itemsMoved(const cleanup::CleanupReport& report, const std::vector<cleanup::CleanupStep>& steps,
                    std::optional<std::int64_t> revision, std::function<void()> then);
    /// Put Back of a run this feature made: the shell hands it to `CleanupFeature::putBackRun`,
    /// which answers on the main thread: refused (nothing was put back), or one result per item.
    void putBackRequested(std::vector<cleanup::TrashedItem> items, std::string runID,
                          std::function<void(bool refused, std::vector<cleanup::PutBack::Result> results)> answer);
    /// An uninstall that moved items to the Trash: its put back is offered as the window's undo
    /// action named `actionName` (the shell registers it, `registerPutBackUndo`).
    void putBackUndoOffered(const cleanup::CleanupReport& report, const std::string& actionName);
    /// A review opened: the running applications are read again now (the cleanup's list of them).
    void runningAppsRefreshRequested();
    /// The application with this identifier is being asked to quit (the cleanup's quitting
    /// applications).
    void appQuitRequested(const std::string& identifier);
    /// Items went to the Trash: the Trash's summary and the cleanup history are read again.
    void trashAndHistoryChanged();
    void applicationsPageChanged();
    void uninstallReviewChanged();
    void uninstallProgressChanged();

private:
    FeatureServices& services_;
    const ApplicationsEnvironment& environment_;
    const ScanFeature& scan_;
    const MapToolsFeature& mapTools_;
    const CleanupFeature& cleanup_;
    const SettingsFeature& settings_;
    const HelperFeature& helper_;
    Neighbours neighbours_;
    void openUninstallReview(UninstallReview review);
    void checkUninstallReview(const std::string& id, std::vector<app_evidence::AppIdentity> known);
    void finishUninstall(cleanup::CleanupReport report, std::string id, std::optional<std::int64_t> revision,
                         UninstallCapture capture);
    void publishUninstallProgress(const cleanup::CleanupProgress& progress, const std::string& id);

    /// A load runs; another is due when it ends, for these callers.
    bool isLoading_ = false;
    bool followUpLoad_ = false;
    std::vector<std::function<void()>> followUpDone_;

    /// The running uninstall's worker (its thread is named "uninstall.run"); replaced by the next run
    /// (it has ended by then). Stopping the uninstall stops it.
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

#pragma once
// Notices applications leaving the application folders ("/Applications", "~/Applications" and the
// Flatpak installations): it keeps the inventory it last saw, watches the folders the discovery
// reads (never inside an application), gathers events for 2 s into a batch, and 10 s after the
// last batch looks again and compares. An application gone from its path whose identifier is not
// found elsewhere (letter case aside), that is not installed elsewhere and that the application is
// not removing itself (its "uninstallingApps" entry younger than an hour) is reported, with whether
// its bundle now lies in the Trash.
//
// Lives on the main thread (its events arrive through the Qt event loop); scans run on the
// uninstaller's background lane; the waits run on the given clock.

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app-evidence/AppIdentity.h"
#include "platform/watch/FolderWatch.h"
#include "support/Clock.h"
#include "support/Executor.h"
#include "support/Future.h"
#include "uninstaller/UninstallPlanner.h"

namespace agent {

class AgentWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr double gatherSeconds = 2.0;
    static constexpr double checkDelaySeconds = 10;
    static constexpr double removingWindow = 3600;
    /// An "uninstallingApps" date further ahead than this counts as absent.
    static constexpr double futureTolerance = 300;

    struct Removal {
        app_evidence::AppIdentity identity;
        bool wentToTrash = false;
        friend bool operator==(const Removal&, const Removal&) = default;
    };

    struct Options {
        uninstaller::UninstallPlaces places{rules::PathContext("/", "/"), true};
        std::string trashFolder;
        std::string appDomain;       ///< the application's defaults domain ("uninstallingApps")
        std::string defaultsFolder;  ///< empty: the user's
        support::Clock* clock = nullptr;
        std::shared_ptr<support::Executor> main;
        std::string logSubsystem = "org.pardle.Pardle.agent";
        /// Whether an application is installed elsewhere; asked only under the root "/" (the
        /// system's answer when none).
        std::function<bool(const std::string& bundleID)> isInstalled;
    };

    explicit AgentWatcher(Options options, QObject* parent = nullptr);
    ~AgentWatcher() override;

    std::function<void(const Removal&)> onRemoval;

    /// Takes the first inventory, then watches; does nothing once started.
    void start();
    /// Stops watching and drops a scheduled check; the inventory stays.
    void stop();
    /// Whether an application with the identifier (letter case aside) is installed again.
    support::Future<bool> isBack(const std::string& bundleID);

    const std::map<std::string, app_evidence::AppIdentity>& inventory() const noexcept { return inventory_; }
    bool isWatching() const noexcept { return notifier_ != nullptr; }
    /// The first inventory is taken (and the folders watched when there are any).
    bool hasStarted() const noexcept { return hasInventory_; }
    /// How many checks have run to their end.
    int checksDone() const noexcept { return checks_; }
    /// How many event batches have ended (each restarting the wait for the check).
    int batchesEnded() const noexcept { return batches_; }
    bool isGathering() const;
    bool isCheckScheduled() const;
    /// The folders watched now.
    const std::vector<std::string>& watchedFolders() const noexcept { return watched_; }

private:
    using Inventory = std::map<std::string, app_evidence::AppIdentity>;
    support::Future<Inventory> scan(Inventory known) const;
    void openWatch();
    void renewWatch();
    void eventsArrived();
    void batchEnded();
    void check();
    void finishCheck(Inventory scanned, const std::set<std::string>& installedElsewhere);
    std::map<std::string, double> uninstalling() const;

    Options options_;
    Inventory inventory_;
    bool started_ = false;
    bool hasInventory_ = false;
    bool checking_ = false;
    bool checkAgain_ = false;
    int checks_ = 0;
    int batches_ = 0;
    std::unique_ptr<platform::FolderWatch> watch_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<std::string> watched_;
    support::ScopedTimer gathering_;  ///< the end of the batch of events that has begun
    support::ScopedTimer pending_;    ///< the check after the last batch
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool warnedLimit_ = false;
};

}  // namespace agent

#pragma once
// The agent's one model, on the main (GUI) thread for the whole run: what its panel item and panel
// show (free space, the daily summary, a waiting update, a history problem, load) and the work it
// starts: the free space read every 300 s after a first 5 s, the first hourly pass 60 s after start
// and one every 3600 s after it, each recording a free-space sample, checking for low space,
// finding the space of a week ago and, about once a day, running the measurement child.
//
// Everything touches the model on its main executor; waits run on the environment's clock and
// blocking reads and writes on its background executor, so tests drive time and threads by hand.
// Every change of a shown value emits `changed`.
//
// The agent's own defaults (domain "<app id>.agent") keep their keys under `defaultsKey`: the key
// itself, or under a fixture root the key, ":" and the root ("menuBarItemHidden" always plain).

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/core/AgentAlerts.h"
#include "agent/core/AgentLeftovers.h"
#include "agent/core/AgentLoad.h"
#include "agent/core/AgentMeasurement.h"
#include "agent/core/AgentPlaces.h"
#include "agent/core/AgentWatcher.h"
#include "history/AlertPolicy.h"
#include "history/DailySummary.h"
#include "history/HistorySettings.h"
#include "history/HistoryStore.h"
#include "history/SpaceSample.h"
#include "history/UpdateCheck.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notices/NoticeCenter.h"
#include "platform/notifications/DesktopNotifications.h"
#include "support/Clock.h"
#include "support/Executor.h"
#include "support/Future.h"

namespace agent {

using MeasurementResult = support::Result<history::DailySummary, AgentMeasurement::Failure>;
using LeftoversResult = support::Result<AgentLeftovers::Summary, AgentLeftovers::Failure>;

/// What decides whether the panel item is seen, read from the session.
struct MenuBarSighting {
    bool menuBarShown = true;              ///< a panel is there at all
    bool displayAsleep = false;            ///< the screen saver is active
    std::optional<bool> sessionOnConsole;  ///< the login session is the active one
    double idleSeconds = 0;                ///< since the user's last input
    bool itemVisible = true;               ///< a host shows it
};

/// The session's answer, asked without waiting for it: the item shows while a StatusNotifierItem
/// host is registered; the screen saver's state and idle time from the session bus, the login
/// session's activity from logind on the system bus, each only where the bus answers. Resolves on
/// the thread that runs the Qt event loop once every service has answered or failed (a service
/// that never answers is given up after the bus's time-out); the model waits for it only as long
/// as its own time-out on its clock.
support::Future<MenuBarSighting> readMenuBarSighting();

/// A reading of the startup volume: the sample the history keeps, and the bytes in use as `df`
/// counts them (the blocks that are not free; the blocks kept for the system are neither in use
/// nor available), which the panel shows.
struct VolumeReading {
    history::SpaceSample sample;
    std::optional<std::int64_t> used;
};

/// The model's seams.
struct AgentEnvironment {
    support::Clock* clock = nullptr;                ///< the waits and "now"
    std::shared_ptr<support::Executor> main;        ///< the model's thread
    std::shared_ptr<support::Executor> background;  ///< volume reads and history writes
    /// The startup volume's reading dated `now`; none when it cannot be read.
    std::function<std::optional<VolumeReading>(support::Date now)> readSpace;
    /// Runs the measurement child; the future resolves on any thread.
    std::function<support::Future<MeasurementResult>(const AgentPlaces&, std::optional<history::SpaceSample>)> measure;
    /// The settings notices; none: no reload on change.
    std::shared_ptr<platform::NoticeCenter> notices;
    /// The folder of the defaults domains; empty: the user's.
    std::string defaultsFolder;
    /// The desktop's notification server; none: alerts are dropped (and logged).
    std::shared_ptr<platform::NotificationService> notifications;
    /// Opens the main application (at a URL); `openApplication` when none.
    std::function<void(const AgentPlaces&, const std::optional<std::string>& url)> openApplication;
    /// The update tool's "--list" output (none when it failed); `UpdateCheck::list` on the model's
    /// clock when none. Runs on the background executor.
    std::function<std::optional<std::string>(const std::string& tool)> listUpdates;
    /// Whether the application folders are watched while the setting is on.
    bool watchesApplications = true;
    /// Whether an application is installed elsewhere (the watcher's question under the root "/");
    /// the system's answer when none.
    std::function<bool(const std::string& bundleID)> isInstalled;
    /// Runs the leftover child for an identifier; the future resolves on any thread.
    std::function<support::Future<LeftoversResult>(const std::string& bundleID, const AgentPlaces&)> findLeftovers;
    /// Makes the load sampler on first use; the system's sampler when none.
    std::function<std::shared_ptr<LoadSampler>()> makeLoadSampler;
    /// Whether the panel item is seen, asked without waiting; `readMenuBarSighting` when none.
    std::function<support::Future<MenuBarSighting>()> readMenuBar;
};

/// The startup volume ("/") now: capacity, available for important usage, the UUID when the file
/// system has one, and the bytes in use.
std::optional<VolumeReading> readStartupVolume(support::Date now);

class AgentModel : public QObject {
    Q_OBJECT
public:
    static constexpr double freeSpaceFirstWait = 5;
    static constexpr double freeSpacePeriod = 300;
    static constexpr double firstHourlyWait = 60;
    static constexpr double hourlyPeriod = 3600;
    static constexpr double measurementInterval = 72'000;
    static constexpr double weekAgo = 604'800;
    static constexpr double weekAgoWindow = 86'400;

    struct Since {
        enum class Kind { yesterday, weekday, day };
        Kind kind = Kind::yesterday;
        std::string text;  ///< weekday: the full weekday name; day: day and abbreviated month
        friend bool operator==(const Since&, const Since&) = default;
    };

    AgentModel(AgentPlaces places, AgentEnvironment environment, QObject* parent = nullptr);
    ~AgentModel() override;

    // ---- shown values ----
    const std::optional<history::SpaceSample>& space() const noexcept { return space_; }
    /// The bytes in use of the latest reading, when the volume says.
    const std::optional<std::int64_t>& usedSpace() const noexcept { return usedSpace_; }
    const std::optional<history::SpaceSample>& spaceWeekAgo() const noexcept { return spaceWeekAgo_; }
    const std::optional<history::DailySummary>& daily() const noexcept { return daily_; }
    bool isMeasuring() const noexcept { return isMeasuring_; }
    /// When the last measurement could not be started: when the next try is (the next hourly
    /// pass). None once a measurement starts.
    const std::optional<support::Date>& measurementRetry() const noexcept { return measurementRetry_; }
    const std::optional<std::string>& historyProblem() const noexcept { return historyProblem_; }
    const history::HistorySettings& settings() const noexcept { return settings_; }
    const std::optional<history::WaitingUpdate>& waitingUpdate() const noexcept { return waitingUpdate_; }
    const std::optional<AgentLoad>& load() const noexcept { return load_; }

    const AgentPlaces& places() const noexcept { return places_; }
    const std::shared_ptr<history::HistoryStore>& store() const noexcept { return store_; }
    bool hasStarted() const noexcept { return hasStarted_; }
    platform::UserDefaults* ownDefaults() noexcept { return ownDefaults_ ? &*ownDefaults_ : nullptr; }
    const AgentEnvironment& environment() const noexcept { return environment_; }

    /// Starts the agent's work once; later calls do nothing.
    void start();
    /// Opens the history when it is not open; a failure sets `historyProblem`.
    void openHistory();
    /// Takes settings read afresh from the application's domain and applies them.
    void reloadSettings(const history::HistorySettings& settings);
    /// The name under which one of the agent's own keys is stored.
    std::string defaultsKey(std::string_view key) const;

    // ---- free space and the hourly pass ----
    /// Reads the volume off the main thread, then (on it) takes the reading when there is one and
    /// calls `then`.
    void refreshSpace(std::function<void()> then = {});
    /// Task A of the start: the free space, then the daily summary and the space a week ago.
    void refresh();
    /// One pass of the hourly duties; `then` runs when it is over.
    void hourlyWork(std::function<void()> then = {});

    // ---- the daily measurement ----
    void loadDailySummary();
    void loadSpaceWeekAgo();
    bool isMeasurementDue() const;
    /// The wall time of the next hourly pass after now (an hour from now before the agent started).
    support::Date nextHourlyPass() const;
    /// Runs the measurement child unless one runs or the history is closed; `then` runs when over.
    void measureLocations(std::function<void()> then = {});
    static Since sincePhrase(support::Date earlier, support::Date now);
    static std::string sinceLabel(const Since& since);

    // ---- alerts ----
    AgentAlerts& alerts() noexcept { return *alerts_; }
    /// Records the low-space state after the sample and posts the alert when it is due.
    void checkLowSpace(const history::SpaceSample& sample);
    history::AlertPolicy::LowSpaceState lowSpaceState() const;
    void saveLowSpaceState(const history::AlertPolicy::LowSpaceState& state);
    /// Posts the growth alert when the summary has notable lines; `then` runs once it is posted
    /// (or not).
    void alertGrowth(const history::DailySummary& summary, std::function<void()> then = {});
    void snooze(AgentAlerts::Kind kind);

    // ---- routes ----
    void review(AgentAlerts::Kind kind, const std::optional<std::string>& subject);
    void openMainApplication(const std::optional<std::string>& route);

    // ---- the waiting update ----
    void loadWaitingUpdate();
    /// Follows the first pending update and learns its size; `then` runs when it is over.
    void refreshWaitingUpdate(std::function<void()> then = {});
    void saveWaitingUpdate();
    void checkUpdateRoom(const history::WaitingUpdate& update);
    /// The software-update list and tool: under a fixture root inside it; none otherwise.
    std::optional<std::string> updateListPath() const;
    std::optional<std::string> updateToolPath() const;

    // ---- removed applications ----
    static constexpr std::int64_t leftoversWorthAnAlert = 1'000'000;
    static constexpr double removalAlertDelay = 60;
    /// Runs the watcher exactly while the setting is on.
    void updateAppWatcher();
    AgentWatcher* watcher() noexcept { return watcher_.get(); }
    /// The Trash folder a removed bundle is looked for in.
    std::string trashFolder() const;
    /// Records the removal, asks the leftover child, and after a minute from the removal posts the
    /// leftovers alert when it is worth one; `then` runs when the handling is over.
    void handleRemoval(const AgentWatcher::Removal& removal, std::function<void()> then = {});

    // ---- whether the panel item is seen ----
    /// How long a sighting is waited for on the model's clock before it is given up.
    static constexpr double sightingTimeout = 10;
    /// Asks for a sighting, and when it comes (within `sightingTimeout`) judges it: publishes
    /// "menuBarItemHidden" after two hidden sightings in a row; nothing is judged while the screen
    /// is asleep, the session is not active or the user is idle. Returns at once; while one sighting
    /// is awaited, another judgement is not started.
    void judgeMenuBarItem();
    /// Judges one sighting (what `judgeMenuBarItem` does once the answer is in).
    void judgeSighting(const MenuBarSighting& sighting);
    bool isAwaitingSighting() const noexcept { return sightingWait_.has_value(); }
    int menuBarItemHiddenSightings() const noexcept { return hiddenSightings_; }

    // ---- load sampling ----
    enum class LoadSampling { off, menuBar, window };
    static constexpr double loadFirstInterval = 1;
    static constexpr double loadMenuBarInterval = 3;
    static constexpr double loadWindowInterval = 2;
    LoadSampling loadSampling() const noexcept { return loadSampling_; }
    /// Written by the panel while it is on screen; not observed.
    bool isPanelOpen = false;
    /// Takes the mode the panel and the settings ask for, and restarts the sampling when it changed.
    void updateLoadSampling();
    /// Takes one reading into `load`: a part the sample lacks keeps its previous value.
    void applySample(const system_monitor::SystemSample& sample);

Q_SIGNALS:
    /// A shown value changed.
    void changed();

private:
    /// The pictures of the panel set the shown values of each state directly.
    friend struct AgentModelPreview;
    template <class T>
    void assign(T& field, T value) {
        if (field == value) return;
        field = std::move(value);
        Q_EMIT changed();
    }
    void onMain(std::function<void()> work);
    template <class T>
    void inBackground(std::function<T()> work, std::function<void(T)> then);
    support::Date now() const;
    void takeMeasurement(const MeasurementResult& result, std::function<void()> then);

    AgentPlaces places_;
    AgentEnvironment environment_;

    std::optional<history::SpaceSample> space_;
    std::optional<std::int64_t> usedSpace_;
    std::optional<history::SpaceSample> spaceWeekAgo_;
    std::optional<history::DailySummary> daily_;
    bool isMeasuring_ = false;
    std::optional<support::Date> measurementRetry_;
    std::optional<std::string> historyProblem_;
    history::HistorySettings settings_;
    std::optional<history::WaitingUpdate> waitingUpdate_;
    std::optional<AgentLoad> load_;

    std::shared_ptr<history::HistoryStore> store_;
    std::optional<platform::UserDefaults> ownDefaults_;
    bool hasStarted_ = false;
    /// When `start` ran, on the clock's monotonic time: the hourly passes count from it.
    std::optional<support::SteadyTime> startedAt_;
    /// The date of the newest sample recorded (or being recorded) in this run.
    std::optional<support::Date> lastRecorded_;
    std::unique_ptr<platform::NoticeCenter::Observation> settingsObservation_;
    std::vector<support::ScopedTimer> tickers_;
    std::unique_ptr<AgentAlerts> alerts_;
    std::unique_ptr<AgentWatcher> watcher_;
    std::vector<support::ScopedTimer> removalWaits_;
    void alertLeftovers(const AgentLeftovers::Summary& summary, bool wentToTrash, std::function<void()> then);
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    int hiddenSightings_ = 0;
    /// The time-out of the sighting asked for, while the question is out.
    std::optional<support::ScopedTimer> sightingWait_;
    struct LoadTask;
    LoadSampling loadSampling_ = LoadSampling::off;
    std::shared_ptr<LoadSampler> sampler_;
    std::shared_ptr<LoadTask> loadTask_;
    void runLoadPass(const std::shared_ptr<LoadTask>& task);
    void cancelLoadTask();

    std::optional<support::Date> dateValue(std::string_view key) const;
    void setDate(std::string_view key, support::Date date);
};

template <class T>
void AgentModel::inBackground(std::function<T()> work, std::function<void(T)> then) {
    QPointer<AgentModel> guard(this);
    std::weak_ptr<bool> alive = alive_;
    auto main = environment_.main;
    environment_.background->post([guard, alive, main, work = std::move(work), then = std::move(then)]() mutable {
        auto result = std::make_shared<T>(work());
        main->post([guard, alive, result, then = std::move(then)] {
            auto living = alive.lock();
            if (guard && living && *living) then(std::move(*result));
        });
    });
}

}  // namespace agent

#pragma once
// What the settings window's three panes show, as plain values: General (appearance, map colours,
// updates, reports), the panel agent's pane and the helper's pane.

#include <optional>
#include <string>
#include <vector>

#include "app/core/AppAppearance.h"
#include "app/core/MapColors.h"
#include "app/core/ModelTypes.h"

namespace app {

class AppUpdater;
class FeatureServices;

/// Which report channels this build has, and the run's mode that keeps them quiet.
struct ReportChannels {
    /// The service crash reports go to (the endpoint's host), none when the build has no endpoint.
    std::optional<std::string> crashService;
    /// The service usage statistics go to, none when the build has no token.
    std::optional<std::string> usageService;
    /// Whether the run reaches the outside services (see `CoreEnvironment::outsideServices`).
    bool outsideServices = true;
    bool hasFixtureRoot = false;

    /// This build's channels (its bundle) and the run's mode and places.
    static ReportChannels of(const FeatureServices& services);
};

/// The Updates section, from the process's updater as it is now.
struct UpdatesSection {
    /// The updater checks a feed: the switches, the date and "Check Now" are shown.
    bool checks = false;
    /// Without a feed: where this build's updates come from.
    std::string text;
    bool automatic = false;
    bool betas = false;
    /// "Last checked": the date and time, or "Never".
    std::string lastChecked;
    bool canCheck = false;
    /// What checking sends, while the updater checks.
    std::optional<std::string> footer;

    /// `updater` none: the process has none yet, which reads as one without a feed.
    static UpdatesSection make(const AppUpdater* updater, const std::string& appName, const std::string& feedHost);
};

struct GeneralSettingsPane {
    struct Row {
        std::string title;
        std::string value;
        friend bool operator==(const Row&, const Row&) = default;
    };

    AppAppearance appearance = AppAppearance::system;
    MapPaletteStyle palette = MapPaletteStyle::standard;
    UpdatesSection updates;
    /// "Crash and error reports" and "Usage statistics": "Sent to <service>", or "Not sent by this
    /// build" without the channel, under a test run or with a fixture root.
    std::vector<Row> reports;
    /// What the reports carry while a channel is sent, else that nothing is; never claims otherwise.
    std::optional<std::string> reportsExplanation;

    /// The stored "appearance" and "mapPaletteStyle" (unknown values read as the defaults); the
    /// Updates section from the updater (none: the process has none).
    static GeneralSettingsPane make(const platform::UserDefaults& defaults, const ReportChannels& channels,
                                    const std::string& appName, const AppUpdater* updater = nullptr);
};

/// The panel agent's pane for the agent's state.
struct MenuBarSettingsPane {
    /// "Keep a daily history": on unless the agent is off.
    bool historyOn = false;
    /// "It's turned off in Settings." while the agent waits for approval.
    bool showsApprovalRow = false;
    /// The last failure to turn the agent on or off.
    std::optional<std::string> problem;
    /// The item picker, the CPU toggle and both alert sections: only while the agent runs.
    bool controlsEnabled = false;
    /// The note that the panel item isn't showing.
    bool showsHiddenItemNote = false;
    history::HistorySettings settings;

    static MenuBarSettingsPane make(const AgentState& agent);
};

/// The work that keeps the helper from being turned off now.
struct HelperWork {
    bool isMovingItems = false;     ///< a cleanup or uninstall runs, or the item sheet moves its item
    bool hasPendingReview = false;  ///< a cleanup or uninstall review is open and not yet running
    bool snapshotActivity = false;  ///< local snapshots are being deleted, thinned or measured
};

/// The helper's pane for the helper's state.
struct HelperSettingsPane {
    enum class Action { none, setUp, openStartupSettings, turnOff };
    std::string statusText;
    std::string statusSymbol;
    /// The note in the action row (the set-up failure, the approval hint, the turn-off warning or
    /// why the helper isn't available).
    std::optional<std::string> note;
    /// Whether the note is a warning (shown with the warning symbol).
    bool noteIsWarning = false;
    Action action = Action::none;
    std::string actionTitle;
    bool actionEnabled = true;

    /// `isTurningOff` is the pane's own flag while a turn-off runs; `lacksSignature` says that the
    /// helper is unavailable because this copy carries no identity manifest (else it is simply
    /// not part of this build or run).
    static HelperSettingsPane make(const HelperState& helper, bool isTurningOff, const HelperWork& work,
                                   bool lacksSignature);
    /// Whether the helper is unavailable for want of a signature: a normal run (no test run, no
    /// fixture root, a bundle identifier) of a program without an identity manifest.
    static bool lacksSignature(const FeatureServices& services);
};

/// "Some caches, logs and local snapshots belong to the system or another user…" with the name.
/// The helper pane's footer; local snapshots are named only where the scanned volume has some.
std::string helperFooter(const std::string& appName, bool volumeHasSnapshots);
std::string menuBarFooter(const std::string& appName);

}  // namespace app

#pragma once
// What the application model takes from its surroundings: the app-wide services (executors,
// lanes, clock, places), the seams later parts of the application fill, and the environments of
// the feature models; the program's `standard()` and the tests' environments fill it in one place.

#include <string>

#include "app/applications/ApplicationsEnvironment.h"
#include "app/cleanup/CleanupEnvironment.h"
#include "app/core/CoreEnvironment.h"
#include "app/core/MapColors.h"
#include "app/history/SpaceHistoryEnvironment.h"
#include "app/hubs/HubsEnvironment.h"
#include "app/inspector/InspectorEnvironment.h"
#include "app/panel-agent/PanelAgentEnvironment.h"
#include "app/scan/ScanEnvironment.h"
#include "app/settings/SettingsEnvironment.h"
#include "platform/defaults/UserDefaults.h"
#include "visualizer/MapModel.h"

namespace app {

/// What the model takes from its surroundings: what every feature takes, and each feature's own seams.
struct AppModelEnvironment : CoreEnvironment {
    /// The scan feature's seams: launch, scanning, scan locations, the document's paint and tables.
    ScanEnvironment scan;

    /// The settings and access feature's seams.
    SettingsEnvironment settings;

    /// The cleanup feature's seams.
    CleanupEnvironment cleanup;

    // Filled by the agent, explainer, history and usage services; each default does nothing.

    /// The applications feature's seams.
    ApplicationsEnvironment applications;

    /// The hubs feature's seams.
    HubsEnvironment hubs;

    /// The space history feature's seams.
    SpaceHistoryEnvironment spaceHistory;

    /// The panel agent feature's seams.
    PanelAgentEnvironment panelAgent;

    /// The inspector feature's seams.
    InspectorEnvironment inspector;

    /// Whether `AppModel::start` does the launch work (reload, watchers, the first scan); off, it
    /// returns at once and the model stays unstarted.
    bool launches = true;

    /// Whether the folder chooser is the desktop's own dialog; off, it is Qt's, which a test drives.
    bool nativeFileDialogs = true;

    /// The program's environment: the main executor queued to the GUI thread, one background
    /// queue, the system clock, the process's places and bundle identifier.
    static AppModelEnvironment standard();
};

/// What a run under a test host leaves out, chosen once at start-up by the program (and by a test
/// that wants such a run): the launch work, the history's recording and reading, the agent's
/// reading, registration and restart, and the outside services; its folder chooser is Qt's own.
void leaveOutUnderTestHost(AppModelEnvironment& environment);

/// The read table of the persisted view settings.
struct ViewSettings {
    visualizer::MapStyle mapStyle = visualizer::MapStyle::treemap;
    MapColoring mapColoring = MapColoring::kind;
    bool showsList = false;
    bool showsInspector = false;
    node_model::SizeMode sizeMode = node_model::SizeMode::allocated;

    /// "mapStyle": exactly "sunburst" gives sunburst. "mapColoring": one of the four names, but
    /// "growth" gives kind. "overviewShowsList": read as a Boolean (numbers and "YES"/"true"-like
    /// texts count, as the defaults' Boolean reading does). "showsInspector": a Boolean only.
    /// "sizeMode": "allocated" or "logical"; "freeable" gives allocated. Anything else: the default.
    static ViewSettings read(const platform::UserDefaults& defaults);
};

}  // namespace app

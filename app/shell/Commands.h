#pragma once
// The main window's menu commands as plain values: which items are enabled, what they are titled
// and which choice carries the check mark, computed from a snapshot of the model and the window
// (`CommandInputs`). The menu bar only turns a `CommandState` into actions.
//
// Keys: the Command key of the Mac is Control here, Option is Alt; the help key is the desktop's
// help-contents key. Shortcuts are given in Qt's portable key text ("Ctrl+R").

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/AppAppearance.h"
#include "app/core/ModelTypes.h"
#include "node-model/NodeValues.h"
#include "support/Translation.h"
#include "visualizer/MapModel.h"

namespace app {

class AppModel;

enum class Command {
    scanStartupDisk,
    scanFolder,
    rescanSelectedFolder,
    stopScan,
    cleanup,
    emptyTrash,
    showAsList,
    help,
    keyboardShortcuts,
    sendFeedback,
    enclosingFolder,
    showInMap,
    revealInFiles,
    preview,
    showDetails,
    checkForUpdates,
};

/// The command's key sequence in portable text; empty when it has none.
std::string_view portableShortcut(Command command);
/// The key sequence of the primary page at the 1-based position ("Ctrl+1").
std::string pageShortcut(std::size_t position);

/// What the commands read, taken from the model and the window at one moment.
struct CommandInputs {
    Activity activity = Activity::idle;
    bool canScan = true;
    bool isUpdatingScan = false;
    bool reviewOpen = false;
    bool hasDocument = false;
    std::optional<NodeID> selectedNode;
    bool canRescanSelected = false;
    bool itemSheetOpen = false;
    bool isMainWindow = true;
    bool isSearchFocused = false;
    std::string cleanupTitle = support::trText("Shell", "Move to Trash…");
    bool canPerformCleanup = false;
    bool canEmptyTrash = false;
    bool canFocusParent = false;
    bool canFocusSelection = false;
    bool hasGrowth = false;
    visualizer::MapStyle mapStyle = visualizer::MapStyle::treemap;
    MapColoring mapColoring = MapColoring::kind;
    bool showsList = false;
    node_model::SizeMode sizeMode = node_model::SizeMode::allocated;
    AppAppearance appearance = AppAppearance::system;
    bool updaterConfigured = false;
    bool canCheckForUpdates = false;
    bool siteConfigured = false;
    bool hasSupportAddress = false;
    std::string appDisplayName;

    /// The model's part of the inputs (the window's flags, the appearance setting and the
    /// bundle's configuration are left at their defaults for the caller to fill).
    static CommandInputs of(const AppModel& model);
};

struct CommandState {
    struct Item {
        std::string title;
        bool enabled = true;
        friend bool operator==(const Item&, const Item&) = default;
    };
    template <class T>
    struct Choice {
        T value;
        std::string title;
        friend bool operator==(const Choice&, const Choice&) = default;
    };

    // File
    Item scanStartupDisk;
    Item scanFolder;
    Item rescanSelectedFolder;
    Item stopScan;
    Item cleanup;
    Item emptyTrash;
    // View: the choices offered, and the checked one (none when the current value is not offered)
    std::vector<Choice<visualizer::MapStyle>> mapStyles;
    std::optional<visualizer::MapStyle> checkedMapStyle;
    std::vector<Choice<MapColoring>> colorings;
    std::optional<MapColoring> checkedColoring;
    Item showAsList;
    bool showsList = false;
    std::vector<Choice<node_model::SizeMode>> sizeModes;
    std::optional<node_model::SizeMode> checkedSizeMode;
    std::vector<Choice<AppAppearance>> appearances;
    AppAppearance checkedAppearance = AppAppearance::system;
    // Help
    Item help;
    Item keyboardShortcuts;
    Item sendFeedback;
    // Application: present only when an updater is configured
    std::optional<Item> checkForUpdates;
    // Go
    Item enclosingFolder;
    Item showInMap;
    Item revealInFiles;
    Item preview;
    Item showDetails;

    static CommandState make(const CommandInputs& inputs);
};

/// The title of a submenu of secondary pages: the page's title followed by " Pages".
std::string pagesMenuTitle(SidebarItem page);

}  // namespace app

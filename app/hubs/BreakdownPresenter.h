#pragma once
// What the System Data, Developer Data and Apple Data pages show besides their rows: the header of
// each page, the text of a row's size, a row's menu and primary action, which selection of the
// model a page uses, and what the page shows while it has no table (the no-scan placeholder).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/BreakdownValues.h"
#include "app/core/Labels.h"
#include "app/core/MapTools.h"
#include "app/core/ModelTypes.h"
#include "app/hubs/HubPageContext.h"

namespace app {

class HubsFeature;
class ScanFeature;
struct ScanDocument;

struct BreakdownHeader {
    /// "1.2 GB of System Data explained", "… of Developer Data", "… of Your Files".
    std::string headline;
    /// What the page is about.
    std::string about;
    /// System Data: the unexplained bytes' sentence, when there are any.
    std::optional<std::string> unexplained;
    /// System Data: "This scan covers ~ only. …" when the scan's root is not "/".
    std::optional<std::string> scanRoot;
    /// Apple Data without access: the lock note, and whether "Allow Access…" can open the settings.
    std::optional<std::string> accessNote;
    bool offersAllowAccess = false;
};

struct BreakdownPresenter {
    /// The header of a page's table. `canOpenSettings`: the system has a settings pane for access.
    static BreakdownHeader header(SidebarItem section, const BreakdownTable& table, const ScanDocument& document,
                                  FullDiskAccessStatus access, bool canOpenSettings);
    /// `formatBytes` of the bytes; an em dash for the snapshots row at 0 bytes.
    static std::string sizeText(const BreakdownRow& row);
    /// The menu of a row: only item rows have one. Every action does nothing once the document
    /// changed or the model is gone.
    static MenuSpec menu(const HubPageContext& context, const BreakdownRowKey& key);
    /// Return or double-click: "Show in Map" for an item row, nothing for the others.
    static void primaryAction(const HubPageContext& context, const BreakdownRowKey& key);
    /// The map page, no search text, the node selected.
    static void showInOverview(const HubPageContext& context, NodeID node);

    /// The page's selection in the hub pages' feature, and storing it.
    static std::optional<BreakdownRowKey> selection(const HubsFeature& hubs, SidebarItem section);
    static void setSelection(HubsFeature& hubs, SidebarItem section, std::optional<BreakdownRowKey> key);

    /// Whether Apple Data is offered: the scan found items of Apple's apps.
    static bool hasAppleData(const ScanFeature& scan);
};

/// What stands in for a page without data.
struct NoScanState {
    /// True: "No Scan Yet" with "Scan System Disk"; false: a busy indicator labelled `label`.
    bool invitesScan = false;
    std::string label;

    /// `statusText`: the status line, asked for only while a scan runs.
    static NoScanState of(const ScanFeature& scan, const std::function<std::string()>& statusText);
    friend bool operator==(const NoScanState&, const NoScanState&) = default;
};

}  // namespace app

#pragma once
// What the controls every hub page shares show: the selection bar's texts and whether "Review…"
// can run, a notice's link button, the large-file limits' choices, and a row's name cell.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/core/SidebarItem.h"
#include "app/hubs/HubPageContext.h"
#include "app/hubs/HubValues.h"

namespace app {

class HubsFeature;
class SettingsFeature;

struct HubBarContent {
    /// "Nothing chosen", or "2 items chosen: 1.5 GB" / "1 item chosen: up to 2 GB".
    std::string headline;
    /// The hint or the tools' commands line; none when there is nothing to add.
    std::optional<std::string> caption;
    bool canReview = false;
    std::uint64_t trashBytes = 0;
    std::uint64_t commandBytes = 0;
};

struct HubControlsPresenter {
    /// The rows of the page, flattened, whose ids are chosen and that have a removal, in tree
    /// order and each id once (the review keeps only the first row of an id too).
    /// The rows are those of `rows`, which must outlive the list.
    static std::vector<const HubRow*> chosenRows(const std::vector<HubRow>& rows, const std::set<std::string>& chosen);
    /// The bar over the chosen rows; `busy`: the model is scanning, reviewing or updating the scan.
    static HubBarContent bar(const std::vector<const HubRow*>& chosen, bool busy);
    /// The bar of a page.
    static HubBarContent bar(const HubPageContext& context, SidebarItem section);
    /// Opens the review of the bar's rows (through the page's request); nothing when it can't run.
    static void review(const HubPageContext& context, SidebarItem section);

    /// The link button of a notice, none when it has none or it could do nothing here.
    static std::optional<std::string> noticeButton(const HubsFeature& hubs, const SettingsFeature& settings,
                                                   const HubNotice& notice);
    /// Runs the notice's button.
    static void runNotice(const HubsFeature& hubs, SettingsFeature& settings, const HubNotice& notice);
    /// A notice's "Refresh": every tool query that has run runs again.
    static void refreshTools(const HubPageContext& context);

    /// "500 MB", "1 GB", …; "1 Year", "2 Years", ….
    static std::vector<std::string> sizeChoiceTitles();
    static std::vector<std::string> yearChoiceTitles();

    /// The name cell: semibold for a group; the tooltip of the title, detail and note present,
    /// one per line (also the cell's accessible text).
    static bool isGroup(const HubRow& row);
    static std::string nameTooltip(const HubRow& row);
};

}  // namespace app

#pragma once
// What the local snapshots page shows, computed from the model's values without widgets: the
// content state, the header's title and helper notice, the enabling of its commands, the two
// confirmations' texts, the "Taken" column's date style, the table's cells and the bar's status.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/ModelTypes.h"
#include "app/snapshots/SnapshotPage.h"
#include "space-accounting/SpaceReport.h"
#include "support/Date.h"

namespace app {

struct SnapshotsPresenter {
    /// What fills the page between the header and the bar.
    enum class Content { listing, failure, table, empty };
    /// `loading`: the model is opening the last scan at launch (its activity is `loading`).
    static Content content(const std::optional<space_accounting::SpaceReport>& report, bool loading,
                           const std::vector<SnapshotRow>& rows);

    /// "2 Local Snapshots on Macintosh HD", or "… on the System Disk" without a volume name (no meter).
    static std::string title(std::size_t count, const std::optional<std::string>& volumeName);

    /// The helper's notice under the header's text; no text when the helper is enabled.
    struct Notice {
        std::string text;
        std::string symbol;       ///< "lock" or "info.circle"
        std::string buttonTitle;  ///< empty: no button
        bool buttonEnabled = true;
        enum class Action { none, setUp, openSettings };
        Action action = Action::none;
        bool operator==(const Notice&) const = default;
    };
    /// `lacksSignature`: the helper is unavailable because this copy is not signed (else it is not
    /// part of this build).
    static Notice helperNotice(const HelperState& helper, std::string_view appName, bool lacksSignature);

    /// "Remove Time Machine Snapshots…": the model can delete and some row is Time Machine's.
    static bool canThin(bool canDeleteSnapshots, const std::vector<SnapshotRow>& rows);
    /// "Refresh": no activity and no listing of its own running.
    static bool canRefresh(const SnapshotPage& page, bool isRefreshing);

    /// "Delete 2 Local Snapshots?" for the rows a deletion would remove.
    static std::string deletionTitle(std::size_t deletableCount);
    /// The deletion confirmation's message; the purgeable paragraph when every row to delete is
    /// marked purgeable (none counts as all).
    static std::string deletionWarning(const std::vector<SnapshotRow>& deletable);
    /// The thinning confirmation's message; the purgeable paragraph when every Time Machine row is
    /// marked purgeable (none counts as all).
    static std::string thinningWarning(const std::vector<SnapshotRow>& rows);

    /// Whether the "Taken" column shows seconds: two dated rows share a minute since the reference date.
    static bool dateStyleShowsSeconds(const std::vector<SnapshotRow>& rows);
    /// The date in the locale's style of skeleton "EEEdMMMjmm" (with "ss" when asked) in the current zone.
    static std::string takenText(support::Date date, bool seconds);
    /// The date in the complete date style and the standard time style, for the cell's help text.
    static std::string takenHelp(support::Date date);
    /// "Yes", "No" or the em dash for an unknown mark.
    static std::string purgeableText(std::optional<bool> isPurgeable);

    /// What is running: the administrator's dialog first, then the page's activity; none when idle.
    static std::optional<std::string> activityText(const HelperState& helper,
                                                   const std::optional<SnapshotActivity>& activity);
    /// What the selection allows; names no longer listed count for nothing.
    static std::string selectionSummary(const std::set<std::string>& selection, const std::vector<SnapshotRow>& rows,
                                        std::size_t deletableCount);
    /// The bar's status line: the activity, else the authorization error, else the selection summary.
    struct BarStatus {
        enum class Kind { activity, authorizationError, summary };
        Kind kind = Kind::summary;
        std::string text;
        bool operator==(const BarStatus&) const = default;
    };
    static BarStatus barStatus(const HelperState& helper, const SnapshotPage& page,
                               const std::vector<SnapshotRow>& rows, std::size_t deletableCount);
    /// The context menu's "Delete…": the model can delete and a clicked row is deletable.
    static bool canDeleteClicked(bool canDeleteSnapshots, const std::vector<SnapshotRow>& clicked);
};

}  // namespace app

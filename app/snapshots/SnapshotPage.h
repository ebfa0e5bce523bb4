#pragma once
// The snapshot page's state and its texts: the chosen snapshots, what the page is doing, the result
// it shows after a deletion or a thinning, and the rows of the space report's local snapshots.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "helper-protocol/HelperMessages.h"
#include "space-accounting/SpaceReport.h"
#include "support/Date.h"
#include "support/Result.h"

namespace app {

/// What the snapshot page is doing.
struct SnapshotActivity {
    enum class Kind { deleting, thinning, measuring };
    Kind kind = Kind::deleting;
    std::int64_t count = 0;  ///< for `deleting`: the number of snapshots
    static SnapshotActivity deleting(std::int64_t count) { return {Kind::deleting, count}; }
    static SnapshotActivity thinning() { return {Kind::thinning, 0}; }
    static SnapshotActivity measuring() { return {Kind::measuring, 0}; }
    friend bool operator==(const SnapshotActivity&, const SnapshotActivity&) = default;
};

struct SnapshotResult {
    std::string title;
    std::string message;
    friend bool operator==(const SnapshotResult&, const SnapshotResult&) = default;
};

/// One local snapshot of the space report, as the snapshot page lists it; its name is its identity.
struct SnapshotRow {
    enum class Maker { timeMachine, macOSUpdate, otherApp };
    std::string name;
    /// When it was taken: Time Machine's names only, from the stamp in the name.
    std::optional<support::Date> date;
    Maker maker = Maker::otherApp;
    /// Whether the system marked it as removed by itself when space is needed; absent when it didn't say.
    std::optional<bool> isPurgeable;

    /// Swift's distant past, the sort date of a row without a date.
    static constexpr support::Date distantPast{-63114076800.0};
    support::Date sortDate() const { return date.value_or(distantPast); }
    /// Marked purgeable; an unknown mark counts as not.
    bool purgeable() const { return isPurgeable.value_or(false); }
    /// A Time Machine snapshot whose name carries a valid date stamp: what the page can delete.
    bool isDeletable() const;
    friend bool operator==(const SnapshotRow&, const SnapshotRow&) = default;
};

/// "Time Machine", "System update", "Another app".
std::string makerTitle(SnapshotRow::Maker maker);

/// The prefix of a Time Machine local snapshot's name.
inline constexpr std::string_view timeMachineSnapshotPrefix = "com.apple.TimeMachine.";

struct SnapshotPage {
    std::set<std::string> selection;
    std::optional<SnapshotActivity> activity;
    std::optional<SnapshotResult> result;
    bool showsDeletion = false;
    bool showsThinning = false;

    /// Exactly 17 bytes: four digits, "-", two digits, "-", two digits, "-", six digits.
    static bool isSnapshotDate(std::string_view text);
    /// The date stamp of a Time Machine snapshot's name (the 17 bytes after the prefix), when valid.
    static std::optional<std::string> dateStamp(std::string_view name);
    /// The rows of the report's local snapshots, newest first; undated rows last, and rows of equal
    /// dates in the report's order. None without a report.
    static std::vector<SnapshotRow> rows(const std::optional<space_accounting::SpaceReport>& report);

    using DeletionReply = support::Result<helper_protocol::SnapshotDeletionResult, helper_protocol::HelperFailure>;
    using ThinningReply = support::Result<helper_protocol::ThinningResult, helper_protocol::HelperFailure>;
    static SnapshotResult deletionMessage(const DeletionReply& reply, std::int64_t freedBytes, bool allPurgeable);
    static SnapshotResult thinningMessage(const ThinningReply& reply, std::int64_t freedBytes, bool allPurgeable);
    /// The sentence on how the available space changed; a loss reads like no change.
    static std::string availableSpaceSentence(std::int64_t freedBytes, bool allPurgeable);
    /// "Snapshots Weren't Changed", with the administrator's message when the request carried no authorization.
    static SnapshotResult failureResult(bool notAuthorized);
};

}  // namespace app

/*
 * Turns the snapshots of a space report into rows, and the replies to deleting or thinning them
 * into a title and message. A failed reply goes to failureResult before its value is read. A
 * successful one is counted, and freedSpaceSentence then explains the measured change in available
 * space, which the caller supplies.
 */
#include "app/model/SnapshotPage.h"

#include <fmt/format.h>

#include <algorithm>

#include "app/model/Labels.h"

namespace app {

namespace {

// Accepts ASCII digits alone, whatever the locale, and works for negative char values too.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

const char* const failureTitle = "Snapshots Weren't Changed";

// Only a missing authorization gets its own text; other failures share the second one. Deleting
// and thinning both use it, so the title fits either.
SnapshotResult failureResult(const helper_protocol::HelperFailure& failure) {
    if (failure.notAuthorized)
        return {failureTitle, "An administrator's name and password are needed. Nothing was deleted."};
    return {failureTitle,
            "Time Machine couldn't change its snapshots, so nothing was deleted. If a backup is running, try again "
            "when it finishes."};
}

}  // namespace

// Only 1 takes the singular: 0 gives "0 snapshots".
std::string countedNoun(std::int64_t count, std::string_view one, std::string_view other) {
    return fmt::format("{} {}", count, count == 1 ? one : other);
}

// Checks the shape, not the calendar: "2024-05-01-123456" passes, and so does "2024-99-99-999999".
bool SnapshotPage::isSnapshotDate(std::string_view text) {
    if (text.size() != 17) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 4 || i == 7 || i == 10;
        if (dash ? text[i] != '-' : !isDigit(text[i])) return false;
    }
    return true;
}

// Reads the 17 characters after the prefix and ignores what follows, so a name ending in
// "2024-05-01-123456.local" gives "2024-05-01-123456".
std::optional<std::string> SnapshotPage::dateStamp(std::string_view name) {
    // This test must come first: it ensures the name is at least as long as the prefix, and substr
    // throws when its start lies past the end.
    if (name.substr(0, timeMachineSnapshotPrefix.size()) != timeMachineSnapshotPrefix) return std::nullopt;
    auto stamp = name.substr(timeMachineSnapshotPrefix.size(), 17);
    if (!isSnapshotDate(stamp)) return std::nullopt;
    return std::string(stamp);
}

std::vector<SnapshotRow> SnapshotPage::rows(const std::optional<space_accounting::SpaceReport>& report) {
    std::vector<SnapshotRow> rows;
    // A missing report and a report without snapshots both give no rows, so callers must tell them
    // apart themselves.
    if (!report) return rows;
    for (const auto& snapshot : report->snapshots) {
        SnapshotRow row;
        row.name = snapshot.name;
        row.date = snapshot.date();
        if (snapshot.name.starts_with(timeMachineSnapshotPrefix))
            row.maker = SnapshotRow::Maker::timeMachine;
        else if (snapshot.name.starts_with("com.apple.os.update-"))
            row.maker = SnapshotRow::Maker::macOSUpdate;
        // An unknown state counts as not purgeable.
        row.isPurgeable = snapshot.isPurgeable.value_or(false);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string SnapshotPage::freedSpaceSentence(std::int64_t freedBytes, bool allPurgeable) {
    // Zero and negative changes, as when other writes use up the space meanwhile, fall through.
    // The test also keeps the cast from turning a negative number into a huge one.
    if (freedBytes >= 1)
        return "Available space went up by about " + formatBytes(static_cast<std::uint64_t>(freedBytes)) +
               ". The system may still be handing some of it back.";
    if (allPurgeable)
        return "Available space didn't change: the system already counted this space as available, because it "
               "removes these snapshots by itself when it needs room.";
    return "Available space hasn't changed yet. The system hands the space back in the background, and a snapshot "
           "only holds what changed after it was taken.";
}

// A partial success shows both halves: with two deleted and one failed, the title is "Deleted 2
// Local Snapshots" and the message ends with a "Not deleted: 1 snapshot" paragraph.
SnapshotResult SnapshotPage::deletionMessage(const DeletionReply& reply, std::int64_t freedBytes, bool allPurgeable) {
    if (!reply) return failureResult(reply.error());
    const auto& result = *reply;
    SnapshotResult shown;
    shown.title = result.deleted.empty()       ? "Snapshots Weren't Deleted"
                  : result.deleted.size() == 1 ? "Deleted 1 Local Snapshot"
                                               : fmt::format("Deleted {} Local Snapshots", result.deleted.size());
    shown.message = freedSpaceSentence(freedBytes, allPurgeable);
    if (!result.failed.empty())
        shown.message += "\n\nNot deleted: " +
                         countedNoun(static_cast<std::int64_t>(result.failed.size()), "snapshot", "snapshots") +
                         ", already removed by the system or in use by Time Machine.";
    return shown;
}

SnapshotResult SnapshotPage::thinningMessage(const ThinningReply& reply, std::int64_t freedBytes, bool allPurgeable) {
    if (!reply) return failureResult(reply.error());
    const auto& result = *reply;
    std::int64_t removed = 0;
    // Compares names rather than list sizes, since a new snapshot may appear meanwhile: before {a,
    // b} and after {b, c} count one removed, where the sizes would show none.
    for (const auto& name : result.before)
        if (std::find(result.after.begin(), result.after.end(), name) == result.after.end()) ++removed;
    // A successful run that removed nothing is not an error and gets no sentence about space.
    if (removed == 0) return {"Time Machine Kept Its Snapshots", "It still needs the ones it has."};
    return {"Time Machine Removed " + countedNoun(removed, "Snapshot", "Snapshots"),
            freedSpaceSentence(freedBytes, allPurgeable)};
}

}  // namespace app

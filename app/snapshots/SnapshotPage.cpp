/*
 * Turns a space report into the page's rows, and the helper's replies into the title and message
 * shown afterwards. Nothing here changes a page's selection, activity or result; the functions
 * work from their arguments or the row itself. A snapshot's name decides what it is: the prefix
 * gives the maker, and dateStamp() hands out the stamp only after isSnapshotDate() accepts it. The
 * two message functions send a failed reply to failureResult(), and otherwise count what was
 * removed and leave the words about space to availableSpaceSentence().
 */
#include "app/snapshots/SnapshotPage.h"

#include <fmt/format.h>

#include <algorithm>

#include "app/core/Labels.h"
#include "support/Translation.h"

namespace app {

namespace {

// Compares ASCII values, so the locale plays no part and a negative char is simply no digit;
// std::isdigit would need a cast first.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

SnapshotResult SnapshotPage::failureResult(bool notAuthorized) {
    std::string title = support::trText("Snapshots", "Snapshots Weren't Changed");
    // Only a lack of authorization gets its own text; other failures share the general one below,
    // without the error's detail.
    if (notAuthorized)
        return {std::move(title),
                support::trText("Snapshots", "An administrator's name and password are needed. Nothing was deleted.")};
    return {std::move(title),
            support::trText("Snapshots",
                            "Time Machine couldn't change its snapshots, so nothing was deleted. If a "
                            "backup is running, try again when it finishes.")};
}

// The maker alone isn't enough: rows() sets it from the prefix, so a name with a malformed stamp
// is listed as Time Machine's but can't be deleted.
bool SnapshotRow::isDeletable() const {
    return maker == Maker::timeMachine && SnapshotPage::dateStamp(name).has_value();
}

std::string makerTitle(SnapshotRow::Maker maker) {
    switch (maker) {
        case SnapshotRow::Maker::timeMachine:
            return support::trText("Snapshots", "Time Machine");
        case SnapshotRow::Maker::macOSUpdate:
            return support::trText("Snapshots", "System update");
        case SnapshotRow::Maker::otherApp:
            return support::trText("Snapshots", "Another app");
    }
    // Reached only by a value outside the enumerators. Without a default case the compiler can
    // warn when a new maker has no title.
    return {};
}

// Checks the shape and not the calendar: 2024-05-01-123456 passes with its dashes at 4, 7 and 10,
// and so would a month of 13.
bool SnapshotPage::isSnapshotDate(std::string_view text) {
    if (text.size() != 17) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 4 || i == 7 || i == 10;
        if (dash ? text[i] != '-' : !isDigit(text[i])) return false;
    }
    return true;
}

std::optional<std::string> SnapshotPage::dateStamp(std::string_view name) {
    if (name.substr(0, timeMachineSnapshotPrefix.size()) != timeMachineSnapshotPrefix) return std::nullopt;
    // The prefix matched, so the start is within the name and substr can't throw. A short tail
    // gives fewer than 17 bytes and fails the length check; anything after the stamp is dropped,
    // so a name ending in 2024-05-01-123456.local yields 2024-05-01-123456.
    auto stamp = name.substr(timeMachineSnapshotPrefix.size(), 17);
    if (!isSnapshotDate(stamp)) return std::nullopt;
    return std::string(stamp);
}

std::vector<SnapshotRow> SnapshotPage::rows(const std::optional<space_accounting::SpaceReport>& report) {
    std::vector<SnapshotRow> rows;
    if (!report) return rows;
    for (const auto& snapshot : report->snapshots) {
        SnapshotRow row;
        row.name = snapshot.name;
        row.date = snapshot.date();
        // A name with neither prefix keeps the row's default maker, otherApp.
        if (snapshot.name.starts_with(timeMachineSnapshotPrefix))
            row.maker = SnapshotRow::Maker::timeMachine;
        else if (snapshot.name.starts_with("com.apple.os.update-"))
            row.maker = SnapshotRow::Maker::macOSUpdate;
        row.isPurgeable = snapshot.isPurgeable;
        rows.push_back(std::move(row));
    }
    // The comparison must stay strict, as sorting requires: undated rows all share distantPast, so
    // equal keys do occur.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const SnapshotRow& a, const SnapshotRow& b) { return a.sortDate() > b.sortDate(); });
    return rows;
}

// The page lists a Mac's Time Machine snapshots (only a space report of a Mac has any), so its texts
// name the Mac's parts.
std::string SnapshotPage::availableSpaceSentence(std::int64_t freedBytes, bool allPurgeable) {
    // A gain is reported first, whatever allPurgeable says. Zero and losses go on to the sentences
    // below, so the cast to unsigned only sees positive values.
    if (freedBytes >= 1)
        return support::trFormat("Snapshots",
                                 "Available space went up by about {0}. The system may still be handing some of "
                                 "it back.")(formatBytes(static_cast<std::uint64_t>(freedBytes)));
    if (allPurgeable)
        return support::trText("Snapshots",
                               "Available space didn't change: the system already counted this space as available, "
                               "because it removes these snapshots by itself when it needs room.");
    return support::trText("Snapshots",
                           "Available space hasn't changed yet. The system hands the space back in the background, "
                           "and a snapshot only holds what changed after it was taken.");
}

SnapshotResult SnapshotPage::deletionMessage(const DeletionReply& reply, std::int64_t freedBytes, bool allPurgeable) {
    if (!reply) return failureResult(reply.error().notAuthorized);
    const auto& result = *reply;
    SnapshotResult shown;
    // A successful reply can still have deleted nothing, hence the separate title. With 3 deleted
    // and 2 failed, the title counts 3 and a second paragraph of the message counts 2.
    shown.title =
        result.deleted.empty()
            ? support::trText("Snapshots", "Snapshots Weren't Deleted")
            : support::trFormat("Snapshots", "Deleted {0, plural, one {# Local Snapshot} other {# Local Snapshots}}")(
                  result.deleted.size());
    shown.message = availableSpaceSentence(freedBytes, allPurgeable);
    if (!result.failed.empty())
        shown.message += "\n\n" + support::trFormat(
                                      "Snapshots",
                                      "Not deleted: {0, plural, one {# snapshot} other {# snapshots}}, "
                                      "already removed by the system or in use by Time Machine.")(result.failed.size());
    return shown;
}

SnapshotResult SnapshotPage::thinningMessage(const ThinningReply& reply, std::int64_t freedBytes, bool allPurgeable) {
    if (!reply) return failureResult(reply.error().notAuthorized);
    const auto& result = *reply;
    // Distinct names of before that are gone after; names only after are ignored.
    const std::set<std::string> after(result.after.begin(), result.after.end());
    std::set<std::string> removed;
    // With A, A, B before and B, C after, only A is removed and the title counts 1.
    for (const auto& name : result.before)
        if (!after.count(name)) removed.insert(name);
    if (removed.empty())
        return {support::trText("Snapshots", "Time Machine Kept Its Snapshots"),
                support::trText("Snapshots", "It still needs the ones it has.")};
    return {support::trFormat("Snapshots",
                              "Time Machine Removed {0, plural, one {# Snapshot} other {# Snapshots}}")(removed.size()),
            availableSpaceSentence(freedBytes, allPurgeable)};
}

}  // namespace app

// Deleting the chosen Time Machine local snapshots and thinning them through the privileged helper,
// measuring the space that came back, and reading the space report again.

#include <algorithm>

#include "app/model/CleanupServices.h"
#include "app/model/HelperFeature.h"

namespace app {

using Status = helper_client::HelperDaemon::Status;

// Starts from the rows of the space report held now and keeps those that are selected, made by
// Time Machine and named with a readable date stamp. A selected name the report no longer lists
// drops out, so the selection can hold more names than this returns.
std::vector<SnapshotRow> AppModel::snapshotsToDelete() const {
    std::vector<SnapshotRow> rows;
    for (auto& row : SnapshotPage::rows(scan_->spaceReport_))
        if (cleanup_->snapshotPage_.selection.count(row.name) && row.maker == SnapshotRow::Maker::timeMachine &&
            SnapshotPage::dateStamp(row.name))
            rows.push_back(std::move(row));
    return rows;
}

// Deleting and thinning share this gate. The page's activity doubles as the busy flag: it is set
// before the administrator is asked and cleared when the work ends or is refused, so a second run
// can't start in between.
bool AppModel::canDeleteSnapshots() const {
    return privilegedHelper_ && helper().helperState().status == Status::enabled && !cleanup_->snapshotPage_.activity &&
           !helper().helperState().isAuthorizing;
}

void AppModel::askToDeleteSnapshots() {
    cleanup_->mutateSnapshotPage([](SnapshotPage& page) { page.showsDeletion = true; });
}

void AppModel::askToThinSnapshots() {
    cleanup_->mutateSnapshotPage([](SnapshotPage& page) { page.showsThinning = true; });
}

namespace {
const char* const deletionPrompt =
    "Enter an administrator's name and password to delete Time Machine's local snapshots.";
const char* const thinningPrompt =
    "Enter an administrator's name and password to remove Time Machine's old local snapshots.";
}  // namespace

// Authorization, the helper's call, the measurement and the report refresh follow one another,
// each started from the callback of the step before. The activity is held across all of them, so a
// new step must keep the chain going to the reset at its end.
void AppModel::deleteSnapshots() {
    if (!canDeleteSnapshots()) return;
    std::vector<std::string> dates;
    // One row that isn't purgeable turns this off, and the freed space is then measured; otherwise
    // the measurement is skipped.
    bool allPurgeable = true;
    for (const auto& row : snapshotsToDelete()) {
        // Only a valid date stamp is ever sent.
        if (auto stamp = SnapshotPage::dateStamp(row.name)) dates.push_back(*stamp);
        allPurgeable = allPurgeable && row.purgeable();
    }
    // Leaving here, before the activity is set, needs no clean-up. Past this point each way out
    // has to clear the activity.
    if (dates.empty()) return;
    const auto count = static_cast<std::int64_t>(dates.size());
    cleanup_->mutateSnapshotPage([count](SnapshotPage& page) { page.activity = SnapshotActivity::deleting(count); });
    helper_->authorizeAdministrator(deletionPrompt, [this, dates, allPurgeable](bool granted) {
        // Without this reset a refused authorization would leave the page busy and both actions
        // blocked.
        if (!granted) {
            cleanup_->mutateSnapshotPage([](SnapshotPage& page) { page.activity.reset(); });
            return;
        }
        auto read = environment_.availableSpace;
        auto client = privilegedHelper_->client;
        inLane(
            this, Lane::snapshots,
            [read, client, dates]() mutable {
                // The baseline is read in the same job as the deletion and just before it, so
                // space that changed while the administrator was being asked doesn't count as
                // freed.
                const std::int64_t before = read ? read().value_or(0) : 0;
                return std::make_pair(before, client.deleteLocalSnapshots(dates));
            },
            [this, allPurgeable](auto answered) {
                // Named, not bound: clang 14 cannot capture a structured binding in a lambda.
                const std::int64_t before = answered.first;
                auto reply = std::move(answered.second);
                measureFreedSpace(before, allPurgeable, [this, reply, allPurgeable](std::int64_t freed) {
                    cleanupServices().snapshotsLog.info(
                        "Deleted local snapshots: {}",
                        reply ? std::to_string(reply->deleted.size())
                              : "failed: " + reply.error().detail.value_or(
                                                 std::string(cleanup::toString(reply.error().problem))));
                    // The selection is emptied after a failed reply as well as after a good one.
                    cleanup_->mutateSnapshotPage([](SnapshotPage& page) { page.selection.clear(); });
                    refreshSpaceReport([this, reply, freed, allPurgeable] {
                        // The message and the end of the activity are set in one change, after the
                        // report was read again, so the actions don't come back while the page
                        // still shows the old rows.
                        cleanup_->mutateSnapshotPage([&](SnapshotPage& page) {
                            page.result = SnapshotPage::deletionMessage(reply, freed, allPurgeable);
                            page.activity.reset();
                        });
                    });
                });
            });
    });
}

void AppModel::thinSnapshots() {
    if (!canDeleteSnapshots()) return;
    // Asks for the whole capacity, with a floor of 1,000,000,000 bytes. A meter of 500,000,000,000
    // asks for that amount; without a meter the 0 is raised to the floor.
    const std::int64_t bytes = std::max<std::int64_t>(scan_->meter_ ? scan_->meter_->capacity : 0, 1000000000);
    // The selection plays no part, since thinning names no snapshots: the Time Machine rows of the
    // report all count. With no such row this stays true and nothing is measured.
    bool allPurgeable = true;
    for (const auto& row : SnapshotPage::rows(scan_->spaceReport_))
        if (row.maker == SnapshotRow::Maker::timeMachine) allPurgeable = allPurgeable && row.purgeable();
    cleanup_->mutateSnapshotPage([](SnapshotPage& page) { page.activity = SnapshotActivity::thinning(); });
    helper_->authorizeAdministrator(thinningPrompt, [this, bytes, allPurgeable](bool granted) {
        if (!granted) {
            cleanup_->mutateSnapshotPage([](SnapshotPage& page) { page.activity.reset(); });
            return;
        }
        auto read = environment_.availableSpace;
        auto client = privilegedHelper_->client;
        inLane(
            this, Lane::snapshots,
            [read, client, bytes]() mutable {
                const std::int64_t before = read ? read().value_or(0) : 0;
                return std::make_pair(before, client.thinLocalSnapshots(bytes, 4));
            },
            [this, allPurgeable](auto answered) {
                // Named, not bound: clang 14 cannot capture a structured binding in a lambda.
                const std::int64_t before = answered.first;
                auto reply = std::move(answered.second);
                measureFreedSpace(before, allPurgeable, [this, reply, allPurgeable](std::int64_t freed) {
                    cleanup_->mutateSnapshotPage([](SnapshotPage& page) { page.selection.clear(); });
                    refreshSpaceReport([this, reply, freed, allPurgeable] {
                        cleanup_->mutateSnapshotPage([&](SnapshotPage& page) {
                            page.result = SnapshotPage::thinningMessage(reply, freed, allPurgeable);
                            page.activity.reset();
                        });
                    });
                });
            });
    });
}

// Purgeable snapshots are answered with 0 before this returns; otherwise the answer comes later,
// from the lane's callback. Callers must cope with both. The number can be negative if other
// writes took more space than came back.
void AppModel::measureFreedSpace(std::int64_t before, bool allPurgeable, std::function<void(std::int64_t)> answer) {
    if (allPurgeable) {
        answer(0);
        return;
    }
    cleanup_->mutateSnapshotPage([](SnapshotPage& page) { page.activity = SnapshotActivity::measuring(); });
    auto read = environment_.availableSpace;
    auto clock = environment_.clock;
    // The waiting is done inside the lane's job, one second before each reading, because it blocks
    // the thread it runs on.
    inLane(
        this, Lane::snapshots,
        [before, read, clock] {
            return settledAvailableSpace(
                before, [read] { return read ? read().value_or(0) : 0; },
                [clock] { const_cast<support::Clock&>(*clock).sleepFor(std::chrono::seconds(1)); });
        },
        [before, answer](std::int64_t settled) {
            // Saturating: a reading is at most the signed maximum, and at least 0.
            answer(settled - before);
        });
}

// Waits until two readings in a row agree. From 100, the readings 120, 150, 150 return 150 on the
// third try. Readings that stay at 100 are believed only on the third try, as the space may come
// back late. Readings that keep changing end with the tenth, so the loop is bounded.
std::int64_t AppModel::settledAvailableSpace(std::int64_t start, const std::function<std::int64_t()>& read,
                                             const std::function<void()>& wait) {
    std::int64_t last = start;
    for (int attempt = 1;; ++attempt) {
        wait();
        const std::int64_t reading = read();
        if (reading == last) {
            if (reading != start || attempt >= 3) return reading;
        } else if (attempt >= 10) {
            return reading;
        }
        last = reading;
    }
}

// The meter is updated and the callback run even when the report couldn't be read, so callers can
// rely on the callback to clear their busy flags.
void AppModel::refreshSpaceReport(Done done) {
    readSpaceReport(this, [this, done](std::optional<space_accounting::SpaceReport> report) {
        // A failed load keeps the report held.
        if (report) scan_->setSpaceReport(std::move(report));
        updateMeter();
        run(done);
    });
}

}  // namespace app

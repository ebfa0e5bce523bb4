// The local snapshots' feature: deleting the chosen Time Machine local snapshots and thinning them
// through the privileged helper, and measuring the space that came back.

#include "app/snapshots/SnapshotsFeature.h"

#include <algorithm>

#include "app/core/FeatureServices.h"
#include "app/core/ModelAsync.h"
#include "app/core/ModelGuard.h"
#include "app/helper/HelperFeature.h"
#include "app/scan/ScanFeature.h"
#include "support/Translation.h"

namespace app {

using Status = helper_client::HelperDaemon::Status;

SnapshotsFeature::SnapshotsFeature(FeatureServices& services, const ScanFeature& scan, const HelperFeature& helper)
    : services_(services), scan_(scan), helper_(helper), log_(services.environment().identifier(), "snapshots") {}

// Matches the selection against the current report, so a selected name that has left the report,
// or belongs to another maker, drops out. The order is that of rows(), newest first.
std::vector<SnapshotRow> SnapshotsFeature::snapshotsToDelete() const {
    std::vector<SnapshotRow> rows;
    // rows() returns a fresh vector, so moving rows out of it leaves the report untouched.
    for (auto& row : SnapshotPage::rows(scan_.spaceReport()))
        if (snapshotPage_.selection.count(row.name) && row.maker == SnapshotRow::Maker::timeMachine &&
            SnapshotPage::dateStamp(row.name))
            rows.push_back(std::move(row));
    return rows;
}

// Guards thinning as well as deletion. changeSnapshots() dereferences the helper without a check
// of its own, and the activity test keeps a second change from starting while one is running.
bool SnapshotsFeature::canDeleteSnapshots() const {
    return services_.privilegedHelper() && helper_.helperState().status == Status::enabled && !snapshotPage_.activity &&
           !helper_.helperState().isAuthorizing;
}

void SnapshotsFeature::askToDeleteSnapshots() {
    mutateSnapshotPage([](SnapshotPage& page) { page.showsDeletion = true; });
}

void SnapshotsFeature::askToThinSnapshots() {
    mutateSnapshotPage([](SnapshotPage& page) { page.showsThinning = true; });
}

// Calls done even when no refresh is connected, because changeSnapshots() publishes its result and
// ends the activity there.
void SnapshotsFeature::refreshSpaceReport(std::function<void()> done) {
    if (neighbours_.refreshSpaceReport)
        neighbours_.refreshSpaceReport(std::move(done));
    else if (done)
        done();
}

// With no one connected to ask, the answer is a refusal, so the caller still gets to end its
// activity.
void SnapshotsFeature::requestAdministratorRight(std::optional<std::string> prompt,
                                                 std::function<void(bool granted)> answer) {
    if (neighbours_.requestAdministratorRight)
        neighbours_.requestAdministratorRight(std::move(prompt), std::move(answer));
    else
        answer(false);
}

namespace {
// The authentication dialog's messages, translated as they are asked.
const char* const deletionPrompt =
    PARDLE_TR_NOOP("Snapshots", "Enter an administrator's name and password to delete Time Machine's local snapshots.");
const char* const thinningPrompt = PARDLE_TR_NOOP(
    "Snapshots", "Enter an administrator's name and password to remove Time Machine's old local snapshots.");
}  // namespace

// The path shared by deletion and thinning: ask for the right, run the change on the snapshots
// lane, measure the space, refresh the report, then show the result. The change returns a
// ChangeOutcome, which is called later with the freed bytes to make the texts. Callers set the
// activity beforehand; the refusal and the final step here reset it.
void SnapshotsFeature::changeSnapshots(const char* prompt, bool allPurgeable,
                                       std::function<ChangeOutcome(helper_client::HelperClient&)> change) {
    auto onAnswer = [this, allPurgeable, change = std::move(change)](bool granted) {
        // A refusal ends the activity but keeps the selection and shows no result, so the user can
        // try again.
        if (!granted) {
            mutateSnapshotPage([](SnapshotPage& page) { page.activity.reset(); });
            return;
        }
        // Copied out here so that the work on the lane uses no member of the feature.
        auto read = services_.environment().availableSpace;
        auto client = services_.privilegedHelper()->client;
        inLane(
            &services_, Lane::snapshots,
            [read, client, change]() mutable {
                // Must be read before the change runs, as the freed bytes are counted from it. No
                // reader, or a failed reading, counts as 0.
                const std::int64_t before = read ? read().value_or(0) : 0;
                return std::make_pair(before, change(client));
            },
            [this, allPurgeable](auto answered) {
                // Named, not bound: clang 14 cannot capture a structured binding in a lambda.
                const std::int64_t before = answered.first;
                auto outcome = std::move(answered.second);
                measureFreedSpace(before, allPurgeable, [this, outcome](std::int64_t freed) {
                    auto result = outcome(freed);
                    // The selection is cleared after a failed reply too. Result and activity wait
                    // for the refresh, so canDeleteSnapshots() stays false until the report has
                    // had its turn.
                    mutateSnapshotPage([](SnapshotPage& page) { page.selection.clear(); });
                    refreshSpaceReport([this, result = std::move(result)] {
                        mutateSnapshotPage([&](SnapshotPage& page) {
                            page.result = result;
                            page.activity.reset();
                        });
                    });
                });
            });
    };
    requestAdministratorRight(support::translated("Snapshots", prompt), std::move(onAnswer));
}

void SnapshotsFeature::deleteSnapshots() {
    if (!canDeleteSnapshots()) return;
    std::vector<std::string> dates;
    bool allPurgeable = true;
    for (const auto& row : snapshotsToDelete()) {
        // Only a valid date stamp is ever sent.
        if (auto stamp = SnapshotPage::dateStamp(row.name)) dates.push_back(*stamp);
        // One row that isn't purgeable, or whose mark is unknown, makes this false and so leads to
        // a real measurement.
        allPurgeable = allPurgeable && row.purgeable();
    }
    // Returns before the activity is set; nothing later would reset it.
    if (dates.empty()) return;
    const auto count = static_cast<std::int64_t>(dates.size());
    // Set before the administrator is asked, so no second change can start while the dialog is
    // open.
    mutateSnapshotPage([count](SnapshotPage& page) { page.activity = SnapshotActivity::deleting(count); });
    auto log = log_;
    changeSnapshots(deletionPrompt, allPurgeable, [dates, allPurgeable, log](helper_client::HelperClient& client) {
        auto reply = client.deleteLocalSnapshots(dates);
        return ChangeOutcome([reply = std::move(reply), allPurgeable, log](std::int64_t freed) {
            // Logs the number deleted, or for a failure its detail, falling back to the problem's
            // name.
            log.info("Deleted local snapshots: {}",
                     reply ? std::to_string(reply->deleted.size())
                           : "failed: " +
                                 reply.error().detail.value_or(std::string(cleanup::toString(reply.error().problem))));
            return SnapshotPage::deletionMessage(reply, freed, allPurgeable);
        });
    });
}

void SnapshotsFeature::thinSnapshots() {
    if (!canDeleteSnapshots()) return;
    // Asks for as much as the disk's whole capacity, with a floor: without a meter the 0 becomes
    // 1000000000, while a capacity of 500000000000 is passed as it is.
    const std::int64_t bytes = std::max<std::int64_t>(scan_.meter() ? scan_.meter()->capacity : 0, 1000000000);
    // Covers all Time Machine rows, since the selection plays no part in thinning. Without such
    // rows it stays true, and the measurement is skipped.
    bool allPurgeable = true;
    for (const auto& row : SnapshotPage::rows(scan_.spaceReport()))
        if (row.maker == SnapshotRow::Maker::timeMachine) allPurgeable = allPurgeable && row.purgeable();
    mutateSnapshotPage([](SnapshotPage& page) { page.activity = SnapshotActivity::thinning(); });
    changeSnapshots(thinningPrompt, allPurgeable, [bytes, allPurgeable](helper_client::HelperClient& client) {
        auto reply = client.thinLocalSnapshots(bytes, 4);
        return ChangeOutcome([reply = std::move(reply), allPurgeable](std::int64_t freed) {
            return SnapshotPage::thinningMessage(reply, freed, allPurgeable);
        });
    });
}

namespace {

/// The readings of the available space until they settle: two agree and either moved from the
/// start or three were taken; the tenth reading at the latest.
class SpaceSettling {
public:
    // The start doubles as the last reading, so a first reading equal to it already counts as
    // agreeing.
    explicit SpaceSettling(std::int64_t start) : start_(start), last_(start) {}
    /// Takes one reading; the settled value once it is known.
    std::optional<std::int64_t> take(std::int64_t reading) {
        ++attempt_;
        if (reading == last_) {
            // From a start of 100, the readings 140, 140 settle at the second, while 100, 100, 100
            // need the third, because an unchanged value may only mean that the space hasn't begun
            // to come back.
            if (reading != start_ || attempt_ >= 3) return reading;
        } else if (attempt_ >= 10) {
            // Readings that keep changing end here with the latest value, which bounds the wait.
            return reading;
        }
        last_ = reading;
        return std::nullopt;
    }

private:
    std::int64_t start_;
    std::int64_t last_;
    int attempt_ = 0;
};

}  // namespace

void SnapshotsFeature::measureFreedSpace(std::int64_t before, bool allPurgeable,
                                         std::function<void(std::int64_t)> answer) {
    // The system already counted purgeable space as available, so no change is expected; the
    // answer comes at once, within this call.
    if (allPurgeable) {
        answer(0);
        return;
    }
    mutateSnapshotPage([](SnapshotPage& page) { page.activity = SnapshotActivity::measuring(); });
    // A reading each second on the model's clock, taken on the snapshots lane; no thread sleeps
    // between them. Each reading sets the timer of the next; the pending timer holds the step.
    auto settling = std::make_shared<SpaceSettling>(before);
    auto step = std::make_shared<std::function<void()>>();
    // The step refers to itself weakly: a shared pointer stored inside its own function would be a
    // cycle and never be freed.
    std::weak_ptr<std::function<void()>> weakStep = step;
    std::weak_ptr<support::Executor> lane = services_.laneExecutor(Lane::snapshots);
    ModelGuard<SnapshotsFeature> guard(this, services_.lifetime());
    // The clock is held weakly: a pending timer of a clock must not keep that clock alive.
    std::weak_ptr<const support::Clock> weakClock = services_.environment().clock;
    *step = [read = services_.environment().availableSpace, weakClock, main = services_.environment().mainExecutor,
             lane, settling, weakStep, guard, before, answer = std::move(answer)] {
        const std::int64_t reading = read ? read().value_or(0) : 0;
        if (auto settled = settling->take(reading)) {
            // The step runs on the lane, but the answer changes the page, so it is posted to the
            // main executor. The guard is tested there, right before the call, because the feature
            // may have gone in the meantime.
            main->post([guard, answer, freed = *settled - before] {
                // Saturating: a reading is at most the signed maximum, and at least 0.
                if (guard) answer(freed);
            });
            return;
        }
        // The timer that is running this step still holds it, so the lock succeeds and the next
        // timer takes over the ownership. If the clock is gone, the readings stop without an
        // answer.
        auto self = weakStep.lock();
        if (auto clock = weakClock.lock(); self && clock)
            clock->after(std::chrono::seconds(1), lane, [self] { (*self)(); });
    };
    // The first reading comes after a second, not at once. From here on the timer's copy keeps the
    // step alive, as the local pointer ends with this call.
    services_.environment().clock->after(std::chrono::seconds(1), lane, [step] { (*step)(); });
}

// The same settling rule as a blocking loop, with the reading and the wait supplied by the caller.
// It waits before each reading and takes ten at most: from 100, the readings 130, 150, 150 return
// 150 after three waits.
std::int64_t SnapshotsFeature::settledAvailableSpace(std::int64_t start, const std::function<std::int64_t()>& read,
                                                     const std::function<void()>& wait) {
    SpaceSettling settling(start);
    while (true) {
        wait();
        if (auto settled = settling.take(read())) return *settled;
    }
}

}  // namespace app

#include "moc_SnapshotsFeature.cpp"

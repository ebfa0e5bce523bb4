#pragma once
// The local snapshots' feature of the model: the snapshots page (its selection, what runs and how
// it ended), deleting the chosen Time Machine snapshots and thinning them through the privileged
// helper, measuring the space that came back, and the reads of the space report, numbered so that
// only the answer to the newest read is stored. The launch, a finished scan and every refresh (the
// snapshots page's listing on appearance, "Refresh", "Try Again", the end of a cleanup) read the
// report, and their answers may come back in any order.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/ObservedModel.h"
#include "app/snapshots/SnapshotPage.h"
#include "platform/Logger.h"

namespace app {

class FeatureServices;
class HelperFeature;
class ScanFeature;

}  // namespace app

namespace helper_client {
class HelperClient;
}  // namespace helper_client

namespace app {

// The observed properties of the snapshots feature's model, in declaration order, numbered from 1200 (see
// ObservedModel.h).
// clang-format off
#define PARDLE_SNAPSHOTS_PROPERTIES(PROPERTY) \
    PROPERTY(snapshotPage)
// clang-format on

class SnapshotsFeature final : public ObservedModel {
    Q_OBJECT
    PARDLE_OBSERVED_PROPERTIES(PARDLE_SNAPSHOTS_PROPERTIES, 1200)

public:
    /// The feature takes the application's services (the helper's handles, the lanes, the clock,
    /// the available space) and reads the scan's space report and meter and the helper's state.
    SnapshotsFeature(FeatureServices& services, const ScanFeature& scan, const HelperFeature& helper);

    /// What the snapshots ask of the features beside them. The shell fills it
    /// (`app/shell/FeatureWiring.cpp`).
    struct Neighbours {
        /// Reads the space report of "/" again and rebuilds the meter, then calls `done` on the main
        /// thread; empty: `done` at once, the report as it was.
        std::function<void(std::function<void()> done)> refreshSpaceReport;
        /// Asks for the administrator's right with the prompt given; `answer` is told on the main
        /// thread whether it was granted. Empty: never granted.
        std::function<void(std::optional<std::string> prompt, std::function<void(bool granted)> answer)>
            requestAdministratorRight;
    };
    void setNeighbours(Neighbours neighbours) { neighbours_ = std::move(neighbours); }

    const SnapshotPage& snapshotPage() const { return snapshotPage_; }
    void setSnapshotPage(SnapshotPage value) {
        assign<false>(Property::snapshotPage, snapshotPage_, std::move(value), &SnapshotsFeature::snapshotPageChanged);
    }
    template <class F>
    void mutateSnapshotPage(F&& change) {
        mutate(Property::snapshotPage, snapshotPage_, std::forward<F>(change), &SnapshotsFeature::snapshotPageChanged);
    }

    /// The chosen Time Machine snapshots that may be deleted, in the page's order.
    std::vector<SnapshotRow> snapshotsToDelete() const;
    bool canDeleteSnapshots() const;
    void askToDeleteSnapshots();
    void askToThinSnapshots();
    void deleteSnapshots();
    void thinSnapshots();
    /// Reads the space report of "/" again (the model's refresh, which lists the snapshots), then
    /// `done` (optional) on the main thread.
    void refreshSpaceReport(std::function<void()> done = {});
    /// The freed space after a request: 0 at once when every snapshot was purgeable; else the
    /// settled available space minus `before`, measured in the background.
    void measureFreedSpace(std::int64_t before, bool allPurgeable, std::function<void(std::int64_t)> answer);
    /// Readings, one second apart (`wait`), until two agree and either moved from `start` or three
    /// were taken; at the tenth reading at the latest.
    static std::int64_t settledAvailableSpace(std::int64_t start, const std::function<std::int64_t()>& read,
                                              const std::function<void()>& wait);

Q_SIGNALS:
    void snapshotPageChanged();

private:
    /// The page's result of a change for the space it freed; made on the snapshots' lane.
    using ChangeOutcome = std::function<SnapshotResult(std::int64_t freedBytes)>;
    /// The steps deleting and thinning share: the administrator's right asked with `prompt` (a
    /// refusal ends the activity), the available space read and `change` sent to the helper on the
    /// snapshots' lane, the freed space measured, the selection cleared, the space report read
    /// again, and then the page's result and the end of the activity.
    void changeSnapshots(const char* prompt, bool allPurgeable,
                         std::function<ChangeOutcome(helper_client::HelperClient&)> change);

    /// The administrator's right asked through the neighbours (never granted without one).
    void requestAdministratorRight(std::optional<std::string> prompt, std::function<void(bool granted)> answer);

    FeatureServices& services_;
    const ScanFeature& scan_;
    const HelperFeature& helper_;
    Neighbours neighbours_;
    platform::Logger log_;
    SnapshotPage snapshotPage_;
};

}  // namespace app

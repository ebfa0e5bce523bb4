/*
 * Records a finished scan of the scan root as a size record in the shared history store, then
 * refreshes the page that compares such records. The store is requested first, the record is built
 * and written in the history lane, and the completion reports a failure or reloads the page. Each
 * branch ends by calling `done` or by handing it on to `load`.
 */
#include "app/history/HistoryServices.h"

#include <algorithm>
#include <utility>

#include "app/core/FeatureServices.h"
#include "app/core/ModelAsync.h"
#include "app/history/SpaceHistoryFeature.h"
#include "app/panel-agent/AgentServices.h"
#include "app/panel-agent/PanelAgentFeature.h"
#include "crash-reports/CrashReporting.h"

namespace app {

namespace {

using change_tracking::SizeRecord;

// Serves both failure points, a store that didn't open and a failed write or prune. `done` runs
// here too, so a caller that waits for it isn't left waiting after a failure.
void failRecording(const FeatureServices& services, const history::HistoryError& error,
                   const std::function<void()>& done) {
    const auto description = error.description();
    agentHistoryLog(services).error("Couldn't record the scan: {}", description);
    crash_reports::reportAppError("Couldn't record the scan", description);
    if (done) done();
}

}  // namespace

void SpaceHistoryFeature::recordScanInHistory(std::shared_ptr<const ScanDocument> document,
                                              const std::optional<space_accounting::SpaceReport>& spaceReport,
                                              std::function<void()> done) {
    const auto& environment = services_.environment();
    // The null test has to come first, as the path is read through the document. The paths are
    // compared exactly, so the scan of a single folder leaves no record.
    if (!document || document->scan.info.rootPath != environment.places.scanRoot) {
        if (done) done();
        return;
    }
    // One issue with the reason `needsPermission` is enough to make this false; a scan without
    // issues gives true.
    const bool fullDiskAccess =
        std::none_of(document->scan.info.issues.begin(), document->scan.info.issues.end(),
                     [](const auto& issue) { return issue.reason == node_model::ScanIssue::Reason::needsPermission; });
    std::optional<SizeRecord::Space> space;
    if (spaceReport) space = SizeRecord::Space{spaceReport->totalCapacity, spaceReport->availableForImportantUsage};
    // The document is shared, not copied: the record is built from it off the main thread.
    auto held = std::move(document);
    panelAgent_.historyStore().request([this, held, fullDiskAccess, space,
                                        done = std::move(done)](const SharedHistoryStore::Opened& opened) {
        if (!opened) {
            failRecording(services_, opened.error(), done);
            return;
        }
        auto store = *opened;
        // Read before the lane starts, so that the work there uses only its captured values and
        // not the services.
        const auto now = services_.environment().clock->now();
        inLane(
            &services_, Lane::history,
            [store, held, fullDiskAccess, space, now]() -> history::Result<void> {
                const auto record = SizeRecord::initFromScan(held->scan, held->analysis, held->matcher, fullDiskAccess,
                                                             space, SizeRecord::defaultFolderThreshold);
                // A failed add returns before the prune, so older records aren't pruned when the
                // new one wasn't stored.
                if (auto added = store->addSizeRecord(record); !added) return added;
                return store->prune(now);
            },
            [this, done](history::Result<void> written) {
                if (!written) {
                    failRecording(services_, written.error(), done);
                    return;
                }
                // An unset question counts as no. When the page is shown, `load` takes over
                // `done`, which then runs after the reload and not after the write.
                if (neighbours_.showsWhatChanged && neighbours_.showsWhatChanged()) {
                    load(done);
                } else if (done) {
                    done();
                }
            });
    });
}

void useHistoryServices(SpaceHistoryEnvironment& spaceHistory) {
    spaceHistory.recordScanInHistory = [](SpaceHistoryFeature& history, std::shared_ptr<const ScanDocument> document,
                                          const std::optional<space_accounting::SpaceReport>& report) {
        history.recordScanInHistory(std::move(document), report);
    };
}

}  // namespace app

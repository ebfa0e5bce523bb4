/*
 * Keeps the cleanup state in private fields that outside code reads through const references and
 * changes through setters and mutators. A setter passes a whole new value to the base's assign,
 * while a mutator passes a callable and the field itself to mutate. Both also hand over the
 * property's key and its change signal, so the base learns which property is touched and whom to
 * tell. The signals carry no value, so a slot has to call the getter to see the current state.
 */
#pragma once
// The cleanup feature of the model: the review and its run, the put back, the Trash, the history of
// runs, the running and quitting applications and the local snapshots page.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/model/CleanupReview.h"
#include "app/model/ModelTypes.h"
#include "app/model/ObservedModel.h"
#include "app/model/SnapshotPage.h"
#include "cleanup/restore/UserTrash.h"
#include "cleanup/run/CleanupRun.h"

namespace app {

// Naming the class is enough here, because the feature only binds a reference to it and makes it a
// friend. Code that calls into the model needs AppModel.h.
class AppModel;

// A property is spread over a field, a getter, a setter, a mutator, a signal and a Property key.
// The signals share one signature, so pairing a field with another property's signal would still
// compile; check the whole set when adding or copying one.
class CleanupFeature final : public ObservedModel {
    Q_OBJECT

public:
    // Stores a reference and takes no ownership, so the model must outlive this feature.
    explicit CleanupFeature(AppModel& model) : model_(model) {}

    // The reference shows the live field, not a snapshot. Copy the value if the old one is still
    // needed after a later set or mutate.
    const std::optional<CleanupReview>& review() const { return review_; }
    void setReview(std::optional<CleanupReview> value) {
        // The review, the history and the snapshot page pass false to assign, and the other
        // properties here pass true. Keep a property's flag when touching its setter.
        assign<false>(Property::review, review_, std::move(value), &CleanupFeature::reviewChanged);
    }
    template <class F>
    void mutateReview(F&& change) {
        // The callable is forwarded, so a temporary lambda or one with move-only captures can be
        // passed without a copy.
        mutate(Property::review, review_, std::forward<F>(change), &CleanupFeature::reviewChanged);
    }
    const std::optional<cleanup::CleanupProgress>& cleanupProgress() const { return cleanupProgress_; }
    // Taking the value by parameter and moving it on lets a caller give up its own object; passing
    // std::nullopt clears the progress.
    void setCleanupProgress(std::optional<cleanup::CleanupProgress> value) {
        assign<true>(Property::cleanupProgress, cleanupProgress_, std::move(value),
                     &CleanupFeature::cleanupProgressChanged);
    }
    template <class F>
    void mutateCleanupProgress(F&& change) {
        mutate(Property::cleanupProgress, cleanupProgress_, std::forward<F>(change),
               &CleanupFeature::cleanupProgressChanged);
    }
    const bool& isPuttingBack() const { return isPuttingBack_; }
    void setIsPuttingBack(bool value) {
        // Moving a bool is a plain copy; the call only keeps the same form as the other setters.
        assign<true>(Property::isPuttingBack, isPuttingBack_, std::move(value), &CleanupFeature::isPuttingBackChanged);
    }
    template <class F>
    void mutateIsPuttingBack(F&& change) {
        mutate(Property::isPuttingBack, isPuttingBack_, std::forward<F>(change), &CleanupFeature::isPuttingBackChanged);
    }
    const bool& isEmptyingTrash() const { return isEmptyingTrash_; }
    void setIsEmptyingTrash(bool value) {
        assign<true>(Property::isEmptyingTrash, isEmptyingTrash_, std::move(value),
                     &CleanupFeature::isEmptyingTrashChanged);
    }
    template <class F>
    void mutateIsEmptyingTrash(F&& change) {
        mutate(Property::isEmptyingTrash, isEmptyingTrash_, std::forward<F>(change),
               &CleanupFeature::isEmptyingTrashChanged);
    }
    const std::set<std::string>& quittingApps() const { return quittingApps_; }
    // Replaces the whole set. To add or drop one application, mutateQuittingApps works on the
    // existing set instead of building a new one.
    void setQuittingApps(std::set<std::string> value) {
        assign<true>(Property::quittingApps, quittingApps_, std::move(value), &CleanupFeature::quittingAppsChanged);
    }
    template <class F>
    void mutateQuittingApps(F&& change) {
        mutate(Property::quittingApps, quittingApps_, std::forward<F>(change), &CleanupFeature::quittingAppsChanged);
    }
    // An empty optional means there is no summary, which differs from a summary that reports
    // nothing.
    const std::optional<TrashSummary>& trashSummary() const { return trashSummary_; }
    void setTrashSummary(std::optional<TrashSummary> value) {
        assign<true>(Property::trashSummary, trashSummary_, std::move(value), &CleanupFeature::trashSummaryChanged);
    }
    template <class F>
    void mutateTrashSummary(F&& change) {
        mutate(Property::trashSummary, trashSummary_, std::forward<F>(change), &CleanupFeature::trashSummaryChanged);
    }
    const bool& showsEmptyTrashConfirmation() const { return showsEmptyTrashConfirmation_; }
    void setShowsEmptyTrashConfirmation(bool value) {
        assign<true>(Property::showsEmptyTrashConfirmation, showsEmptyTrashConfirmation_, std::move(value),
                     &CleanupFeature::showsEmptyTrashConfirmationChanged);
    }
    template <class F>
    void mutateShowsEmptyTrashConfirmation(F&& change) {
        mutate(Property::showsEmptyTrashConfirmation, showsEmptyTrashConfirmation_, std::forward<F>(change),
               &CleanupFeature::showsEmptyTrashConfirmationChanged);
    }
    const std::optional<cleanup::UserTrash::EmptyResult>& emptyTrashResult() const { return emptyTrashResult_; }
    void setEmptyTrashResult(std::optional<cleanup::UserTrash::EmptyResult> value) {
        assign<true>(Property::emptyTrashResult, emptyTrashResult_, std::move(value),
                     &CleanupFeature::emptyTrashResultChanged);
    }
    template <class F>
    void mutateEmptyTrashResult(F&& change) {
        mutate(Property::emptyTrashResult, emptyTrashResult_, std::forward<F>(change),
               &CleanupFeature::emptyTrashResultChanged);
    }
    const std::vector<HistoryRun>& history() const { return history_; }
    void setHistory(std::vector<HistoryRun> value) {
        assign<false>(Property::history, history_, std::move(value), &CleanupFeature::historyChanged);
    }
    template <class F>
    void mutateHistory(F&& change) {
        mutate(Property::history, history_, std::forward<F>(change), &CleanupFeature::historyChanged);
    }
    const std::set<std::string>& runningApps() const { return runningApps_; }
    void setRunningApps(std::set<std::string> value) {
        assign<true>(Property::runningApps, runningApps_, std::move(value), &CleanupFeature::runningAppsChanged);
    }
    template <class F>
    void mutateRunningApps(F&& change) {
        mutate(Property::runningApps, runningApps_, std::forward<F>(change), &CleanupFeature::runningAppsChanged);
    }
    const SnapshotPage& snapshotPage() const { return snapshotPage_; }
    void setSnapshotPage(SnapshotPage value) {
        assign<false>(Property::snapshotPage, snapshotPage_, std::move(value), &CleanupFeature::snapshotPageChanged);
    }
    template <class F>
    void mutateSnapshotPage(F&& change) {
        mutate(Property::snapshotPage, snapshotPage_, std::forward<F>(change), &CleanupFeature::snapshotPageChanged);
    }

Q_SIGNALS:
    void reviewChanged();
    void cleanupProgressChanged();
    void isPuttingBackChanged();
    void isEmptyingTrashChanged();
    void quittingAppsChanged();
    void trashSummaryChanged();
    void showsEmptyTrashConfirmationChanged();
    void emptyTrashResultChanged();
    void historyChanged();
    void runningAppsChanged();
    void snapshotPageChanged();

private:
    // The model can reach the fields directly, but a plain write to one of them passes by assign
    // and mutate and so emits no signal.
    friend class AppModel;
    AppModel& model_;
    // The optionals start empty, the flags false and the sets and the history empty, so a new
    // feature shows no review, progress or result until something is set.
    std::optional<CleanupReview> review_;
    std::optional<cleanup::CleanupProgress> cleanupProgress_;
    bool isPuttingBack_{false};
    bool isEmptyingTrash_{false};
    std::set<std::string> quittingApps_;
    std::optional<TrashSummary> trashSummary_;
    bool showsEmptyTrashConfirmation_{false};
    std::optional<cleanup::UserTrash::EmptyResult> emptyTrashResult_;
    std::vector<HistoryRun> history_;
    std::set<std::string> runningApps_;
    SnapshotPage snapshotPage_;
};

}  // namespace app

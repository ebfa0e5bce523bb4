/*
 * Holds the scan's state behind getters that return const references, so callers change it through
 * a set… call that replaces the value or a mutate… call that edits it in place. Both hand the
 * field to ObservedModel, which emits willChange, stores, emits didChange and then emits the
 * property's own signal. A setter and its mutate… twin must name the same Property case, field and
 * signal, or listeners would be told of the wrong property. The template argument of assign
 * decides whether storing an equal value stays silent.
 */
#pragma once
// The scan and document feature of the model: what is being scanned, the document shown, the
// space meter and report, the changes since the scan, the mounted volumes, whether the scan is being
// updated, and the breakdown tables.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/model/ModelTypes.h"
#include "app/model/ObservedModel.h"
#include "app/model/ScanDocument.h"
#include "app/model/SpaceMeter.h"
#include "space-accounting/SpaceReport.h"

namespace app {

class AppModel;

class ScanFeature final : public ObservedModel {
    Q_OBJECT

public:
    // Keeps a reference, so the model must outlive this feature. No QObject parent is passed, so
    // no parent deletes it.
    explicit ScanFeature(AppModel& model) : model_(model) {}

    const Activity& activity() const { return activity_; }
    void setActivity(Activity value) {
        assign<true>(Property::activity, activity_, std::move(value), &ScanFeature::activityChanged);
    }
    template <class F>
    void mutateActivity(F&& change) {
        // A slot connected directly to willChange still reads the old activity, and one connected
        // to didChange reads the new one. The change must not throw, since didChange and
        // activityChanged come after it.
        mutate(Property::activity, activity_, std::forward<F>(change), &ScanFeature::activityChanged);
    }
    const std::optional<LiveScan>& live() const { return live_; }
    void setLive(std::optional<LiveScan> value) {
        // With no equality test, setting std::nullopt twice in a row notifies twice.
        assign<false>(Property::live, live_, std::move(value), &ScanFeature::liveChanged);
    }
    template <class F>
    void mutateLive(F&& change) {
        mutate(Property::live, live_, std::forward<F>(change), &ScanFeature::liveChanged);
    }
    // The reference follows the field, so it shows another document after the next setDocument.
    // Copy the shared pointer to keep one document alive across a change.
    const std::shared_ptr<const ScanDocument>& document() const { return document_; }
    void setDocument(std::shared_ptr<const ScanDocument> value) {
        // Pointers could be compared, but the test is turned off: setting the same document again
        // still makes listeners refresh.
        assign<false>(Property::document, document_, std::move(value), &ScanFeature::documentChanged);
    }
    // The change receives the shared pointer, not the document. The document is const, so a change
    // can swap or reset the pointer but not edit the contents.
    template <class F>
    void mutateDocument(F&& change) {
        mutate(Property::document, document_, std::forward<F>(change), &ScanFeature::documentChanged);
    }
    const std::optional<SpaceMeter>& meter() const { return meter_; }
    void setMeter(std::optional<SpaceMeter> value) {
        assign<false>(Property::meter, meter_, std::move(value), &ScanFeature::meterChanged);
    }
    template <class F>
    void mutateMeter(F&& change) {
        mutate(Property::meter, meter_, std::forward<F>(change), &ScanFeature::meterChanged);
    }
    const std::optional<space_accounting::SpaceReport>& spaceReport() const { return spaceReport_; }
    void setSpaceReport(std::optional<space_accounting::SpaceReport> value) {
        assign<true>(Property::spaceReport, spaceReport_, std::move(value), &ScanFeature::spaceReportChanged);
    }
    template <class F>
    void mutateSpaceReport(F&& change) {
        mutate(Property::spaceReport, spaceReport_, std::forward<F>(change), &ScanFeature::spaceReportChanged);
    }
    const Changes& changes() const { return changes_; }
    void setChanges(Changes value) {
        assign<true>(Property::changes, changes_, std::move(value), &ScanFeature::changesChanged);
    }
    template <class F>
    void mutateChanges(F&& change) {
        mutate(Property::changes, changes_, std::forward<F>(change), &ScanFeature::changesChanged);
    }
    const std::vector<ScanLocation>& externalVolumes() const { return externalVolumes_; }
    void setExternalVolumes(std::vector<ScanLocation> value) {
        assign<true>(Property::externalVolumes, externalVolumes_, std::move(value),
                     &ScanFeature::externalVolumesChanged);
    }
    template <class F>
    void mutateExternalVolumes(F&& change) {
        mutate(Property::externalVolumes, externalVolumes_, std::forward<F>(change),
               &ScanFeature::externalVolumesChanged);
    }
    const bool& isUpdatingScan() const { return isUpdatingScan_; }
    void setIsUpdatingScan(bool value) {
        // This is a flag, not a counter: two calls with true and one with false leave it false,
        // and the second true emits nothing.
        assign<true>(Property::isUpdatingScan, isUpdatingScan_, std::move(value), &ScanFeature::isUpdatingScanChanged);
    }
    template <class F>
    void mutateIsUpdatingScan(F&& change) {
        mutate(Property::isUpdatingScan, isUpdatingScan_, std::forward<F>(change), &ScanFeature::isUpdatingScanChanged);
    }
    const BreakdownTables& tables() const { return tables_; }
    void setTables(BreakdownTables value) {
        assign<false>(Property::tables, tables_, std::move(value), &ScanFeature::tablesChanged);
    }
    template <class F>
    void mutateTables(F&& change) {
        mutate(Property::tables, tables_, std::forward<F>(change), &ScanFeature::tablesChanged);
    }

Q_SIGNALS:
    // The signals carry no value. A slot reads the getter, which already returns the stored value
    // because the signal is emitted last.
    void activityChanged();
    void liveChanged();
    void documentChanged();
    void meterChanged();
    void spaceReportChanged();
    void changesChanged();
    void externalVolumesChanged();
    void isUpdatingScanChanged();
    void tablesChanged();

private:
    // Lets AppModel reach the fields directly. Such a direct write emits nothing, so a change that
    // listeners must hear about has to go through set… or mutate….
    friend class AppModel;
    AppModel& model_;
    Activity activity_{Activity::idle};
    std::optional<LiveScan> live_;
    // Null until a document is set, so readers must test it first.
    std::shared_ptr<const ScanDocument> document_;
    std::optional<SpaceMeter> meter_;
    std::optional<space_accounting::SpaceReport> spaceReport_;
    Changes changes_{Changes::none()};
    std::vector<ScanLocation> externalVolumes_;
    bool isUpdatingScan_{false};
    BreakdownTables tables_;
};

}  // namespace app

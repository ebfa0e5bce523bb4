#pragma once
// Making a scan a document on the documents lane, and reading the space report of "/", each with
// its result handed to the main thread.

#include <memory>
#include <optional>
#include <utility>

#include "app/core/FeatureServices.h"
#include "app/core/ModelAsync.h"
#include "app/scan/ScanFeature.h"
#include "platform/ProcessResources.h"
#include "space-accounting/SpaceReport.h"

namespace app {

/// Makes the scan a document on the documents lane (the scan feature's matcher, which must be
/// built, and paint, the clock's now, a new revision), then hands it to `then(document)` on the
/// main thread.
template <class Then>
void buildDocument(ScanFeature& feature, node_model::DiskScan scan, Then&& then) {
    FeatureServices& services = feature.services();
    const std::int64_t revision = services.nextRevision();
    inLane(
        &services, Lane::documents,
        [scan = std::move(scan), matcher = *feature.matcher(), revision, now = services.environment().clock->now(),
         paint = feature.environment().paint]() mutable {
            auto document = std::make_shared<const ScanDocument>(
                ScanDocument::make(std::move(scan), matcher, revision, now, paint));
            // What the analysis needed only while it ran (and what was freed before it: a finished
            // walk, an earlier document) goes back to the system before the document is shown.
            platform::releaseFreeMemory();
            return document;
        },
        std::forward<Then>(then));
}

/// Reads the space report of "/" with the environment's reader on the background executor, then
/// hands it to `then(report)` on the main thread: none without a reader or when the read failed.
/// Reads may overlap and finish in any order: a read that a newer one started after hands on the
/// report the scan feature holds instead of its own, so that storing it changes nothing and an
/// older report never replaces a newer one.
template <class Then>
void readSpaceReport(ScanFeature& feature, Then&& then) {
    const std::uint64_t read = feature.beginSpaceReportRead();
    FeatureServices& services = feature.services();
    inBackground(
        &services,
        [load = services.environment().loadSpaceReport]() -> std::optional<space_accounting::SpaceReport> {
            if (!load) return std::nullopt;
            auto report = load("/");
            if (!report) return std::nullopt;
            return std::move(report).value();
        },
        [feature = &feature, read,
         then = std::forward<Then>(then)](std::optional<space_accounting::SpaceReport> report) mutable {
            if (!feature->isNewestSpaceReportRead(read)) report = feature->spaceReport();
            then(std::move(report));
        });
}

}  // namespace app

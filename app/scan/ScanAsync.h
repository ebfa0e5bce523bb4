#pragma once
// Making a scan a document on the model's documents lane, and reading the space report of "/", each
// with its result handed to the main thread.

#include <memory>
#include <optional>
#include <utility>

#include "app/core/AppCore.h"
#include "app/core/ModelAsync.h"
#include "app/scan/ScanFeature.h"
#include "platform/ProcessResources.h"
#include "space-accounting/SpaceReport.h"

namespace app {

/// Makes the scan a document on the documents lane (the model's matcher and paint, the
/// clock's now, a new revision), then hands it to `then(document)` on the main thread.
template <class Then>
void buildDocument(AppCore* model, node_model::DiskScan scan, Then&& then) {
    const std::int64_t revision = model->nextRevision();
    inLane(
        model, Lane::documents,
        [scan = std::move(scan), matcher = *model->matcher, revision, now = model->environment().clock->now(),
         paint = model->scan().environment().paint]() mutable {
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
/// report the model holds instead of its own, so that storing it changes nothing and an older
/// report never replaces a newer one.
template <class Then>
void readSpaceReport(AppCore* model, Then&& then) {
    const std::uint64_t read = model->scan().beginSpaceReportRead();
    inBackground(
        model,
        [load = model->environment().loadSpaceReport]() -> std::optional<space_accounting::SpaceReport> {
            if (!load) return std::nullopt;
            auto report = load("/");
            if (!report) return std::nullopt;
            return std::move(report).value();
        },
        [model, read, then = std::forward<Then>(then)](std::optional<space_accounting::SpaceReport> report) mutable {
            if (!model->scan().isNewestSpaceReportRead(read)) report = model->scan().spaceReport();
            then(std::move(report));
        });
}

}  // namespace app

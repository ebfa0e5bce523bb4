#pragma once
// How the model's operations hand work to the background and bring the result back to the main
// thread: the work runs on one of the model's lanes (ModelLanes.h), and its result is handed to the
// continuation on the main executor, only while the model still exists.

#include <QPointer>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "app/shell/AppModel.h"
#include "platform/ProcessResources.h"

namespace app {

/// Posts work for the model to its main executor; the work is dropped when the model is gone.
template <class F>
void onMain(AppModel* model, F&& work) {
    QPointer<AppModel> guard(model);
    model->environment().mainExecutor->post([guard, work = std::forward<F>(work)]() mutable {
        if (guard) work();
    });
}

/// Runs `work` on the lane, then `then(result)` on the main thread.
template <class Work, class Then>
void inLane(AppModel* model, Lane lane, Work&& work, Then&& then) {
    QPointer<AppModel> guard(model);
    auto main = model->environment().mainExecutor;
    model->laneExecutor(lane)->post(
        [guard, main, work = std::forward<Work>(work), then = std::forward<Then>(then)]() mutable {
            auto result = std::make_shared<std::decay_t<decltype(work())>>(work());
            main->post([guard, result, then = std::move(then)]() mutable {
                if (guard) then(std::move(*result));
            });
        });
}

/// Runs `work` on the general lane, then `then(result)` on the main thread.
template <class Work, class Then>
void inBackground(AppModel* model, Work&& work, Then&& then) {
    inLane(model, Lane::general, std::forward<Work>(work), std::forward<Then>(then));
}

/// Makes the scan a document on the documents lane (the model's matcher and paint, the
/// clock's now, a new revision), then hands it to `then(document)` on the main thread.
template <class Then>
void buildDocument(AppModel* model, node_model::DiskScan scan, Then&& then) {
    const std::int64_t revision = model->nextRevision();
    inLane(
        model, Lane::documents,
        [scan = std::move(scan), matcher = *model->matcher, revision, now = model->environment().clock->now(),
         paint = model->environment().scan.paint]() mutable {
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
void readSpaceReport(AppModel* model, Then&& then) {
    const std::uint64_t read = model->snapshots().beginSpaceReportRead();
    inBackground(
        model,
        [load = model->environment().loadSpaceReport]() -> std::optional<space_accounting::SpaceReport> {
            if (!load) return std::nullopt;
            auto report = load("/");
            if (!report) return std::nullopt;
            return std::move(report).value();
        },
        [model, read, then = std::forward<Then>(then)](std::optional<space_accounting::SpaceReport> report) mutable {
            if (!model->snapshots().isNewestSpaceReportRead(read)) report = model->scan().spaceReport();
            then(std::move(report));
        });
}

}  // namespace app

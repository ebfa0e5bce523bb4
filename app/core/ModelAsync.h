#pragma once
// How the model's operations hand work to the background and bring the result back to the main
// thread: the work runs on one of the model's lanes (ModelLanes.h), and its result is handed to the
// continuation on the main executor, only while the model still exists. The work holds the model
// by a ModelGuard, which a lane's thread may drop.

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "app/core/FeatureServices.h"
#include "app/core/ModelGuard.h"
#include "platform/ProcessResources.h"

namespace app {

/// Posts work for the model to its main executor; the work is dropped when the model is gone.
template <class F>
void onMain(FeatureServices* model, F&& work) {
    ModelGuard<FeatureServices> guard(model);
    model->environment().mainExecutor->post([guard, work = std::forward<F>(work)]() mutable {
        if (guard) work();
    });
}

/// Runs `work` on the lane, then `then(result)` on the main thread.
template <class Work, class Then>
void inLane(FeatureServices* model, Lane lane, Work&& work, Then&& then) {
    ModelGuard<FeatureServices> guard(model);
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
void inBackground(FeatureServices* model, Work&& work, Then&& then) {
    inLane(model, Lane::general, std::forward<Work>(work), std::forward<Then>(then));
}

}  // namespace app

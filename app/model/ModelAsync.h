#pragma once
// How the model's operations hand work to the background and bring the result back to the main
// thread: the work runs on the environment's background executor, and its result is handed to the
// continuation on the main executor, only while the model still exists.

#include <QPointer>
#include <memory>
#include <type_traits>
#include <utility>

#include "app/model/AppModel.h"

namespace app::detail {

template <class Work, class Then>
void offMain(AppModel* model, Work work, Then then) {
    QPointer<AppModel> self(model);
    auto main = model->environment().mainExecutor;
    model->environment().backgroundExecutor->post(
        [self, main, work = std::move(work), then = std::move(then)]() mutable {
            auto result = std::make_shared<std::decay_t<decltype(work())>>(work());
            main->post([self, result, then = std::move(then)]() mutable {
                if (self) then(std::move(*result));
            });
        });
}

/// Posts the closure to the main executor, to run only while the model still exists.
template <class F>
void onMain(AppModel* model, F work) {
    QPointer<AppModel> self(model);
    model->environment().mainExecutor->post([self, work = std::move(work)]() mutable {
        if (self) work();
    });
}

}  // namespace app::detail

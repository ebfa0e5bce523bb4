#pragma once
// The state the model's cleanup services keep beside the observed properties, and the small tools
// their sources share. Private to the app model's sources.

#include <QPointer>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include "app/model/AppModel.h"
#include "platform/Logger.h"
#include "rules/RuleCatalog.h"

namespace app {

struct AppModel::CleanupServices {
    struct PendingEdit {
        RelocationBuilder build;
        Done done;
    };
    /// Edits waiting for the gate, in arrival order.
    std::deque<PendingEdit> pendingEdits;
    bool gateConnected = false;

    /// Saves of "last.scan": the newest revision written, shared with the background saves.
    struct SaveOrder {
        std::mutex mutex;
        std::int64_t lastSaved = 0;
    };
    std::shared_ptr<SaveOrder> saves = std::make_shared<SaveOrder>();

    platform::Logger cleanupLog;
    platform::Logger helperLog;
    platform::Logger snapshotsLog;

    explicit CleanupServices(const std::string& subsystem)
        : cleanupLog(subsystem, "cleanup"), helperLog(subsystem, "helper"), snapshotsLog(subsystem, "snapshots") {}
};

/// Posts work for the model to its main executor; the work is dropped when the model is gone.
template <class F>
void onMain(AppModel* model, F&& work) {
    QPointer<AppModel> guard(model);
    model->environment().mainExecutor->post([guard, work = std::forward<F>(work)]() mutable {
        if (guard) work();
    });
}

/// Runs `work` on the background executor, then `then(result)` on the main thread.
template <class Work, class Then>
void inBackground(AppModel* model, Work&& work, Then&& then) {
    QPointer<AppModel> guard(model);
    auto main = model->environment().mainExecutor;
    model->environment().backgroundExecutor->post(
        [guard, main, work = std::forward<Work>(work), then = std::forward<Then>(then)]() mutable {
            auto result = std::make_shared<decltype(work())>(work());
            main->post([guard, result, then = std::move(then)]() mutable {
                if (guard) then(std::move(*result));
            });
        });
}

inline void run(const AppModel::Done& done) {
    if (done) done();
}

}  // namespace app

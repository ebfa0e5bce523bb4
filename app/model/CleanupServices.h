#pragma once
// The state the model's cleanup services keep beside the observed properties, and the small tools
// their sources share. Private to the app model's sources.

#include <QPointer>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include "app/model/AppModel.h"
#include "app/model/ModelAsync.h"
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

inline void run(const AppModel::Done& done) {
    if (done) done();
}

}  // namespace app

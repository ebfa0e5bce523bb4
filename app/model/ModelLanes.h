#pragma once
// The lanes the model's background work runs on. Each lane is one named thread that runs its work
// in the order posted; the lanes run apart from one another, so a search never waits behind a
// folder rescan, an emptying Trash or the change journal's check. Work whose lane is not given
// (tests give one background executor for everything) runs on the environment's background
// executor.

#include <memory>
#include <string_view>

#include "support/Executor.h"

namespace app {

enum class Lane {
    /// Everything without a lane of its own (reading the Trash, the history, the space report…).
    general,
    /// Making scan documents (the node index, the paint).
    documents,
    /// The pause between a keystroke and the search: a wait on the model's clock, nothing else.
    searchPause,
    /// Searching the names of the document.
    search,
    /// Rescanning folders, one after another.
    rescans,
    /// Emptying the Trash.
    trash,
    /// Asking the change journal what changed since the last scan.
    journal,
    /// Gathering a node's evidence for the inspector.
    evidence,
    /// Classifying growth for the map's growth colours, one document after another.
    growth,
    /// Making the highlight options of a document.
    highlights,
    /// Building the breakdown tables.
    tables,
    /// Reading and changing the privileged helper's state, in the order asked.
    helper,
    /// Deleting and thinning local snapshots and measuring the space they freed.
    snapshots,
    /// Reading the cleanup history and writing the space history.
    history,
    /// Putting items back from the Trash.
    putBack,
    /// Applying relocations to the scan and making the edited scan's document.
    relocation,
    /// Saving the scan as the last scan, in revision order.
    saving,
};

/// The name of the lane's thread ("model.search"; the general lane is "Model background work").
std::string_view laneName(Lane lane);

/// One executor per lane; a lane left empty runs on the environment's background executor.
struct ModelLanes {
    std::shared_ptr<support::Executor> documents;
    std::shared_ptr<support::Executor> searchPause;
    std::shared_ptr<support::Executor> search;
    std::shared_ptr<support::Executor> rescans;
    std::shared_ptr<support::Executor> trash;
    std::shared_ptr<support::Executor> journal;
    std::shared_ptr<support::Executor> evidence;
    std::shared_ptr<support::Executor> growth;
    std::shared_ptr<support::Executor> highlights;
    std::shared_ptr<support::Executor> tables;
    std::shared_ptr<support::Executor> helper;
    std::shared_ptr<support::Executor> snapshots;
    std::shared_ptr<support::Executor> history;
    std::shared_ptr<support::Executor> putBack;
    std::shared_ptr<support::Executor> relocation;
    std::shared_ptr<support::Executor> saving;

    /// The lane's executor, none for `general` or an empty lane.
    const std::shared_ptr<support::Executor>& executor(Lane lane) const;
    /// A serial queue of its own, named by `laneName`, for every lane.
    static ModelLanes standard();
};

}  // namespace app

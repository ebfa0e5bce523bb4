#pragma once
// The lanes the model's background work runs on. Each lane is one named thread that runs its work
// in the order posted; the lanes run apart from one another, so a search never waits behind a
// folder rescan, an emptying Trash or the change journal's check, and a scan start never waits
// behind a tool that does not answer. Work whose lane is not given (tests give one background
// executor for everything) runs on the environment's background executor.
//
// Every lane is declared once, in PARDLE_MODEL_LANES: its name in code and the name of its thread.
// Adding a line there adds the enum value, the executor and the thread.

#include <memory>
#include <string_view>

#include "support/Executor.h"

namespace app {

// clang-format off
#define PARDLE_MODEL_LANES(LANE)                                                                          \
    /* Making scan documents (the node index, the paint). */                                              \
    LANE(documents, "model.documents")                                                                    \
    /* Searching the names of the document. */                                                            \
    LANE(search, "model.search")                                                                          \
    /* Rescanning folders, one after another. */                                                          \
    LANE(rescans, "model.rescans")                                                                        \
    /* Emptying the Trash. */                                                                             \
    LANE(trash, "model.trash")                                                                            \
    /* Asking the change journal what changed since the last scan. */                                     \
    LANE(journal, "model.journal")                                                                        \
    /* Gathering a node's evidence for the inspector. */                                                  \
    LANE(evidence, "model.evidence")                                                                      \
    /* Classifying growth for the map's growth colours, one document after another. */                    \
    LANE(growth, "model.growth")                                                                          \
    /* Making the highlight options of a document. */                                                     \
    LANE(highlights, "model.highlight")                                                                   \
    /* Building the breakdown tables. */                                                                  \
    LANE(tables, "model.tables")                                                                          \
    /* Reading and changing the privileged helper's state, in the order asked. */                         \
    LANE(helper, "model.helper")                                                                          \
    /* Deleting and thinning local snapshots and measuring the space they freed. */                       \
    LANE(snapshots, "model.snapshots")                                                                    \
    /* Reading the cleanup history and writing the space history. */                                      \
    LANE(history, "model.history")                                                                        \
    /* Putting items back from the Trash. */                                                              \
    LANE(putBack, "model.putback")                                                                        \
    /* Applying relocations to the scan and making the edited scan's document. */                         \
    LANE(relocation, "model.relocate")                                                                    \
    /* Saving the scan as the last scan, in revision order. */                                            \
    LANE(saving, "model.saving")                                                                          \
    /* Reading a running scan's progress and colouring its growing map, a pass per timer. */              \
    LANE(progress, "model.progress")                                                                      \
    /* Asking the developer tools (docker, ollama…) what they hold; they may take long to answer. */      \
    LANE(tools, "model.tools")                                                                            \
    /* Asking the local model server whether it can explain (it may never answer). */                     \
    LANE(explainer, "model.explainer")                                                                    \
    /* Turning the agent on and off and reading its state over the session bus. */                        \
    LANE(agent, "model.agent")
// clang-format on

enum class Lane {
    /// Everything without a lane of its own (reading the Trash, the history, the space report…).
    general,
#define PARDLE_LANE_VALUE(name, thread) name,
    PARDLE_MODEL_LANES(PARDLE_LANE_VALUE)
#undef PARDLE_LANE_VALUE
};

/// The name of the lane's thread ("model.search"; the general lane is "Model background work").
std::string_view laneName(Lane lane);

/// One executor per lane; a lane left empty runs on the environment's background executor.
struct ModelLanes {
#define PARDLE_LANE_MEMBER(name, thread) std::shared_ptr<support::Executor> name;
    PARDLE_MODEL_LANES(PARDLE_LANE_MEMBER)
#undef PARDLE_LANE_MEMBER

    /// The lane's executor, none for `general` or an empty lane.
    const std::shared_ptr<support::Executor>& executor(Lane lane) const;
    /// A serial queue of its own, named by `laneName`, for every lane.
    static ModelLanes standard();
};

}  // namespace app

/*
 * Expands the PARDLE_MODEL_LANES list three times, for thread names, executor lookup and queue
 * creation, so a lane added there reaches all three. The general lane is handled by hand and gets
 * no queue here.
 */
#include "app/core/ModelLanes.h"

#include "support/SerialQueue.h"

namespace app {

std::string_view laneName(Lane lane) {
    switch (lane) {
        case Lane::general:
            return "Model background work";
#define PARDLE_LANE_NAME(name, thread) \
    case Lane::name:                   \
        return thread;
            PARDLE_MODEL_LANES(PARDLE_LANE_NAME)
#undef PARDLE_LANE_NAME
    }
    return "Model background work";
}

const std::shared_ptr<support::Executor>& ModelLanes::executor(Lane lane) const {
    // An empty pointer with static lifetime, so that the function can return a reference; callers
    // must test for it.
    static const std::shared_ptr<support::Executor> none;
    switch (lane) {
        case Lane::general:
            return none;
#define PARDLE_LANE_EXECUTOR(name, thread) \
    case Lane::name:                       \
        return name;
            PARDLE_MODEL_LANES(PARDLE_LANE_EXECUTOR)
#undef PARDLE_LANE_EXECUTOR
    }
    return none;
}

ModelLanes ModelLanes::standard() {
    ModelLanes lanes;
#define PARDLE_LANE_QUEUE(name, thread) lanes.name = std::make_shared<support::SerialQueue>(std::string(thread));
    PARDLE_MODEL_LANES(PARDLE_LANE_QUEUE)
#undef PARDLE_LANE_QUEUE
    return lanes;
}

}  // namespace app

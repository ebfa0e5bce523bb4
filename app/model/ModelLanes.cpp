#include "app/model/ModelLanes.h"

#include "support/SerialQueue.h"

namespace app {

std::string_view laneName(Lane lane) {
    switch (lane) {
        case Lane::general:
            return "Model background work";
        case Lane::documents:
            return "model.documents";
        case Lane::searchPause:
            return "model.pause";
        case Lane::search:
            return "model.search";
        case Lane::rescans:
            return "model.rescans";
        case Lane::trash:
            return "model.trash";
        case Lane::journal:
            return "model.journal";
        case Lane::evidence:
            return "model.evidence";
    }
    return "Model background work";
}

const std::shared_ptr<support::Executor>& ModelLanes::executor(Lane lane) const {
    static const std::shared_ptr<support::Executor> none;
    switch (lane) {
        case Lane::general:
            return none;
        case Lane::documents:
            return documents;
        case Lane::searchPause:
            return searchPause;
        case Lane::search:
            return search;
        case Lane::rescans:
            return rescans;
        case Lane::trash:
            return trash;
        case Lane::journal:
            return journal;
        case Lane::evidence:
            return evidence;
    }
    return none;
}

ModelLanes ModelLanes::standard() {
    auto queue = [](Lane lane) { return std::make_shared<support::SerialQueue>(std::string(laneName(lane))); };
    ModelLanes lanes;
    lanes.documents = queue(Lane::documents);
    lanes.searchPause = queue(Lane::searchPause);
    lanes.search = queue(Lane::search);
    lanes.rescans = queue(Lane::rescans);
    lanes.trash = queue(Lane::trash);
    lanes.journal = queue(Lane::journal);
    lanes.evidence = queue(Lane::evidence);
    return lanes;
}

}  // namespace app

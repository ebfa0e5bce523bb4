/*
 * Ties each Lane value to a thread name and to the ModelLanes field holding its executor. Both
 * switches spell out that mapping without a default case, so a compiler that checks enum switches
 * can point at a forgotten enumerator. A new lane therefore needs a case in both switches, a field
 * of its own and a line in standard(), which takes the queue's name from laneName.
 */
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
        case Lane::growth:
            return "model.growth";
        case Lane::highlights:
            return "model.highlight";
        case Lane::tables:
            return "model.tables";
        case Lane::helper:
            return "model.helper";
        case Lane::snapshots:
            return "model.snapshots";
        case Lane::history:
            return "model.history";
        case Lane::putBack:
            return "model.putback";
        case Lane::relocation:
            return "model.relocate";
        case Lane::saving:
            return "model.saving";
    }
    // Reached only by a value that matches no enumerator, such as one cast from an integer; it
    // gets the general lane's name.
    return "Model background work";
}

// The reference points at the field itself, so it lasts only as long as this ModelLanes; a caller
// that needs the executor for longer must copy the pointer.
const std::shared_ptr<support::Executor>& ModelLanes::executor(Lane lane) const {
    // The function returns a reference, so "no executor" needs an object that outlives the call; a
    // plain local would dangle.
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
        case Lane::growth:
            return growth;
        case Lane::highlights:
            return highlights;
        case Lane::tables:
            return tables;
        case Lane::helper:
            return helper;
        case Lane::snapshots:
            return snapshots;
        case Lane::history:
            return history;
        case Lane::putBack:
            return putBack;
        case Lane::relocation:
            return relocation;
        case Lane::saving:
            return saving;
    }
    return none;
}

ModelLanes ModelLanes::standard() {
    // Each call makes a separate queue, so two lanes never share one and a second standard() gives
    // independent queues with the same names.
    auto queue = [](Lane lane) { return std::make_shared<support::SerialQueue>(std::string(laneName(lane))); };
    ModelLanes lanes;
    lanes.documents = queue(Lane::documents);
    lanes.searchPause = queue(Lane::searchPause);
    lanes.search = queue(Lane::search);
    lanes.rescans = queue(Lane::rescans);
    lanes.trash = queue(Lane::trash);
    lanes.journal = queue(Lane::journal);
    lanes.evidence = queue(Lane::evidence);
    lanes.growth = queue(Lane::growth);
    lanes.highlights = queue(Lane::highlights);
    lanes.tables = queue(Lane::tables);
    lanes.helper = queue(Lane::helper);
    lanes.snapshots = queue(Lane::snapshots);
    lanes.history = queue(Lane::history);
    lanes.putBack = queue(Lane::putBack);
    lanes.relocation = queue(Lane::relocation);
    lanes.saving = queue(Lane::saving);
    return lanes;
}

}  // namespace app

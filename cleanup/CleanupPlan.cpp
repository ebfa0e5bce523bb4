/*
 * Implements the values of a cleanup plan: building item steps, forming step ids, adding up counts
 * and sizes, and converting to JSON and hashes. Nothing here touches the disk. A step holds either
 * trash targets or a command, and the helpers ask for the alternative they need instead of
 * assuming one. The totals work on a plain list of steps, so they serve a whole plan or a
 * selection from it. Refusal names have a single source in toString(), which the parser and the
 * JSON functions reuse.
 */
#include "cleanup/CleanupPlan.h"

#include <algorithm>

#include "support/Hash.h"

namespace cleanup {

namespace {

// The targets() method returns a reference, so the empty result for a command needs an object that
// outlives the call; a local vector would leave the caller with a dangling reference.
const std::vector<TrashTarget> noTargets;

}  // namespace

// Fills in a step for a whole item. The path is copied into measurePath before it is moved into
// path; in the other order measurePath would receive a moved-from string. The title stays unset,
// which makes displayTitle() fall back to the rule's title.
CleanupStep CleanupStep::item(std::int64_t itemIndex, rules::SharedRule rule, node_model::NodeID node, std::string path,
                              std::string logicalPath, node_model::NodeSizes sizes, Action action,
                              std::int64_t keptNestedItems) {
    CleanupStep step;
    step.id = itemStepID(itemIndex);
    step.itemIndex = itemIndex;
    step.rule = std::move(rule);
    step.node = node;
    step.measurePath = path;
    step.path = std::move(path);
    step.logicalPath = std::move(logicalPath);
    step.sizes = sizes;
    step.action = std::move(action);
    step.keptNestedItems = keptNestedItems;
    return step;
}

const std::vector<TrashTarget>& CleanupStep::targets() const {
    if (const auto* trash = std::get_if<Trash>(&action)) return trash->targets;
    return noTargets;
}

// A trash step is not partial, whatever its targets; just a command can carry the flag.
bool CleanupStep::isPartial() const {
    const auto* command = std::get_if<Command>(&action);
    return command && command->partial;
}

std::optional<AppReference> CleanupStep::appToQuit() const {
    const rules::Rule& r = rule;
    if (!r.removal.quitApp) return std::nullopt;
    AppReference app;
    // The name and the bundle identifier are chosen separately: an owner without an app name gives
    // the rule's title as the name but still supplies its identifier.
    app.name = r.owner && r.owner->app ? *r.owner->app : r.title;
    if (r.owner) app.bundleID = r.owner->bundleId;
    return app;
}

std::string itemStepID(std::int64_t itemIndex) {
    return "item:" + std::to_string(itemIndex);
}

// Item 3 and node 42 give "part:3:42". The node is part of the id because one item can have
// several parts, and ids must be unique within a plan.
std::string partStepID(std::int64_t itemIndex, node_model::NodeID node) {
    return "part:" + std::to_string(itemIndex) + ":" + std::to_string(node.value);
}

std::string toolStepID(const std::vector<std::string>& argv) {
    std::string id = "tool:";
    for (std::size_t i = 0; i < argv.size(); ++i) {
        // The space goes before each argument but the first, so {"tool", "clean"} gives "tool:tool
        // clean" with no trailing space.
        if (i > 0) id += ' ';
        id += argv[i];
    }
    return id;
}

std::string_view toString(CleanupPlan::Refusal refusal) noexcept {
    // There is no default case, so a compiler can warn when an enumerator is added and not
    // handled. The return after the switch covers values outside the enumeration.
    switch (refusal) {
        case CleanupPlan::Refusal::notRemovable:
            return "notRemovable";
        case CleanupPlan::Refusal::protected_:
            return "protected";
        case CleanupPlan::Refusal::scanRoot:
            return "scanRoot";
        case CleanupPlan::Refusal::notPartOfItem:
            return "notPartOfItem";
    }
    return "notRemovable";
}

std::optional<CleanupPlan::Refusal> refusalFromString(std::string_view text) noexcept {
    // Compares the text with the toString() form of each listed value, so the two directions
    // cannot drift apart. A new enumerator must be added to this list too, or its text will be
    // written but not read back.
    for (auto refusal : {CleanupPlan::Refusal::notRemovable, CleanupPlan::Refusal::protected_,
                         CleanupPlan::Refusal::scanRoot, CleanupPlan::Refusal::notPartOfItem}) {
        if (toString(refusal) == text) return refusal;
    }
    return std::nullopt;
}

std::int64_t itemCount(const std::vector<CleanupStep>& steps) {
    std::int64_t count = 0;
    for (const auto& step : steps) {
        // A trash step with three targets and one command give 3 + 1 = 4. A trash step without
        // targets adds nothing.
        count += step.isCommand() ? 1 : static_cast<std::int64_t>(step.targets().size());
    }
    return count;
}

node_model::NodeSizes plannedSizes(const std::vector<CleanupStep>& steps) {
    node_model::NodeSizes sum = node_model::NodeSizes::zero;
    for (const auto& step : steps) {
        // A partial command frees less than its sizes say, so adding it would promise too much.
        // With 100 bytes of trash, a full command of 40 and a partial one of 70, this gives 140
        // and partialSizes() gives 70; each step enters exactly one of the two sums.
        if (!step.isPartial()) sum += step.sizes;
    }
    return sum;
}

node_model::NodeSizes partialSizes(const std::vector<CleanupStep>& steps) {
    node_model::NodeSizes sum = node_model::NodeSizes::zero;
    for (const auto& step : steps) {
        if (step.isPartial()) sum += step.sizes;
    }
    return sum;
}

std::vector<AppReference> appsToQuit(const std::vector<CleanupStep>& steps) {
    std::vector<AppReference> apps;
    for (const auto& step : steps) {
        auto app = step.appToQuit();
        // Two references are the same when both name and identifier match, so equal names with
        // different identifiers stay separate. The linear search keeps the step order, which a set
        // would lose.
        if (app && std::find(apps.begin(), apps.end(), *app) == apps.end()) apps.push_back(std::move(*app));
    }
    return apps;
}

void to_json(support::json::Json& json, const AppReference& app) {
    json = support::json::Json::object();
    json["name"] = app.name;
    support::json::putOptional(json, "bundleID", app.bundleID);
}

void from_json(const support::json::Json& json, AppReference& app) {
    app.name = support::json::field<std::string>(json, "name");
    app.bundleID = support::json::optionalField<std::string>(json, "bundleID");
}

void to_json(support::json::Json& json, CleanupPlan::Refusal refusal) {
    json = std::string(toString(refusal));
}

void from_json(const support::json::Json& json, CleanupPlan::Refusal& refusal) {
    // The type is checked first because the string is then read by reference. The code below each
    // check relies on fail() not returning, and the target is assigned after both checks have
    // passed, so a bad value leaves it unchanged.
    if (!json.is_string()) support::json::fail("expected a refusal string");
    auto decoded = refusalFromString(json.get_ref<const std::string&>());
    if (!decoded) support::json::fail("unknown refusal \"" + json.get<std::string>() + "\"");
    refusal = *decoded;
}

std::size_t hashValue(const rules::RuleMatchOptions& options) {
    return support::hashValues(options.kind, options.siblings, options.contains, options.exclude, options.minSize,
                               options.unchangedDays);
}

std::size_t hashValue(const CleanupPart& part) {
    return support::hashValues(part.itemIndex, part.node, part.title);
}

std::size_t hashValue(const AppReference& app) {
    return support::hashValues(app.name, app.bundleID);
}

std::size_t hashValue(const TrashTarget& target) {
    // The conditions are hashed to a number first and kept optional, so a target without
    // conditions is told apart from one whose options are all unset.
    const std::optional<std::size_t> conditions =
        target.conditions ? std::optional(hashValue(*target.conditions)) : std::nullopt;
    return support::hashValues(target.node, target.path, target.logicalPath, target.kind, target.sizes, conditions);
}

std::size_t hashValue(const CleanupStep::Action& action) {
    if (const auto* trash = std::get_if<CleanupStep::Trash>(&action))
        return support::hashValues(action.index(), trash->targets);
    // With two alternatives, whatever is not Trash must be Command. A third alternative would make
    // std::get throw, and the std::hash wrapper for steps is noexcept, so the program would end;
    // extend this function along with the variant. The index is hashed as well, to keep the two
    // kinds apart.
    const auto& command = std::get<CleanupStep::Command>(action);
    return support::hashValues(action.index(), command.argv, command.partial, command.asAdministrator);
}

std::size_t hashValue(const CleanupStep& step) {
    return support::hashValues(step.id, step.itemIndex, step.rule.get(), step.node, step.path, step.logicalPath,
                               step.sizes, hashValue(step.action), step.keptNestedItems, step.title, step.measurePath);
}

std::size_t hashValue(const CleanupPlan::Refused& refused) {
    return support::hashValues(refused.itemIndex, refused.reason);
}

}  // namespace cleanup

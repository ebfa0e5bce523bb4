#pragma once
// What a cleanup will do before anything on disk is touched: the parts of chosen items cleaned
// instead of whole items, the files and folders that go to the Trash, the tool commands that run,
// the applications to quit first, and the chosen items that are refused and why.
//
// Every value names nodes by NodeID and chosen items by their index into the scan's analysis, so a
// plan means something only together with the scan (node table and analysis) it was made from.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "node-model/NodeValues.h"
#include "rules/RuleAnalysis.h"
#include "rules/RuleModel.h"
#include "support/Json.h"

namespace cleanup {

/// A node inside a chosen item that is cleaned instead of the whole item.
struct CleanupPart {
    std::int64_t itemIndex = 0;  ///< index of the enclosing item in the analysis' items
    node_model::NodeID node;     ///< must lie strictly inside the item and outside its nested items
    std::string title;           ///< the caller's label; the title of the part's step

    friend bool operator==(const CleanupPart&, const CleanupPart&) = default;
};

/// An application that must not be running while a step runs.
struct AppReference {
    std::string name;
    std::optional<std::string> bundleID;

    friend bool operator==(const AppReference&, const AppReference&) = default;
};

/// One file-system object to be moved to the Trash.
struct TrashTarget {
    node_model::NodeID node;
    std::string path;         ///< absolute path on disk, used for every file-system call
    std::string logicalPath;  ///< catalog form of path ("~" for the home folder), used for the never-remove test
    node_model::NodeKind kind = node_model::NodeKind::file;
    node_model::NodeSizes sizes;
    /// The rule's match options, present only on the target of a whole item's own node when its rule
    /// has a size or age condition: they must still hold when the object is moved.
    std::optional<rules::RuleMatchOptions> conditions;

    friend bool operator==(const TrashTarget&, const TrashTarget&) = default;
};

/// One unit of a plan: a whole item, a part of an item, or a developer tool's own command.
struct CleanupStep {
    struct Trash {
        std::vector<TrashTarget> targets;  ///< ascending by node
        friend bool operator==(const Trash&, const Trash&) = default;
    };
    struct Command {
        std::vector<std::string> argv;  ///< program first
        bool partial = false;           ///< the command frees only part of what `sizes` describes
        /// Run with an administrator's rights (through the launcher that asks for them), as the user
        /// confirmed for a command this user cannot run alone.
        bool asAdministrator{};
        friend bool operator==(const Command&, const Command&) = default;
    };
    using Action = std::variant<Trash, Command>;

    std::string id;  ///< "item:<index>", "part:<index>:<node>" or "tool:<argv joined by spaces>"
    std::optional<std::int64_t> itemIndex;
    rules::SharedRule rule;  ///< the rule, whole, shared by the steps that name it
    std::optional<node_model::NodeID> node;
    std::string path;
    std::string logicalPath;
    node_model::NodeSizes sizes;
    Action action;
    std::int64_t keptNestedItems = 0;  ///< analysis items left alone because they are items of their own
    std::optional<std::string> title;
    std::optional<std::string> measurePath;  ///< the path measured around a command

    /// An item step: id "item:<index>", index and node present, no title, measured at its path.
    static CleanupStep item(std::int64_t itemIndex, rules::SharedRule rule, node_model::NodeID node, std::string path,
                            std::string logicalPath, node_model::NodeSizes sizes, Action action,
                            std::int64_t keptNestedItems);

    /// The targets of a trash step; empty for a command.
    const std::vector<TrashTarget>& targets() const;
    bool isCommand() const { return std::holds_alternative<Command>(action); }
    bool isPartial() const;
    /// The application to quit first when the rule's removal asks for it: named by the rule owner's
    /// app (else the rule's title), with the owner's bundle identifier when it has one.
    std::optional<AppReference> appToQuit() const;
    /// The step's own title, else the rule's.
    const std::string& displayTitle() const { return title ? *title : rule->title; }

    friend bool operator==(const CleanupStep&, const CleanupStep&) = default;
};

/// Step identifiers, numbers in decimal.
std::string itemStepID(std::int64_t itemIndex);
std::string partStepID(std::int64_t itemIndex, node_model::NodeID node);
std::string toolStepID(const std::vector<std::string>& argv);

struct CleanupPlan {
    /// Why a chosen item or part gets no step.
    enum class Refusal { notRemovable, protected_, scanRoot, notPartOfItem };

    struct Refused {
        std::int64_t itemIndex = 0;
        Refusal reason = Refusal::notRemovable;
        friend bool operator==(const Refused&, const Refused&) = default;
    };

    std::vector<CleanupStep> steps;  ///< in plan order, ids unique
    std::vector<Refused> refused;

    friend bool operator==(const CleanupPlan&, const CleanupPlan&) = default;
};

/// "notRemovable", "protected", "scanRoot", "notPartOfItem".
std::string_view toString(CleanupPlan::Refusal refusal) noexcept;
std::optional<CleanupPlan::Refusal> refusalFromString(std::string_view text) noexcept;

// ---- derived values of a list of steps ----

/// 1 for each command, the number of targets for each trash step.
std::int64_t itemCount(const std::vector<CleanupStep>& steps);
/// The sum of the sizes of every step except partial commands.
node_model::NodeSizes plannedSizes(const std::vector<CleanupStep>& steps);
/// The sum of the sizes of the partial commands only.
node_model::NodeSizes partialSizes(const std::vector<CleanupStep>& steps);
/// The distinct applications to quit, in step order, first occurrence kept.
std::vector<AppReference> appsToQuit(const std::vector<CleanupStep>& steps);

// ---- JSON ----

/// {"name": ..., "bundleID": ...}, "bundleID" only when present.
void to_json(support::json::Json& json, const AppReference& app);
void from_json(const support::json::Json& json, AppReference& app);
/// The bare string value.
void to_json(support::json::Json& json, CleanupPlan::Refusal refusal);
void from_json(const support::json::Json& json, CleanupPlan::Refusal& refusal);

// ---- hashing (over every field, in declaration order) ----

std::size_t hashValue(const rules::RuleMatchOptions& options);
std::size_t hashValue(const CleanupPart& part);
std::size_t hashValue(const AppReference& app);
std::size_t hashValue(const TrashTarget& target);
std::size_t hashValue(const CleanupStep::Action& action);
std::size_t hashValue(const CleanupStep& step);
std::size_t hashValue(const CleanupPlan::Refused& refused);

}  // namespace cleanup

template <>
struct std::hash<cleanup::CleanupPart> {
    std::size_t operator()(const cleanup::CleanupPart& v) const noexcept { return cleanup::hashValue(v); }
};
template <>
struct std::hash<cleanup::AppReference> {
    std::size_t operator()(const cleanup::AppReference& v) const noexcept { return cleanup::hashValue(v); }
};
template <>
struct std::hash<cleanup::TrashTarget> {
    std::size_t operator()(const cleanup::TrashTarget& v) const noexcept { return cleanup::hashValue(v); }
};
template <>
struct std::hash<cleanup::CleanupStep> {
    std::size_t operator()(const cleanup::CleanupStep& v) const noexcept { return cleanup::hashValue(v); }
};
template <>
struct std::hash<cleanup::CleanupPlan::Refused> {
    std::size_t operator()(const cleanup::CleanupPlan::Refused& v) const noexcept { return cleanup::hashValue(v); }
};

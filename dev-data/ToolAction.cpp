/*
 * Turns a tool's clean-up command into display text, a boundary-keeping key, a hash and a cleanup
 * plan step, and checks names meant for its arguments. The two name checks are static and are not
 * called by the other methods here, so code that builds an argument vector has to apply them
 * itself. Building a step needs the catalog's rule; the tree and the analysis only add links to a
 * node and an item.
 */
#include "dev-data/ToolAction.h"

#include <unicode/uchar.h>

#include <unordered_map>

#include "dev-data/Text.h"
#include "support/Hash.h"
#include "support/Unicode.h"

namespace dev_data {

std::string ToolAction::id() const {
    return cleanup::toolStepID(argv);
}

// {"a b"} gives "3:a b" while {"a", "b"} gives "1:a1:b", though both show the same id.
std::string ToolAction::identityKey() const {
    std::string key;
    for (const auto& argument : argv) {
        key += std::to_string(argument.size());
        key += ':';
        key += argument;
    }
    return key;
}

bool ToolAction::isSafeArgument(std::string_view text) {
    auto scalars = text::scalars(text);
    if (scalars.empty()) return false;
    // Together with the ASCII test below, this leaves only an ASCII letter or digit in front, so a
    // name cannot start with "-" and be read as an option.
    const auto category = u_charType(static_cast<UChar32>(scalars.front()));
    const bool alphanumeric = (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK) & U_MASK(category);
    if (!alphanumeric) return false;
    if (support::graphemeCount(text) > 300) return false;
    static constexpr std::string_view allowed = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-:/";
    for (char32_t c : scalars) {
        // The range test must come first: narrowing to char could turn a scalar such as U+0141
        // into "A".
        if (c > 0x7F || allowed.find(static_cast<char>(c)) == std::string_view::npos) return false;
    }
    return text.find("..") == std::string_view::npos;
}

bool ToolAction::isUUID(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

std::optional<cleanup::CleanupStep> ToolAction::cleanupStep(const rules::RuleCatalog& catalog,
                                                            const rules::PathContext& context,
                                                            const node_model::NodeTable* tree,
                                                            const rules::RuleAnalysis* analysis) const {
    auto rule = catalog.rule(ruleID);
    if (!rule) return std::nullopt;

    // An absent tree or unknown path leaves the node and item index empty, but the step is still
    // made.
    std::optional<node_model::NodeID> node;
    if (tree) node = tree->nodeAtPath(path);

    std::optional<std::int64_t> itemIndex;
    if (node && analysis) {
        std::unordered_map<std::uint32_t, std::int64_t> itemOfNode;
        const auto& items = analysis->items();
        for (std::size_t i = 0; i < items.size(); ++i)
            itemOfNode.try_emplace(items[i].node.value, static_cast<std::int64_t>(i));
        std::optional<node_model::NodeID> at = node;
        // The search starts at the node itself and climbs. If only /a is an item, at index 4, an
        // action on /a/b/c gets 4.
        while (at) {
            if (auto found = itemOfNode.find(at->value); found != itemOfNode.end()) {
                itemIndex = found->second;
                break;
            }
            at = tree->parent(*at);
        }
    }

    cleanup::CleanupStep step;
    step.id = id();
    step.itemIndex = itemIndex;
    step.rule = rules::SharedRule(std::make_shared<const rules::Rule>(std::move(*rule)));
    step.node = node;
    step.path = path;
    step.logicalPath = context.abbreviate(path);
    step.sizes = node_model::NodeSizes{bytes, bytes, 0};
    step.action = cleanup::CleanupStep::Command{argv, false};
    step.keptNestedItems = 0;
    step.title = title;
    step.measurePath = measurePath;
    return step;
}

}  // namespace dev_data

// Covers the same seven fields as the defaulted equality, so equal actions hash alike. Hashing a
// field that equality ignores would break that.
std::size_t std::hash<dev_data::ToolAction>::operator()(const dev_data::ToolAction& action) const noexcept {
    return support::hashValues(action.argv, action.ruleID, action.title, action.path, action.measurePath, action.bytes,
                               action.safety);
}

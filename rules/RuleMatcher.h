#pragma once
// Matches the nodes of a scanned tree, or single live paths, to the one catalog rule that
// explains each. Patterns are compiled once; names advance match states one path component at a
// time, and the patterns that complete at a name are resolved to at most one winning rule.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "node-model/NodeTable.h"
#include "rules/Denylist.h"
#include "rules/PathContext.h"
#include "rules/PathPattern.h"
#include "rules/RuleCatalog.h"
#include "support/Date.h"
#include "support/Hash.h"

namespace rules {

/// A position in one compiled pattern: the component the next name must match.
struct MatchState {
    std::int32_t pattern = 0;
    std::int32_t index = 0;
    friend bool operator==(const MatchState&, const MatchState&) = default;
};

/// The matcher's walking state at one folder.
struct MatchCursor {
    std::vector<MatchState> states;
    bool isActive() const noexcept { return !states.empty(); }
    friend bool operator==(const MatchCursor&, const MatchCursor&) = default;
};

/// One matched node and the index of its rule in the catalog's rules.
struct RuleMatch {
    node_model::NodeID node;
    std::int64_t ruleIndex = 0;
    friend bool operator==(const RuleMatch&, const RuleMatch&) = default;
};

/// The deepest rule match along a live path.
struct PathMatch {
    Rule rule;
    std::string itemPath;
    friend bool operator==(const PathMatch&, const PathMatch&) = default;
};

/// The verdict on one absolute path from the live file system.
struct PathVerdict {
    std::string path;
    std::string logicalPath;
    std::optional<PathMatch> match;
    bool neverRemoved = false;
    bool isInUserFolder = false;
    bool isRemovable = false;
    bool isPreselected = false;
    friend bool operator==(const PathVerdict&, const PathVerdict&) = default;
};

/// Whether the file system reports the item as a cloud (iCloud) item. This system has no such
/// service, so nothing is one.
bool isUbiquitousItem(std::string_view path);

class RuleMatcher {
public:
    struct Step {
        MatchCursor cursor;
        std::optional<std::int64_t> ruleIndex;
        friend bool operator==(const Step&, const Step&) = default;
    };

    /// Compiles the catalog. Never fails.
    RuleMatcher(RuleCatalog catalog, PathContext context, Denylist denylist, support::Date now);

    const RuleCatalog& catalog() const noexcept { return compiled_->catalog; }
    const PathContext& context() const noexcept { return compiled_->context; }
    const Denylist& denylist() const noexcept { return compiled_->denylist; }
    support::Date now() const noexcept { return now_; }
    void setNow(support::Date now) noexcept { now_ = now; }
    const std::vector<CompiledPattern>& patterns() const noexcept { return compiled_->patterns; }
    const std::vector<std::vector<NamePattern>>& siblingPatterns() const noexcept { return compiled_->siblings; }
    const std::vector<std::vector<NamePattern>>& containsPatterns() const noexcept { return compiled_->contains; }
    const std::vector<MatchState>& initialStates() const noexcept { return compiled_->initialStates; }

    // ---- the tree match ----

    /// Every matched node of the table: the root's match first, then depth-first.
    std::vector<RuleMatch> matchTree(const node_model::NodeTable& table) const;
    /// Whether the rule (by its index in the catalog) would take the node as an item were no other
    /// rule to take the node itself: down to its folder the walk is the tree match's (what any rule
    /// takes on the way ends the "**" inside it, an exclude of the rule ends the rule), and at the
    /// node the rule's paths, excludes and conditions are asked alone. A node a more specific rule
    /// took can answer true: what a page that lists everything one rule stands for needs. The
    /// scan's root never does.
    bool ruleTakes(std::int64_t ruleIndex, node_model::NodeID node, const node_model::NodeTable& table) const;

    // ---- states and resolution ----

    /// Appends the positions reachable at component i of pattern p.
    void addState(std::int32_t pattern, std::int32_t index, std::vector<MatchState>& states) const;
    /// The states after one name and the patterns completed at it.
    std::pair<std::vector<MatchState>, std::vector<std::int32_t>> advance(const std::vector<MatchState>& states,
                                                                          std::string_view name) const;
    /// Picks at most one rule among the completed patterns and prunes the states in place.
    std::optional<std::int64_t> resolve(std::vector<MatchState>& states, const std::vector<std::int32_t>& completed,
                                        const std::function<bool(const CompiledPattern&)>& optionsCheck) const;
    /// The options check on a scanned node.
    bool optionsHold(const CompiledPattern& pattern, node_model::NodeID node, const node_model::NodeTable& table) const;
    /// The options check against the live file system. For a folder the size condition is left out
    /// (the folder entry's size says nothing of its contents); the dataless and age conditions stay.
    bool optionsHoldAtPath(const CompiledPattern& pattern, const std::string& path) const;
    /// The package and cloud test of the size and age options.
    bool isPlainLocalItem(std::string_view path) const;

    // ---- cursors ----

    Step cursorForPath(std::string_view path) const;
    Step step(const MatchCursor& cursor, std::string_view name, const std::function<std::string()>& itemPath) const;
    std::set<std::int64_t> liveRuleIndices(const MatchCursor& cursor) const;
    bool hasIncludeWithoutGlobstar(const MatchCursor& cursor) const;

    // ---- single paths ----

    std::optional<PathMatch> matchPath(std::string_view path) const;
    /// The verdict on one absolute path. A path that is relative or has an empty, "." or ".."
    /// component is refused: no match, never removed, neither removable nor pre-selected.
    PathVerdict verdict(std::string_view path) const;
    bool isRemovable(const Rule& rule, std::string_view logicalPath) const;
    bool isPreselected(const Rule& rule, std::string_view logicalPath) const;

private:
    struct FlatComponent {
        enum Kind : std::uint8_t { literal, glob, globstar } kind = literal;
        bool isLast = false;
        const NamePattern* name = nullptr;
    };
    struct Compiled {
        RuleCatalog catalog;
        PathContext context;
        Denylist denylist;
        std::vector<CompiledPattern> patterns;
        std::vector<std::vector<NamePattern>> siblings;
        std::vector<std::vector<NamePattern>> contains;
        std::vector<MatchState> initialStates;
        std::vector<std::uint32_t> componentStart;  ///< per pattern, its first entry in `components`
        std::vector<FlatComponent> components;
        Compiled(RuleCatalog c, PathContext x, Denylist d)
            : catalog(std::move(c)), context(std::move(x)), denylist(std::move(d)) {}
    };

    void advanceInto(const MatchState* begin, const MatchState* end, std::string_view name,
                     std::vector<MatchState>& states, std::vector<std::int32_t>& completed) const;
    template <class Check>
    std::optional<std::int64_t> resolveWith(std::vector<MatchState>& states, const std::vector<std::int32_t>& completed,
                                            Check&& check) const;
    template <class Visit>
    std::optional<std::int64_t> walkPath(std::string_view path, std::vector<MatchState>& states, Visit&& visit) const;

    std::shared_ptr<const Compiled> compiled_;
    support::Date now_;
};

}  // namespace rules

template <>
struct std::hash<rules::RuleMatch> {
    std::size_t operator()(const rules::RuleMatch& match) const noexcept {
        return support::hashValues(match.node, match.ruleIndex);
    }
};

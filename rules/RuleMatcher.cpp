/*
 * Runs the catalog's path patterns side by side, as a set of states that each name a pattern and
 * the component it waits for. The constructor compiles the patterns and the states at the root.
 * From then on advanceInto takes the states through one name and lists the patterns completed
 * there, and resolveWith picks at most one rule and trims the states that go on below. The tree
 * match, the path walk and the cursor steps all repeat this pair; they differ in whether match
 * options are tested on the node table or on the file system. The verdict on a path adds the
 * denylist to the result of the walk.
 */
#include "rules/RuleMatcher.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/fsops/FileOps.h"
#include "platform/fsops/FolderCalls.h"
#include "support/Paths.h"

namespace rules {

using node_model::NodeID;
using node_model::NodeKind;
using node_model::NodeTable;

namespace {

/// Suffixes of the packages, libraries and bundles that "**" never crosses.
const std::array<std::string, 27>& globstarStopSuffixes() {
    // Built once, with the dot in front, so that "Photos.app" ends in a suffix but "myapp"
    // doesn't.
    static const std::array<std::string, 27> suffixes = [] {
        constexpr std::array<const char*, 27> extensions{
            "app",           "appex", "aplibrary",    "band",          "bundle",      "fcpbundle", "framework",
            "imovielibrary", "key",   "kext",         "logicx",        "lrlibrary",   "macvm",     "musiclibrary",
            "numbers",       "pages", "photolibrary", "photoslibrary", "plugin",      "pvm",       "rtfd",
            "sparsebundle",  "utm",   "vmwarevm",     "xcarchive",     "xcframework", "xpc"};
        std::array<std::string, 27> result;
        for (std::size_t i = 0; i < extensions.size(); ++i) result[i] = std::string(".") + extensions[i];
        return result;
    }();
    return suffixes;
}

// Refuses hidden names and names with one of the suffixes. The comparison is by bytes, so "X.APP"
// is entered while "X.app" is not.
bool globstarMayEnter(std::string_view name) {
    if (!name.empty() && name[0] == '.') return false;
    for (const auto& suffix : globstarStopSuffixes()) {
        if (name.size() > suffix.size() && name.ends_with(suffix)) return false;
    }
    return true;
}

/// The names of a folder's entries ("." and ".." left out); a folder that cannot be listed is empty.
template <class Visit>
bool anyEntry(const std::string& folder, Visit&& visit) {
    auto opened = platform::openFolder(folder.empty() ? "/" : folder);
    if (!opened) return false;
    bool found = false;
    (void)platform::visitFolderNames(std::move(*opened), [&](const char* name) {
        // found is overwritten for each name, so the listing has to stop at the first hit; the
        // false returned below asks for that.
        found = visit(std::string_view(name));
        return !found;
    });
    return found;
}

// An empty list matches nothing. Callers therefore test for an empty list first, where it means
// that there is no condition.
bool anyMatches(const std::vector<NamePattern>& patterns, std::string_view name) {
    for (const auto& pattern : patterns) {
        if (pattern.matches(name)) return true;
    }
    return false;
}

/// Whether a path is absolute and every component is a plain name (no empty, "." or "..").
bool isPlainAbsolutePath(std::string_view path) {
    if (path.empty() || path[0] != '/') return false;
    // Without this line the root would be split into one empty component and refused.
    if (path == "/") return true;
    std::string_view rest = path.substr(1);
    while (true) {
        auto slash = rest.find('/');
        std::string_view component = rest.substr(0, slash);
        // An empty component also stands for a doubled or a trailing slash, so "/a//b" and "/a/"
        // are refused. The test comes before the end check so that the last component is covered
        // too.
        if (component.empty() || component == "." || component == "..") return false;
        if (slash == std::string_view::npos) return true;
        rest.remove_prefix(slash + 1);
    }
}

}  // namespace

bool isUbiquitousItem(std::string_view) {
    return false;
}

// Each path and each exclusion becomes one pattern per brace alternative, tagged with the index of
// its rule. A rule with the path "{a,b}/c" thus contributes two patterns that compete under the
// same index.
RuleMatcher::RuleMatcher(RuleCatalog catalog, PathContext context, Denylist denylist, support::Date now) : now_(now) {
    auto compiled = std::make_shared<Compiled>(std::move(catalog), std::move(context), std::move(denylist));
    const auto& rules = compiled->catalog.rules();
    for (std::size_t r = 0; r < rules.size(); ++r) {
        const Rule& rule = rules[r];
        for (const auto& path : rule.paths) {
            for (const auto& expanded : braceExpansion(path))
                compiled->patterns.emplace_back(static_cast<std::int64_t>(r), compiled->context.expand(expanded),
                                                false);
        }
        for (const auto& path : rule.match.exclude) {
            for (const auto& expanded : braceExpansion(path))
                compiled->patterns.emplace_back(static_cast<std::int64_t>(r), compiled->context.expand(expanded), true);
        }
        auto names = [](const std::vector<std::string>& texts) {
            std::vector<NamePattern> result;
            for (const auto& text : texts) {
                for (const auto& expanded : braceExpansion(text)) result.emplace_back(expanded);
            }
            return result;
        };
        // One list is added per rule, even an empty one, so that both vectors can be indexed by
        // the rule index.
        compiled->siblings.push_back(names(rule.match.siblings));
        compiled->contains.push_back(names(rule.match.contains));
    }
    // Pattern and component numbers are stored as 32-bit signed integers in the states, and
    // 0x7FFFFFFF is the largest of these.
    PARDLE_PRECONDITION(compiled->patterns.size() <= 0x7FFFFFFF);
    // Puts the components of all patterns into one array. If the first two patterns have 3 and 2
    // components, their starts are 0 and 3, and component 1 of the second is at position 4. This
    // must wait until the pattern list is complete, because the entries keep pointers to names
    // inside it.
    for (const auto& pattern : compiled->patterns) {
        PARDLE_PRECONDITION(pattern.components.size() <= 0x7FFFFFFF);
        compiled->componentStart.push_back(static_cast<std::uint32_t>(compiled->components.size()));
        for (std::size_t i = 0; i < pattern.components.size(); ++i) {
            FlatComponent flat;
            flat.isLast = i + 1 == pattern.components.size();
            if (auto name = std::get_if<NamePattern>(&pattern.components[i])) {
                // Segments are the pieces between "*" characters, so a single segment means there
                // is no "*" and a plain byte comparison will do.
                flat.kind = name->segments.size() == 1 ? FlatComponent::literal : FlatComponent::glob;
                flat.name = name;
            } else {
                flat.kind = FlatComponent::globstar;
            }
            compiled->components.push_back(flat);
        }
    }
    // addState reads the patterns through compiled_, so the member has to be set before the
    // initial states can be computed.
    compiled_ = std::move(compiled);
    std::vector<MatchState> initial;
    for (std::size_t p = 0; p < compiled_->patterns.size(); ++p) addState(static_cast<std::int32_t>(p), 0, initial);
    // The object was created non-const, so writing through the cast is allowed. It happens once,
    // before the constructor returns and any copy of the matcher can share the data.
    std::const_pointer_cast<Compiled>(compiled_)->initialStates = std::move(initial);
}

void RuleMatcher::addState(std::int32_t pattern, std::int32_t index, std::vector<MatchState>& states) const {
    const auto& components = compiled_->patterns[static_cast<std::size_t>(pattern)].components;
    auto count = static_cast<std::int32_t>(components.size());
    while (index < count) {
        states.push_back({pattern, index});
        if (!std::holds_alternative<Globstar>(components[static_cast<std::size_t>(index)])) break;
        ++index;
    }
}

// Appends to both outputs without clearing them, which is left to the caller. The input range must
// not lie in the output vector, whose storage can move as it grows.
void RuleMatcher::advanceInto(const MatchState* begin, const MatchState* end, std::string_view name,
                              std::vector<MatchState>& states, std::vector<std::int32_t>& completed) const {
    const Compiled& c = *compiled_;
    int mayEnter = -1;  // decided once, on first need
    for (const MatchState* s = begin; s != end; ++s) {
        const std::uint32_t start = c.componentStart[static_cast<std::size_t>(s->pattern)];
        const FlatComponent& component = c.components[start + static_cast<std::uint32_t>(s->index)];
        switch (component.kind) {
            case FlatComponent::globstar:
                if (mayEnter < 0) mayEnter = globstarMayEnter(name) ? 1 : 0;
                if (mayEnter) addState(s->pattern, s->index, states);
                break;
            case FlatComponent::literal: {
                const std::string& literal = component.name->segments[0];
                // The lengths are compared first, so memcmp reads no further than either name. The
                // break leaves the switch, and the next state is tried.
                if (literal.size() != name.size() || std::memcmp(literal.data(), name.data(), name.size()) != 0) break;
                // A completed pattern leaves no state behind, so it doesn't reach below the item
                // through this path.
                if (component.isLast)
                    completed.push_back(s->pattern);
                else
                    addState(s->pattern, s->index + 1, states);
                break;
            }
            case FlatComponent::glob:
                if (!component.name->matches(name)) break;
                if (component.isLast)
                    completed.push_back(s->pattern);
                else
                    addState(s->pattern, s->index + 1, states);
                break;
        }
    }
}

// Gives the same result as advanceInto in fresh vectors; the tree match calls that one directly to
// reuse its buffers.
std::pair<std::vector<MatchState>, std::vector<std::int32_t>> RuleMatcher::advance(
    const std::vector<MatchState>& states, std::string_view name) const {
    std::pair<std::vector<MatchState>, std::vector<std::int32_t>> result;
    advanceInto(states.data(), states.data() + states.size(), name, result.first, result.second);
    return result;
}

// Decides which rule takes an item and removes the states that may not go on inside it. The steps
// depend on their order: exclusions come first, then the choice among what is left, then the
// trimming for the winner. Without a winner the other states go on unchanged, though those of
// excluded rules are already gone.
template <class Check>
std::optional<std::int64_t> RuleMatcher::resolveWith(std::vector<MatchState>& states,
                                                     const std::vector<std::int32_t>& completed, Check&& check) const {
    if (completed.empty()) return std::nullopt;
    const auto& patterns = compiled_->patterns;
    auto ruleOf = [&](std::int32_t p) { return patterns[static_cast<std::size_t>(p)].rule; };
    std::vector<std::int64_t> excluded;
    // A completed exclusion blocks its whole rule, not just one pattern, and no options are tested
    // for it.
    for (auto p : completed) {
        if (patterns[static_cast<std::size_t>(p)].isExclude &&
            std::find(excluded.begin(), excluded.end(), ruleOf(p)) == excluded.end())
            excluded.push_back(ruleOf(p));
    }
    auto isExcluded = [&](std::int64_t rule) {
        return std::find(excluded.begin(), excluded.end(), rule) != excluded.end();
    };
    if (!excluded.empty()) {
        // Dropping the states of an excluded rule keeps it from matching anything deeper inside
        // the excluded folder as well.
        std::erase_if(states, [&](const MatchState& s) { return isExcluded(ruleOf(s.pattern)); });
    }
    const CompiledPattern* winner = nullptr;
    for (auto p : completed) {
        const CompiledPattern& candidate = patterns[static_cast<std::size_t>(p)];
        if (candidate.isExclude || isExcluded(candidate.rule)) continue;
        // A candidate whose options fail drops out before the ranking, so a less specific pattern
        // can still win.
        if (!check(candidate)) continue;
        // Three literal components beat two, however long the names are; then more literal bytes
        // win, then the pattern without a globstar. On a full tie the lower rule index wins, which
        // makes the result independent of the order in completed.
        if (!winner || candidate.specificity > winner->specificity ||
            (candidate.specificity == winner->specificity && candidate.rule < winner->rule))
            winner = &candidate;
    }
    if (!winner) return std::nullopt;
    const std::int64_t w = winner->rule;
    std::erase_if(states, [&](const MatchState& s) {
        const CompiledPattern& pattern = patterns[static_cast<std::size_t>(s.pattern)];
        if (pattern.rule == w) return true;
        if (pattern.globstarIndex && (s.index == *pattern.globstarIndex || s.index == *pattern.globstarIndex + 1))
            return true;
        return false;
    });
    return w;
}

std::optional<std::int64_t> RuleMatcher::resolve(
    std::vector<MatchState>& states, const std::vector<std::int32_t>& completed,
    const std::function<bool(const CompiledPattern&)>& optionsCheck) const {
    return resolveWith(states, completed, optionsCheck);
}

// Tests the options of a pattern's rule on the scanned tree; the first one that fails decides.
// optionsHoldAtPath asks the same of the file system, so a change to one usually needs its
// counterpart in the other.
bool RuleMatcher::optionsHold(const CompiledPattern& pattern, NodeID node, const NodeTable& table) const {
    const Rule& rule = compiled_->catalog.rules()[static_cast<std::size_t>(pattern.rule)];
    const RuleMatchOptions& options = rule.match;
    NodeKind kind = table.kind(node);
    if (options.kind == RuleMatchOptions::Kind::directory && kind != NodeKind::directory) return false;
    if (options.kind == RuleMatchOptions::Kind::file && kind != NodeKind::file) return false;
    if (options.hasSizeOrAgeCondition()) {
        bool dataless = table.flags(node).contains(node_model::NodeFlags::dataless);
        if (!options.conditionsHold(table.size(node, node_model::SizeMode::logical), dataless, now_,
                                    static_cast<double>(table.modifiedTime(node))))
            return false;
        // A rule with a size or age condition passes over items that lie inside a folder with an
        // extension in its name.
        if (!isPlainLocalItem(table.path(node))) return false;
    }
    const auto& siblings = compiled_->siblings[static_cast<std::size_t>(pattern.rule)];
    if (!siblings.empty()) {
        auto parent = table.parent(node);
        // The root has no parent in the table, so a rule that asks for siblings cannot match it.
        if (!parent) return false;
        bool found = false;
        for (NodeID other : table.children(*parent)) {
            // The node itself doesn't count as its own sibling, even when its name fits the
            // pattern. One other fitting name is enough.
            if (other == node) continue;
            if (anyMatches(siblings, table.nameBytes(other))) {
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    const auto& contains = compiled_->contains[static_cast<std::size_t>(pattern.rule)];
    if (!contains.empty()) {
        bool found = false;
        // Only direct children are looked at, and an item without children fails the condition.
        for (NodeID child : table.children(node)) {
            if (anyMatches(contains, table.nameBytes(child))) {
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    return true;
}

// The file system version is used for the components of a path and for cursor steps, where there
// is no node to ask.
bool RuleMatcher::optionsHoldAtPath(const CompiledPattern& pattern, const std::string& path) const {
    const Rule& rule = compiled_->catalog.rules()[static_cast<std::size_t>(pattern.rule)];
    const RuleMatchOptions& options = rule.match;
    const auto info = platform::statusAtPath(path);
    // If no status can be read, the kind goes untested and the match can still stand, but a size
    // or age condition cannot be confirmed and fails.
    if (!info) {
        if (options.hasSizeOrAgeCondition()) return false;
    } else {
        const bool isFolder = info->type == platform::ItemStatus::Type::directory;
        if (options.kind == RuleMatchOptions::Kind::directory && !isFolder) return false;
        if (options.kind == RuleMatchOptions::Kind::file && info->type != platform::ItemStatus::Type::regular)
            return false;
        if (options.hasSizeOrAgeCondition()) {
            // No dataless files here. A folder's entry size is not its contents' size, so a
            // folder is tested on its age alone; the tree match tests its measured size.
            std::optional<std::uint64_t> size;
            // A negative size is taken as 0, since the cast to unsigned would turn it into a huge
            // one. For a folder the size stays empty.
            if (!isFolder) size = info->size < 0 ? 0 : static_cast<std::uint64_t>(info->size);
            if (!options.conditionsHold(size, false, now_, static_cast<double>(info->modifiedSeconds))) return false;
            if (!isPlainLocalItem(path)) return false;
        }
    }
    const auto& siblings = compiled_->siblings[static_cast<std::size_t>(pattern.rule)];
    if (!siblings.empty()) {
        std::string parent = support::deletingLastPathComponent(path);
        std::string own = support::lastPathComponent(path);
        // The item's own name is left out, as in the tree version.
        bool found = anyEntry(parent, [&](std::string_view name) { return name != own && anyMatches(siblings, name); });
        if (!found) return false;
    }
    const auto& contains = compiled_->contains[static_cast<std::size_t>(pattern.rule)];
    if (!contains.empty()) {
        bool found = anyEntry(path, [&](std::string_view name) { return anyMatches(contains, name); });
        if (!found) return false;
    }
    return true;
}

// True when no folder between the context's root and the item has an extension in its name. Under
// the root "/", "/Users/a/x.mov" passes because the last component isn't tested, while
// "/Users/a/My.app/x" fails at "My.app".
bool RuleMatcher::isPlainLocalItem(std::string_view path) const {
    const std::string& root = compiled_->context.root();
    std::string base = root.ends_with('/') ? root : root + "/";
    std::string_view rest = path;
    // The root's own folders are cut off first, so an extension in their names has no effect.
    if (rest.starts_with(base)) rest.remove_prefix(base.size());
    std::vector<std::string_view> components;
    while (!rest.empty()) {
        auto slash = rest.find('/');
        std::string_view component = rest.substr(0, slash);
        if (!component.empty()) components.push_back(component);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    // Written as i + 1 < size because size - 1 would wrap for an empty list.
    for (std::size_t i = 0; i + 1 < components.size(); ++i) {
        if (!support::pathExtension(components[i]).empty()) return false;
    }
    return !isUbiquitousItem(path);
}

// Walks the table depth first with an explicit stack and reports an item before anything inside
// it. The components of the root's own path are matched first, against the file system, and the
// states they leave are where the tree starts.
std::vector<RuleMatch> RuleMatcher::matchTree(const NodeTable& table) const {
    std::vector<RuleMatch> result;
    std::vector<MatchState> states;
    auto rootRule = walkPath(table.rootPath(), states, [](const std::string&, std::int64_t) {});
    // The walk returns the innermost rule met on the root's path, so a scan that starts inside an
    // item also assigns that item's rule to its root.
    if (rootRule) result.push_back({NodeID::root, *rootRule});

    // A folder still to be visited, with its states kept as a range of the shared arena rather
    // than in a vector of its own.
    struct Frame {
        std::uint32_t node;
        std::size_t offset;
        std::size_t count;
    };
    std::vector<Frame> stack;
    std::vector<MatchState> arena = std::move(states);
    std::vector<MatchState> current;
    std::vector<MatchState> next;
    std::vector<std::int32_t> completed;
    stack.push_back({NodeID::root.value, 0, arena.size()});
    const auto& columns = table.columns();
    while (!stack.empty()) {
        Frame frame = stack.back();
        stack.pop_back();
        // Frames and their ranges are added and removed in the same order, so the states of the
        // popped frame are the last ones in the arena. They are copied out before the arena is cut
        // back, because the child folders write their states over the same place.
        current.assign(arena.begin() + static_cast<std::ptrdiff_t>(frame.offset),
                       arena.begin() + static_cast<std::ptrdiff_t>(frame.offset + frame.count));
        arena.resize(frame.offset);
        if (current.empty()) continue;
        const std::uint32_t childCount = columns.childCounts[frame.node];
        if (childCount == 0) continue;
        const std::uint32_t first = columns.firstChildren[frame.node];
        // The children of a node occupy consecutive rows, so the first row and the count are
        // enough to reach them.
        for (std::uint32_t c = first; c < first + childCount; ++c) {
            std::string_view name(reinterpret_cast<const char*>(columns.names.data()) + columns.nameOffsets[c],
                                  columns.nameLengths[c]);
            // Cleared for each child, as advanceInto only appends.
            next.clear();
            completed.clear();
            advanceInto(current.data(), current.data() + current.size(), name, next, completed);
            if (!completed.empty()) {
                auto rule = resolveWith(next, completed, [&](const CompiledPattern& pattern) {
                    return optionsHold(pattern, NodeID(c), table);
                });
                if (rule) result.push_back({NodeID(c), *rule});
            }
            // Tested after the rule is resolved, when the trimmed states are gone. A folder where
            // no pattern is under way is not entered, which spares its whole subtree.
            if (!next.empty() && columns.kinds[c] == node_model::value(NodeKind::directory)) {
                stack.push_back({c, arena.size(), next.size()});
                arena.insert(arena.end(), next.begin(), next.end());
            }
        }
    }
    return result;
}

// Tells whether the given rule would match at the node by itself, even if another rule wins there.
// On the way down all rules take part, so the node is out of reach where another rule has already
// ended this rule's states.
bool RuleMatcher::ruleTakes(std::int64_t ruleIndex, NodeID node, const NodeTable& table) const {
    const Compiled& c = *compiled_;
    // A rule index or node outside the catalog or the table gives false rather than stopping the
    // program.
    if (ruleIndex < 0 || static_cast<std::size_t>(ruleIndex) >= c.catalog.rules().size() || node.value >= table.count())
        return false;
    // The nodes from the root down to the node.
    std::vector<NodeID> chain{node};
    while (auto parent = table.parent(chain.back())) chain.push_back(*parent);
    std::reverse(chain.begin(), chain.end());
    // A chain of one is the root itself, for which the answer is false.
    if (chain.size() < 2) return false;
    // Down to the node's folder exactly as the tree match goes, every rule asked: what they take on
    // the way ends the states inside it, as there.
    std::vector<MatchState> states;
    walkPath(table.rootPath(), states, [](const std::string&, std::int64_t) {});
    const auto ofRule = [&](std::int32_t p) { return c.patterns[static_cast<std::size_t>(p)].rule == ruleIndex; };
    std::vector<MatchState> next;
    std::vector<std::int32_t> completed;
    // Starts at 1 because the walk above has already consumed the root's own name.
    for (std::size_t i = 1; i < chain.size(); ++i) {
        // Once this rule has no state left it cannot complete further down, so the descent ends.
        if (std::none_of(states.begin(), states.end(), [&](const MatchState& s) { return ofRule(s.pattern); }))
            return false;
        const NodeID at = chain[i];
        next.clear();
        completed.clear();
        advanceInto(states.data(), states.data() + states.size(), table.nameBytes(at), next, completed);
        // Above the node only the trimming of the states matters; the winning rule is of no
        // interest and is dropped.
        if (i + 1 < chain.size()) {
            (void)resolveWith(next, completed,
                              [&](const CompiledPattern& pattern) { return optionsHold(pattern, at, table); });
            states.swap(next);
            continue;
        }
        // At the node, this rule alone.
        for (auto p : completed)
            if (ofRule(p) && c.patterns[static_cast<std::size_t>(p)].isExclude) return false;
        // The exclusions were checked in a loop of their own, so their place in the list doesn't
        // matter. One pattern of the rule with fitting options is enough, and specificity plays no
        // part because there are no rivals.
        for (auto p : completed)
            if (ofRule(p) && optionsHold(c.patterns[static_cast<std::size_t>(p)], at, table)) return true;
    }
    return false;
}

// Takes a path through the patterns from its first component, calls visit for each item met from
// the outside in, and returns the innermost rule. On return, states holds what is still under way
// below the path, or nothing if the walk ended early.
template <class Visit>
std::optional<std::int64_t> RuleMatcher::walkPath(std::string_view path, std::vector<MatchState>& states,
                                                  Visit&& visit) const {
    states = compiled_->initialStates;
    std::optional<std::int64_t> last;
    std::string accumulated;
    std::vector<MatchState> next;
    std::vector<std::int32_t> completed;
    // Once no pattern is under way nothing deeper can match: the walk ends there.
    std::string_view rest = path;
    while (!rest.empty() && !states.empty()) {
        auto slash = rest.find('/');
        std::string_view component = rest.substr(0, slash);
        // Empty components are skipped, so "/a//b/" is walked as "a" and "b", and the options are
        // tested on "/a" and "/a/b".
        if (!component.empty()) {
            accumulated.push_back('/');
            accumulated.append(component);
            next.clear();
            completed.clear();
            advanceInto(states.data(), states.data() + states.size(), component, next, completed);
            auto rule = resolveWith(next, completed, [&](const CompiledPattern& pattern) {
                return optionsHoldAtPath(pattern, accumulated);
            });
            // Swapped only after resolving, so that the next component starts from the trimmed
            // states; the old buffer is reused.
            states.swap(next);
            if (rule) {
                last = rule;
                visit(accumulated, *rule);
            }
        }
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return last;
}

// The rule returned may belong to an ancestor of the path. The cursor holds the states for names
// directly inside the path.
RuleMatcher::Step RuleMatcher::cursorForPath(std::string_view path) const {
    Step result;
    result.ruleIndex = walkPath(path, result.cursor.states, [](const std::string&, std::int64_t) {});
    return result;
}

// Advances a cursor by one name without changing it, so one folder's cursor serves for all its
// entries. A cursor with no states gives an empty step.
RuleMatcher::Step RuleMatcher::step(const MatchCursor& cursor, std::string_view name,
                                    const std::function<std::string()>& itemPath) const {
    Step result;
    if (!cursor.isActive()) return result;
    std::vector<std::int32_t> completed;
    advanceInto(cursor.states.data(), cursor.states.data() + cursor.states.size(), name, result.cursor.states,
                completed);
    std::optional<std::string> path;
    result.ruleIndex = resolveWith(result.cursor.states, completed, [&](const CompiledPattern& pattern) {
        // The path is requested only when a pattern's options must be tested, and at most once per
        // step however many patterns complete.
        if (!path) path = itemPath();
        return optionsHoldAtPath(pattern, *path);
    });
    return result;
}

std::set<std::int64_t> RuleMatcher::liveRuleIndices(const MatchCursor& cursor) const {
    std::set<std::int64_t> rules;
    for (const auto& state : cursor.states) {
        const auto& pattern = compiled_->patterns[static_cast<std::size_t>(state.pattern)];
        // Exclusions can only prevent a match, so a rule with nothing but exclusions under way
        // isn't reported.
        if (!pattern.isExclude) rules.insert(pattern.rule);
    }
    return rules;
}

// A pattern without a globstar can reach no deeper than its number of components, so this tells
// whether an including pattern of bounded depth is still under way.
bool RuleMatcher::hasIncludeWithoutGlobstar(const MatchCursor& cursor) const {
    for (const auto& state : cursor.states) {
        const auto& pattern = compiled_->patterns[static_cast<std::size_t>(state.pattern)];
        if (!pattern.isExclude && !pattern.globstarIndex) return true;
    }
    return false;
}

// Each item met overwrites the one before, so the innermost remains. Its itemPath may be a parent
// of the path asked about.
std::optional<PathMatch> RuleMatcher::matchPath(std::string_view path) const {
    std::optional<PathMatch> match;
    std::vector<MatchState> states;
    walkPath(path, states, [&](const std::string& itemPath, std::int64_t rule) {
        match = PathMatch{compiled_->catalog.rules()[static_cast<std::size_t>(rule)], itemPath};
    });
    return match;
}

bool RuleMatcher::isRemovable(const Rule& rule, std::string_view logicalPath) const {
    return rule.removal.isAutomatic() && !compiled_->denylist.neverRemoves(logicalPath);
}

// Goes by the rule and the place alone. RuleAnalysis also takes into account whether this user can
// run the removal command.
bool RuleMatcher::isPreselected(const Rule& rule, std::string_view logicalPath) const {
    return rule.safety == Rule::Safety::safe && !rule.match.hasSizeOrAgeCondition() && rule.removal.isAutomatic() &&
           !compiled_->denylist.neverRemoves(logicalPath) && !compiled_->denylist.isInUserFolder(logicalPath);
}

// For a path inside an item, the verdict is about the item: with "/x/cache" matched and
// "/x/cache/sub" asked about, the rule is judged at "/x/cache". A hit of the denylist on either
// path is enough to prevent removal.
PathVerdict RuleMatcher::verdict(std::string_view path) const {
    const Compiled& c = *compiled_;
    PathVerdict result;
    result.path = std::string(path);
    result.logicalPath = c.context.abbreviate(path);
    if (!isPlainAbsolutePath(path)) {
        // A relative path, or one whose "." or ".." components could lead out of the matched
        // item, is never one the system acts on.
        result.neverRemoved = true;
        return result;
    }
    result.match = matchPath(path);
    // The denylist is asked about the matched item and about the path itself, so that neither
    // a protected item nor a protected place inside an item can be reached.
    std::string tested = result.match ? c.context.abbreviate(result.match->itemPath) : result.logicalPath;
    result.neverRemoved = c.denylist.neverRemoves(tested) || c.denylist.neverRemoves(result.logicalPath);
    result.isInUserFolder = c.denylist.isInUserFolder(tested) || c.denylist.isInUserFolder(result.logicalPath);
    if (result.match) {
        // isRemovable asks the denylist about the item only, so the combined neverRemoved is
        // needed as well to cover the path itself.
        result.isRemovable = !result.neverRemoved && isRemovable(result.match->rule, tested);
        result.isPreselected =
            result.isRemovable && !result.isInUserFolder && isPreselected(result.match->rule, tested);
    }
    return result;
}

}  // namespace rules

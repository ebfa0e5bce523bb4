#pragma once
// The highlight options of a scan document (the items safe to remove, the build files of projects
// nobody touched for 90 days, one option per rule group) and what they are made from. Pure
// functions of an immutable document; they run off the main thread.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "app/core/ScanDocument.h"
#include "support/Date.h"

namespace app {

/// Which option: the safe items, old projects' build files, or one rule group by identifier.
struct HighlightID {
    struct SafeToRemove {
        friend bool operator==(const SafeToRemove&, const SafeToRemove&) = default;
    };
    struct StaleProjects {
        friend bool operator==(const StaleProjects&, const StaleProjects&) = default;
    };
    struct Group {
        std::string id;
        friend bool operator==(const Group&, const Group&) = default;
    };
    std::variant<SafeToRemove, StaleProjects, Group> value;

    static HighlightID safeToRemove() { return {SafeToRemove{}}; }
    static HighlightID staleProjects() { return {StaleProjects{}}; }
    static HighlightID group(std::string id) { return {Group{std::move(id)}}; }
    friend bool operator==(const HighlightID&, const HighlightID&) = default;
};

struct HighlightIDHash {
    std::size_t operator()(const HighlightID& id) const noexcept;
};

struct HighlightOption {
    HighlightID id;
    std::string title;
    /// Item indexes, largest allocated size first, equal sizes by index.
    std::vector<std::int64_t> items;
    node_model::NodeSizes sizes;
    /// Over the pre-selected items whose removal is not partial.
    node_model::NodeSizes safeSizes;
    friend bool operator==(const HighlightOption&, const HighlightOption&) = default;
};

/// The rule groups whose items are project build files.
bool isStaleProjectGroup(const std::string& group);

/// The age past which a project counts as old, in seconds.
inline constexpr std::int64_t staleProjectAge = 7'776'000;

/// The options in display order: "Safe to Remove" and "Old Projects' Build Files" when they have
/// items, then the groups with a size, largest allocated size first (equal sizes by identifier).
std::vector<HighlightOption> makeOptions(const ScanDocument& document, support::Date now);

/// The items of build-file groups whose project changed nothing outside them for 90 days, ascending.
std::vector<std::int64_t> staleProjectItems(const ScanDocument& document, support::Date now);

/// Per node, the newest modification time in its subtree (0 when none was recorded).
std::vector<std::uint32_t> newestModification(const node_model::NodeTable& table);

}  // namespace app

#pragma once
// The build-output and dependency folders of a scan (node_modules, target, .venv …) grouped by the
// development project they belong to: the nearest folder above them with a ".git" entry, else their
// own parent folder. From the rule analysis and the node table only; no file is opened.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "node-model/NodeTable.h"
#include "rules/PathContext.h"
#include "rules/RuleAnalysis.h"
#include "support/Date.h"

namespace dev_data {

struct DevProject {
    static constexpr double staleInterval = 7'776'000;  ///< 90 days, in seconds

    node_model::NodeID node;
    std::string path;
    std::string name;
    std::vector<std::int64_t> items;  ///< indexes into the analysis's items, largest first
    node_model::NodeSizes sizes;
    std::optional<support::Date> lastActivity;  ///< absent for the home folder and the root

    /// Untouched for more than staleInterval seconds before `now`.
    bool isStale(support::Date now) const { return lastActivity && now.secondsSince(*lastActivity) > staleInterval; }

    friend bool operator==(const DevProject&, const DevProject&) = default;
};

namespace ProjectInventory {

inline constexpr std::array<std::string_view, 2> itemGroups = {"build-output", "project-dependencies"};

/// The projects of the analysis's build-output and dependency items, largest first, equal sizes
/// by path.
std::vector<DevProject> projects(const rules::RuleAnalysis& analysis, const node_model::NodeTable& tree,
                                 const rules::PathContext& context);

}  // namespace ProjectInventory

}  // namespace dev_data

#pragma once
// What the inspector says about one scanned node: the facts read at once from the document
// (`NodeDetails`) and those that need a walk of the node's subtree (`NodeEvidence`).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/core/ScanDocument.h"
#include "support/Date.h"

namespace app {

struct NodeDetails {
    using Status = NodeStatus;

    NodeID node;
    std::string name;
    std::string displayPath;
    node_model::NodeKind kind = node_model::NodeKind::file;
    node_model::NodeSizes sizes;
    double share = 0;
    node_model::NodeFlags flags{};
    std::optional<node_model::ScanIssue> issue;
    std::optional<rules::RuleAnalysis::Item> item;
    std::optional<std::int64_t> itemIndex;
    bool isItem = false;
    std::optional<Status> status;
    bool containsStricterItems = false;

    /// The node must belong to the document's table.
    NodeDetails(const ScanDocument& document, NodeID node);
};

/// When the file at an absolute path was last opened, or none.
using LastOpenedLookup = std::function<std::optional<support::Date>(const std::string& path)>;

struct NodeEvidence {
    std::optional<support::Date> newestModification;
    std::optional<support::Date> lastOpened;
    /// Per size mode, at most five items inside the node, largest first in that mode.
    std::map<SizeMode, std::vector<std::int64_t>> explainedInside;
    std::int64_t explainedInsideCount = 0;
    node_model::NodeSizes explainedInsideSizes = node_model::NodeSizes::zero;

    /// Walks the node's subtree (checking `stop` at every 65,536th folder taken), asks `lastOpened`
    /// for its path and lists the items inside it unless an item covers the node. A stop during or
    /// right after the walk returns only the newest modification. Run it off the GUI thread.
    static NodeEvidence load(const ScanDocument& document, NodeID node, std::stop_token stop = {},
                             const LastOpenedLookup& lastOpened = {});
};

}  // namespace app

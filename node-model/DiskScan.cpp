/*
 * Filters a scan's issues through the caller's predicate and builds a path from the node table
 * only for those kept.
 */
#include "node-model/DiskScan.h"

namespace node_model {

std::vector<std::pair<ScanIssue, std::string>> DiskScan::issuesWithPaths(
    const std::function<bool(const ScanIssue&)>& predicate) const {
    std::vector<std::pair<ScanIssue, std::string>> out;
    for (const ScanIssue& issue : info.issues)
        if (predicate(issue)) out.emplace_back(issue, tree.path(issue.node));
    return out;
}

}  // namespace node_model

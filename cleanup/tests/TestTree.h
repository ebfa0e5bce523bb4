#pragma once
// Small node tables built in code for the cleanup tests.

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cleanup/CleanupProblem.h"
#include "node-model/NodeBatch.h"
#include "node-model/NodeTable.h"
#include "rules/RuleAnalysis.h"

namespace DezozOvi {
/// Problems print as their string values in test failures.
inline void PrintTo(CleanupProblem problem, std::ostream* os) {
    *os << toString(problem);
}
}  // namespace DezozOvi

namespace DezozOvi::testing {

/// One node, in breadth-first order: a row's parent comes earlier and siblings are consecutive.
struct Row {
    int parent;  ///< -1 for the root
    std::string name;
    DiskCore::NodeKind kind = DiskCore::NodeKind::file;
    std::uint64_t size = 0;
};

inline DiskCore::NodeTable buildTable(const std::vector<Row>& rows) {
    DiskCore::NodeTable table(rows[0].name, rows[0].kind, DiskCore::NodeSizes{rows[0].size, rows[0].size, 0}, 0, false);
    std::size_t i = 1;
    for (std::size_t parent = 0; parent < rows.size(); ++parent) {
        DiskCore::NodeBatch batch;
        while (i < rows.size() && rows[i].parent == static_cast<int>(parent)) {
            batch.append(rows[i].name, rows[i].kind, {}, DiskCore::NodeSizes{rows[i].size, rows[i].size, 0}, 0);
            ++i;
        }
        if (!batch.isEmpty()) table.appendChildren(batch, DiskCore::NodeID(static_cast<std::uint32_t>(parent)));
    }
    table.rollUpSizes();
    return table;
}

inline RulesKit::Rule makeRule(std::string id,
                               RulesKit::RuleRemoval::Method method = RulesKit::RuleRemoval::Method::trash) {
    RulesKit::Rule rule;
    rule.id = id;
    rule.slug = id;
    rule.title = "Title of " + id;
    rule.removal.method = method;
    return rule;
}

inline RulesKit::SharedRule shared(RulesKit::Rule rule) {
    return RulesKit::SharedRule(std::make_shared<const RulesKit::Rule>(std::move(rule)));
}

}  // namespace DezozOvi::testing

#pragma once
// Small node tables built in code for the cleanup tests.

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cleanup/values/CleanupProblem.h"
#include "node-model/NodeBatch.h"
#include "node-model/NodeTable.h"
#include "rules/RuleAnalysis.h"

namespace cleanup {
/// Problems print as their string values in test failures.
inline void PrintTo(CleanupProblem problem, std::ostream* os) {
    *os << toString(problem);
}
}  // namespace cleanup

namespace cleanup::testing {

/// One node, in breadth-first order: a row's parent comes earlier and siblings are consecutive.
struct Row {
    int parent;  ///< -1 for the root
    std::string name;
    node_model::NodeKind kind = node_model::NodeKind::file;
    std::uint64_t size = 0;
};

inline node_model::NodeTable buildTable(const std::vector<Row>& rows) {
    node_model::NodeTable table(rows[0].name, rows[0].kind, node_model::NodeSizes{rows[0].size, rows[0].size, 0}, 0,
                                false);
    std::size_t i = 1;
    for (std::size_t parent = 0; parent < rows.size(); ++parent) {
        node_model::NodeBatch batch;
        while (i < rows.size() && rows[i].parent == static_cast<int>(parent)) {
            batch.append(rows[i].name, rows[i].kind, {}, node_model::NodeSizes{rows[i].size, rows[i].size, 0}, 0);
            ++i;
        }
        if (!batch.isEmpty()) table.appendChildren(batch, node_model::NodeID(static_cast<std::uint32_t>(parent)));
    }
    table.rollUpSizes();
    return table;
}

inline rules::Rule makeRule(std::string id, rules::RuleRemoval::Method method = rules::RuleRemoval::Method::trash) {
    rules::Rule rule;
    rule.id = id;
    rule.slug = id;
    rule.title = "Title of " + id;
    rule.removal.method = method;
    return rule;
}

inline rules::SharedRule shared(rules::Rule rule) {
    return rules::SharedRule(std::make_shared<const rules::Rule>(std::move(rule)));
}

}  // namespace cleanup::testing

#pragma once
// The rule catalog the history benchmarks share: 20 rules in 5 groups, each over one home folder.

#include <string>
#include <vector>

#include "rules/RuleCatalog.h"

namespace app_bench {

inline rules::RuleCatalog historyCatalog() {
    std::vector<rules::Rule> made;
    std::vector<rules::RuleGroup> groups;
    for (int g = 0; g < 5; ++g) groups.push_back({"g" + std::to_string(g), "Group " + std::to_string(g), {}});
    for (int r = 0; r < 20; ++r) {
        rules::Rule rule;
        rule.id = "r" + std::to_string(r);
        rule.slug = rule.id;
        rule.title = "Rule " + std::to_string(r);
        rule.group = "g" + std::to_string(r % 5);
        rule.paths = {"~/" + rule.id};
        made.push_back(rule);
    }
    return *rules::RuleCatalog::assemble(made, groups);
}

}  // namespace app_bench

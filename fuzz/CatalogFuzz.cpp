// The catalog loader on arbitrary files: the groups file and the rule files (the input's pieces
// between NUL bytes, the groups file first) decoded and assembled into a catalog; a catalog that
// assembles is compiled into the matcher and matched against a small tree.
#include <cstdint>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "node-model/tests/Fixtures.h"
#include "rules/RuleCatalog.h"
#include "rules/RuleMatcher.h"

using namespace rules;

namespace {

// The first number of a row is the index of its parent row, -1 for the root, so inserting a row
// shifts the numbers below it. Row 10 has parent 6, which has parent 2:
// /home/user/Library/Caches/com.example.app.
node_model::NodeTable sampleTree() {
    using node_model::NodeKind;
    using node_model::testing::Row;
    using node_model::testing::sz;
    return node_model::testing::buildTable({
        {-1, "/home/user", NodeKind::directory, sz(1, 1, 1), {}, 1000},
        {0, ".cache", NodeKind::directory, sz(10, 10, 10), {}, 1001},
        {0, "Library", NodeKind::directory, sz(10, 10, 10), {}, 1001},
        {0, ".npm", NodeKind::directory, sz(10, 10, 10), {}, 1001},
        {1, "pip", NodeKind::directory, sz(100, 100, 100), {}, 1002},
        {1, "thumbnails", NodeKind::directory, sz(100, 100, 100), {}, 1002},
        {2, "Caches", NodeKind::directory, sz(100, 100, 100), {}, 1002},
        {2, "Logs", NodeKind::directory, sz(100, 100, 100), {}, 1002},
        {3, "_cacache", NodeKind::directory, sz(100, 100, 100), {}, 1002},
        {4, "http", NodeKind::file, sz(1000, 1000, 1000), {}, 1003},
        {6, "com.example.app", NodeKind::directory, sz(1000, 1000, 1000), {}, 1003},
        {7, "old.log", NodeKind::file, sz(1000, 1000, 1000), {}, 1003},
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto pieces = pardle_fuzz::splitAtNul(pardle_fuzz::asText(data, size));
    // Relies on at least one piece being there, even for empty input.
    auto groups = decodeGroupsFile(pieces[0]);
    std::vector<Rule> decoded;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        auto rule = decodeRule(pieces[i]);
        // A rule file that does not decode is left out, so the remaining rules can still reach the
        // assembly.
        if (rule) decoded.push_back(std::move(rule).value());
    }
    // Checked only after the rules are decoded, so that the rule decoder runs even when the groups
    // file is bad.
    if (!groups) return 0;
    auto catalog = RuleCatalog::assemble(std::move(decoded), groups->groups);
    if (!catalog) {
        (void)catalog.error().description();
        return 0;
    }
    // Built once and shared by all inputs, so matching must leave it unchanged.
    static const node_model::NodeTable tree = sampleTree();
    // The home folder equals the root of the sample tree, and the date is fixed so that a run
    // depends on its input alone.
    const RuleMatcher matcher(*catalog, PathContext("/", "/home/user"), Denylist::builtInWith({}),
                              support::Date{800000000});
    for (const RuleMatch& match : matcher.matchTree(tree)) {
        // at() throws for an index outside the catalog, which turns a wrong ruleIndex into a crash
        // the fuzzer reports.
        const Rule& rule = catalog->rules().at(static_cast<std::size_t>(match.ruleIndex));
        const std::string path = tree.path(match.node);
        (void)matcher.isRemovable(rule, path);
        (void)matcher.isPreselected(rule, path);
        (void)catalog->groupOfRule(rule);
    }
    return 0;
}

#pragma once
// The shared kit of the app model's tests: documents of small trees (built from the rules tests'
// entries and analysed with test rules) and the bundled catalog, the node at a path, a tree's shape for comparing scans,
// and the main and background executors run by hand.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/core/ScanDocument.h"
#include "rules/RuleCatalog.h"
#include "rules/tests/TestSupport.h"
#include "support/Executor.h"

namespace app::testing {

/// The bundled rules catalog, loaded once.
inline const rules::RuleCatalog& realCatalog() {
    static const rules::RuleCatalog catalog = [] {
        auto loaded = rules::RuleCatalog::loadBundled();
        if (!loaded) throw std::runtime_error("the rules catalog did not load: " + loaded.error().description());
        return *loaded;
    }();
    return catalog;
}

/// How a small document is made: its revision and date, the paths its rules see, its paint.
struct SmallDocument {
    std::int64_t revision = 1;
    support::Date now{};
    rules::PathContext context = rules::testing::bob;
    NodePaintBuilder paint{};
    std::vector<node_model::ScanIssue> issues{};
};

/// The document of a tree (its root the scan's root), analysed with the rules given.
inline ScanDocument documentOf(node_model::NodeTable tree, std::vector<rules::Rule> rules = {},
                               const SmallDocument& how = {}) {
    node_model::DiskScan scan{std::move(tree), {}};
    scan.info.rootPath = scan.tree.rootPath();
    scan.info.issues = how.issues;
    return ScanDocument::make(std::move(scan), rules::testing::makeMatcher(std::move(rules), how.context), how.revision,
                              how.now, how.paint);
}

/// The document of the tree of `entries` below `root`.
inline ScanDocument documentOf(const std::string& root, const std::vector<rules::testing::Entry>& entries,
                               std::vector<rules::Rule> rules = {}, const SmallDocument& how = {}) {
    return documentOf(rules::testing::buildTree(root, entries), std::move(rules), how);
}

/// The node at a path of the document; the root, with a failed expectation, when there is none.
inline NodeID nodeAt(const ScanDocument& document, const std::string& path) {
    auto node = document.scan.tree.nodeAtPath(path);
    EXPECT_TRUE(node.has_value()) << path;
    return node.value_or(NodeID::root);
}

/// Every node as "path" (folders) or "path=size" (files, logical size), sorted; paths that start
/// with `leaveOut` are left out.
inline std::set<std::string> treeShape(const node_model::NodeTable& tree, const std::string& leaveOut = "\x01") {
    std::set<std::string> out;
    for (std::uint32_t i = 0; i < tree.count(); ++i) {
        NodeID node(i);
        auto path = tree.path(node);
        if (path.starts_with(leaveOut)) continue;
        out.insert(tree.kind(node) == node_model::NodeKind::directory
                       ? path
                       : path + "=" + std::to_string(tree.sizes(node).logical));
    }
    return out;
}

/// The model's main and background executors, run by the test.
struct ManualExecutors {
    std::shared_ptr<support::ManualExecutor> main = std::make_shared<support::ManualExecutor>();
    std::shared_ptr<support::ManualExecutor> background = std::make_shared<support::ManualExecutor>();

    /// Runs both until nothing is pending.
    void runAll() {
        while (main->runAll() + background->runAll() > 0) {
        }
    }
    /// Runs both until `done` holds; other threads' work (a run's worker, the helper's answers) is
    /// waited for without the clock, with a safety net of `limit`.
    bool runUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (main->runAll() + background->runAll() > 0) continue;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::yield();
        }
        return true;
    }
};

}  // namespace app::testing

/*
 * Builds small, predictable inputs for the run tests in memory; nothing here touches the disk. The
 * step builders wrap a rule made by rule(), and environment() adds the shared preflight. Journal,
 * administrator and running applications are absent until a test sets them.
 */
#pragma once
// Values for the run tests: environments, targets, steps and groups.

#include <memory>
#include <string>
#include <vector>

#include "cleanup/run/CleanupRun.h"
#include "rules/Denylist.h"

namespace cleanup::fixtures {

inline Preflight preflight() {
    return Preflight{rules::Denylist({"/protected"}, {}, {}, {}), 0, 20000};
}

// The source text is compared literally in the runner tests' started line, so change both
// together.
inline CleanupEnvironment environment(std::shared_ptr<const Trash> trash) {
    return CleanupEnvironment{.trash = std::move(trash),
                              .tools = ToolLocator{},
                              .preflight = preflight(),
                              .journal = std::nullopt,
                              .source = "Pardle test",
                              .commandTimeout = std::chrono::seconds(1800),
                              .isAppRunning = [](const AppReference&) { return false; },
                              .administrator = nullptr};
}

inline rules::Rule rule(std::string id) {
    rules::Rule r;
    r.id = std::move(id);
    // Built from r.id because id has already been moved from.
    r.title = "Rule " + r.id;
    return r;
}

inline CleanupStep commandStep(std::vector<std::string> argv, std::string path, std::string logicalPath) {
    CleanupStep step;
    // The identifier is taken from argv before argv is moved into the action below.
    step.id = toolStepID(argv);
    auto r = rule("tool.rule");
    r.removal.method = rules::RuleRemoval::Method::command;
    step.rule = rules::SharedRule(std::make_shared<const rules::Rule>(std::move(r)));
    step.path = std::move(path);
    step.logicalPath = std::move(logicalPath);
    step.action = CleanupStep::Command{std::move(argv), false};
    return step;
}

// The path need not exist, which lets tests describe missing items.
inline TrashTarget target(const std::string& path, std::uint32_t node = 1, std::uint64_t bytes = 4096) {
    TrashTarget t;
    t.node = node_model::NodeID{node};
    t.path = path;
    t.logicalPath = path;
    t.kind = node_model::NodeKind::file;
    // The second size is one less, so mixing up the two shows: 4096 against 4095. Pass at least 1,
    // as 0 would wrap around.
    t.sizes = node_model::NodeSizes{bytes, bytes - 1, 0};
    return t;
}

inline CleanupStep trashStep(std::string ruleID, std::vector<TrashTarget> targets) {
    CleanupStep step;
    // The same for every trash step, so tests tell steps apart by their rule ID.
    step.id = "item:0";
    auto r = rule(std::move(ruleID));
    r.removal.method = rules::RuleRemoval::Method::trash;
    step.rule = rules::SharedRule(std::make_shared<const rules::Rule>(std::move(r)));
    step.path = targets.empty() ? "/" : targets.front().path;
    step.logicalPath = step.path;
    // Path and sizes are read from the targets before they are moved into the action; afterwards
    // the vector has nothing dependable to read.
    for (const auto& t : targets) step.sizes += t.sizes;
    step.action = CleanupStep::Trash{std::move(targets)};
    return step;
}

}  // namespace cleanup::fixtures

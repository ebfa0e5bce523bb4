/*
 * Builds plain values that tests hand straight to the model in place of a scan, a plan and an
 * engine run. Rules and targets go into steps, and steps with their problems into a review;
 * trashed items and command outcomes fill reports and history runs. None of these builders touches
 * the disk, so the paths in them need not exist. The locale function stands apart, as it changes
 * settings of the whole process and has to run before the texts are formatted.
 */
#pragma once
// Hand-made reviews, reports and history runs for the cleanup views' tests, and the pinned locale
// and time zone (en_US, UTC) their texts are checked in.

#include <unicode/locid.h>

#include <QLocale>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/cleanup/CleanupReview.h"
#include "rules/tests/TestSupport.h"

namespace app::testing {

inline void pinLocale() {
    setenv("TZ", "UTC", 1);
    // Changing the variable alone is not enough, since the C library keeps the zone it has already
    // read until tzset reads it again.
    tzset();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    // Qt and ICU each keep a default locale of their own, so both are set; otherwise numbers and
    // dates could follow different rules.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

inline rules::SharedRule makeSharedRule(const std::string& id, rules::Rule::Safety safety = rules::Rule::Safety::safe,
                                        std::string sideEffects = {}, bool contentsOnly = false) {
    auto rule = rules::testing::makeRule(id, {"/x"}, safety);
    rule.title = "Rule " + id;
    rule.sideEffects = std::move(sideEffects);
    rule.removal.contentsOnly = contentsOnly;
    // The rule is filled in while it is still mutable and then moved into a shared const object.
    return rules::SharedRule(std::make_shared<const rules::Rule>(std::move(rule)));
}

// Naming an owner and setting quitApp is what ties the rule to an app; a test that lists the same
// bundle ID as running gets the quit row.
inline rules::SharedRule appRule(const std::string& id, const std::string& app, std::optional<std::string> bundleID) {
    auto rule = rules::testing::makeRule(id, {"/x"});
    rule.title = "Rule " + id;
    rule.owner = rules::RuleOwner{app, std::move(bundleID)};
    rule.removal.quitApp = true;
    return rules::SharedRule(std::make_shared<const rules::Rule>(std::move(rule)));
}

inline cleanup::TrashTarget makeTarget(const std::string& path, std::uint64_t bytes) {
    cleanup::TrashTarget target;
    target.node = node_model::NodeID(1);
    target.path = path;
    target.logicalPath = "~" + path;
    // The three sizes differ so that a mixed-up field shows: 4096 gives 4096, 2048 and 1024. The
    // division drops remainders, so 10 gives 10, 5 and 2.
    target.sizes = node_model::NodeSizes{bytes, bytes / 2, bytes / 4};
    return target;
}

inline cleanup::CleanupStep moveStep(const std::string& id, rules::SharedRule rule,
                                     std::vector<cleanup::TrashTarget> targets,
                                     std::optional<std::string> title = std::nullopt) {
    cleanup::CleanupStep step;
    step.id = id;
    step.rule = std::move(rule);
    step.title = std::move(title);
    // A step without targets still gets a path, "/none"; otherwise the first target stands for the
    // step.
    step.path = targets.empty() ? "/none" : targets.front().path;
    step.logicalPath = "~" + step.path;
    for (const auto& target : targets) {
        step.sizes.allocated += target.sizes.allocated;
        step.sizes.logical += target.sizes.logical;
        step.sizes.freeable += target.sizes.freeable;
    }
    // The targets are moved away here, so the path and the sums above must be taken first.
    step.action = cleanup::CleanupStep::Trash{std::move(targets)};
    return step;
}

inline cleanup::CleanupStep toolStep(const std::string& id, rules::SharedRule rule, std::optional<std::string> title,
                                     bool partial, std::uint64_t bytes) {
    cleanup::CleanupStep step;
    step.id = id;
    step.rule = std::move(rule);
    step.title = std::move(title);
    step.path = "/tool/" + id;
    step.logicalPath = "~/tool/" + id;
    step.sizes = node_model::NodeSizes{bytes, bytes, bytes};
    // The id doubles as the last argument, which keeps the commands of two steps apart.
    step.action = cleanup::CleanupStep::Command{{"/usr/bin/tool", "clean", id}, partial};
    return step;
}

// Problems are keyed by a target's path, such as "/a", and not by its logical path "~/a".
inline CleanupReview readyReview(std::vector<cleanup::CleanupStep> steps,
                                 std::map<std::string, cleanup::CleanupProblem> problems = {}) {
    CleanupReview review;
    review.id = "review";
    review.plan.steps = std::move(steps);
    review.problems = std::move(problems);
    review.phase = CleanupReview::Phase::ready();
    return review;
}

inline cleanup::TrashedItem trashedItem(const std::string& name, std::uint64_t bytes, std::string ruleID = "rule") {
    cleanup::TrashedItem item;
    item.path = "/home/u/" + name;
    item.logicalPath = "~/" + name;
    // History runs use this path as the item's key, so items of one run need different names.
    item.trashPath = "/home/u/.local/share/Trash/files/" + name;
    item.ruleID = std::move(ruleID);
    item.bytes = bytes;
    return item;
}

inline cleanup::CommandOutcome commandOutcome(std::vector<std::string> argv, std::uint64_t before, std::uint64_t after,
                                              std::optional<cleanup::CleanupProblem> problem = std::nullopt) {
    cleanup::CommandOutcome outcome;
    outcome.path = "/home/u/tool";
    outcome.logicalPath = "~/tool";
    outcome.ruleID = "tool-rule";
    outcome.title = "Tool";
    outcome.argv = std::move(argv);
    outcome.bytesBefore = before;
    outcome.bytesAfter = after;
    outcome.problem = problem;
    return outcome;
}

}  // namespace app::testing

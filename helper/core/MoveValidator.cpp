/*
 * Judges one move request by a chain of checks in which the first failure gives the answer. A
 * malformed path is an invalid request; the later refusals carry the protected problem and a
 * reason. Only a request that passes them all becomes a TrashTarget.
 */
#include "helper/core/MoveValidator.h"

#include "helper/core/Caller.h"

namespace helper {

using helper_protocol::HelperFailure;

support::Result<cleanup::TrashTarget, HelperFailure> MoveValidator::check(
    const helper_protocol::MoveRequest& request) const {
    auto refuse = [](std::string detail) {
        return support::unexpected(HelperFailure{cleanup::CleanupProblem::protected_, false, std::move(detail)});
    };
    if (!RequestPath::isValid(request.path) || request.path == "/")
        return support::unexpected(HelperFailure::invalidRequest("path"));
    const std::string logicalPath = matcher_->context().abbreviate(request.path);
    // Asked before the rules, so a matching rule can't lift the denylist.
    if (matcher_->denylist().neverRemoves(logicalPath)) return refuse("on the denylist");
    const auto verdict = matcher_->verdict(request.path);
    if (!verdict.match) return refuse("no rule matches it");
    const auto& rule = verdict.match->rule;
    if (rule.id != request.ruleID) return refuse("another rule matches it: " + rule.id);
    if (rule.removal.method != rules::RuleRemoval::Method::trash || verdict.neverRemoved)
        return refuse("its rule doesn't move it to the Trash");
    // For a contents-only rule, the matched item itself is refused, while a path below it passes
    // this check.
    if (rule.removal.contentsOnly && verdict.match->itemPath == request.path)
        return refuse("its rule keeps this folder");
    if (rule.match.minSize || rule.match.unchangedDays)
        return refuse("its rule describes your own files, which never need an administrator");
    return cleanup::TrashTarget{node_model::NodeID::root, request.path, logicalPath, request.kind,
                                node_model::NodeSizes{},  std::nullopt};
}

}  // namespace helper

#pragma once
// Every move request is judged again as root against the rules catalog the helper loaded itself,
// whatever the application decided: the path must be a clean absolute path, off the denylist,
// matched by the very rule the request names, and that rule must move items to the Trash, keep no
// folder it is asked to move and carry no size or age condition (such rules describe the user's
// own files, which never need an administrator). Nothing on the disk is changed here.

#include <memory>

#include "cleanup/CleanupPlan.h"
#include "helper-protocol/HelperMessages.h"
#include "rules/RuleMatcher.h"
#include "support/Result.h"

namespace helper {

class MoveValidator {
public:
    explicit MoveValidator(std::shared_ptr<const rules::RuleMatcher> matcher) : matcher_(std::move(matcher)) {}

    const rules::RuleMatcher& matcher() const { return *matcher_; }

    /// The target to move ({root node, the path, its catalog form, the requested kind, no sizes, no
    /// conditions}) or the refusal ({problem, not authorized false, detail}).
    support::Result<cleanup::TrashTarget, helper_protocol::HelperFailure> check(
        const helper_protocol::MoveRequest& request) const;

private:
    std::shared_ptr<const rules::RuleMatcher> matcher_;
};

}  // namespace helper

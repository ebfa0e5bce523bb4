/*
 * Answers one connection's request frames and keeps changes from running over one another. The
 * constructor builds the matcher, the trash and the uninstall validator from one configuration,
 * and handle() looks up the selector and passes the frame to respond(). There a request other than
 * the greeting goes through gates(), has its body decoded if it carries one, acts, and is encoded
 * as a result or a failure. Services share state through ChangeLocks::shared(), which the Trash
 * requests hold only while the change itself runs.
 */
#include "helper/core/HelperService.h"

#include "helper-protocol/HelperWire.h"
#include "rules/Denylist.h"
#include "rules/PathContext.h"

namespace helper {

using helper_protocol::HelperFailure;
using helper_protocol::Selector;
namespace HelperWire = helper_protocol::HelperWire;
using Frame = helper_protocol::HelperFrame::Frame;

// ---- the change locks ----

ChangeLocks::Held::~Held() {
    // A moved-from Held has null locks_, so a claim handed on by move is released once, by its
    // last owner.
    if (locks_) locks_->release(caller_, item_);
}

// Reads both sets without locking, so mutex_ must be held by whoever calls it. With no item, only
// the caller counts.
bool ChangeLocks::free(std::uint32_t caller, const std::optional<std::string>& item) const {
    return !callers_.contains(caller) && (!item || !items_.contains(*item));
}

// Takes caller and item in one step under mutex_, never holding one while waiting for the other,
// so two changes cannot deadlock. While caller 1000 holds "/a", a change by 1000 on "/b" waits for
// the caller and one by 1001 on "/a" waits for the item, but 1001 on "/b" goes ahead.
ChangeLocks::Held ChangeLocks::acquire(std::uint32_t caller, std::optional<std::string> item) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return free(caller, item); });
    callers_.insert(caller);
    if (item) items_.insert(*item);
    // The mutex is let go on return; from then on the entries in the two sets are the claim, and
    // they stay until the Held is destroyed.
    return Held(*this, caller, std::move(item));
}

std::optional<ChangeLocks::Held> ChangeLocks::tryAcquire(std::uint32_t caller, std::optional<std::string> item) {
    std::lock_guard lock(mutex_);
    if (!free(caller, item)) return std::nullopt;
    callers_.insert(caller);
    if (item) items_.insert(*item);
    return Held(*this, caller, std::move(item));
}

void ChangeLocks::release(std::uint32_t caller, const std::optional<std::string>& item) {
    {
        std::lock_guard lock(mutex_);
        callers_.erase(caller);
        if (item) items_.erase(*item);
    }
    // Waiters wait for different callers and items, so all are woken and each tests its own
    // condition again; waking just one could pick a waiter that is still blocked while another
    // could have gone on.
    changed_.notify_all();
}

ChangeLocks& ChangeLocks::shared() {
    // Built on the first call, which the language makes safe across threads.
    static ChangeLocks locks;
    return locks;
}

// Without a catalog matcher_, trash_ and uninstallValidator_ all stay empty. respond()
// dereferences the last two unchecked, relying on gates() with needsCatalog to have refused the
// request first.
HelperService::HelperService(Parts parts) : parts_(std::move(parts)) {
    if (parts_.configuration->catalog) {
        // The places protected for this caller: "~" is the caller's home, and mount points are
        // those of now, abbreviated for it.
        const rules::PathContext context("/", parts_.caller.home);
        // One denylist serves the matcher, the preflight and the uninstall validator, so the three
        // agree on what is protected.
        const rules::Denylist denylist = rules::Denylist::forHome(context);
        matcher_ =
            std::make_shared<const rules::RuleMatcher>(*parts_.configuration->catalog, context, denylist, parts_.now);
        const std::string folder =
            parts_.recordFolder.empty() ? parts_.configuration->recordFolder : parts_.recordFolder;
        // Must come after matcher_ is set, since the MoveValidator is built from it.
        trash_.emplace(PrivilegedTrash::Parts{parts_.caller, MoveValidator(matcher_),
                                              cleanup::Preflight{denylist, 300, 20000}, MovedItems(folder),
                                              &support::SystemClock::shared(), parts_.hook});
        auto uninstall =
            UninstallValidator::systemParts(context, parts_.configuration->casks, parts_.configuration->appIdentifier);
        // Replaces whatever denylist systemParts chose with the one the moves use.
        uninstall.denylist = denylist;
        uninstallValidator_.emplace(std::move(uninstall));
    }
}

// Returns the failure to send, or nothing when the request may go on. The order decides which
// failure a client sees: an oversized body from a peer that is no administrator is answered as not
// authorized, not as too large.
std::optional<HelperFailure> HelperService::gates(const Frame& request, bool needsCatalog) const {
    if (parts_.configuration->problem)
        return HelperFailure{cleanup::CleanupProblem::failed, false, *parts_.configuration->problem};
    // The length is tested first, so a request with the wrong length never starts the
    // administrator check. An unset check refuses as well.
    if (request.authorization.size() != HelperWire::authorizationSize || !parts_.isAdministrator ||
        !parts_.isAdministrator())
        return HelperFailure::notAuthorizedFailure();
    if (needsCatalog && !matcher_)
        return HelperFailure{cleanup::CleanupProblem::failed, false, std::string("no catalog")};
    if (request.bodyTooLarge) return HelperWire::tooLarge();
    return std::nullopt;
}

namespace {

template <class T>
std::string replyOf(const support::Result<T, HelperFailure>& result) {
    return HelperWire::encodeReply(result);
}
template <class T>
std::string failureReply(HelperFailure failure) {
    // T must be the type the selector's successful reply carries, since the failure is encoded as
    // a result of that type.
    return HelperWire::encodeReply(support::Result<T, HelperFailure>(support::unexpected(std::move(failure))));
}

// Log text only: deleted entries "a" and "b" give "success([a, b])", none give "success([])", and
// a failure without detail gives "failure()".
std::string describe(const support::Result<helper_protocol::SnapshotDeletionResult, HelperFailure>& result) {
    if (!result) return "failure(" + result.error().detail.value_or("") + ")";
    std::string text = "success([";
    for (std::size_t i = 0; i < result->deleted.size(); ++i) text += (i ? ", " : "") + result->deleted[i];
    return text + "])";
}

}  // namespace

std::string HelperService::respond(const Frame& request, Selector selector) {
    const auto& log = *parts_.logger;
    switch (selector) {
        case Selector::hello: {
            parts_.idle->noteActivity();
            using helper_protocol::HelperHello;
            // The greeting skips gates(), so it needs neither administrator nor catalog, yet a
            // configuration problem still reaches the client here.
            if (parts_.configuration->problem)
                return failureReply<HelperHello>(
                    HelperFailure{cleanup::CleanupProblem::failed, false, *parts_.configuration->problem});
            HelperHello hello;
            hello.version = parts_.configuration->version;
            hello.build = parts_.configuration->build;
            return replyOf(support::Result<HelperHello, HelperFailure>(hello));
        }
        case Selector::moveToTrash: {
            using Result = support::Result<helper_protocol::MoveResult, HelperFailure>;
            if (auto failure = gates(request, true)) return replyOf(Result(support::unexpected(*failure)));
            auto decoded = HelperWire::decode<helper_protocol::MoveRequest>(request.body);
            if (!decoded) return replyOf(Result(support::unexpected(decoded.error())));
            Result result = [&] {
                // Held to the end of the lambda, so the move is over before the claim ends, while
                // logging and encoding run without it. acquire() may block this thread until
                // another change finishes.
                auto held = ChangeLocks::shared().acquire(parts_.caller.uid, decoded->path);
                return trash_->move(*decoded);
            }();
            if (result)
                log.info("Moved an item to the Trash of user {} (rule {})", parts_.caller.uid, decoded->ruleID);
            else
                log.info("Left an item alone: {}", cleanup::toString(result.error().problem));
            return replyOf(result);
        }
        case Selector::moveForUninstall: {
            using Result = support::Result<helper_protocol::MoveResult, HelperFailure>;
            if (auto failure = gates(request, true)) return replyOf(Result(support::unexpected(*failure)));
            auto decoded = HelperWire::decode<helper_protocol::UninstallMoveRequest>(request.body);
            if (!decoded) return replyOf(Result(support::unexpected(decoded.error())));
            auto checked = uninstallValidator_->check(*decoded);
            if (!checked) {
                log.info("Left an app's item alone: {}", cleanup::toString(checked.error().problem));
                return replyOf(Result(support::unexpected(checked.error())));
            }
            Result result = [&] {
                // Locks the path the validator returned, the same item that moveChecked() then
                // moves.
                auto held = ChangeLocks::shared().acquire(parts_.caller.uid, checked->item.target.path);
                return trash_->moveChecked(checked->item);
            }();
            // Returning here keeps the jobs running when their item was not moved.
            if (!result) return replyOf(result);
            log.info("Moved an item of {} to the Trash of user {}", platform::privateValue(decoded->appPath),
                     parts_.caller.uid);
            for (const auto& job : checked->jobs) {
                // Runs after the claim is released. A job that could not be stopped is only logged
                // as 0; the reply still reports the move as done.
                const bool stopped =
                    LaunchdControl::bootout(job.label, job.isDaemon, parts_.caller.uid, parts_.launchctl);
                log.info("Stopped {}: {}", platform::privateValue(job.label), stopped ? 1 : 0);
            }
            return replyOf(result);
        }
        case Selector::putBack: {
            using Result = support::Result<cleanup::PutBackOutcome, HelperFailure>;
            if (auto failure = gates(request, true)) return replyOf(Result(support::unexpected(*failure)));
            auto decoded = HelperWire::decode<helper_protocol::PutBackRequest>(request.body);
            if (!decoded) return replyOf(Result(support::unexpected(decoded.error())));
            const auto outcome = [&] {
                auto held = ChangeLocks::shared().acquire(parts_.caller.uid, decoded->path);
                return trash_->putBack(decoded->trashPath, decoded->path);
            }();
            log.info("Put Back for user {}: {}", parts_.caller.uid, cleanup::toString(outcome));
            // Whatever the outcome, it travels as a successful result; HelperFailure is left to
            // the gates and decoding.
            return replyOf(Result(outcome));
        }
        case Selector::eraseItemsInTrash: {
            using Result = support::Result<helper_protocol::EraseResult, HelperFailure>;
            if (auto failure = gates(request, true)) return replyOf(Result(support::unexpected(*failure)));
            const auto erased = [&] {
                // Only the caller's own Trash: no item of anyone else's.
                auto held = ChangeLocks::shared().acquire(parts_.caller.uid, std::nullopt);
                return trash_->eraseMoved();
            }();
            log.info("Erased {} items from the Trash of user {}, {} failed", erased.erasedCount, parts_.caller.uid,
                     erased.failedPaths.size());
            return replyOf(Result(erased));
        }
        case Selector::deleteLocalSnapshots: {
            using Result = support::Result<helper_protocol::SnapshotDeletionResult, HelperFailure>;
            // Snapshot requests pass without a catalog, as they use neither matcher nor trash, and
            // they take no change lock.
            if (auto failure = gates(request, false)) return replyOf(Result(support::unexpected(*failure)));
            auto decoded = HelperWire::decode<helper_protocol::SnapshotDeletionRequest>(request.body);
            if (!decoded) return replyOf(Result(support::unexpected(decoded.error())));
            Result result = parts_.snapshots->deleteSnapshots(decoded->dates);
            log.info("Deleted local snapshots: {}", describe(result));
            return replyOf(result);
        }
        case Selector::thinLocalSnapshots: {
            using Result = support::Result<helper_protocol::ThinningResult, HelperFailure>;
            if (auto failure = gates(request, false)) return replyOf(Result(support::unexpected(*failure)));
            auto decoded = HelperWire::decode<helper_protocol::ThinningRequest>(request.body);
            if (!decoded) return replyOf(Result(support::unexpected(decoded.error())));
            Result result = parts_.snapshots->thin(decoded->bytes, decoded->urgency);
            // Logs how many snapshots remain, such as "success(3)" when three are listed
            // afterwards.
            log.info("Thinned local snapshots: {} left", result
                                                             ? "success(" + std::to_string(result->after.size()) + ")"
                                                             : "failure(" + result.error().detail.value_or("") + ")");
            return replyOf(result);
        }
    }
    // Reached only by a selector value without a case above; the reply body is then empty.
    return {};
}

// Each reply repeats the request's requestID, whether the selector is known or not.
Frame HelperService::handle(const Frame& request) {
    using Kind = helper_protocol::HelperFrame::Kind;
    static const auto interface = helper_protocol::makeHelperInterface();
    const auto method = interface.find(request.selector);
    // Answered before any idle bookkeeping, so an unknown selector does not count as activity
    // here.
    if (!method) return Frame{Kind::unknownSelector, request.requestID, "", "", "", false};
    // The greeting returns before requestStarted(); it only notes activity, in respond().
    if (method->selector == Selector::hello)
        return Frame{Kind::reply, request.requestID, "", "", respond(request, Selector::hello), false};
    parts_.idle->requestStarted();
    Frame reply{Kind::reply, request.requestID, "", "", respond(request, method->selector), false};
    return reply;
}

}  // namespace helper

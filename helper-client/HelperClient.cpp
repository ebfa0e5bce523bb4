/*
 * Turns typed operations into encoded requests for the helper and maps its answers to the cleanup
 * engine's types. The operations that need rights pass through one routine that pairs the
 * connection with the authorization holder: it tries the held external form first and asks the
 * user only if that doesn't settle the matter. The calls block, both for the helper's reply and
 * for an open dialog.
 */
#include "helper-client/HelperClient.h"

#include "helper-protocol/HelperIdentity.h"
#include "helper-protocol/HelperWire.h"

namespace helper_client {

using helper_protocol::HelperWire::encode;

HelperClient::HelperClient(std::shared_ptr<HelperConnection> connection,
                           std::shared_ptr<AdministratorAuthorization> authorization, std::string prompt)
    : connection_(std::move(connection)), authorization_(std::move(authorization)), prompt_(std::move(prompt)) {}

std::optional<HelperClient> HelperClient::make(std::string_view appIdentifier) {
    auto connection = HelperConnection::make(appIdentifier);
    if (!connection) return std::nullopt;
    // The polkit action is derived from the same identifier as the connection. The new
    // authorization holds no reference yet, so the first request that needs rights asks the user.
    auto authority = std::make_shared<platform::PolkitAuthority>(
        platform::PolkitAuthority::Options{helper_protocol::HelperIdentity::administratorActionID(appIdentifier)});
    return HelperClient(std::move(connection), std::make_shared<AdministratorAuthorization>(std::move(authority)));
}

// Defined here rather than in the header, so the calls that instantiate it must stay in this
// source file. With a stale form the sequence is send, ask, send; with no form it is ask, send.
template <class T>
support::Result<T, HelperFailure> HelperClient::sendAuthorized(Selector selector, const std::string& body) {
    if (auto form = authorization_->externalForm()) {
        auto answer = connection_->call<T>(selector, body, form);
        // Only a failure marked notAuthorized falls through to the prompt. Any other failure
        // returns at once, so the request isn't repeated after an error that a password can't
        // cure.
        if (answer || !answer.error().notAuthorized) return answer;
    }
    // A cancelled dialog and a denial give the same failure; the authority's status is dropped
    // here.
    if (!authorization_->obtainAndWait(prompt_)) return support::unexpected(HelperFailure::notAuthorizedFailure());
    // Read again rather than assumed: the holder is shared between copies, and a revoke() during
    // the dialog leaves it empty even though obtain() succeeded.
    auto form = authorization_->externalForm();
    if (!form) return support::unexpected(HelperFailure::notAuthorizedFailure());
    return connection_->call<T>(selector, body, form);
}

support::Result<HelperHello, HelperFailure> HelperClient::hello() {
    // Sent without an external form and outside sendAuthorized(), so a greeting never opens a
    // dialog.
    return connection_->call<HelperHello>(Selector::hello, std::string(), std::nullopt);
}

support::Result<AdministratorMove, AdministratorFailure> HelperClient::moveOutcome(
    const support::Result<MoveResult, HelperFailure>& result) {
    if (result) return AdministratorMove{result->trashPath, result->identity};
    // The third value tells the engine whether the move may have happened despite the error, as
    // judged by the connection.
    return support::unexpected(AdministratorFailure{result.error().problem, result.error().detail,
                                                    HelperConnection::outcomeUnknown(result.error())});
}

PutBackOutcome HelperClient::putBackOutcome(const support::Result<PutBackOutcome, HelperFailure>& result) {
    if (result) return *result;
    // Only needsAdministrator keeps its meaning; other problems become failed and their detail is
    // lost.
    return result.error().problem == CleanupProblem::needsAdministrator ? PutBackOutcome::needsAdministrator
                                                                        : PutBackOutcome::failed;
}

AdministratorErasure HelperClient::erasure(const support::Result<EraseResult, HelperFailure>& result) {
    // Items that couldn't be erased are listed in failedPaths with no overall failure; the failure
    // is set only when the request itself failed, and then the count is 0.
    if (result) return AdministratorErasure{result->erasedCount, result->failedPaths, std::nullopt};
    return AdministratorErasure{0, {}, AdministratorFailure{result.error().problem, result.error().detail}};
}

support::Result<AdministratorMove, AdministratorFailure> HelperClient::moveToTrash(const TrashTarget& target,
                                                                                   const std::string& ruleID) {
    auto body = encode(helper_protocol::MoveRequest{target.path, target.kind, ruleID});
    return moveOutcome(sendAuthorized<MoveResult>(Selector::moveToTrash, body));
}

support::Result<MoveResult, HelperFailure> HelperClient::moveForUninstall(const UninstallMoveRequest& request) {
    return sendAuthorized<MoveResult>(Selector::moveForUninstall, encode(request));
}

PutBackOutcome HelperClient::putBack(const TrashedItem& item) {
    auto body = encode(helper_protocol::PutBackRequest{item.trashPath, item.path});
    return putBackOutcome(sendAuthorized<PutBackOutcome>(Selector::putBack, body));
}

AdministratorErasure HelperClient::eraseItemsInTrash() {
    return erasure(sendAuthorized<EraseResult>(Selector::eraseItemsInTrash, std::string()));
}

support::Result<SnapshotDeletionResult, HelperFailure> HelperClient::deleteLocalSnapshots(
    const std::vector<std::string>& dates) {
    return sendAuthorized<SnapshotDeletionResult>(Selector::deleteLocalSnapshots,
                                                  encode(helper_protocol::SnapshotDeletionRequest{dates}));
}

support::Result<ThinningResult, HelperFailure> HelperClient::thinLocalSnapshots(std::int64_t bytes,
                                                                                std::int64_t urgency) {
    return sendAuthorized<ThinningResult>(Selector::thinLocalSnapshots,
                                          encode(helper_protocol::ThinningRequest{bytes, urgency}));
}

support::Result<AdministratorMove, AdministratorFailure> UninstallAdministrator::move(const TrashTarget& target,
                                                                                      const std::string&) {
    // The rule identifier is ignored because the application's path and identifiers go in its
    // place. The answer is mapped as for moveToTrash(), so the engine sees one kind of result from
    // both.
    return HelperClient::moveOutcome(
        client_.moveForUninstall(UninstallMoveRequest{target.path, target.kind, appPath_, bundleID_, teamID_}));
}

}  // namespace helper_client

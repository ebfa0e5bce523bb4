#pragma once
// The application's typed front to the privileged helper: one blocking operation per selector
// (run them on a worker thread). Every operation but hello() carries the 32-byte external form
// of the administrator authorization; the client asks the user only when it holds none or when the
// helper answers not authorized, and then sends once more:
//
//   1. with an external form, send; an answer other than "not authorized" is the result;
//   2. otherwise obtain(prompt) once; a cancel or a refusal is HelperFailure::notAuthorizedFailure()
//      and nothing more is sent; no external form after it, the same;
//   3. send once more; that answer is the result as it is.
//
// So one request asks at most once and sends at most twice; a failure that is not marked
// notAuthorized (the helper isn't available, a wrong interface, an unreadable reply, a refusal)
// never leads to a prompt. The client logs and shows nothing itself.
//
// Copies share the connection and the authorization, so one password serves them all.

#include <memory>
#include <string>
#include <vector>

#include "helper-client/AdministratorAuthorization.h"
#include "helper-client/AdministratorTrash.h"
#include "helper-client/HelperConnection.h"
#include "helper-protocol/HelperMessages.h"

namespace helper_client {

using helper_protocol::EraseResult;
using helper_protocol::HelperHello;
using helper_protocol::MoveResult;
using helper_protocol::SnapshotDeletionResult;
using helper_protocol::ThinningResult;
using helper_protocol::UninstallMoveRequest;

/// The prompt of the client's own asking.
inline constexpr const char* defaultPrompt =
    "Enter an administrator's name and password to change items that belong to the system or another user.";

class HelperClient final : public AdministratorTrash {
public:
    HelperClient(std::shared_ptr<HelperConnection> connection,
                 std::shared_ptr<AdministratorAuthorization> authorization, std::string prompt = defaultPrompt);

    /// The application's client: a new connection for its identifier, a new, empty authorization
    /// checked by polkit for the action "<app id>.helper.admin", and the default prompt. None when
    /// the connection cannot be made (an unsigned build): then there is no privileged helper.
    static std::optional<HelperClient> make(std::string_view appIdentifier);

    const std::shared_ptr<HelperConnection>& connection() const { return connection_; }
    const std::shared_ptr<AdministratorAuthorization>& authorization() const { return authorization_; }
    const std::string& prompt() const { return prompt_; }

    support::Result<HelperHello, HelperFailure> hello();
    support::Result<AdministratorMove, AdministratorFailure> moveToTrash(const TrashTarget& target,
                                                                         const std::string& ruleID);
    support::Result<MoveResult, HelperFailure> moveForUninstall(const UninstallMoveRequest& request);
    PutBackOutcome putBack(const TrashedItem& item) override;
    AdministratorErasure eraseItemsInTrash() override;
    support::Result<SnapshotDeletionResult, HelperFailure> deleteLocalSnapshots(const std::vector<std::string>& dates);
    support::Result<ThinningResult, HelperFailure> thinLocalSnapshots(std::int64_t bytes, std::int64_t urgency);

    support::Result<AdministratorMove, AdministratorFailure> move(const TrashTarget& target,
                                                                  const std::string& ruleID) override {
        return moveToTrash(target, ruleID);
    }

    /// The answers mapped as the cleanup engine wants them.
    static support::Result<AdministratorMove, AdministratorFailure> moveOutcome(
        const support::Result<MoveResult, HelperFailure>& result);
    static PutBackOutcome putBackOutcome(const support::Result<PutBackOutcome, HelperFailure>& result);
    static AdministratorErasure erasure(const support::Result<EraseResult, HelperFailure>& result);

private:
    template <class T>
    support::Result<T, HelperFailure> sendAuthorized(Selector selector, const std::string& body);

    std::shared_ptr<HelperConnection> connection_;
    std::shared_ptr<AdministratorAuthorization> authorization_;
    std::string prompt_;
};

/// The administrator of an uninstall: moves send the application's path and identifiers with every
/// item (never a rule identifier); put back and erasing are the client's own.
class UninstallAdministrator final : public AdministratorTrash {
public:
    UninstallAdministrator(HelperClient client, std::string appPath, std::string bundleID,
                           std::optional<std::string> teamID)
        : client_(std::move(client)),
          appPath_(std::move(appPath)),
          bundleID_(std::move(bundleID)),
          teamID_(std::move(teamID)) {}

    support::Result<AdministratorMove, AdministratorFailure> move(const TrashTarget& target,
                                                                  const std::string& ruleID) override;
    PutBackOutcome putBack(const TrashedItem& item) override { return client_.putBack(item); }
    AdministratorErasure eraseItemsInTrash() override { return client_.eraseItemsInTrash(); }

    const HelperClient& client() const { return client_; }
    const std::string& appPath() const { return appPath_; }
    const std::string& bundleID() const { return bundleID_; }
    const std::optional<std::string>& teamID() const { return teamID_; }

private:
    HelperClient client_;
    std::string appPath_;
    std::string bundleID_;
    std::optional<std::string> teamID_;
};

}  // namespace helper_client

#pragma once
// One connection's service: the caller it acts for, the configuration, the idle bookkeeping and a
// rule matcher compiled for the caller's home folder. handle() answers one request frame with one
// reply frame. Gates come first, in this order, before a body is looked at: the configuration's
// problem, the administrator check (every request but the greeting), the catalog.
//
// The administrator check is the caller's process asked of the authority without interaction;
// the authorization bytes must also be exactly 32 long (any other length counts as none) but are
// never the proof on their own.
//
// Moves, put backs and erasures run one at a time under the process's change lock (the work
// queue "helper.changes"), through the connection's PrivilegedTrash, which judges each move again
// with a MoveValidator over the loaded catalog and keeps the journal in the record folder.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "helper-protocol/HelperFrame.h"
#include "helper-protocol/HelperMessages.h"
#include "helper-protocol/HelperWire.h"
#include "helper/core/Caller.h"
#include "helper/core/HelperConfiguration.h"
#include "helper/core/IdleExit.h"
#include "helper/core/LocalSnapshotTool.h"
#include "helper/core/PrivilegedTrash.h"
#include "helper/core/UninstallValidator.h"
#include "platform/Logger.h"
#include "rules/RuleMatcher.h"
#include "support/Clock.h"

namespace helper {

/// Whether the peer process holds the administrator action right now, without asking anyone.
using AdministratorCheck = std::function<bool()>;

/// The lock that keeps changes one at a time across all connections.
std::mutex& changesLock();

class HelperService {
public:
    struct Parts {
        Caller caller;
        std::shared_ptr<const HelperConfiguration> configuration;
        IdleExit* idle = nullptr;
        AdministratorCheck isAdministrator;
        std::shared_ptr<LocalSnapshotTool> snapshots;
        const platform::Logger* logger = nullptr;
        support::Date now;  ///< the matcher's date
        /// Where the journal of moved items lives (the configuration's record folder).
        std::string recordFolder;
        /// The tool that stops launchd jobs.
        std::string launchctl = LaunchdControl::defaultExecutable;
        /// Called at each step of a change (tests pause or disturb changes there).
        PrivilegedTrash::StepHook hook = nullptr;
    };
    explicit HelperService(Parts parts);

    /// The reply to one request frame (kind unknownSelector for a selector not in the interface).
    helper_protocol::HelperFrame::Frame handle(const helper_protocol::HelperFrame::Frame& request);

    const Caller& caller() const { return parts_.caller; }
    bool hasMatcher() const { return matcher_ != nullptr; }

private:
    std::optional<helper_protocol::HelperFailure> gates(const helper_protocol::HelperFrame::Frame& request,
                                                        bool needsCatalog) const;
    std::string respond(const helper_protocol::HelperFrame::Frame& request, helper_protocol::Selector selector);

    Parts parts_;
    std::shared_ptr<const rules::RuleMatcher> matcher_;
    std::optional<PrivilegedTrash> trash_;
    std::optional<UninstallValidator> uninstallValidator_;
};

}  // namespace helper

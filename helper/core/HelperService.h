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
// Moves, put backs and erasures run under the process's change locks (the work queue
// "helper.changes"): one change at a time per caller, and one at a time per item across callers,
// so that one user's long erase never holds up another user's move. They run through the
// connection's PrivilegedTrash, which judges each move again with a MoveValidator over the loaded
// catalog and keeps the journal in the record folder.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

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

/// The locks that keep changes one at a time per caller and per item, across all connections. A
/// change takes its caller and, when it names one, its item together, waiting while either is busy.
class ChangeLocks {
public:
    class Held {
    public:
        Held(ChangeLocks& locks, std::uint32_t caller, std::optional<std::string> item)
            : locks_(&locks), caller_(caller), item_(std::move(item)) {}
        Held(Held&& other) noexcept
            : locks_(std::exchange(other.locks_, nullptr)), caller_(other.caller_), item_(std::move(other.item_)) {}
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        Held& operator=(Held&&) = delete;
        ~Held();

    private:
        ChangeLocks* locks_;
        std::uint32_t caller_;
        std::optional<std::string> item_;
    };

    /// Waits until the caller and the item are both free, then holds them.
    Held acquire(std::uint32_t caller, std::optional<std::string> item);
    /// Holds them when both are free now; else none.
    std::optional<Held> tryAcquire(std::uint32_t caller, std::optional<std::string> item);

    /// The locks of the process.
    static ChangeLocks& shared();

private:
    bool free(std::uint32_t caller, const std::optional<std::string>& item) const;
    void release(std::uint32_t caller, const std::optional<std::string>& item);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::uint32_t> callers_;
    std::set<std::string, std::less<>> items_;
};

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

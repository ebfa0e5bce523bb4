#pragma once
// The privileged helper as a system daemon of the application: its state, registering it, removing
// it, and showing where the user approves it. The daemon is named by HelperIdentity::daemonPlistName
// of the application's identifier; nothing is kept here, the service manager holds the state.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/services/ServiceManager.h"
#include "support/Future.h"
#include "support/Result.h"

namespace helper_client {

class HelperDaemon {
public:
    enum class Status { notRegistered, waitingForApproval, enabled, unavailable };

    /// The daemon of an application, with the system's service manager and the program's own team.
    explicit HelperDaemon(std::string appIdentifier);
    HelperDaemon(std::string appIdentifier, std::shared_ptr<platform::ServiceManager> manager,
                 std::optional<std::string> teamIdentifier);

    const std::string& appIdentifier() const { return appIdentifier_; }
    std::string plistName() const;

    /// unavailable without a team identifier (the system is not asked); else the raw status mapped:
    /// 0 and 3 notRegistered, 1 enabled, 2 waitingForApproval, anything else unavailable.
    Status status() const;
    /// Registers the daemon; the system's error passes through unchanged.
    support::Result<void, platform::ServiceError> registerDaemon() const;
    /// Removes the daemon on a thread of its own; resolves once the system has answered.
    support::Future<support::Result<void, platform::ServiceError>> unregister() const;
    void openSystemSettingsLoginItems() const;

    static Status statusOfRaw(std::int64_t raw);

private:
    std::string appIdentifier_;
    std::shared_ptr<platform::ServiceManager> manager_;
    std::optional<std::string> teamIdentifier_;
};

std::string_view toString(HelperDaemon::Status status);

}  // namespace helper_client

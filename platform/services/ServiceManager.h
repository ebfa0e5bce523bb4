#pragma once
// The service manager: registering the privileged helper as a system daemon, reading its state and
// removing it again, in the terms the application was designed around (a daemon service named by its
// property-list name "<app id>.helper.plist", raw statuses 0 to 3).
//
// On Linux (SystemdServiceManager) the daemon is the pair of systemd units "<name>.socket" and
// "<name>.service", where <name> is the property-list name without ".plist"; the socket unit
// starts the helper on demand. Status comes from `systemctl show`; registration and removal run
// `pkexec systemctl enable --now` / `disable --now`, so that polkit asks for an administrator.
// Where no systemd runs, the status is `noAnswer` and registration fails.
// Tests use FakeServiceManager.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/Result.h"

namespace platform {

/// Raw daemon statuses.
namespace ServiceStatusCode {
inline constexpr std::int64_t notRegistered = 0;
inline constexpr std::int64_t enabled = 1;
inline constexpr std::int64_t requiresApproval = 2;
inline constexpr std::int64_t notFound = 3;
/// No service manager answered (no systemd, or systemctl failed): a value outside 0 to 3.
inline constexpr std::int64_t noAnswer = -1;
}  // namespace ServiceStatusCode

struct ServiceError {
    std::string operation;  ///< "register", "unregister"
    int code = 0;           ///< the tool's exit status, or errno when it could not be started
    std::string message;    ///< what the tool said, or why it did not run

    /// "<operation> failed: <message>" (or "(<code>)" when there is no message).
    std::string description() const;
    friend bool operator==(const ServiceError&, const ServiceError&) = default;
};

class ServiceManager {
public:
    virtual ~ServiceManager() = default;
    virtual std::int64_t daemonStatus(const std::string& plistName) = 0;
    virtual support::Result<void, ServiceError> registerDaemon(const std::string& plistName) = 0;
    /// Blocks until the system has answered.
    virtual support::Result<void, ServiceError> unregisterDaemon(const std::string& plistName) = 0;
    /// Shows where the user approves background services (nothing to show on Linux).
    virtual void openSystemSettingsLoginItems() = 0;
};

class SystemdServiceManager final : public ServiceManager {
public:
    struct Options {
        std::string systemctlPath = "/usr/bin/systemctl";
        std::string pkexecPath = "/usr/bin/pkexec";
        /// Present only while systemd is the running service manager.
        std::string systemdMarker = "/run/systemd/system";
    };
    SystemdServiceManager() : SystemdServiceManager(Options{}) {}
    explicit SystemdServiceManager(Options options) : options_(std::move(options)) {}

    /// "<name>.socket": LoadState "not-found" is notFound; UnitFileState "enabled" or
    /// "enabled-runtime" is enabled; any other state notRegistered; no systemd or a failed
    /// systemctl is noAnswer.
    std::int64_t daemonStatus(const std::string& plistName) override;
    support::Result<void, ServiceError> registerDaemon(const std::string& plistName) override;
    support::Result<void, ServiceError> unregisterDaemon(const std::string& plistName) override;
    void openSystemSettingsLoginItems() override {}

    /// "<app id>.helper.plist" -> "<app id>.helper".
    static std::string unitBaseName(const std::string& plistName);
    /// The status of `systemctl show -p LoadState -p UnitFileState` output.
    static std::int64_t statusOfShowOutput(const std::string& output);

private:
    support::Result<void, ServiceError> runPrivileged(const char* operation, std::vector<std::string> arguments);
    Options options_;
};

class FakeServiceManager final : public ServiceManager {
public:
    void setStatus(std::int64_t status);
    void setRegisterResult(support::Result<void, ServiceError> result);
    void setUnregisterResult(support::Result<void, ServiceError> result);

    std::int64_t daemonStatus(const std::string& plistName) override;
    support::Result<void, ServiceError> registerDaemon(const std::string& plistName) override;
    support::Result<void, ServiceError> unregisterDaemon(const std::string& plistName) override;
    void openSystemSettingsLoginItems() override;

    int statusCount() const;
    int openSettingsCount() const;
    /// Every name the fake was asked about, in order.
    std::vector<std::string> names() const;

private:
    mutable std::mutex mutex_;
    std::int64_t status_ = ServiceStatusCode::notRegistered;
    support::Result<void, ServiceError> register_{};
    support::Result<void, ServiceError> unregister_{};
    int statusCount_ = 0;
    int openSettingsCount_ = 0;
    std::vector<std::string> names_;
};

}  // namespace platform

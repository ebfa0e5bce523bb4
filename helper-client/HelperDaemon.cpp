/*
 * Reports the state of the application's helper daemon and forwards orders about it to a service
 * manager, working out the daemon's name on each use. status() maps the manager's raw code through
 * statusOfRaw(). registerDaemon() keeps its caller waiting for the manager, while unregister()
 * does the work on another thread and returns a future.
 */
#include "helper-client/HelperDaemon.h"

#include <thread>

#include "helper-protocol/HelperIdentity.h"

namespace helper_client {

HelperDaemon::HelperDaemon(std::string appIdentifier)
    : HelperDaemon(std::move(appIdentifier), std::make_shared<platform::SystemdServiceManager>(),
                   helper_protocol::HelperIdentity::ownTeamIdentifier()) {}

HelperDaemon::HelperDaemon(std::string appIdentifier, std::shared_ptr<platform::ServiceManager> manager,
                           std::optional<std::string> teamIdentifier)
    : appIdentifier_(std::move(appIdentifier)),
      manager_(std::move(manager)),
      teamIdentifier_(std::move(teamIdentifier)) {}

std::string HelperDaemon::plistName() const {
    return helper_protocol::HelperIdentity::daemonPlistName(appIdentifier_);
}

HelperDaemon::Status HelperDaemon::statusOfRaw(std::int64_t raw) {
    switch (raw) {
        case platform::ServiceStatusCode::notRegistered:
            return Status::notRegistered;
        case platform::ServiceStatusCode::enabled:
            return Status::enabled;
        case platform::ServiceStatusCode::requiresApproval:
            return Status::waitingForApproval;
        // A daemon the manager can't find is reported like one that was never registered, so
        // callers handle both as one state.
        case platform::ServiceStatusCode::notFound:
            return Status::notRegistered;
        default:
            return Status::unavailable;
    }
}

HelperDaemon::Status HelperDaemon::status() const {
    // Checked first, so the manager is not asked when there is no team identifier.
    if (!teamIdentifier_) return Status::unavailable;
    return statusOfRaw(manager_->daemonStatus(plistName()));
}

support::Result<void, platform::ServiceError> HelperDaemon::registerDaemon() const {
    return manager_->registerDaemon(plistName());
}

support::Future<support::Result<void, platform::ServiceError>> HelperDaemon::unregister() const {
    support::Promise<support::Result<void, platform::ServiceError>> promise;
    auto future = promise.future();
    // The thread captures copies of the manager pointer, the name and the promise instead of this,
    // so the HelperDaemon may be destroyed before the answer comes.
    std::thread([manager = manager_, name = plistName(), promise] {
        promise.resolve(manager->unregisterDaemon(name));
    }).detach();
    return future;
}

void HelperDaemon::openSystemSettingsLoginItems() const {
    manager_->openSystemSettingsLoginItems();
}

std::string_view toString(HelperDaemon::Status status) {
    switch (status) {
        case HelperDaemon::Status::notRegistered:
            return "notRegistered";
        case HelperDaemon::Status::waitingForApproval:
            return "waitingForApproval";
        case HelperDaemon::Status::enabled:
            return "enabled";
        case HelperDaemon::Status::unavailable:
            return "unavailable";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new enumerator is left out.
    return "unavailable";
}

}  // namespace helper_client

#pragma once
// The application's handle on the privileged helper: the helper's service registration and the
// client that talks to it. A model without a handle never contacts the helper.

#include <optional>
#include <string>

#include "app/core/AppPlaces.h"
#include "helper-client/HelperClient.h"
#include "helper-client/HelperDaemon.h"

namespace app {

/// Shown when an administrator's name and password are asked for.
std::string administratorPrompt();

struct PrivilegedHelper {
    helper_client::HelperDaemon daemon;
    helper_client::HelperClient client;

    /// None with a fixture root, in a run that reaches no outside service, without a bundle
    /// identifier, or when the helper's connection cannot be formed; otherwise the daemon and a
    /// client with a new, empty authorization and the administrator prompt.
    static std::optional<PrivilegedHelper> live(const AppPlaces& places, bool outsideServices,
                                                const std::optional<std::string>& bundleIdentifier);
};

}  // namespace app

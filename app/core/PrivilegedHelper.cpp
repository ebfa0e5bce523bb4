/*
 * Builds the handle on the privileged helper, giving up at the first condition that fails, before
 * anything of the helper is created. A first client obtains the connection and the authorization,
 * and the final one takes both over together with the prompt.
 */
#include "app/core/PrivilegedHelper.h"

#include "support/Translation.h"

namespace app {

std::string administratorPrompt() {
    return support::trText(
        "Core",
        "Enter an administrator's name and password to change items that belong to the system or another user.");
}

std::optional<PrivilegedHelper> PrivilegedHelper::live(const AppPlaces& places, bool outsideServices,
                                                       const std::optional<std::string>& bundleIdentifier) {
    if (places.fixtureRoot) return std::nullopt;
    if (!outsideServices) return std::nullopt;
    // The optional is tested before its text is read, and the lines below dereference it without
    // another test.
    if (!bundleIdentifier || bundleIdentifier->empty()) return std::nullopt;
    auto client = helper_client::HelperClient::make(*bundleIdentifier);
    if (!client) return std::nullopt;
    return PrivilegedHelper{
        helper_client::HelperDaemon(*bundleIdentifier),
        helper_client::HelperClient(client->connection(), client->authorization(), administratorPrompt())};
}

}  // namespace app

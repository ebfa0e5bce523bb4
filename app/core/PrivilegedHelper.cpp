#include "app/core/PrivilegedHelper.h"

#include "app/core/RunMode.h"
#include "platform/bundle/BundleInfo.h"
#include "support/Translation.h"

namespace app {

std::string administratorPrompt() {
    return support::trText(
        "Core",
        "Enter an administrator's name and password to change items that belong to the system or another user.");
}

std::optional<PrivilegedHelper> PrivilegedHelper::live(const AppPlaces& places, bool isRunningTests,
                                                       const std::optional<std::string>& bundleIdentifier) {
    if (places.fixtureRoot) return std::nullopt;
    if (isRunningTests) return std::nullopt;
    if (!bundleIdentifier || bundleIdentifier->empty()) return std::nullopt;
    auto client = helper_client::HelperClient::make(*bundleIdentifier);
    if (!client) return std::nullopt;
    return PrivilegedHelper{
        helper_client::HelperDaemon(*bundleIdentifier),
        helper_client::HelperClient(client->connection(), client->authorization(), administratorPrompt())};
}

std::optional<PrivilegedHelper> PrivilegedHelper::live() {
    return live(AppPlaces::shared(), isRunningTests(), platform::BundleInfo::main().identifier());
}

}  // namespace app

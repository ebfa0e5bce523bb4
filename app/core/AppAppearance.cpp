/*
 * Converts the appearance setting to and from its stored text, and finds the application's name in
 * its bundle. storedAppearance passes what the defaults hold through appearanceFromString, which
 * reverses toString for all three values.
 */
#include "app/core/AppAppearance.h"

#include "support/Translation.h"

namespace app {

std::string_view toString(AppAppearance appearance) {
    switch (appearance) {
        case AppAppearance::light:
            return "light";
        case AppAppearance::dark:
            return "dark";
        case AppAppearance::system:
            break;
    }
    return "system";
}

std::string title(AppAppearance appearance) {
    switch (appearance) {
        case AppAppearance::light:
            return support::trText("Core", "Light");
        case AppAppearance::dark:
            return support::trText("Core", "Dark");
        case AppAppearance::system:
            break;
    }
    return support::trText("Core", "Match System");
}

AppAppearance appearanceFromString(std::optional<std::string_view> text) {
    // An empty optional equals no text, so a missing value falls through to `system`. Case
    // matters: "Light" gives `system` too.
    if (text == "light") return AppAppearance::light;
    if (text == "dark") return AppAppearance::dark;
    return AppAppearance::system;
}

AppAppearance storedAppearance(const platform::UserDefaults& defaults) {
    const auto text = defaults.stringValue("appearance");
    // The view points into `text`, which outlives the call; the returned value keeps no reference
    // to it.
    return appearanceFromString(text ? std::optional<std::string_view>(*text) : std::nullopt);
}

std::string appDisplayName(const platform::BundleInfo& bundle) {
    if (auto name = bundle.string("CFBundleDisplayName")) return *name;
    if (auto name = bundle.string("CFBundleName")) return *name;
    return {};
}

std::string appDisplayName() {
    return appDisplayName(platform::BundleInfo::main());
}

}  // namespace app

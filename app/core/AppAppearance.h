#pragma once
// The application's appearance setting and its name: "appearance" in the user defaults holds
// "system", "light" or "dark"; anything else, or nothing, reads as `system`. The application's
// name for titles and texts comes from its bundle.

#include <optional>
#include <string>
#include <string_view>

#include "platform/bundle/BundleInfo.h"
#include "platform/defaults/UserDefaults.h"

namespace app {

enum class AppAppearance { system, light, dark };
inline constexpr AppAppearance allAppAppearances[] = {AppAppearance::system, AppAppearance::light, AppAppearance::dark};

/// "system", "light" or "dark".
std::string_view toString(AppAppearance appearance);
/// "Match System", "Light" or "Dark".
std::string title(AppAppearance appearance);
/// The stored value: "light" and "dark" as named, anything else `system`.
AppAppearance appearanceFromString(std::optional<std::string_view> text);
/// The value stored under "appearance".
AppAppearance storedAppearance(const platform::UserDefaults& defaults);

/// "CFBundleDisplayName" when it is text, else "CFBundleName" when it is text, else empty; read
/// afresh on every call.
std::string appDisplayName(const platform::BundleInfo& bundle);
/// The same for the running program's bundle.
std::string appDisplayName();

}  // namespace app

#pragma once
// The icon of a running application, from where its identifier was found (see RunningApps.h): the
// icon file its ".app" bundle names, the icon of the desktop file it was launched from, or, for a
// Flatpak, the theme icon its identifier names (Flatpak exports each application's icon into the
// desktop's icon theme under the application's id). Blocking file work.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/apps/RunningApps.h"

namespace platform {

/// An image file, or else a name in the desktop's icon theme.
struct ApplicationIcon {
    std::string file;
    std::string themeName;
    static ApplicationIcon ofFile(std::string path) { return {std::move(path), {}}; }
    static ApplicationIcon ofTheme(std::string name) { return {{}, std::move(name)}; }
    friend bool operator==(const ApplicationIcon&, const ApplicationIcon&) = default;
};

/// The icon file a bundle's Info.plist names ("CFBundleIconFile"), in the bundle's
/// "Contents/Resources" (or "Resources") folder; a name without an extension is tried with ".icns"
/// and ".png". None when the bundle names none or the file is not there.
std::optional<std::string> bundleIconFile(const std::string& bundle);
/// The icon of a desktop entry's text (its "Icon" key): an absolute path is a file, any other
/// value a theme name. None without one.
std::optional<ApplicationIcon> desktopEntryIcon(std::string_view text);
/// The icon of the place an identifier was found; none when that place names no icon.
std::optional<ApplicationIcon> applicationIcon(const ApplicationOrigin& origin);

/// The icon of the user's running application with the identifier; none when no process of the
/// user has it, or its place names no icon.
std::optional<ApplicationIcon> runningApplicationIcon(const std::string& identifier, uid_t user,
                                                      const std::string& procRoot = "/proc");
/// The same for the user this program runs as.
std::optional<ApplicationIcon> runningApplicationIconOfThisUser(const std::string& identifier);

}  // namespace platform

// Icons of running applications: a bundle's icon file, a desktop file's Icon, a Flatpak's theme icon.

#include "platform/apps/AppIcons.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/ReadFile.h"
#include "platform/desktop-entry/DesktopEntryText.h"
#include "platform/plist/PropertyList.h"

namespace platform {

namespace {

// With the default overflow rule a longer file fails to read instead of being cut, so a plist over
// 1 MiB counts as naming no icon.
constexpr std::size_t iconPlistLimit = 1 << 20;
constexpr std::size_t desktopFileLimit = 1 << 20;

// stat follows links, so a link to a regular file counts, while a dangling link or a folder does
// not.
bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::string> iconNameInPlist(const std::string& path) {
    auto bytes = readFile(path, {.limit = iconPlistLimit, .regularOnly = true});
    if (!bytes || bytes->empty()) return std::nullopt;
    const auto root = parsePropertyList(*bytes);
    if (!root) return std::nullopt;
    auto name = plistStringOfKey(*root, "CFBundleIconFile");
    // A name, never a path: a bundle's Info.plist does not choose files outside its resources.
    if (!name || name->empty() || name->find('/') != std::string::npos || *name == "." || *name == "..")
        return std::nullopt;
    return name;
}

}  // namespace

std::optional<std::string> bundleIconFile(const std::string& bundle) {
    const std::pair<const char*, const char*> layouts[] = {{"/Contents/Info.plist", "/Contents/Resources/"},
                                                           {"/Info.plist", "/Resources/"}};
    for (const auto& [plist, resources] : layouts) {
        auto name = iconNameInPlist(bundle + plist);
        // Only a layout whose plist is unreadable or names no usable icon leads on to the next
        // one.
        if (!name) continue;
        const std::string base = bundle + resources + *name;
        std::vector<std::string> candidates{base};
        // "App" is tried as "App.icns", then "App.png", and never bare. A dot anywhere counts as
        // an extension, so "App.icns" and "My.App" are tried just as they stand.
        if (name->find('.') == std::string::npos) candidates = {base + ".icns", base + ".png"};
        for (const auto& candidate : candidates)
            if (isRegularFile(candidate)) return candidate;
        // The first layout that names an icon decides: when its file is not there, the other
        // layout is not looked at.
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<ApplicationIcon> desktopEntryIcon(std::string_view text) {
    const auto keys = readDesktopEntryKeys(text);
    const std::string icon = desktopEntryString(keys.icon);
    // An empty value has to be caught before front(), which needs at least one character.
    if (icon.empty()) return std::nullopt;
    if (icon.front() == '/') return ApplicationIcon::ofFile(icon);
    return ApplicationIcon::ofTheme(icon);
}

std::optional<ApplicationIcon> applicationIcon(const ApplicationOrigin& origin) {
    if (!origin.bundle.empty()) {
        // A bundle without a usable icon file gives none; there is no fallback to a theme name
        // made from its identifier.
        if (auto file = bundleIconFile(origin.bundle)) return ApplicationIcon::ofFile(std::move(*file));
        return std::nullopt;
    }
    if (origin.flatpak) return ApplicationIcon::ofTheme(origin.identifier);
    if (!origin.desktopFile.empty()) {
        auto text = readFile(origin.desktopFile, {.limit = desktopFileLimit, .regularOnly = true});
        if (!text) return std::nullopt;
        return desktopEntryIcon(*text);
    }
    // An origin found through an AppImage ends here, since none of the fields tested above is set
    // for it.
    return std::nullopt;
}

std::optional<ApplicationIcon> runningApplicationIcon(const std::string& identifier, uid_t user,
                                                      const std::string& procRoot) {
    // Looks the process up afresh at each call, so an application that has quit in the meantime
    // gives none.
    auto origin = runningApplicationOrigin(identifier, user, procRoot);
    if (!origin) return std::nullopt;
    return applicationIcon(*origin);
}

std::optional<ApplicationIcon> runningApplicationIconOfThisUser(const std::string& identifier) {
    // getuid gives the real user id, the same id that realUser reads from a process's status.
    return runningApplicationIcon(identifier, ::getuid());
}

}  // namespace platform

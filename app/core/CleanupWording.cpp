/*
 * Turns leftover kinds, paths and argument lists into the short text the user reads. Titles are
 * found in steps: a path alone is first given a kind, then checked for being an app, then for two
 * folders with names of their own, and last named by its kind. Names go through translation, while
 * command lines are built from the arguments untranslated.
 */
#include "app/core/CleanupWording.h"

#include "app-evidence/LeftoverFolder.h"
#include "app-evidence/LinuxApps.h"
#include "support/Paths.h"
#include "support/Translation.h"

namespace app {

std::string leftoverKindName(app_evidence::LeftoverKind kind) {
    using K = app_evidence::LeftoverKind;
    switch (kind) {
        case K::app:
            return support::trText("Core", "App");
        case K::caches:
            return support::trText("Core", "Cache");
        case K::logs:
            return support::trText("Core", "Logs");
        case K::crashReports:
            return support::trText("Core", "Crash Report");
        case K::preferences:
            return support::trText("Core", "Settings");
        case K::savedState:
            return support::trText("Core", "Saved Windows");
        case K::webData:
            return support::trText("Core", "Web Data");
        case K::scripts:
            return support::trText("Core", "Scripts");
        case K::launchAgent:
            return support::trText("Core", "Autostart entry");
        case K::launchDaemon:
            return support::trText("Core", "System service");
        case K::helperTool:
            return support::trText("Core", "Helper Tool");
        case K::plugIn:
            return support::trText("Core", "Plug-In");
        case K::appData:
            return support::trText("Core", "App Data");
        case K::container:
            return support::trText("Core", "Container");
        case K::groupContainer:
            return support::trText("Core", "Group Container");
        case K::other:
            return support::trText("Core", "Other File");
    }
    // Reached only by a value that no case names, so the result is never empty; without a default
    // label, compilers can warn when a new kind lacks a case.
    return support::trText("Core", "Other File");
}

// Arguments are not quoted, so the line is for reading and cannot be split back reliably:
// {"/usr/bin/apt", "clean"} gives "apt clean".
std::string commandLine(const std::vector<std::string>& argv) {
    if (argv.empty()) return {};
    std::string line = support::lastPathComponent(argv.front());
    for (std::size_t i = 1; i < argv.size(); ++i) {
        line += ' ';
        line += argv[i];
    }
    return line;
}

std::string leftoverName(app_evidence::LeftoverKind kind, std::string_view logicalPath) {
    // True only strictly below the folder. The size test comes first because it makes the index
    // valid: for the 22 characters of "~/.config/systemd/user", index 22 must hold '/', so
    // "~/.config/systemd/user-old/x" does not match.
    const auto inside = [&](std::string_view folder) {
        return logicalPath.size() > folder.size() && logicalPath.starts_with(folder) &&
               logicalPath[folder.size()] == '/';
    };
    if (inside("~/.config/systemd/user")) return support::trText("Core", "User service");
    if (inside("~/.local/share/applications")) return support::trText("Core", "Menu entry");
    return leftoverKindName(kind);
}

std::string leftoverTitle(std::string_view logicalPath) {
    const auto kind = app_evidence::LeftoverFolder::kindOfPath(logicalPath);
    // Only paths of kind `other` are tested, so a known folder's name wins over an ".app" ending.
    // Without a slash, `rfind` gives npos, and adding 1 wraps to 0, which passes the whole path as
    // the name.
    if (kind == app_evidence::LeftoverKind::other &&
        (logicalPath.ends_with(".app") || app_evidence::isAppImageName(logicalPath.substr(logicalPath.rfind('/') + 1))))
        return support::trText("Core", "App");
    return leftoverName(kind, logicalPath);
}

}  // namespace app

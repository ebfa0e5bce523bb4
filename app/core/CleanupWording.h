#pragma once
// Small wording tools of the cleanup views: the command line of a tool command as the user reads
// it, and the name of the kind of place a path lies in (for the items a past uninstall moved).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app-evidence/LeftoverFolder.h"

namespace app {

/// The program reduced to its last path component, then the other arguments as they are, joined
/// with single spaces; empty without arguments.
std::string commandLine(const std::vector<std::string>& argv);

/// The name of a kind of leftover place ("Cache", "Autostart entry", "Other File"); never empty.
std::string leftoverKindName(app_evidence::LeftoverKind kind);
/// The name of a leftover of the kind at the path: "User service" for a unit file of the user's
/// service manager, "Menu entry" for a desktop entry the applications menu lists, else the kind's.
std::string leftoverName(app_evidence::LeftoverKind kind, std::string_view logicalPath);
/// "App" for a path ending in ".app", or an AppImage's file, outside every known leftover folder,
/// else the name of the innermost known folder's kind at the path (`leftoverName`: "Cache",
/// "Settings", "User service", …), "Other File" outside them.
std::string leftoverTitle(std::string_view logicalPath);

}  // namespace app

#pragma once
// Small wording tools of the cleanup views: a count with the words that agree with it under the
// current locale's plural rules, the command line of a tool command as the user reads it, and the
// name of the kind of place a path lies in (for the items a past uninstall moved).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app-evidence/LeftoverFolder.h"

namespace app {

/// The count in the locale's digits, a space and the words for its plural category: `one` for the
/// category "one", `other` for every other ("1 item", "2 items", "1 item wasn't", "3 items
/// weren't"). The locale's rules are looked up once per locale, so it is cheap to call per row.
std::string counted(std::int64_t count, std::string_view one, std::string_view other);
/// The words alone, chosen as `counted` chooses them.
std::string_view agreeing(std::int64_t count, std::string_view one, std::string_view other);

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

/// The text with every "%@" replaced, in order, by the arguments.
std::string fill(std::string_view format, std::initializer_list<std::string_view> arguments);

}  // namespace app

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

/// The name of a kind of leftover place ("Cache", "Launch Agent", "Other File"); never empty.
std::string_view leftoverKindName(app_evidence::LeftoverKind kind);
/// "App" for a path ending in ".app" outside every known leftover folder, else the name of the kind
/// of the innermost known folder holding it ("Cache", "Settings", …), "Other File" outside them.
std::string leftoverTitle(std::string_view logicalPath);

/// The text with every "%@" replaced, in order, by the arguments.
std::string fill(std::string_view format, std::initializer_list<std::string_view> arguments);

}  // namespace app

#pragma once
// A desktop entry with a repeated key, a line that is no key and a broken group header: the file
// the project's readers once read three ways (the first Name, the last Name, or no entry at all).
// Every reader of desktop entries is tested on it and must give the answers below.

#include <string_view>

namespace platform::testing {

inline constexpr std::string_view disputedEntry =
    "[Desktop Entry]\n"
    "Type=Application\n"
    "Name=First Name\n"
    "Exec=first --now\n"
    "Icon=first\n"
    "this line is no key\n"  // a bad line: skipped
    "Name=Second\\sName\n"   // a repeated key: the last line counts
    "Exec=/usr/bin/second --later\n"
    "[Desktop Action broken\n"  // a bad header: the keys under it belong to no group
    "Exec=broken\n"
    "[Desktop Entry]\n"  // the group again: it continues
    "Icon=second\n";

inline constexpr std::string_view disputedName = "Second Name";  ///< with its escape undone
inline constexpr std::string_view disputedExec = "/usr/bin/second --later";
inline constexpr std::string_view disputedProgram = "/usr/bin/second";
inline constexpr std::string_view disputedIcon = "second";

}  // namespace platform::testing

#pragma once
// Desktop entries (".desktop" files) as text: the keys of the "[Desktop Entry]" group that the
// programs read, the escapes of their string values, and the XDG data folders whose
// "applications" folders hold the entries. One reader for the inspector's index of application
// names and the process monitor's index of applications.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// The keys of a desktop entry's "[Desktop Entry]" group as written: trimmed, their escapes not yet
/// undone (see `desktopEntryString`); views into the text read. The groups after the entry's (its
/// actions) are not read. Comments, blank lines and lines without "=" are skipped; when a key is
/// written twice the last line counts.
struct DesktopEntryKeys {
    bool isApplication = false;      ///< Type=Application
    bool hidden = false;             ///< Hidden=true
    std::string_view name;           ///< Name
    std::string_view localizedName;  ///< Name[<locale>] for the first of the languages asked that has one
    std::size_t language = 0;        ///< that locale's index in the languages; their count when none has one
    std::string_view icon;           ///< Icon (an empty line leaves an earlier one)
    std::string_view exec;           ///< Exec
    std::string_view flatpak;        ///< X-Flatpak (an empty line leaves an earlier one)
    bool autostartEnabled = true;    ///< false for X-GNOME-Autostart-enabled=false

    /// Whether the entry is an application a user sees: of Type=Application, not Hidden, named.
    bool isVisibleApplication() const { return isApplication && !hidden && !name.empty(); }
};

/// Reads the entry group of a desktop entry's text. `languages` are locale keys, most wanted first
/// ("de_CH", "de"): the Name of the first that has one is `localizedName`.
DesktopEntryKeys readDesktopEntryKeys(std::string_view text, const std::vector<std::string>& languages = {});

/// A string value with its escapes undone: \s \n \t \r and \\. A backslash before any other
/// character, or at the end, stays as written.
std::string desktopEntryString(std::string_view value);

/// The user's data folder: XDG_DATA_HOME when it is absolute, else `home`/.local/share (`home` is
/// $HOME when not given); none without an absolute one of them. Trailing slashes are removed.
std::optional<std::string> xdgDataHome(std::optional<std::string> home = std::nullopt);
/// The system's data folders, in the order they count: those of XDG_DATA_DIRS, else
/// /usr/local/share and /usr/share. Relative ones are skipped, trailing slashes removed.
std::vector<std::string> xdgDataDirs();

}  // namespace platform

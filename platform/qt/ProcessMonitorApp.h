#pragma once
// The desktop's own process monitor (GNOME's, KDE's and the other desktops'), and any application
// by its desktop-file id, found by its desktop entry in the XDG data folders and started detached,
// without a shell.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct DesktopApp {
    /// The entry's Name.
    std::string name;
    /// The program and its arguments, from Exec without its field codes.
    std::vector<std::string> command;
    friend bool operator==(const DesktopApp&, const DesktopApp&) = default;
};

/// The known process monitors' desktop file names, the preferred first.
const std::vector<std::string>& processMonitorEntries();

/// The first known process monitor installed in the data folders (each searched in its
/// "applications" folder, in order); none when there is none.
std::optional<DesktopApp> findProcessMonitor(const std::vector<std::string>& dataFolders);
/// $XDG_DATA_HOME (else ~/.local/share), then $XDG_DATA_DIRS (else /usr/local/share:/usr/share).
std::vector<std::string> xdgDataFolders();

/// The application of a desktop entry's text: none when it is not an application, is hidden, or
/// has no Name or no usable Exec.
std::optional<DesktopApp> parseDesktopEntry(std::string_view text);
/// The arguments of an Exec value: quoted arguments with their escapes, field codes dropped, "%%"
/// read as "%"; none when quoting is broken.
std::optional<std::vector<std::string>> parseExec(std::string_view exec);

/// Starts the application detached; false when it could not be started.
bool launchDetached(const DesktopApp& app);

/// The application of the desktop entry "<id>.desktop" in the first of the applications folders
/// that holds that file; none when none does, that entry is no usable application, or the id is
/// not a plain file name.
std::optional<DesktopApp> findDesktopApp(std::string_view id, const std::vector<std::string>& applicationsFolders);
/// Starts the application of the desktop-file id detached; false when there is none or it could
/// not be started.
bool launch(std::string_view id, const std::vector<std::string>& applicationsFolders);

}  // namespace platform

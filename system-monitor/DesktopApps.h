#pragma once
// The applications of the desktop, as their desktop entries describe them: the entries in the
// user's and the system's "applications" folders (XDG data folders) and those Flatpak exports, each
// with its id (the file's path below its folder, "/" as "-", without ".desktop"), name, icon and the
// executable its command line starts. The process table names an application's processes after
// its entry: those running in the application's own scope (the unit the desktop or Flatpak starts
// it in, read from the process's control group) and the user's processes running its executable.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace system_monitor {

struct DesktopEntry {
    std::string id;                   ///< "org.gnome.Calculator", "firefox-esr"
    std::string file;                 ///< the path of the entry file
    std::string name;                 ///< its Name (the untranslated one)
    std::optional<std::string> icon;  ///< its Icon: a theme icon name or a file path
    /// The program its command line starts, resolved against the search path and its links;
    /// none for launchers (env, a shell, flatpak ...), entries without a command, and entries that
    /// stand for one action of a program rather than the program: those not listed in menus
    /// (NoDisplay) and those whose command passes the program an option ("xfce4-panel
    /// --add=launcher" is the panel's "Create Launcher", not the panel).
    std::optional<std::string> executable;
    std::optional<std::string> flatpak;  ///< the Flatpak application id (X-Flatpak)

    friend bool operator==(const DesktopEntry&, const DesktopEntry&) = default;
};

/// What a desktop entry file says: none unless it is an application that is neither hidden nor
/// without a name. `id` and `file` are the caller's; the executable is not yet resolved.
std::optional<DesktopEntry> parseDesktopEntry(std::string_view text);

/// The program a desktop entry's Exec line starts (its first word, quotes removed); none when empty.
std::optional<std::string> execProgram(std::string_view exec);
/// Whether an Exec line passes its program an option (a later word beginning with "-").
bool execPassesOption(std::string_view exec);

/// The application a control-group path says the process runs for: the application id of its
/// "app-[<launcher>-]<id>-<random>.scope" or "app-[<launcher>-]<id>[@<random>].service" unit
/// (systemd's escapes undone), e.g. "org.gnome.Calculator" for
/// ".../app-flatpak-org.gnome.Calculator-4121.scope"; none outside such a unit.
std::optional<std::string> applicationIdOfControlGroup(std::string_view cgroup);
/// Whether the control-group path is that of a service (a unit ending ".service" that is not an
/// application's), system-wide or of the user's own service manager.
bool isServiceControlGroup(std::string_view cgroup);

class DesktopApps {
public:
    DesktopApps() = default;
    explicit DesktopApps(std::vector<DesktopEntry> entries);

    /// The entries of this machine under `root`: the folders of XDG_DATA_HOME (else
    /// <home>/.local/share) and XDG_DATA_DIRS (else /usr/local/share and /usr/share), then the
    /// Flatpak exports of the user and the system; an id found twice keeps its first entry.
    static DesktopApps load(std::string_view root = "/", std::optional<std::string> home = std::nullopt);

    const std::vector<DesktopEntry>& entries() const { return entries_; }
    /// The entry with that id, or the one of that Flatpak application.
    const DesktopEntry* forApplicationId(std::string_view id) const;
    /// The entry whose command starts that executable (a resolved path).
    const DesktopEntry* forExecutable(std::string_view path) const;

private:
    std::vector<DesktopEntry> entries_;
    std::unordered_map<std::string, std::size_t> byId_;
    std::unordered_map<std::string, std::size_t> byExecutable_;
};

}  // namespace system_monitor

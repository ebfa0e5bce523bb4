#pragma once
// The user's running applications, as the cleanup flow and the uninstall pages see them: the
// processes of one user read from /proc, each named by an application identifier, and a normal
// request to quit them.
//
// A process's identifier is the "CFBundleIdentifier" of the ".app" folder that holds its executable
// (its "Contents/Info.plist" or "Info.plist"), else the file name of its executable when that is an
// AppImage (a name ending in ".AppImage": the AppImage's runtime runs as the file itself), else its
// FLATPAK_ID, else the file name of the AppImage its APPIMAGE names (an absolute path; the AppImage's
// runtime sets it for the programs it starts), else the desktop-file id of its
// GIO_LAUNCHED_DESKTOP_FILE ("org.gnome.TextEditor" for ".../org.gnome.TextEditor.desktop").
// Processes without one are left out. Everything here is blocking file work; call it off the GUI
// thread when the process count may be large.

#include <sys/types.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct RunningApp {
    pid_t pid = 0;
    std::string identifier;
    friend bool operator==(const RunningApp&, const RunningApp&) = default;
};

/// Where a process's identifier was found: exactly one of the four places is set.
struct ApplicationOrigin {
    std::string identifier;
    std::string bundle;       ///< the ".app" folder whose Info.plist names it
    bool flatpak = false;     ///< FLATPAK_ID names it
    std::string desktopFile;  ///< the GIO_LAUNCHED_DESKTOP_FILE it was launched from
    std::string appImage;     ///< the AppImage file it runs or APPIMAGE names (the identifier is its file name)
    friend bool operator==(const ApplicationOrigin&, const ApplicationOrigin&) = default;
};

/// The processes of the user (real user id) that have an identifier, by pid. Processes that end
/// while they are read, or that cannot be read, are left out.
std::vector<RunningApp> runningApplications(uid_t user, const std::string& procRoot = "/proc");
/// Where the identifier of the first such process (lowest pid) with it was found; none when no
/// process of the user has it.
std::optional<ApplicationOrigin> runningApplicationOrigin(const std::string& identifier, uid_t user,
                                                          const std::string& procRoot = "/proc");
/// The identifiers of `runningApplications`, each once.
std::set<std::string> runningApplicationIDs(uid_t user, const std::string& procRoot = "/proc");

/// The identifier of one process and where it was found (see above); none when it has none or
/// cannot be read.
std::optional<ApplicationOrigin> applicationOrigin(pid_t pid, const std::string& procRoot = "/proc");
/// The identifier of one process (see above); none when it has none or cannot be read.
std::optional<std::string> applicationIdentifier(pid_t pid, const std::string& procRoot = "/proc");
/// The "CFBundleIdentifier" of the innermost ".app" folder holding the path; none outside one.
std::optional<std::string> bundleIdentifierOf(const std::string& executable);
/// The value of one variable in a NUL-separated environment block ("/proc/<pid>/environ").
std::optional<std::string> environmentValue(const std::string& block, const std::string& name);
/// The desktop-file id of a desktop file path: its last component without ".desktop"; none for a
/// path of another shape.
std::optional<std::string> desktopFileID(const std::string& path);

/// Sends SIGTERM (a normal request to quit) to every process of the user with the identifier,
/// each through a pidfd opened before its identifier is read again, so that a pid reused by
/// another process is never signalled. Answers how many were asked.
int terminateApplications(const std::string& identifier, uid_t user);
/// The same with SIGKILL (force quit).
int forceTerminateApplications(const std::string& identifier, uid_t user);
/// Sends SIGTERM (SIGKILL when `force`) to one process through a pidfd, when it is still the user's
/// and still has the identifier; whether the signal was sent.
bool signalApplication(pid_t pid, const std::string& identifier, uid_t user, bool force);
/// Every process of the user that has an identifier, with where it was found, by pid.
std::vector<std::pair<pid_t, ApplicationOrigin>> runningApplicationOrigins(uid_t user,
                                                                           const std::string& procRoot = "/proc");

/// The same two for the user this program runs as.
std::set<std::string> runningApplicationIDsOfThisUser();
int terminateApplicationsOfThisUser(const std::string& identifier);

}  // namespace platform

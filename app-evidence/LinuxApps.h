#pragma once
// Applications in this platform's own forms, read into the same identity as a bundle:
//
// - A Flatpak app: its deploy folder "<installation>/app/<id>" (system "/var/lib/flatpak/app/<id>",
//   user "~/.local/share/flatpak/app/<id>"), whose "current/active" holds "metadata" (a key file
//   naming the app), "export/share/applications/<id>.desktop" (name, icon) and
//   "files/share/metainfo/<id>.metainfo.xml" or an "appdata" file (version); "files/" is the app.
//   The bundle identifier is the Flatpak id, which must be a valid one (at least three parts of
//   ASCII letters, digits, "_" and "-", none beginning with a digit, at most 255 bytes).
// - An AppImage: the file "<name>.AppImage" is the bundle; its identifier is the reverse-DNS name
//   the file name carries before any version and architecture ("org.kde.kdenlive" of
//   "org.kde.kdenlive-24.02.1-x86_64.AppImage", named "Kdenlive"), else "appimage." and the
//   lower-cased name before any version. It has no signature.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app-evidence/AppIdentity.h"

namespace app_evidence {

enum class AppForm { bundle, flatpak, appImage };

/// The form of an identity's application, from its path.
AppForm formOf(const AppIdentity& identity);

/// Whether the file name is an AppImage's: ".AppImage" (any letter case) after at least one character.
bool isAppImageName(std::string_view fileName);
/// Whether a text is a valid Flatpak application id.
bool isValidFlatpakID(std::string_view id);
/// Whether the folder is a Flatpak deploy folder: its last component a valid id and
/// "current/active/metadata" present.
bool isFlatpakDeploy(const std::string& path);

std::optional<AppIdentity> readFlatpak(const std::string& deployPath, const IdentitySources& sources = {});
std::optional<AppIdentity> readAppImage(const std::string& path, const IdentitySources& sources = {});

/// The icon name of a Flatpak app's desktop entry.
std::optional<std::string> flatpakIconName(const std::string& deployPath);

/// The item whose size is the application's: a Flatpak's "current/active/files", else the path.
std::string measuredPath(const AppIdentity& identity);

/// The version of the first release of an AppStream metainfo document (the "version" attribute of
/// the first <release> inside <releases>).
std::optional<std::string> metainfoVersion(std::string_view xml);

}  // namespace app_evidence

namespace app_evidence {

struct LaunchdJob;

/// The background job an autostart entry ("<name>.desktop", its "Exec") or a user service
/// ("<name>.service", its "ExecStart") describes, as a launchd job: the label is the file name
/// without its extension, the program the command's first word (after "env" and its assignments),
/// and the associated identifier the Flatpak app it starts ("X-Flatpak", or the app of "flatpak
/// run"). Nothing when the file cannot be read, has another extension or names no command.
std::optional<LaunchdJob> readBackgroundEntry(const std::string& path);

/// The words of a command line: split at blanks, with double-quoted words whose "\\" escapes the
/// next character.
std::vector<std::string> commandWords(std::string_view command);

}  // namespace app_evidence

#pragma once
// Desktop entry files (the freedesktop key-file form: "[Group]" headers and "Key=Value" lines) as
// far as applications, autostart entries and user services need them, read by the platform's one
// reader (see platform/desktop-entry/DesktopEntryText.h for how it takes repeated keys and bad
// lines). Flatpak metadata and systemd unit files share the form and are read the same way.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/SystemError.h"
#include "platform/desktop-entry/DesktopEntryText.h"
#include "support/Result.h"

namespace app_evidence {

inline constexpr std::size_t desktopEntryReadLimit = 1024 * 1024;

/// Reads a file of the form (not through a link in its last component, at most 1 MiB, regular files
/// only); nothing when it cannot be read.
std::optional<platform::DesktopEntryFile> readDesktopEntry(const std::string& path);

/// Reads at most `limit` bytes of a regular file opened without following a link in its last
/// component, or tells why it cannot be opened or read.
support::Result<std::string, platform::SystemError> readSmallFile(const std::string& path, std::size_t limit);

}  // namespace app_evidence

#pragma once
// A desktop entry file (the freedesktop key file form: "[Group]" headers and "Key=Value" lines),
// read as far as applications, autostart entries and user services need it. Systemd unit files
// share the form and are read with the same reader.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SystemError.h"
#include "support/Result.h"

namespace app_evidence {

inline constexpr std::size_t desktopEntryReadLimit = 1024 * 1024;

class DesktopEntry {
public:
    /// Parses text; nothing when it is not UTF-8 text (a NUL byte, ill-formed bytes) or a line
    /// outside any group holds a key. Comments and blank lines are skipped; localised keys
    /// ("Name[de]") are kept under their full key.
    static std::optional<DesktopEntry> parse(std::string_view text);
    /// Reads a file (not through a link in its last component, at most 1 MiB, regular files only).
    static std::optional<DesktopEntry> read(const std::string& path);

    /// The raw value of a key in a group; the first of repeated keys wins.
    std::optional<std::string> value(std::string_view group, std::string_view key) const;
    /// The value with the escapes \s \n \t \r \\ resolved.
    std::optional<std::string> string(std::string_view group, std::string_view key) const;

private:
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> groups_;
};

/// Reads at most `limit` bytes of a regular file opened without following a link in its last
/// component, or tells why it cannot be opened or read.
support::Result<std::string, platform::SystemError> readSmallFile(const std::string& path, std::size_t limit);

}  // namespace app_evidence

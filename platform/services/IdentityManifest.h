#pragma once
// The program's signing information, read from an identity manifest: a small JSON object installed
// beside each program as "<program file>.identity", owned by root and writable by nobody else:
//
//     {"identifier": "com.example.pardle.helper", "teamIdentifier": "AB12CD34EF"}
//
// A development build has none and counts as unsigned. A manifest that is not a regular file owned
// by root, that others may write to, that is larger than 64 KiB or that is not a JSON object is
// treated as absent: nothing a user can change is taken as the program's identity.

#include <optional>
#include <string>

#include "support/Json.h"

namespace platform {

/// Keys of the signing information dictionary.
inline constexpr const char* signingIdentifierKey = "identifier";
inline constexpr const char* signingTeamIdentifierKey = "teamIdentifier";

/// The manifest at path as a dictionary, or none (absent, untrusted or unreadable).
std::optional<support::json::Json> readIdentityManifest(const std::string& path);

/// Where the running program's manifest lies: its executable's path followed by ".identity".
std::optional<std::string> ownIdentityManifestPath();

/// readIdentityManifest of ownIdentityManifestPath, or none.
std::optional<support::json::Json> ownSigningInformation();

}  // namespace platform

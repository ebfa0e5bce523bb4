#pragma once
// The names by which the application and its privileged helper find each other, the requirement
// text each side forms for its peer, and the running program's own signing identity. Compiled into
// both programs, so that both form the same strings by the same rules. Nothing here fails: every
// failure is none, and callers decide.

#include <optional>
#include <string>
#include <string_view>

#include "support/Json.h"

namespace helper_protocol::HelperIdentity {

/// The right obtained from an administrator and checked by the helper on every change request.
inline constexpr std::string_view administratorRight = "system.privilege.admin";
/// Every requirement in the system demands a Developer ID leaf certificate.
inline constexpr bool requiresDeveloperID = true;

/// 1 to 255 bytes, each an ASCII letter, digit, "." or "-".
bool isValidIdentifier(std::string_view text);
/// Exactly 10 bytes, each an uppercase ASCII letter or a digit.
bool isValidTeamIdentifier(std::string_view text);

/// appIdentifier + ".helper": the helper's service name and its own identifier. Not validated.
std::string serviceName(std::string_view appIdentifier);
/// appIdentifier + ".helper" + ".plist": the daemon's registration name. Not validated.
std::string daemonPlistName(std::string_view appIdentifier);
/// The application's identifier from the helper's: one ".helper" suffix removed, and the rest
/// must be a valid identifier; else none.
std::optional<std::string> appIdentifier(std::string_view helperIdentifier);
/// The administrator action the helper's caller is checked for: appIdentifier + ".helper.admin".
std::string administratorActionID(std::string_view appIdentifier);

/// The requirement a peer with that identifier, signed by that team, must satisfy; none when either
/// argument breaks its rule.
std::optional<std::string> requirementText(std::string_view identifier, std::string_view teamIdentifier,
                                           bool withDeveloperID);

/// The team identifier / identifier held by a signing information dictionary: none when the
/// dictionary is absent, lacks the value, holds a non-string or a string that breaks its rule.
std::optional<std::string> teamIdentifierOf(const std::optional<support::json::Json>& signingInformation);
std::optional<std::string> identifierOf(const std::optional<support::json::Json>& signingInformation);

/// The running program's signing information (its identity manifest), read afresh.
std::optional<support::json::Json> ownSigningInformation();
/// The running program's team identifier and identifier, computed once per process on first use
/// (safe from several threads at once); the answer, none included, stays for the process's life.
const std::optional<std::string>& ownTeamIdentifier();
const std::optional<std::string>& ownIdentifier();

}  // namespace helper_protocol::HelperIdentity

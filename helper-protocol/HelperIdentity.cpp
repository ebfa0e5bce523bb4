/*
 * Builds names and requirement text from plain strings, and puts what the signing information
 * holds through the same two validity rules. The name builders append without checking, while
 * appIdentifier, requirementText, teamIdentifierOf and identifierOf give a value only once its
 * rule has passed. The getters for the program's own identity run that filter over
 * platform::ownSigningInformation() and keep the answer in function-local statics.
 */
#include "helper-protocol/HelperIdentity.h"

#include "platform/services/IdentityManifest.h"

namespace helper_protocol::HelperIdentity {

namespace {
constexpr std::string_view helperSuffix = ".helper";

// Tests the type before get, which throws on a value that is not a string; a number under the key
// therefore gives none, like a missing key.
std::optional<std::string> stringValue(const std::optional<support::json::Json>& info, const char* key) {
    if (!info || !info->is_object()) return std::nullopt;
    auto it = info->find(key);
    if (it == info->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}
}  // namespace

bool isValidIdentifier(std::string_view text) {
    if (text.empty() || text.size() > 255) return false;
    // Read as unsigned char, so the bytes of a non-ASCII character are 128 or more and fall
    // outside every range, whatever the locale.
    for (unsigned char c : text) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (!ok) return false;
    }
    return true;
}

bool isValidTeamIdentifier(std::string_view text) {
    if (text.size() != 10) return false;
    for (unsigned char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

std::string serviceName(std::string_view appIdentifier) {
    return std::string(appIdentifier) + ".helper";
}

std::string daemonPlistName(std::string_view appIdentifier) {
    return serviceName(appIdentifier) + ".plist";
}

std::optional<std::string> appIdentifier(std::string_view helperIdentifier) {
    // The size test has to come first: for a shorter text the subtraction below would wrap around
    // and substr would throw.
    if (helperIdentifier.size() < helperSuffix.size() ||
        helperIdentifier.substr(helperIdentifier.size() - helperSuffix.size()) != helperSuffix)
        return std::nullopt;
    // For ".helper" alone the rest is empty, which isValidIdentifier refuses.
    auto rest = helperIdentifier.substr(0, helperIdentifier.size() - helperSuffix.size());
    if (!isValidIdentifier(rest)) return std::nullopt;
    return std::string(rest);
}

std::string administratorActionID(std::string_view appIdentifier) {
    return std::string(appIdentifier) + ".helper.admin";
}

std::optional<std::string> requirementText(std::string_view identifier, std::string_view teamIdentifier,
                                           bool withDeveloperID) {
    // Neither rule admits a double quote or a backslash, so a value placed between quotes below
    // cannot end its string early and add clauses of its own.
    if (!isValidIdentifier(identifier) || !isValidTeamIdentifier(teamIdentifier)) return std::nullopt;
    std::string text = "anchor apple generic and identifier \"";
    text += identifier;
    text += '"';
    if (withDeveloperID) text += " and certificate leaf[field.1.2.840.113635.100.6.1.13] exists";
    text += " and certificate leaf[subject.OU] = \"";
    text += teamIdentifier;
    text += '"';
    return text;
}

std::optional<std::string> teamIdentifierOf(const std::optional<support::json::Json>& signingInformation) {
    auto value = stringValue(signingInformation, platform::signingTeamIdentifierKey);
    if (!value || !isValidTeamIdentifier(*value)) return std::nullopt;
    return value;
}

std::optional<std::string> identifierOf(const std::optional<support::json::Json>& signingInformation) {
    auto value = stringValue(signingInformation, platform::signingIdentifierKey);
    if (!value || !isValidIdentifier(*value)) return std::nullopt;
    return value;
}

std::optional<support::json::Json> ownSigningInformation() {
    return platform::ownSigningInformation();
}

const std::optional<std::string>& ownTeamIdentifier() {
    // This getter and ownIdentifier each have their own static, so their first uses read the
    // signing information separately.
    static const std::optional<std::string> value = teamIdentifierOf(ownSigningInformation());
    return value;
}

const std::optional<std::string>& ownIdentifier() {
    static const std::optional<std::string> value = identifierOf(ownSigningInformation());
    return value;
}

}  // namespace helper_protocol::HelperIdentity

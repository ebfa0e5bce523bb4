/*
 * Converts cleanup problems to and from their stored strings and classifies failed system calls.
 * JSON writing goes through toString, and reading goes through cleanupProblemFromString, which
 * works from allCleanupProblems, so a new case needs both a string here and an entry in that
 * array.
 */
#include "cleanup/values/CleanupProblem.h"

#include <cerrno>

#include "support/EnumStrings.h"

namespace cleanup {

std::string_view toString(CleanupProblem problem) noexcept {
    switch (problem) {
        case CleanupProblem::missing:
            return "missing";
        case CleanupProblem::changed:
            return "changed";
        case CleanupProblem::noLongerMatches:
            return "noLongerMatches";
        case CleanupProblem::inUse:
            return "inUse";
        case CleanupProblem::locked:
            return "locked";
        case CleanupProblem::needsAdministrator:
            return "needsAdministrator";
        case CleanupProblem::leftForFinder:
            return "leftForFinder";
        case CleanupProblem::notAllowed:
            return "notAllowed";
        case CleanupProblem::protected_:
            return "protected";
        case CleanupProblem::appRunning:
            return "appRunning";
        case CleanupProblem::toolNotFound:
            return "toolNotFound";
        case CleanupProblem::commandFailed:
            return "commandFailed";
        case CleanupProblem::failed:
            return "failed";
        case CleanupProblem::cancelled:
            return "cancelled";
    }
    // Reached only by a value outside the enumeration, such as one cast from an integer. Leaving
    // out a default label lets the compiler warn when a new case has no string.
    return "failed";
}

std::optional<CleanupProblem> cleanupProblemFromString(std::string_view text) noexcept {
    return support::enumFromString<CleanupProblem>(allCleanupProblems, text);
}

CleanupProblem cleanupProblemOf(const platform::SystemError& error) noexcept {
    switch (error.code) {
        case EPERM:
            return CleanupProblem::notAllowed;
        case ENOENT:
        case ENOTDIR:
            return CleanupProblem::missing;
        case EACCES:
            return CleanupProblem::needsAdministrator;
        // ELOOP is what an open that refuses links reports when it meets one, as well as too many
        // links in a path.
        case ELOOP:
            return CleanupProblem::changed;
        default:
            return CleanupProblem::failed;
    }
}

void to_json(support::json::Json& json, CleanupProblem problem) {
    json = std::string(toString(problem));
}

void from_json(const support::json::Json& json, CleanupProblem& problem) {
    // The type is checked first because get_ref needs a string. The code below also relies on fail
    // not returning: the optional is dereferenced after it, and the target is assigned only once
    // decoding has succeeded.
    if (!json.is_string()) support::json::fail("expected a cleanup problem string");
    auto decoded = cleanupProblemFromString(json.get_ref<const std::string&>());
    if (!decoded) support::json::fail("unknown cleanup problem \"" + json.get<std::string>() + "\"");
    problem = *decoded;
}

}  // namespace cleanup

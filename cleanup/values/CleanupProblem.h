#pragma once
// The one vocabulary for why a step, an item or a command of a cleanup did not happen. The string
// values are stored in cleanup journals and travel in the helper's failure replies: they never change.

#include <array>
#include <optional>
#include <string_view>

#include "platform/SystemError.h"
#include "support/Json.h"

namespace cleanup {

enum class CleanupProblem {
    missing,
    changed,
    noLongerMatches,
    inUse,
    locked,
    needsAdministrator,
    leftForFinder,
    notAllowed,
    protected_,  ///< "protected" (a C++ keyword, hence the underscore)
    appRunning,
    toolNotFound,
    commandFailed,
    failed,
    cancelled,
};

/// Every case, in declaration order.
inline constexpr std::array<CleanupProblem, 14> allCleanupProblems = {
    CleanupProblem::missing,       CleanupProblem::changed,      CleanupProblem::noLongerMatches,
    CleanupProblem::inUse,         CleanupProblem::locked,       CleanupProblem::needsAdministrator,
    CleanupProblem::leftForFinder, CleanupProblem::notAllowed,   CleanupProblem::protected_,
    CleanupProblem::appRunning,    CleanupProblem::toolNotFound, CleanupProblem::commandFailed,
    CleanupProblem::failed,        CleanupProblem::cancelled,
};

/// The stored string value ("needsAdministrator", "protected", ...).
std::string_view toString(CleanupProblem problem) noexcept;
/// The case of an exact string value; none for any other string (case matters).
std::optional<CleanupProblem> cleanupProblemFromString(std::string_view text) noexcept;

/// The problem a failed system call stands for, by the errno symbols of this system: EPERM
/// notAllowed, ENOENT and ENOTDIR missing, EACCES needsAdministrator, ELOOP changed, else failed.
CleanupProblem cleanupProblemOf(const platform::SystemError& error) noexcept;

/// JSON: the bare string value; any other string (or a non-string) is a decoding error.
void to_json(support::json::Json& json, CleanupProblem problem);
void from_json(const support::json::Json& json, CleanupProblem& problem);

}  // namespace cleanup

template <>
struct std::hash<cleanup::CleanupProblem> {
    size_t operator()(cleanup::CleanupProblem problem) const noexcept { return static_cast<size_t>(problem); }
};

#pragma once
// The helper's configuration, read once at start-up from the application bundle it belongs to
// (three folder levels above its executable: <app>.app/Contents/MacOS/PardleHelper) and never
// changed afterwards. A configuration with a problem does not stop the helper: it still listens
// and answers every request with a failure that carries the problem.
//
// The bundle is trusted only as TrustedFolder allows (root's all the way from "/", no links) and
// its Info.plist must name the application's identifier; the catalog ("rules/*.json" and
// "groups.json") and the casks ("casks/casks.json") of its "Contents/Resources/
// Rules_RulesCatalog.bundle" are read once into memory from there. No environment variable is
// looked at.

#include <optional>
#include <string>

#include "app-evidence/HomebrewCask.h"
#include "rules/RuleCatalog.h"
#include "support/Translation.h"

namespace helper {

struct HelperConfiguration {
    std::optional<rules::RuleCatalog> catalog;
    std::optional<app_evidence::CaskData> casks;
    std::string appIdentifier;
    std::string version;
    std::string build;
    /// Where the journal of moved items lives: the root-only folder "/var/lib/<app identifier>".
    std::string recordFolder;
    /// Why the helper won't act, in English: it travels in every failure's reply.
    std::optional<std::string> problem;
    /// What was wrong with the rules catalog, when that is the problem.
    std::optional<std::string> catalogProblem;

    /// Never fails: every failure ends in `problem` or in an absent field.
    static HelperConfiguration load(const std::string& executablePath, const std::string& ownIdentifier,
                                    const std::string& appIdentifier, const std::string& teamIdentifier);

    /// "Ready: <n> rules, version <v>" or "Not ready: <problem>", for an administrator to read.
    std::string checkLine() const;
};

/// The problem of an application that does not check out (sent in English; translated where read).
inline constexpr const char* appDidNotCheckOut =
    PARDLE_TR_NOOP("PardleHelper", "its app's code signature didn't check out");

}  // namespace helper

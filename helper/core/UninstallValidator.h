#pragma once
// Whether an item of an uninstall may be moved by root: the application itself (a bundle in
// /Applications or one folder below, read and signed as the request says, not the helper's own,
// not the system's), or a leftover directly in one of the system-wide leftover folders that strong
// evidence ties to that application (its name, its launchd job, its crash-report name, a cask
// listing, a system job that runs it, a shared installer package). The answer names the launchd
// jobs to stop once the item is moved. Nothing is moved or stopped here.
//
// A job belongs to the application only by its bundle identifiers, its casks' job labels, or a
// program inside its bundle: a label that merely shares the developer's prefix may be another
// product's. The bundle and leftover files are read through folders opened without following a
// link, and a leftover's identity is taken as it is judged, so that the move takes that very object.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app-evidence/AppIdentity.h"
#include "app-evidence/HomebrewCask.h"
#include "helper-protocol/HelperMessages.h"
#include "helper/core/PrivilegedTrash.h"
#include "rules/Denylist.h"
#include "rules/PathContext.h"
#include "support/Result.h"

namespace helper {

class UninstallValidator {
public:
    struct Job {
        std::string label;
        bool isDaemon = false;  ///< the system domain; false: the caller's session
        friend bool operator==(const Job&, const Job&) = default;
    };

    struct Checked {
        CheckedItem item;
        std::vector<Job> jobs;
    };

    struct Parts {
        rules::PathContext context{"/", "/"};
        rules::Denylist denylist = rules::Denylist::builtIn();
        std::optional<app_evidence::CaskData> casks;
        std::optional<std::string> ownAppIdentifier;
        /// The identifiers of the installer packages that own a path.
        std::function<std::vector<std::string>(const std::string& path)> packages;
        /// Whether the bundle is signed by the team.
        std::function<bool(const std::string& path, const std::string& team)> isSigned;
        /// The application at a path, its signature read.
        std::function<std::optional<app_evidence::AppIdentity>(const std::string& path)> readApp;
        /// The team that signed the code at a path.
        std::function<std::optional<std::string>(const std::string& path)> signingTeam;
    };

    /// The system's readers: the application read through its opened parent folder, the system's
    /// code signatures and package receipts.
    static Parts systemParts(rules::PathContext context, std::optional<app_evidence::CaskData> casks,
                             std::optional<std::string> ownAppIdentifier);

    explicit UninstallValidator(Parts parts) : parts_(std::move(parts)) {}

    support::Result<Checked, helper_protocol::HelperFailure> check(
        const helper_protocol::UninstallMoveRequest& request) const;
    support::Result<app_evidence::AppIdentity, helper_protocol::HelperFailure> checkApp(
        const helper_protocol::UninstallMoveRequest& request) const;
    /// `readPath`: where the item's bytes are read (its opened parent folder and name).
    support::Result<std::vector<Job>, helper_protocol::HelperFailure> checkLeftover(
        const app_evidence::AppIdentity& app, const std::string& logicalPath, const std::string& realPath,
        const std::string& readPath) const;
    /// Whether the job of that label (and program, when known) belongs to the application.
    bool labelBelongs(std::string_view label, const app_evidence::AppIdentity& app,
                      const std::optional<std::string>& program = std::nullopt) const;
    bool jobRunsPath(const app_evidence::AppIdentity& app, const std::string& path) const;

    /// At most 255 bytes, two or more non-empty "."-separated pieces, a letter first, and only
    /// ASCII letters, digits, ".", "_" and "-".
    static bool isValidLabel(std::string_view text);

private:
    std::vector<app_evidence::HomebrewCask> casksOf(const app_evidence::AppIdentity& app) const;
    Parts parts_;
};

/// Stops a launchd job as root: "bootout" in the system domain or the caller's session domain,
/// run from an absolute path with a fixed minimal environment. True when the job is not running
/// afterwards: the tool stopped it (status 0) or had no such job loaded (status 3 or 113). On a
/// system without the tool nothing can be stopped: false.
namespace LaunchdControl {
inline constexpr const char* defaultExecutable = "/bin/launchctl";
bool bootout(const std::string& label, bool systemDomain, std::uint32_t uid,
             const std::string& executable = defaultExecutable);
}  // namespace LaunchdControl

}  // namespace helper

#pragma once
// The identity of one installed application: its bundle identifiers, who signed it, the
// application groups and helpers it declares, the launchd jobs it ships, and whether the system
// protects it or another user owns it. Read from an application bundle ("<name>.app" with
// Contents/Info.plist), and on this platform also from a Flatpak deploy folder or an AppImage file
// (see LinuxApps.h). The readers never fail loudly: an unreadable source gives an absent value, an
// empty list or false.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "app-evidence/CodeSignature.h"
#include "platform/machine/UserAccounts.h"
#include "support/Json.h"

namespace app_evidence {

/// Where the readers take what they cannot find in the bundle's own files.
struct IdentitySources {
    /// The code signatures (the system's by default).
    const CodeSignature* codeSignature = &systemCodeSignature();
    /// Whether an item carries the system's restricted flag; empty: the system's answer, which on
    /// this platform is always false.
    std::function<bool(const std::string& path)> isRestricted;
    /// The user whose ownership counts as "own"; empty: the effective user of this program.
    std::optional<uid_t> effectiveUser;
};

struct AppIdentity {
    /// Who signed a bundle.
    struct Signer {
        struct Developer {
            std::string name;
            friend bool operator==(const Developer&, const Developer&) = default;
        };
        struct AppStore {
            friend bool operator==(const AppStore&, const AppStore&) = default;
        };
        struct Apple {
            friend bool operator==(const Apple&, const Apple&) = default;
        };
        std::variant<Developer, AppStore, Apple> value;

        /// The signer a leaf certificate's subject summary names.
        static Signer fromSummary(const std::string& summary);
        static Signer developer(std::string name) { return Signer{Developer{std::move(name)}}; }
        static Signer appStore() { return Signer{AppStore{}}; }
        static Signer apple() { return Signer{Apple{}}; }

        friend bool operator==(const Signer&, const Signer&) = default;
    };

    /// A launchd job shipped inside the bundle.
    struct BundledJob {
        std::string label;
        bool isDaemon = false;  ///< in LaunchDaemons rather than LaunchAgents
        friend bool operator==(const BundledJob&, const BundledJob&) = default;
    };

    /// What a signature read gives.
    struct SignatureFacts {
        std::optional<std::string> teamID;
        std::vector<std::string> groupIDs;
        std::optional<Signer> signer;
        friend bool operator==(const SignatureFacts&, const SignatureFacts&) = default;
    };

    std::string path;
    std::string bundleID;
    std::string name;
    std::optional<std::string> version;
    std::optional<std::string> executableName;
    std::optional<std::string> teamID;
    std::optional<Signer> signer;
    std::vector<std::string> groupIDs;
    std::vector<std::string> helperBundleIDs;
    std::vector<BundledJob> bundledJobs;
    bool isFromAppStore = false;
    bool isProtectedByMacOS = false;
    bool isOwnedByAnotherUser = false;

    /// Reads the identity of the application at the path (a bundle, a Flatpak deploy folder or an
    /// AppImage file); without `includeSignature` the team, signer and groups stay empty.
    static std::optional<AppIdentity> read(const std::string& path, bool includeSignature,
                                           const IdentitySources& sources = {});
    /// Reads an application bundle only.
    static std::optional<AppIdentity> readBundle(const std::string& path, bool includeSignature,
                                                 const IdentitySources& sources = {});

    static SignatureFacts readSignature(const std::string& path,
                                        const CodeSignature& signature = systemCodeSignature());
    /// Whether the bundle is signed with a Developer ID application certificate of the team; a team
    /// that is not 10 upper-case ASCII letters and digits gives false without touching the file.
    static bool isSignedByTeam(const std::string& path, const std::string& team,
                               const CodeSignature& signature = systemCodeSignature());
    static std::optional<std::string> teamIdentifier(const std::string& path,
                                                     const CodeSignature& signature = systemCodeSignature());
    /// The requirement text of a Developer ID application certificate issued to the team.
    static std::string developerIDRequirement(const std::string& team);

    /// Bundle identifiers of the helpers in the six helper folders of a Contents folder.
    static std::vector<std::string> readHelpers(const std::string& contents);
    /// The jobs of Library/LaunchAgents and Library/LaunchDaemons of a Contents folder.
    static std::vector<BundledJob> readBundledJobs(const std::string& contents);

    /// The last component of `path` ("Name.app").
    std::string bundleFileName() const;
    /// `bundleID` followed by `helperBundleIDs`.
    std::vector<std::string> allBundleIDs() const;

    friend bool operator==(const AppIdentity&, const AppIdentity&) = default;
};

// JSON: an identity is an object of its field names, the four optionals left out when absent; a
// signer is {"developer":{"_0":name}}, {"appStore":{}} or {"apple":{}}; a job {"label","isDaemon"}.
void to_json(support::json::Json& j, const AppIdentity::Signer& signer);
void from_json(const support::json::Json& j, AppIdentity::Signer& signer);
void to_json(support::json::Json& j, const AppIdentity::BundledJob& job);
void from_json(const support::json::Json& j, AppIdentity::BundledJob& job);
void to_json(support::json::Json& j, const AppIdentity& identity);
void from_json(const support::json::Json& j, AppIdentity& identity);

/// The one-key objects' decoding failure.
inline constexpr const char* invalidNumberOfKeysMessage = "Invalid number of keys found, expected one.";

}  // namespace app_evidence

template <>
struct std::hash<app_evidence::AppIdentity::Signer> {
    std::size_t operator()(const app_evidence::AppIdentity::Signer& signer) const noexcept;
};
template <>
struct std::hash<app_evidence::AppIdentity::BundledJob> {
    std::size_t operator()(const app_evidence::AppIdentity::BundledJob& job) const noexcept;
};
template <>
struct std::hash<app_evidence::AppIdentity> {
    std::size_t operator()(const app_evidence::AppIdentity& identity) const noexcept;
};

#pragma once
// A launchd job as its property list describes it, and whether it belongs to an application.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/Json.h"

namespace app_evidence {

struct AppIdentity;

struct LaunchdJob {
    std::string label;                             ///< never empty
    std::optional<std::string> program;            ///< "Program", else the first of "ProgramArguments"
    std::optional<std::string> bundleProgram;      ///< "BundleProgram"
    std::vector<std::string> associatedBundleIDs;  ///< "AssociatedBundleIdentifiers"

    /// Reads a launchd property list; nothing when it cannot be read or has no non-empty "Label".
    static std::optional<LaunchdJob> initFromPlist(const std::string& path);

    /// The program lies inside the app's bundle (or is the app, for an AppImage), names the app
    /// among its associated identifiers, or the label is one of the app's identifiers or nested
    /// under one.
    bool belongsTo(const AppIdentity& app) const;

    /// Whether the job's absolute program is gone below the root (nothing at all at its path).
    bool programIsMissing(const std::string& root) const;

    friend bool operator==(const LaunchdJob&, const LaunchdJob&) = default;
};

/// A required key whose value is an array of strings (a decoding failure otherwise).
std::vector<std::string> stringArrayField(const support::json::Json& object, std::string_view key);

void to_json(support::json::Json& j, const LaunchdJob& job);
void from_json(const support::json::Json& j, LaunchdJob& job);

}  // namespace app_evidence

template <>
struct std::hash<app_evidence::LaunchdJob> {
    std::size_t operator()(const app_evidence::LaunchdJob& job) const noexcept;
};

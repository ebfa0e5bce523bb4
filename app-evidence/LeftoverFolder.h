#pragma once
// Where applications leave files: the kinds of leftover places and the known folders that hold
// them, in logical form ("~" for the home folder, otherwise absolute). Comparisons here are exact
// and case-sensitive.

#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/Json.h"

namespace app_evidence {

enum class LeftoverKind {
    app,
    caches,
    logs,
    crashReports,
    preferences,
    savedState,
    webData,
    scripts,
    launchAgent,
    launchDaemon,
    helperTool,
    plugIn,
    appData,
    container,
    groupContainer,
    other,
};

inline constexpr std::array<LeftoverKind, 16> allLeftoverKinds{
    LeftoverKind::app,         LeftoverKind::caches,       LeftoverKind::logs,           LeftoverKind::crashReports,
    LeftoverKind::preferences, LeftoverKind::savedState,   LeftoverKind::webData,        LeftoverKind::scripts,
    LeftoverKind::launchAgent, LeftoverKind::launchDaemon, LeftoverKind::helperTool,     LeftoverKind::plugIn,
    LeftoverKind::appData,     LeftoverKind::container,    LeftoverKind::groupContainer, LeftoverKind::other};

std::string_view toString(LeftoverKind kind);
std::optional<LeftoverKind> leftoverKindFromString(std::string_view text);

/// Places that may hold the user's own work.
bool mayHoldUserWork(LeftoverKind kind);
/// Kinds whose leftovers may start checked when the evidence is strong.
bool isPreselectable(LeftoverKind kind);
/// Launch agents, launch daemons and helper tools.
bool isBackgroundItem(LeftoverKind kind);

void to_json(support::json::Json& j, LeftoverKind kind);
void from_json(const support::json::Json& j, LeftoverKind& kind);

struct LeftoverFolder {
    std::string logicalPath;
    LeftoverKind kind = LeftoverKind::other;

    bool isSystemWide() const { return logicalPath.starts_with("/"); }

    /// The known folders of the home folder.
    static const std::vector<LeftoverFolder>& userFolders();
    /// The known folders in the home folder where this platform's applications leave data: a
    /// Flatpak app's container folder, the configuration, cache, data and state folders, and the
    /// folders of autostart entries and user services (background items).
    static const std::vector<LeftoverFolder>& homeDataFolders();
    /// The known folders of the whole system.
    static const std::vector<LeftoverFolder>& systemFolders();
    /// The user folders, the home data folders, then the system folders.
    static const std::vector<LeftoverFolder>& all();
    /// Folders that are never leftovers, nor anything in them.
    static const std::vector<std::string>& personalFolders();
    /// Folders that are never a leftover themselves (shared places and every known folder).
    static const std::set<std::string, std::less<>>& sharedFolderPaths();
    /// Lower-case names of folders that hold the system's own data.
    static const std::set<std::string, std::less<>>& systemDataNames();

    /// The known folder that directly contains the path.
    static std::optional<LeftoverFolder> parentFolder(std::string_view path);
    /// The kind of the innermost known folder containing the path; `other` when none does.
    static LeftoverKind kindOfPath(std::string_view path);
    static bool isPersonal(std::string_view path);
    static bool isSystemData(std::string_view path);

    friend bool operator==(const LeftoverFolder&, const LeftoverFolder&) = default;
};

}  // namespace app_evidence

template <>
struct std::hash<app_evidence::LeftoverFolder> {
    std::size_t operator()(const app_evidence::LeftoverFolder& folder) const noexcept;
};

/*
 * Holds the tables of known folders and answers what kind of leftover a logical path is, whether
 * it is personal, and whether it belongs to the system. The path queries compare text only and
 * never touch the disk, so callers must pass paths already in the "~" or absolute form the tables
 * use. The combined table is built from the three platform tables on first use, and the
 * shared-folder set is built from the combined table, so a folder added to one of the three
 * reaches every query. The tables are function-local statics, and the references handed out stay
 * valid while the program runs.
 */
#include "app-evidence/LeftoverFolder.h"

#include "support/EnumStrings.h"
#include "support/Hash.h"
#include "support/Unicode.h"

namespace app_evidence {

namespace {
// Indexed by the numeric value of LeftoverKind, so the order must follow the enum exactly. The
// names are also the JSON form: renaming one makes data written earlier unreadable.
constexpr std::array<std::string_view, 16> kindNames{"app",         "caches",       "logs",           "crashReports",
                                                     "preferences", "savedState",   "webData",        "scripts",
                                                     "launchAgent", "launchDaemon", "helperTool",     "plugIn",
                                                     "appData",     "container",    "groupContainer", "other"};
}  // namespace

std::string_view toString(LeftoverKind kind) {
    return kindNames[static_cast<std::size_t>(kind)];
}

std::optional<LeftoverKind> leftoverKindFromString(std::string_view text) {
    return support::enumFromName<LeftoverKind>(kindNames, text);
}

// Together with isPreselectable this splits the kinds: the five here are not preselectable, the
// ten there hold no user work, and plugIn is in neither. A new kind falls to the default and
// answers false in both until it is listed.
bool mayHoldUserWork(LeftoverKind kind) {
    switch (kind) {
        case LeftoverKind::scripts:
        case LeftoverKind::appData:
        case LeftoverKind::container:
        case LeftoverKind::groupContainer:
        case LeftoverKind::other:
            return true;
        default:
            return false;
    }
}

bool isPreselectable(LeftoverKind kind) {
    switch (kind) {
        case LeftoverKind::app:
        case LeftoverKind::caches:
        case LeftoverKind::logs:
        case LeftoverKind::crashReports:
        case LeftoverKind::preferences:
        case LeftoverKind::savedState:
        case LeftoverKind::webData:
        case LeftoverKind::launchAgent:
        case LeftoverKind::launchDaemon:
        case LeftoverKind::helperTool:
            return true;
        default:
            return false;
    }
}

bool isBackgroundItem(LeftoverKind kind) {
    return kind == LeftoverKind::launchAgent || kind == LeftoverKind::launchDaemon || kind == LeftoverKind::helperTool;
}

void to_json(support::json::Json& j, LeftoverKind kind) {
    j = std::string(toString(kind));
}

void from_json(const support::json::Json& j, LeftoverKind& kind) {
    const auto text = support::json::read<std::string>(j);
    auto parsed = leftoverKindFromString(text);
    // The failure call must not return, because the next line dereferences the parsed value.
    if (!parsed) support::json::fail("unknown leftover kind \"" + text + "\"");
    kind = *parsed;
}

// Some entries lie inside others, such as "~/Library/Logs/DiagnosticReports" inside
// "~/Library/Logs". Their order doesn't matter to kindOfPath, which picks the longest match.
const std::vector<LeftoverFolder>& LeftoverFolder::userFolders() {
    static const std::vector<LeftoverFolder> folders{
        {"~/Library/Application Scripts", LeftoverKind::scripts},
        {"~/Library/Application Support", LeftoverKind::appData},
        {"~/Library/Application Support/CrashReporter", LeftoverKind::crashReports},
        {"~/Library/Caches", LeftoverKind::caches},
        {"~/Library/Containers", LeftoverKind::container},
        {"~/Library/Cookies", LeftoverKind::webData},
        {"~/Library/Group Containers", LeftoverKind::groupContainer},
        {"~/Library/HTTPStorages", LeftoverKind::webData},
        {"~/Library/Internet Plug-Ins", LeftoverKind::plugIn},
        {"~/Library/LaunchAgents", LeftoverKind::launchAgent},
        {"~/Library/Logs", LeftoverKind::logs},
        {"~/Library/Logs/DiagnosticReports", LeftoverKind::crashReports},
        {"~/Library/PreferencePanes", LeftoverKind::plugIn},
        {"~/Library/Preferences", LeftoverKind::preferences},
        {"~/Library/Preferences/ByHost", LeftoverKind::preferences},
        {"~/Library/Saved Application State", LeftoverKind::savedState},
        {"~/Library/Services", LeftoverKind::plugIn},
        {"~/Library/WebKit", LeftoverKind::webData},
    };
    return folders;
}

// Nested entries refine their parent: a file in "~/.config/autostart" is a launchAgent although
// "~/.config" itself maps to preferences.
const std::vector<LeftoverFolder>& LeftoverFolder::homeDataFolders() {
    // The one table that maps this platform's places onto the kinds of leftover.
    static const std::vector<LeftoverFolder> folders{
        {"~/.var/app", LeftoverKind::container},
        {"~/.config", LeftoverKind::preferences},
        {"~/.config/autostart", LeftoverKind::launchAgent},
        {"~/.config/systemd/user", LeftoverKind::launchAgent},
        {"~/.cache", LeftoverKind::caches},
        {"~/.local/share", LeftoverKind::appData},
        // The menu entries the user's session lists (an AppImage's among them).
        {"~/.local/share/applications", LeftoverKind::preferences},
        {"~/.local/state", LeftoverKind::appData},
    };
    return folders;
}

// These paths start with "/", which is what isSystemWide tests; an entry written with "~" would
// count as belonging to the user.
const std::vector<LeftoverFolder>& LeftoverFolder::systemFolders() {
    static const std::vector<LeftoverFolder> folders{
        {"/Library/Application Support", LeftoverKind::appData},
        {"/Library/Audio/Plug-Ins/HAL", LeftoverKind::plugIn},
        {"/Library/Caches", LeftoverKind::caches},
        {"/Library/Internet Plug-Ins", LeftoverKind::plugIn},
        {"/Library/LaunchAgents", LeftoverKind::launchAgent},
        {"/Library/LaunchDaemons", LeftoverKind::launchDaemon},
        {"/Library/Logs", LeftoverKind::logs},
        {"/Library/Logs/DiagnosticReports", LeftoverKind::crashReports},
        {"/Library/PreferencePanes", LeftoverKind::plugIn},
        {"/Library/Preferences", LeftoverKind::preferences},
        {"/Library/PrivilegedHelperTools", LeftoverKind::helperTool},
    };
    return folders;
}

// No path occurs twice across the three tables. A duplicate would be settled in favour of the
// earlier entry, both in parentFolder, which returns the first hit, and in kindOfPath, which
// replaces its choice only for a longer path.
const std::vector<LeftoverFolder>& LeftoverFolder::all() {
    static const std::vector<LeftoverFolder> folders = [] {
        std::vector<LeftoverFolder> out = userFolders();
        out.insert(out.end(), homeDataFolders().begin(), homeDataFolders().end());
        out.insert(out.end(), systemFolders().begin(), systemFolders().end());
        return out;
    }();
    return folders;
}

const std::vector<std::string>& LeftoverFolder::personalFolders() {
    static const std::vector<std::string> folders{"~/Desktop", "~/Documents", "~/Downloads", "~/Movies",
                                                  "~/Music",   "~/Pictures",  "~/Public"};
    return folders;
}

// Membership is by exact path and says nothing about the contents: "~/.local/share/icons" is in
// the set, yet an item inside it still gets the kind appData from "~/.local/share".
const std::set<std::string, std::less<>>& LeftoverFolder::sharedFolderPaths() {
    static const std::set<std::string, std::less<>> paths = [] {
        std::set<std::string, std::less<>> out{
            "~/.cache", "~/.config", "~/.local", "~/.local/bin", "~/.local/share", "~/.local/state", "~/Library",
            "~/Library/Application Support/com.apple.sharedfilelist", "/Users/Shared", "/usr/local", "/usr/local/bin",
            "/usr/local/lib", "/usr/local/share", "/opt", "/opt/homebrew",
            // Shared places inside the home data folders.
            "~/.var", "~/.config/systemd", "~/.local/share/applications", "~/.local/share/flatpak",
            "~/.local/share/Trash", "~/.local/share/icons", "~/.local/share/fonts", "~/.local/share/mime",
            "~/.local/share/keyrings"};
        // Adding the known folders keeps this set in step with the tables; the few that are also
        // spelled out above collapse in the set.
        for (const auto& folder : all()) out.insert(folder.logicalPath);
        return out;
    }();
    return paths;
}

// Entries must be written in lower case, because isSystemData lower-cases the path's piece before
// looking it up.
const std::set<std::string, std::less<>>& LeftoverFolder::systemDataNames() {
    static const std::set<std::string, std::less<>> names{"addressbook", "callhistorydb", "callhistorytransactions",
                                                          "clouddocs",   "fileprovider",  "knowledge",
                                                          "mobilesync",  "syncservices"};
    return names;
}

// Looks one level up only: "~/Library/Caches/com.example.app" gives the caches folder, but
// "~/Library/Caches/a/b" gives nothing, where kindOfPath would still answer caches. An item
// directly below the root has "/" as its parent, and a path without a slash is compared whole.
std::optional<LeftoverFolder> LeftoverFolder::parentFolder(std::string_view path) {
    std::string_view parent = path;
    if (const auto slash = path.rfind('/'); slash != std::string_view::npos)
        parent = slash == 0 ? std::string_view("/") : path.substr(0, slash);
    for (const auto& folder : all())
        if (folder.logicalPath == parent) return folder;
    return std::nullopt;
}

namespace {
// Strictly inside: the folder itself doesn't count, and the slash test keeps "~/Library/Logs2/x"
// out of "~/Library/Logs".
bool isInside(std::string_view path, std::string_view folder) {
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}
}  // namespace

// The longest containing folder wins. "~/Library/Logs/DiagnosticReports/a.crash" lies in a folder
// of 14 characters and in one of 32, so it is crashReports, not logs. A known folder is not inside
// itself: "~/Library/Logs" gives other.
LeftoverKind LeftoverFolder::kindOfPath(std::string_view path) {
    const LeftoverFolder* best = nullptr;
    for (const auto& folder : all())
        if (isInside(path, folder.logicalPath) && (!best || folder.logicalPath.size() > best->logicalPath.size()))
            best = &folder;
    return best ? best->kind : LeftoverKind::other;
}

// The folder itself counts here as well as its contents, so "~/Documents" and "~/Documents/a.txt"
// are personal and "~/Documents2" is not.
bool LeftoverFolder::isPersonal(std::string_view path) {
    for (const auto& folder : personalFolders())
        if (path == folder || isInside(path, folder)) return true;
    return false;
}

bool LeftoverFolder::isSystemData(std::string_view path) {
    // Every containing folder is tried, not just the innermost. For "~/Library/Application
    // Support/CrashReporter/Knowledge/x" the outer folder yields "CrashReporter", which is no
    // system name, and the inner one yields "Knowledge", which is.
    for (const auto& folder : all()) {
        if (!isInside(path, folder.logicalPath)) continue;
        std::string_view rest = path.substr(folder.logicalPath.size() + 1);
        while (rest.starts_with('/')) rest.remove_prefix(1);
        // Only the first piece below the known folder is tested, so a system name deeper down, as
        // in "~/Library/Caches/app/knowledge", doesn't count. Extra slashes were dropped above, or
        // this piece would be empty.
        const std::string_view first = rest.substr(0, rest.find('/'));
        if (!first.empty() && systemDataNames().contains(support::lowercased(first))) return true;
    }
    return false;
}

}  // namespace app_evidence

// Covers both fields that equality compares, so equal folders hash alike.
std::size_t std::hash<app_evidence::LeftoverFolder>::operator()(
    const app_evidence::LeftoverFolder& folder) const noexcept {
    return support::hashValues(folder.logicalPath, folder.kind);
}

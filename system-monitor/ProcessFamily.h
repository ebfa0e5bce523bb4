#pragma once
// Families of known processes (indexing, backups, sync, compilers, runtimes...), so that the
// process table shows one row per family rather than one per process. A name maps to a family by
// exact match first, then by the first matching prefix of a fixed, ordered list.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace system_monitor {

enum class ProcessFamily {
    launchd,
    windowServer,
    spotlight,
    timeMachine,
    photosLibrary,
    iCloud,
    backgroundTransfers,
    softwareUpdate,
    malwareProtection,
    gatekeeper,
    audio,
    logging,
    diagnostics,
    fileEvents,
    purgeableSpace,
    disks,
    certificates,
    keychain,
    webContent,
    virtualMachine,
    siri,
    suggestions,
    appStore,
    installer,
    launchServices,
    preferences,
    location,
    bluetooth,
    wifi,
    continuity,
    privacy,
    video,
    wallpaper,
    widgets,
    notifications,
    menuBar,
    dock,
    loginWindow,
    accounts,
    simulator,
    compiler,
    javaScript,
    python,
    java,
    ollama,
};

namespace ProcessFamilies {

/// The 45 families in declaration order.
const std::vector<ProcessFamily>& allCases();
/// The case name ("spotlight").
std::string_view value(ProcessFamily family);
/// The case whose name equals the text exactly.
std::optional<ProcessFamily> fromRawValue(std::string_view text);

/// Exact process names per family (built once, thread-safe).
const std::vector<std::pair<ProcessFamily, std::vector<std::string>>>& processNames();
/// Its inverse, from process name to family.
const std::unordered_map<std::string, ProcessFamily>& byProcessName();
/// The ordered (prefix, family) pairs.
const std::vector<std::pair<std::string, ProcessFamily>>& namePrefixes();

/// The family of a process name (case-sensitive), or none.
std::optional<ProcessFamily> forProcessName(std::string_view name);

/// Whether rows of the family are part of the operating system. Virtual machines are not: the
/// machines they run are the user's own (third-party hypervisors included), so their rows are
/// "other".
bool belongsToMacOS(ProcessFamily family);

}  // namespace ProcessFamilies

}  // namespace system_monitor

/*
 * Turns a process listing into the sorted rows of a table and writes a row as JSON.
 * ProcessTracker::update compares processor times with those kept from the previous listing and
 * passes the resulting shares to group. There identify gives each reading a row id, readings with
 * equal ids are merged, finish trims the merged row and ranksBefore orders the result. Only the
 * tracker holds state between listings, so one tracker has to receive successive listings in time
 * order.
 */
#include "system-monitor/ProcessUsage.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "support/Json.h"
#include "system-monitor/SystemFiles.h"

namespace system_monitor {

// These strings are also the stored form: to_json writes them and the JSON reader finds a kind by
// comparing against them, so changing one makes earlier samples unreadable.
std::string_view toString(ProcessUsage::Kind kind) {
    switch (kind) {
        case ProcessUsage::Kind::app:
            return "app";
        case ProcessUsage::Kind::system:
            return "system";
        case ProcessUsage::Kind::other:
            return "other";
    }
    return "other";
}

namespace {

std::string lastComponent(std::string_view path) {
    std::string_view rest = path;
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    // A path of nothing but slashes has no last component and comes back whole, so "/" stays "/",
    // while "/usr/bin/" gives "bin".
    if (rest.empty()) return std::string(path);
    const auto slash = rest.rfind('/');
    return std::string(slash == std::string_view::npos ? rest : rest.substr(slash + 1));
}

}  // namespace

const std::vector<std::string>& ProcessUsage::systemPathPrefixes() {
    static const std::vector<std::string> prefixes = {
        "/System/",
        "/usr/",
        "/bin/",
        "/sbin/",
        "/Library/Apple/",
        "/private/var/db/",
        "/Library/Developer/CommandLineTools/",
    };
    return prefixes;
}

bool ProcessUsage::isSystemPath(std::string_view path) {
    if (!path.starts_with("/")) return true;
    // This exception has to come before the loop, because "/usr/" in the prefix list would match
    // "/usr/local/" too.
    if (path.starts_with("/usr/local/")) return false;
    for (const auto& prefix : systemPathPrefixes()) {
        if (path.starts_with(prefix)) return true;
    }
    return false;
}

ProcessUsage::Identity ProcessUsage::identify(std::string_view path, bool belongsToCurrentUser) {
    const std::string name = lastComponent(path);
    const auto nameFamily = [&] { return ProcessFamilies::forProcessName(name); };
    // Tested before bundles, so that an application inside a simulator's folders joins the
    // simulator row and gets none of its own.
    if (path.find("/Library/Developer/CoreSimulator/") != std::string_view::npos ||
        path.find("/CoreSimulator.framework/") != std::string_view::npos ||
        nameFamily() == std::optional(ProcessFamily::simulator)) {
        return Identity{"family:simulator", Kind::other, ProcessFamily::simulator, std::nullopt};
    }
    std::optional<std::string> bundle;
    // The first ".app/" wins, so a helper in a nested bundle counts towards the outermost one:
    // "/Applications/A.app/Contents/B.app/b" gives "/Applications/A.app". The 4 keeps the ".app"
    // itself.
    if (const auto app = path.find(".app/"); app != std::string_view::npos)
        bundle = std::string(path.substr(0, app + 4));
    // isSystemPath calls every path without a leading slash a system path, so for those the owner
    // decides instead.
    const bool system = path.starts_with("/") ? isSystemPath(path) : !belongsToCurrentUser;

    // A bundle outside the system folders skips this and keeps its own row, even when its
    // executable bears the name of a known family.
    if (!bundle || system) {
        if (const auto family = nameFamily()) {
            return Identity{"family:" + std::string(ProcessFamilies::value(*family)),
                            ProcessFamilies::belongsToMacOS(*family) ? Kind::system : Kind::other, family,
                            std::nullopt};
        }
        if (!bundle)
            return Identity{"exe:" + std::string(path), system ? Kind::system : Kind::other, std::nullopt,
                            std::nullopt};
    }
    // The bundle is certain to be set here. System bundles count as applications only in the two
    // places named.
    const bool appKind =
        !system || bundle->starts_with("/System/Applications/") || *bundle == "/System/Library/CoreServices/Finder.app";
    return Identity{"app:" + *bundle, appKind ? Kind::app : Kind::system, std::nullopt, bundle};
}

ProcessUsage::Identity ProcessUsage::identify(const ProcessReading& reading, bool belongsToCurrentUser,
                                              const DesktopApps& apps) {
    if (reading.isKernelThread) {
        return Identity{std::string(kernelId), Kind::system, std::nullopt, std::nullopt, std::string(kernelName)};
    }
    const auto appIdentity = [](const DesktopEntry& entry) {
        return Identity{"app:" + entry.file, Kind::app, std::nullopt, entry.file, entry.name, entry.icon};
    };
    // A control group that names an application decides before the executable path does. If it
    // leads to no entry and is no Flatpak scope, the rules below still apply.
    if (reading.controlGroup) {
        if (const auto id = applicationIdOfControlGroup(*reading.controlGroup)) {
            if (const DesktopEntry* entry = apps.forApplicationId(*id)) return appIdentity(*entry);
            // A sandbox whose entry is not exported (or gone) is still its application.
            if (reading.controlGroup->find("/app-flatpak-") != std::string::npos)
                return Identity{"app:" + *id, Kind::app, std::nullopt, std::nullopt, *id};
        }
    }
    const std::string_view path = reading.path;
    if (belongsToCurrentUser && path.starts_with("/")) {
        if (const DesktopEntry* entry = apps.forExecutable(path)) return appIdentity(*entry);
    }
    // A program of the system folders is the system's when it runs as a service or for another
    // user; the user's own shell or editor from /usr/bin is the user's.
    if (path.starts_with("/") && isSystemPath(path) && belongsToCurrentUser &&
        !(reading.controlGroup && isServiceControlGroup(*reading.controlGroup))) {
        Identity identity = identify(path, true);
        // Identifying by path alone calls such a program system. Without a family it becomes
        // other, so an unlisted "/usr/bin/tool" gets the id "exe:/usr/bin/tool" with kind other; a
        // family row keeps its kind.
        if (identity.kind == Kind::system && !identity.family) identity.kind = Kind::other;
        return identity;
    }
    return identify(path, belongsToCurrentUser);
}

ProcessUsage ProcessUsage::finish(ProcessUsage row,
                                  const std::vector<std::pair<std::string, double>>& namesWithScores) {
    if (row.cpu && *row.cpu > 1) row.cpu = 1.0;
    auto sorted = namesWithScores;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second > b.second;
        return a.first < b.first;
    });
    row.processNames.clear();
    for (std::size_t i = 0; i < sorted.size() && i < 5; ++i) row.processNames.push_back(sorted[i].first);
    return row;
}

bool ProcessUsage::ranksBefore(const ProcessUsage& a, const ProcessUsage& b) {
    const double cpuA = a.cpu.value_or(0);
    const double cpuB = b.cpu.value_or(0);
    if (cpuA != cpuB) return cpuA > cpuB;
    if (a.memory != b.memory) return a.memory > b.memory;
    // Ids are unique among the rows of one grouping, so this settles every tie and equal rows do
    // not swap places between updates.
    return a.id < b.id;
}

std::vector<ProcessUsage> ProcessUsage::group(const std::vector<ProcessReading>& readings,
                                              const std::optional<std::unordered_map<std::int32_t, double>>& shares,
                                              const DisplayNameFunction& displayName, std::uint32_t currentUser,
                                              const DesktopApps* apps) {
    struct Grouped {
        ProcessUsage row;
        std::optional<double> bestScore;
        std::vector<std::pair<std::string, double>> names;  // in first-seen order
        std::unordered_map<std::string, std::size_t> nameIndex;
    };
    std::vector<Grouped> groups;
    std::unordered_map<std::string, std::size_t> byId;

    for (const auto& reading : readings) {
        std::optional<double> share;
        if (shares) {
            if (const auto found = shares->find(reading.pid); found != shares->end()) share = found->second;
        }
        const bool own = reading.uid == currentUser;
        const Identity identity = apps ? identify(reading, own, *apps) : identify(reading.path, own);
        const std::string readingName = reading.name();
        // groups.size() is the position a new group is about to take; try_emplace ignores it when
        // the id is known. Kind, family, name and icon are therefore those of the first reading
        // with that id.
        auto [slot, inserted] = byId.try_emplace(identity.id, groups.size());
        if (inserted) {
            Grouped made;
            made.row.id = identity.id;
            made.row.kind = identity.kind;
            made.row.family = identity.family;
            made.row.bundlePath = identity.bundlePath;
            made.row.icon = identity.icon;
            if (identity.name) {
                made.row.name = *identity.name;
            } else {
                made.row.name = identity.bundlePath
                                    ? (displayName ? displayName(*identity.bundlePath) : *identity.bundlePath)
                                    : readingName;
            }
            // With shares given, a row starts at 0 so that it has a cpu value even if none of its
            // processes has a share.
            if (shares) made.row.cpu = 0.0;
            groups.push_back(std::move(made));
        }
        // Taken only after push_back, which may reallocate and would leave an earlier reference
        // dangling.
        Grouped& group = groups[slot->second];
        group.row.processCount += 1;
        group.row.memory = files::saturatingAdd(group.row.memory, reading.memory);
        double score;
        if (share) {
            group.row.cpu = group.row.cpu.value_or(0) + *share;
            score = *share;
        } else {
            // Without a share, memory only orders processes among themselves: 8,000,000,000 bytes
            // score 8e-9, far below a share of one percent.
            score = static_cast<double>(reading.memory) / 1e18;
        }
        // Starting from -1 lets a score of 0 supply the path, and on a tie the later reading wins.
        // A group without an absolute path keeps an empty one.
        if (!reading.path.empty() && reading.path.front() == '/' && score >= group.bestScore.value_or(-1)) {
            group.bestScore = score;
            group.row.path = reading.path;
        }
        auto [nameSlot, newName] = group.nameIndex.try_emplace(readingName, group.names.size());
        if (newName) group.names.emplace_back(readingName, 0.0);
        group.names[nameSlot->second].second += score;
    }

    std::vector<ProcessUsage> rows;
    rows.reserve(groups.size());
    for (auto& group : groups) rows.push_back(finish(std::move(group.row), group.names));
    std::stable_sort(rows.begin(), rows.end(), ranksBefore);
    return rows;
}

std::vector<ProcessUsage> ProcessTracker::update(const std::vector<ProcessReading>& readings, support::SteadyTime now,
                                                 std::int64_t cores, const DisplayNameFunction& displayName,
                                                 std::uint32_t currentUser, const DesktopApps* apps) {
    const double elapsed = previousInstant ? support::secondsOf(now - *previousInstant) : 0.0;
    // Over 2 seconds on 4 cores the capacity is 8 processor seconds, so a process that used 1
    // second has a share of 0.125. A core count below 1 is taken as 1.
    const double capacity = elapsed * static_cast<double>(cores < 2 ? 1 : cores);
    shares.clear();
    if (capacity > 0) {
        for (const auto& reading : readings) {
            // A process seen before is measured from then; one that started since, from its start.
            double delta = reading.cpuTime;
            if (const auto seen = previous.find(Key{reading.pid, reading.startTime}); seen != previous.end())
                delta = reading.cpuTime - seen->second.cpuTime;
            // A processor time that went down gives 0 and not a negative share.
            shares[reading.pid] = delta > 0 ? std::min(delta / capacity, 1.0) : 0.0;
        }
    }
    // Rebuilt from this listing after the shares are computed, which drops processes that have
    // ended. Clearing it earlier would measure every process from its start.
    previous.clear();
    for (const auto& reading : readings) previous[Key{reading.pid, reading.startTime}] = Seen{reading.cpuTime};
    previousInstant = now;
    std::optional<std::unordered_map<std::int32_t, double>> given;
    // Left unset without an interval, so rows carry no cpu; an empty map would show 0 instead.
    if (capacity > 0) given = shares;
    return ProcessUsage::group(readings, given, displayName, currentUser, apps);
}

void to_json(nlohmann::json& j, const ProcessUsage& value) {
    j = nlohmann::json::object();
    // The keys assigned without a condition here are the ones from_json requires.
    j["id"] = value.id;
    j["kind"] = std::string(toString(value.kind));
    if (value.family) j["family"] = std::string(ProcessFamilies::value(*value.family));
    j["name"] = value.name;
    support::json::putOptional(j, "bundlePath", value.bundlePath);
    j["path"] = value.path;
    j["processNames"] = value.processNames;
    j["processCount"] = value.processCount;
    support::json::putOptional(j, "cpu", value.cpu, support::json::finiteValue);
    j["memory"] = value.memory;
    support::json::putOptional(j, "icon", value.icon);
}

}  // namespace system_monitor

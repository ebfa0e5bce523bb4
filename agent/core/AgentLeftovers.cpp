/*
 * Holds both ends of the leftover search: the parent's call that starts a child and the work the
 * child does. `find` runs the executable with the identifier, then decodes what it printed into a
 * Summary or sorts the outcome into a Failure. In the child, `childMain` looks up the recorded
 * removal, has `summarize` search and measure, and prints the result. The two ends share no
 * memory; the arguments, the exit status and the JSON are all that passes directly between them.
 */
#include "agent/core/AgentLeftovers.h"

#include <cstdlib>
#include <limits>

#include "history/HistoryStore.h"
#include "platform/ChildStreams.h"
#include "platform/ProcessOnClock.h"
#include "platform/ProcessResources.h"
#include "rules-catalog/RulesCatalog.h"
#include "rules/Denylist.h"
#include "scanner/FullDiskAccessProbe.h"
#include "uninstaller/AppDiscovery.h"
#include "uninstaller/ItemMeasurer.h"
#include "uninstaller/LeftoverFinder.h"
#include "uninstaller/LibraryIndex.h"

namespace agent::AgentLeftovers {
namespace json = support::json;

// The keys are the contract between child and parent: `from_json` reads the same five, so a key
// changed here must be changed there too.
void to_json(json::Json& j, const Summary& s) {
    j = json::Json::object();
    j["bundleID"] = s.bundleID;
    j["name"] = s.name;
    j["count"] = s.count;
    j["bytes"] = s.bytes;
    j["backgroundItems"] = s.backgroundItems;
}

void from_json(const json::Json& j, Summary& s) {
    s.bundleID = json::field<std::string>(j, "bundleID");
    s.name = json::field<std::string>(j, "name");
    s.count = json::field<std::int64_t>(j, "count");
    s.bytes = json::field<std::int64_t>(j, "bytes");
    s.backgroundItems = json::field<std::int64_t>(j, "backgroundItems");
}

// A fileReadUnknown failure is created with an empty text, so its sentence is supplied here; the
// other kinds bring their own.
std::string Failure::description() const {
    if (kind == Kind::fileReadUnknown) return "The leftovers couldn't be read.";
    return text;
}

// The outcome is examined in a fixed order: whether the wait finished, whether the child could be
// run, its exit status, and only then its output. Output is therefore decoded only from a child
// that ended successfully.
support::Result<Summary, Failure> find(const std::filesystem::path& executable, const std::string& bundleID,
                                       const AgentPlaces& places, support::Clock& clock, double timeout,
                                       std::stop_token stop) {
    if (executable.empty())
        return support::unexpected(Failure{Failure::Kind::notLoadable, "The agent's program couldn't be found."});
    platform::ProcessRequest request;
    request.executable = executable.string();
    request.arguments = {"--leftovers", bundleID};
    // The child must search the same places as the parent. These options follow the identifier
    // because LaunchMode::of takes whatever comes right after "--leftovers" as the subject.
    if (places.fixtureRoot) request.arguments.insert(request.arguments.end(), {"-FixtureRoot", *places.fixtureRoot});
    // 16u << 20 is 16,777,216 bytes. Longer output fails the run, which is reported below as a
    // summary that was too long, instead of passing on a cut JSON text.
    request.standardOutput = platform::OutputTarget::captured(16u << 20, platform::OutputTarget::Overflow::fail);
    request.standardError = platform::OutputTarget::discarded();
    request.terminationGrace = std::chrono::seconds(10);
    request.endsGroupOnExit = true;
    auto outcome = platform::ProcessLauncher::runOnClock(request, clock, support::durationFromSeconds(timeout), stop);
    // Covers both the time-out and a requested stop; the caller can't tell them from a child that
    // ended with a failing status.
    if (outcome.waited != support::WaitResult::ready)
        return support::unexpected(Failure{Failure::Kind::fileReadUnknown, {}});
    if (!outcome.result) {
        if (outcome.result.error().kind == platform::LaunchErrorKind::outputLimitExceeded) {
            return support::unexpected(Failure{Failure::Kind::undecodable, "The leftovers' summary was too long."});
        }
        return support::unexpected(Failure{Failure::Kind::launchFailed, outcome.result.error().description()});
    }
    if (!outcome.result->termination.succeeded())
        return support::unexpected(Failure{Failure::Kind::fileReadUnknown, {}});
    auto summary = json::decode<Summary>(outcome.result->standardOutput);
    if (!summary) return support::unexpected(Failure{Failure::Kind::undecodable, summary.error().message});
    return std::move(summary).value();
}

// Counts every leftover found for the application, but adds up sizes only for those that are open
// and could be measured. With three leftovers, one of them closed, `count` is 3 while `bytes`
// covers at most two.
Summary summarize(const std::string& bundleID, const uninstaller::RemovedAppRecord& record,
                  const uninstaller::UninstallPlaces& places, bool asksTheSystem) {
    Summary summary{bundleID, record.identity.name, 0, 0, 0};
    const auto installed = uninstaller::AppDiscovery::installedApps(places, false, {});
    // Stays null when there is no bundle or the cask data can't be loaded; the search then goes on
    // without it.
    std::shared_ptr<const app_evidence::CaskData> casks;
    if (auto bundle = rules_catalog::findBundle(rules_catalog::candidateFolders())) {
        if (auto loaded = app_evidence::CaskData::load(rules_catalog::casksPath(*bundle))) {
            casks = std::make_shared<const app_evidence::CaskData>(std::move(loaded).value());
        }
    }
    uninstaller::LeftoverFinder finder(places, casks, rules::Denylist::builtIn());
    const auto index = uninstaller::LibraryIndex::build(places);
    const uninstaller::HomeAppIndex appIndex(places);
    const auto found = uninstaller::RemovedAppFinder(std::move(finder))
                           .findRemovedApps(installed, {record}, index, [&](const std::string& identifier) {
                               // With `asksTheSystem` false this answers "not installed" for any
                               // identifier without looking at the machine, which is how a run on
                               // a fixture root stays independent of it.
                               return asksTheSystem && uninstaller::AppDiscovery::isInstalled(identifier, appIndex);
                           });
    for (const auto& app : found.removedApps) {
        // If the finder returns no application with this identifier, the zeros set at the start
        // are kept and the summary still counts as a success.
        if (app.id != bundleID) continue;
        for (const auto& leftover : app.leftovers) {
            ++summary.count;
            if (leftover.kind == app_evidence::LeftoverKind::launchAgent ||
                leftover.kind == app_evidence::LeftoverKind::launchDaemon ||
                leftover.kind == app_evidence::LeftoverKind::helperTool) {
                ++summary.backgroundItems;
            }
            if (leftover.isClosed) continue;
            if (auto sizes = uninstaller::ItemMeasurer::measure(leftover.path, leftover.itemKind, true)) {
                // The allocated size is unsigned and is capped at the largest signed value before
                // the cast, as a larger one would turn negative.
                const auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
                const auto bytes = static_cast<std::int64_t>(std::min<std::uint64_t>(sizes->allocated, limit));
                // The room left is compared before adding, because signed overflow is undefined.
                // With `bytes` at 100, a total above the maximum minus 100 becomes the maximum.
                summary.bytes = summary.bytes > std::numeric_limits<std::int64_t>::max() - bytes
                                    ? std::numeric_limits<std::int64_t>::max()
                                    : summary.bytes + bytes;
            }
        }
        break;
    }
    return summary;
}

int childMain(const AgentPlaces& places, const std::optional<std::string>& bundleID) {
    // The search yields to everything else on the machine, as the measurement does.
    (void)platform::lowerThreadPriority();
    (void)platform::setThreadDiskPriority(platform::throttledDiskPriority());
    if (!bundleID) return 2;
    auto store = history::HistoryStore::open(places.historyFolder);
    if (!store) return 1;
    auto rows = (*store)->removedApps(places.context.root());
    // A failed read of the rows is treated as an empty list, so it ends in status 1 below like a
    // missing record.
    const auto records = uninstaller::RemovedAppRecord::decodeAll(rows ? *rows : std::vector<std::string>{});
    // Points into `records`, which must stay alive and unchanged until the summary is made. If
    // several records carry the identifier, the first one is used.
    const uninstaller::RemovedAppRecord* record = nullptr;
    for (const auto& candidate : records) {
        if (candidate.identity.bundleID == *bundleID) {
            record = &candidate;
            break;
        }
    }
    if (record == nullptr) return 1;
    // A fixture root counts as full access without probing. Otherwise the real home is probed, and
    // a missing HOME means no access.
    bool fullDiskAccess = places.fixtureRoot.has_value();
    if (!fullDiskAccess) {
        const char* home = std::getenv("HOME");
        fullDiskAccess = home != nullptr &&
                         scanner::FullDiskAccessProbe::status(home) == scanner::FullDiskAccessProbe::Status::granted;
    }
    const uninstaller::UninstallPlaces uninstallPlaces(places.context, fullDiskAccess);
    // The work captures local variables by reference, which holds only because get() waits for it
    // before any of them goes away.
    auto summary = uninstaller::UninstallerIO::run(uninstaller::UninstallerIO::Lane::waitedFor, [&] {
                       return summarize(*bundleID, *record, uninstallPlaces, !places.fixtureRoot);
                   }).get();
    auto bytes = json::encode(summary);
    if (!bytes) return 1;
    // A failed write gives status 1, so the parent doesn't try to decode an incomplete summary.
    return platform::writeStandardOutput(*bytes) ? 0 : 1;
}

}  // namespace agent::AgentLeftovers

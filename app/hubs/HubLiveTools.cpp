// The hub pages' build and their live tool data: the simulators, Docker's disk usage and the
// Ollama models, each read in the background and written back on the main thread.

#include <chrono>

#include "app/core/AppPlaces.h"
#include "app/core/FeatureServices.h"
#include "app/core/ModelAsync.h"
#include "app/core/ModelGuard.h"
#include "app/hubs/HubsFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/SettingsFeature.h"
#include "dev-data/Docker.h"
#include "dev-data/Simulators.h"
#include "platform/desktop/DesktopApplications.h"
#include "platform/qt/ProcessMonitorApp.h"

namespace app {

// Collects the inputs here, hands them to the environment's build function and takes the pages in
// a callback. The revisions of the scan and of the live data are noted at the start and compared
// at the end, so pages built from outdated inputs are never shown.
void HubsFeature::buildHubPages() {
    const auto& document = scan_.document();
    // Without a scan the pages are emptied. Without a build function, tested next, they stay as
    // they are.
    if (!document) {
        setHubPages({});
        return;
    }
    const auto& build = environment_.buildHubPages;
    if (!build) return;
    const CoreEnvironment& environment = services_.environment();
    HubBuildInputs inputs;
    inputs.document = document;
    inputs.live = hubLive_;
    inputs.apple = AppleDataInputs{hubLive_.largeFiles, settings_.access() == FullDiskAccessStatus::granted,
                                   environment.clock->now(), environment.lastOpened};
    inputs.context = environment.places.context;
    // A fixture run leaves the data folder unset, so paths from the real user's environment don't
    // reach the pages.
    if (!environment.places.fixtureRoot) inputs.dataHome = userDataFolder(processEnvironment).string();
    inputs.mode = mapTools_.sizeMode();
    // Noted as plain numbers before the build starts, because both the document and the live data
    // may change while it runs.
    const std::int64_t documentRevision = document->revision;
    const std::int64_t liveRevision = hubLive_.revision;
    auto clock = environment.clock;
    const auto started = clock->steadyNow();
    // The callback may come after this feature has gone. It tests the guard before it touches any
    // member.
    ModelGuard<HubsFeature> guard(this, services_.lifetime());
    build(services_, std::move(inputs), [guard, clock, started, documentRevision, liveRevision](HubPages pages) {
        if (!guard) return;
        HubsFeature& hubs = *guard;
        const double seconds = std::chrono::duration<double>(clock->steadyNow() - started).count();
        // Logged before the revision test, so the time of a build whose pages are then dropped is
        // recorded too.
        platform::Logger(hubs.services_.logger().subsystem(), "performance")
            .info("Built the hub's pages in {:.2f} s", seconds);
        const auto& current = hubs.scan_.document();
        // If the build began at live revision 3 and Docker's answer has since raised it to 4,
        // these pages lack that answer and are dropped. The same holds for a newer scan, or for
        // none.
        if (!current || current->revision != documentRevision || hubs.hubLive().revision != liveRevision) return;
        // The pages they replace go away on the background executor: freeing a large build would
        // hold up the GUI thread.
        auto replaced = std::make_shared<HubPages>(std::move(pages));
        // After the swap `replaced` holds the old pages, so the mutation itself frees nothing.
        hubs.mutateHubPages([&](HubPages& stored) { stored.swap(*replaced); });
        hubs.services_.laneExecutor(Lane::general)->post([replaced]() mutable { replaced.reset(); });
    });
}

// Sets up what each tool call needs: where to look for the tool, how long to wait and which clock
// to measure with.
dev_data::ToolQuery HubsFeature::toolQuery(support::Duration timeout) const {
    const AppPlaces& places = services_.environment().places;
    dev_data::ToolQuery query;
    // With a fixture, only the fixture's own folder is searched, so the tools installed on the
    // host are not found.
    if (places.fixtureRoot)
        query.tools.folders = {*places.fixtureRoot + "/usr/local/bin"};
    else
        query.tools = cleanup::ToolLocator::standard(places.context.home());
    query.timeout = timeout;
    // The clock outlives every query: the background work keeps the application's shared clock.
    query.clock = const_cast<support::Clock*>(services_.environment().clock.get());
    return query;
}

// Returns either the simulators or a failure, never both, in the pair that loadLiveValue stores.
std::pair<std::optional<dev_data::Simulators>, std::optional<dev_data::ToolQuery::Failure>>
HubsFeature::fetchSimulators(const dev_data::ToolQuery& query) {
    // Xcode's simulator tools come with the full Xcode. A selected path such as
    // /Library/Developer/CommandLineTools means only the command line tools are in use, which
    // counts as Xcode not being installed, as does getting no path.
    const auto selected = query.run({"xcode-select", "--print-path"});
    if (!selected || selected.value().find("CommandLineTools") != std::string::npos)
        return {std::nullopt, dev_data::ToolQuery::Failure::notInstalled("xcode")};
    auto simulators = dev_data::simulators(query);
    if (!simulators) return {std::nullopt, simulators.error()};
    return {std::move(simulators).value(), std::nullopt};
}

namespace {

/// Starts a query of a live value unless it runs or (without `force`) has completed; the
/// revision rises at the start and at the completion.
template <class T, class Fetch>
void loadLiveValue(HubsFeature& hubs, FeatureServices& services, LiveValue<T> HubLive::*field, bool force,
                   support::Duration timeout, Fetch fetch) {
    // A running query blocks even a forced call, so a value never has two queries at once. A
    // completed one blocks only calls without `force`.
    const LiveValue<T>& value = hubs.hubLive().*field;
    if ((!force && value.hasLoaded) || value.isLoading) return;
    // Marked as loading before the work is queued, so a second call finds the mark. The old value
    // and failure stay in place for the pages to show meanwhile.
    hubs.mutateHubLive([&](HubLive& live) {
        (live.*field).isLoading = true;
        // The new revision also makes buildHubPages drop a build that began before this change.
        ++live.revision;
    });
    // The tools may take their whole time-out to answer: on their own lane, so that a scan start or
    // an Applications load never waits behind them. The answer is written back only while the
    // application lives (the lane's guard).
    inLane(
        &services, Lane::tools,
        [query = hubs.toolQuery(timeout), clock = services.environment().clock, fetch]() { return fetch(query); },
        [&hubs, field](std::pair<std::optional<T>, std::optional<dev_data::ToolQuery::Failure>> result) {
            hubs.mutateHubLive([&](HubLive& live) {
                LiveValue<T>& answer = live.*field;
                // Value and failure are replaced together. A refresh that fails therefore clears
                // the earlier value and leaves its reason.
                answer.value = std::move(result.first);
                answer.failure = std::move(result.second);
                answer.isLoading = false;
                // Set after a failure too: a later call without `force` doesn't ask again, but
                // refreshHubTools does.
                answer.hasLoaded = true;
                ++live.revision;
            });
        });
}

}  // namespace

void HubsFeature::loadSimulators(bool force) {
    loadLiveValue(*this, services_, &HubLive::simulators, force, simulatorsTimeout, &HubsFeature::fetchSimulators);
}

// The lambda turns the tool's result into the pair loadLiveValue expects. Both returns spell out
// the pair's type, because a lambda without a declared return type needs the same type from each.
void HubsFeature::loadDockerUsage(bool force) {
    loadLiveValue(*this, services_, &HubLive::docker, force, dockerTimeout, [](const dev_data::ToolQuery& query) {
        auto usage = dev_data::dockerUsage(query);
        if (!usage)
            return std::pair<std::optional<dev_data::DockerUsage>, std::optional<dev_data::ToolQuery::Failure>>{
                std::nullopt, usage.error()};
        return std::pair<std::optional<dev_data::DockerUsage>, std::optional<dev_data::ToolQuery::Failure>>{
            std::move(usage).value(), std::nullopt};
    });
}

// Doesn't go through loadLiveValue, as one read fills several fields. A set `ollama`, even with an
// empty list, marks the read as completed.
void HubsFeature::loadOllamaModels(bool force) {
    if ((!force && hubLive_.ollama) || hubLive_.isLoadingOllama) return;
    const AppPlaces& places = services_.environment().places;
    // The folders are expanded before the work is queued, so the task carries its own strings and
    // needs nothing from this feature.
    std::string userFolder = places.context.expand(ollamaModelsFolder);
    std::string serviceFolder = places.context.expand(ollamaServiceModelsFolder);
    // The revision is not raised here, unlike in loadLiveValue: the models page looks the same
    // during a read, so a build under way stays valid.
    mutateHubLive([](HubLive& live) { live.isLoadingOllama = true; });
    const auto& environment = environment_;
    struct Read {
        std::vector<dev_data::OllamaModel> user, service;
        bool running = false;
        // Empty while the server isn't running, or when the store it serves can't be told.
        std::optional<dev_data::OllamaStore> served{};
    };
    // The server's port and "ollama list" may take their time-out: on the tools' lane.
    inLane(
        &services_, Lane::tools,
        [userFolder = std::move(userFolder), serviceFolder = std::move(serviceFolder),
         fixture = places.fixtureRoot.has_value(), read = environment.readOllamaModels,
         probe = environment.ollamaServerRunning, query = toolQuery(ollamaListTimeout)] {
            // The environment's reader takes precedence, and the inventory's own reader is used
            // when none is set.
            const auto readFolder = [&](const std::string& folder) {
                return read ? read(folder) : dev_data::OllamaInventory::readModels(folder);
            };
            Read result{readFolder(userFolder), readFolder(serviceFolder)};
            // A fixture run counts the server as running and never probes the port.
            result.running = fixture || (probe && probe(dev_data::OllamaInventory::defaultPort));
            // Which folder is served matters only for a running server. "ollama list" is passed as
            // a function, so it runs only if servedStore calls it.
            if (result.running)
                result.served = dev_data::OllamaInventory::servedStore(
                    result.user, result.service, [&]() -> std::optional<std::vector<std::string>> {
                        auto listed = query.run({"ollama", "list"});
                        // No answer is kept apart from an empty list, which would mean that the
                        // server answered and has no models.
                        if (!listed) return std::nullopt;
                        return dev_data::OllamaInventory::listedNames(listed.value());
                    });
            return result;
        },
        [this](Read result) {
            // All fields change in one mutation under one new revision, so no build combines new
            // models with the old state of the server.
            mutateHubLive([&](HubLive& live) {
                live.ollama = std::move(result.user);
                live.ollamaService = std::move(result.service);
                live.ollamaRunning = result.running;
                live.ollamaServed = result.served;
                ++live.revision;
                live.isLoadingOllama = false;
            });
        });
}

// Maps a section to the one tool its page needs. Sections without live tool data do nothing.
void HubsFeature::loadHubTools(SidebarItem section, bool force) {
    switch (section) {
        case SidebarItem::xcode:
            loadSimulators(force);
            break;
        case SidebarItem::docker:
            loadDockerUsage(force);
            break;
        case SidebarItem::aiModels:
            loadOllamaModels(force);
            break;
        default:
            break;
    }
}

// Asks again only for what has already completed once, so a refresh doesn't start tools for pages
// that were never loaded. A value being reloaded passes this test too, but its load function
// returns at once.
void HubsFeature::refreshHubTools() {
    if (hubLive_.simulators.hasLoaded) loadSimulators(true);
    if (hubLive_.docker.hasLoaded) loadDockerUsage(true);
    if (hubLive_.ollama) loadOllamaModels(true);
}

// Sets the environment's functions to their real implementations, as thin wrappers around
// HubsFeature and the platform.
void fillHubs(HubsEnvironment& hubs) {
    // The feature hands out pointers to rows. Callers get copies, which remain valid when
    // buildHubPages swaps the pages.
    const auto copies = [](const std::vector<const HubRow*>& rows) {
        std::vector<HubRow> copied;
        copied.reserve(rows.size());
        for (const HubRow* row : rows) copied.push_back(*row);
        return copied;
    };
    // Captures `copies` by value, since this function outlives the call that sets it.
    hubs.selectedHubRows = [copies](const HubsFeature& feature, SidebarItem section) {
        return copies(feature.selectedHubRows(section));
    };
    hubs.hubCleanupTitle = [](const HubsFeature& feature, SidebarItem section) {
        return HubsFeature::hubCleanupTitle(feature.hubRowsForCleanup(section));
    };
    hubs.hubRowsForCleanup = [copies](const HubsFeature& feature, SidebarItem section) {
        return copies(feature.hubRowsForCleanup(section));
    };
    hubs.reviewHubRows = [](HubsFeature& feature, SidebarItem, std::vector<HubRow> rows) {
        feature.reviewHubRows(rows);
    };
    hubs.refreshHubTools = [](HubsFeature& feature) { feature.refreshHubTools(); };
    // Applications by their desktop-file id, in this user's applications folders.
    auto applications = std::make_shared<platform::DesktopApplications>();
    // An application counts as one that can be opened when its id yields a display name. The
    // captured pointer keeps the one list alive for all calls.
    hubs.canOpenApplication = [applications](const std::string& id) {
        return applications->displayName(id).has_value();
    };
    hubs.openApplication = [](const std::string& id) {
        platform::launch(id, platform::DesktopApplications::folders());
    };
    // loadOllamaModels calls these two from its background task. Without a probe, it would count
    // the server as not running unless a fixture is used.
    hubs.readOllamaModels = dev_data::OllamaInventory::readModels;
    hubs.ollamaServerRunning = dev_data::OllamaInventory::probe;
}

}  // namespace app

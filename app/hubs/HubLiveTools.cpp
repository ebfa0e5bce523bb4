// The hub pages' build and their live tool data: the simulators, Docker's disk usage and the
// Ollama models, each read in the background and written back on the main thread.

#include <chrono>

#include "app/cleanup/CleanupFeature.h"
#include "app/core/AppCore.h"
#include "app/core/AppPlaces.h"
#include "app/core/ModelAsync.h"
#include "app/hubs/HubsFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/SettingsFeature.h"
#include "dev-data/Docker.h"
#include "dev-data/Simulators.h"
#include "platform/desktop/DesktopApplications.h"
#include "platform/qt/ProcessMonitorApp.h"

namespace app {

void HubsFeature::buildHubPages(AppCore& model) {
    const auto& document = model.scan().document();
    if (!document) {
        setHubPages({});
        return;
    }
    const auto& build = model.hubs().environment().buildHubPages;
    if (!build) return;
    HubBuildInputs inputs;
    inputs.document = document;
    inputs.live = hubLive_;
    inputs.apple = AppleDataInputs{hubLive_.largeFiles, model.settings().access() == FullDiskAccessStatus::granted,
                                   model.environment().clock->now(), model.environment().lastOpened};
    inputs.context = model.environment().places.context;
    if (!model.environment().places.fixtureRoot) inputs.dataHome = userDataFolder(processEnvironment).string();
    inputs.mode = model.mapTools().sizeMode();
    const std::int64_t documentRevision = document->revision;
    const std::int64_t liveRevision = hubLive_.revision;
    auto clock = model.environment().clock;
    const auto started = clock->steadyNow();
    ModelGuard<AppCore> guard(&model);
    build(model, std::move(inputs), [guard, clock, started, documentRevision, liveRevision](HubPages pages) {
        if (!guard) return;
        AppCore& live = *guard;
        const double seconds = std::chrono::duration<double>(clock->steadyNow() - started).count();
        platform::Logger(live.logger().subsystem(), "performance").info("Built the hub's pages in {:.2f} s", seconds);
        const auto& current = live.scan().document();
        HubsFeature& hubs = live.hubs();
        if (!current || current->revision != documentRevision || hubs.hubLive().revision != liveRevision) return;
        // The pages they replace go away on the background executor: freeing a large build would
        // hold up the GUI thread.
        auto replaced = std::make_shared<HubPages>(std::move(pages));
        hubs.mutateHubPages([&](HubPages& stored) { stored.swap(*replaced); });
        live.laneExecutor(Lane::general)->post([replaced]() mutable { replaced.reset(); });
    });
}

dev_data::ToolQuery HubsFeature::toolQuery(const AppCore& model, support::Duration timeout) {
    const AppPlaces& places = model.environment().places;
    dev_data::ToolQuery query;
    if (places.fixtureRoot)
        query.tools.folders = {*places.fixtureRoot + "/usr/local/bin"};
    else
        query.tools = cleanup::ToolLocator::standard(places.context.home());
    query.timeout = timeout;
    // The clock outlives every query: the background work keeps the model's shared clock.
    query.clock = const_cast<support::Clock*>(model.environment().clock.get());
    return query;
}

std::pair<std::optional<dev_data::Simulators>, std::optional<dev_data::ToolQuery::Failure>>
HubsFeature::fetchSimulators(const dev_data::ToolQuery& query) {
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
void loadLiveValue(AppCore& model, LiveValue<T> HubLive::*field, bool force, support::Duration timeout, Fetch fetch) {
    HubsFeature& hubs = model.hubs();
    const LiveValue<T>& value = hubs.hubLive().*field;
    if ((!force && value.hasLoaded) || value.isLoading) return;
    hubs.mutateHubLive([&](HubLive& live) {
        (live.*field).isLoading = true;
        ++live.revision;
    });
    // The tools may take their whole time-out to answer: on their own lane, so that a scan start or
    // an Applications load never waits behind them.
    inLane(
        &model, Lane::tools,
        [query = HubsFeature::toolQuery(model, timeout), clock = model.environment().clock, fetch]() {
            return fetch(query);
        },
        [&model, field](std::pair<std::optional<T>, std::optional<dev_data::ToolQuery::Failure>> result) {
            model.hubs().mutateHubLive([&](HubLive& live) {
                LiveValue<T>& answer = live.*field;
                answer.value = std::move(result.first);
                answer.failure = std::move(result.second);
                answer.isLoading = false;
                answer.hasLoaded = true;
                ++live.revision;
            });
        });
}

}  // namespace

void HubsFeature::loadSimulators(AppCore& model, bool force) {
    loadLiveValue(model, &HubLive::simulators, force, simulatorsTimeout, &HubsFeature::fetchSimulators);
}

void HubsFeature::loadDockerUsage(AppCore& model, bool force) {
    loadLiveValue(model, &HubLive::docker, force, dockerTimeout, [](const dev_data::ToolQuery& query) {
        auto usage = dev_data::dockerUsage(query);
        if (!usage)
            return std::pair<std::optional<dev_data::DockerUsage>, std::optional<dev_data::ToolQuery::Failure>>{
                std::nullopt, usage.error()};
        return std::pair<std::optional<dev_data::DockerUsage>, std::optional<dev_data::ToolQuery::Failure>>{
            std::move(usage).value(), std::nullopt};
    });
}

void HubsFeature::loadOllamaModels(AppCore& model, bool force) {
    if ((!force && hubLive_.ollama) || hubLive_.isLoadingOllama) return;
    const AppPlaces& places = model.environment().places;
    std::string userFolder = places.context.expand(ollamaModelsFolder);
    std::string serviceFolder = places.context.expand(ollamaServiceModelsFolder);
    mutateHubLive([](HubLive& live) { live.isLoadingOllama = true; });
    const auto& environment = model.hubs().environment();
    struct Read {
        std::vector<dev_data::OllamaModel> user, service;
        bool running = false;
        std::optional<dev_data::OllamaStore> served{};
    };
    // The server's port and "ollama list" may take their time-out: on the tools' lane.
    inLane(
        &model, Lane::tools,
        [userFolder = std::move(userFolder), serviceFolder = std::move(serviceFolder),
         fixture = places.fixtureRoot.has_value(), read = environment.readOllamaModels,
         probe = environment.ollamaServerRunning, query = toolQuery(model, ollamaListTimeout)] {
            const auto readFolder = [&](const std::string& folder) {
                return read ? read(folder) : dev_data::OllamaInventory::readModels(folder);
            };
            Read result{readFolder(userFolder), readFolder(serviceFolder)};
            // A fixture run counts the server as running and never probes the port.
            result.running = fixture || (probe && probe(dev_data::OllamaInventory::defaultPort));
            if (result.running)
                result.served = dev_data::OllamaInventory::servedStore(
                    result.user, result.service, [&]() -> std::optional<std::vector<std::string>> {
                        auto listed = query.run({"ollama", "list"});
                        if (!listed) return std::nullopt;
                        return dev_data::OllamaInventory::listedNames(listed.value());
                    });
            return result;
        },
        [&model](Read result) {
            model.hubs().mutateHubLive([&](HubLive& live) {
                live.ollama = std::move(result.user);
                live.ollamaService = std::move(result.service);
                live.ollamaRunning = result.running;
                live.ollamaServed = result.served;
                ++live.revision;
                live.isLoadingOllama = false;
            });
        });
}

void HubsFeature::loadHubTools(AppCore& model, SidebarItem section, bool force) {
    switch (section) {
        case SidebarItem::xcode:
            loadSimulators(model, force);
            break;
        case SidebarItem::docker:
            loadDockerUsage(model, force);
            break;
        case SidebarItem::aiModels:
            loadOllamaModels(model, force);
            break;
        default:
            break;
    }
}

void HubsFeature::refreshHubTools(AppCore& model) {
    if (hubLive_.simulators.hasLoaded) loadSimulators(model, true);
    if (hubLive_.docker.hasLoaded) loadDockerUsage(model, true);
    if (hubLive_.ollama) loadOllamaModels(model, true);
}

void fillHubs(HubsEnvironment& hubs) {
    const auto copies = [](const std::vector<const HubRow*>& rows) {
        std::vector<HubRow> copied;
        copied.reserve(rows.size());
        for (const HubRow* row : rows) copied.push_back(*row);
        return copied;
    };
    hubs.selectedHubRows = [copies](const AppCore& model, SidebarItem section) {
        return copies(model.hubs().selectedHubRows(model, section));
    };
    hubs.hubCleanupTitle = [](const AppCore& model, SidebarItem section) {
        return HubsFeature::hubCleanupTitle(model.hubs().hubRowsForCleanup(model, section));
    };
    hubs.hubRowsForCleanup = [copies](const AppCore& model, SidebarItem section) {
        return copies(model.hubs().hubRowsForCleanup(model, section));
    };
    hubs.reviewHubRows = [](AppCore& model, SidebarItem, std::vector<HubRow> rows) {
        model.hubs().reviewHubRows(rows);
    };
    hubs.refreshHubTools = [](AppCore& model) { model.hubs().refreshHubTools(model); };
    // Applications by their desktop-file id, in this user's applications folders.
    auto applications = std::make_shared<platform::DesktopApplications>();
    hubs.canOpenApplication = [applications](const std::string& id) {
        return applications->displayName(id).has_value();
    };
    hubs.openApplication = [](const std::string& id) {
        platform::launch(id, platform::DesktopApplications::folders());
    };
    hubs.readOllamaModels = dev_data::OllamaInventory::readModels;
    hubs.ollamaServerRunning = dev_data::OllamaInventory::probe;
}

HubPageContext hubPageContext(AppCore& model) {
    HubPageRequests requests;
    requests.buildPages = [&model] { model.hubs().buildHubPages(model); };
    requests.loadTools = [&model](SidebarItem section, bool force) {
        model.hubs().loadHubTools(model, section, force);
    };
    requests.refreshTools = [&model] { model.hubs().refreshHubTools(model); };
    requests.reviewRows = [&model](SidebarItem section, std::vector<HubRow> rows) {
        if (const auto& review = model.hubs().environment().reviewHubRows) review(model, section, std::move(rows));
    };
    requests.statusText = [&model] { return model.statusText(); };
    requests.breakdownTable = [&model](SidebarItem section) { return model.breakdownTable(section); };
    return HubPageContext{model.scan(), model.hubs(), model.settings(),   model.mapTools(), model.cleanup(),
                          model,        model,        std::move(requests)};
}

}  // namespace app

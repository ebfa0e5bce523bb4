// The Docker page: what Docker itself says it keeps (its images, containers, volumes and build
// cache, with Docker's own prune commands), or why it said nothing, beside the containers and
// virtual machines the scan found.

#include <algorithm>
#include <cctype>
#include <string_view>

#include "app/core/Labels.h"
#include "app/hubs/HubBuilder.h"
#include "dev-data/Docker.h"
#include "support/NumberFormat.h"
#include "support/Unicode.h"

namespace app {

namespace {

namespace RuleIDs = dev_data::RuleIDs;
using DockerKind = dev_data::DockerUsage::Kind;
using Safety = rules::Rule::Safety;

constexpr std::string_view dockerSummary =
    "Docker's images, containers and build cache, and the virtual machines on this computer.";

/// The fixed words of a category's row.
struct CategoryWords {
    const char* key;
    const char* title;
    const char* note;
    Safety safety;
    std::optional<dev_data::DockerPrune> prune;
    const char* actionTitle;
};

CategoryWords categoryWords(DockerKind kind) {
    switch (kind) {
        case DockerKind::images:
            return {"images",
                    "Images",
                    "Removes the images no container uses. They download again when needed.",
                    Safety::caveat,
                    dev_data::DockerPrune::unusedImages,
                    "Docker images no container uses"};
        case DockerKind::containers:
            return {"containers",
                    "Containers",
                    "Removes stopped containers and any files written inside them.",
                    Safety::review,
                    dev_data::DockerPrune::stoppedContainers,
                    "Stopped Docker containers"};
        case DockerKind::volumes:
            return {"volumes",
                    "Volumes",
                    "Volumes hold data such as databases. Remove the ones you no longer need in Docker itself.",
                    Safety::caveat,
                    std::nullopt,
                    ""};
        case DockerKind::buildCache:
            return {"build-cache",
                    "Build Cache",
                    "The next builds take longer while the cache fills again.",
                    Safety::caveat,
                    dev_data::DockerPrune::buildCache,
                    "Docker build cache"};
    }
    return categoryWords(DockerKind::images);
}

std::string categoryDetail(const dev_data::DockerUsage::Category& category) {
    const std::string unused = formatBytes(category.reclaimable) + " unused";
    switch (category.kind) {
        case DockerKind::images:
            return support::countedNoun(category.count, "image", "images") + ", " +
                   support::formatCount(category.active) + " used by containers \u00B7 " + unused;
        case DockerKind::containers:
            return support::countedNoun(category.count, "container", "containers") + ", " +
                   support::formatCount(category.active) + " running \u00B7 " + formatBytes(category.reclaimable) +
                   " stopped";
        case DockerKind::volumes:
            return support::countedNoun(category.count, "volume", "volumes") + ", " +
                   support::formatCount(category.active) + " in use";
        case DockerKind::buildCache:
            return unused;
    }
    return unused;
}

/// The application that opens Docker Desktop: its bundle on a Mac, its desktop entry elsewhere.
constexpr const char* dockerDesktopApp =
    dev_data::DockerPlace::thisHost == dev_data::DockerPlace::Host::mac ? "com.docker.docker" : "docker-desktop";

/// Whether the client's message says that this user may not use Docker's socket.
bool deniedTheSocket(const std::string& output) {
    std::string lower = output;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("permission denied") != std::string::npos;
}

/// Why Docker gave no answer, when that is worth a notice.
std::optional<HubNotice> dockerNotice(const LiveValue<dev_data::DockerUsage>& docker) {
    if (docker.isLoading) return HubNotice{"docker-loading", "Asking Docker what it stores\u2026", {}, "info.circle"};
    if (!docker.failure) return std::nullopt;
    using Failure = dev_data::ToolQuery::Failure;
    if (std::holds_alternative<Failure::TimedOut>(docker.failure->value))
        return HubNotice{"docker",
                         "Docker didn't answer in time, so its images and containers aren't listed. Try Refresh.",
                         {},
                         "info.circle",
                         true};
    if (const auto* failed = std::get_if<Failure::Failed>(&docker.failure->value)) {
        if (deniedTheSocket(failed->output))
            return HubNotice{"docker-permission",
                             "Your account may not use Docker, so its images and containers aren't listed. An "
                             "administrator can add you to the \u201Cdocker\u201D group; sign out and in again, "
                             "then Refresh.",
                             {},
                             "lock",
                             true};
        return HubNotice{"docker",
                         "Docker isn't running, so its images and containers aren't listed. Start Docker (its "
                         "service, or Docker Desktop), then Refresh.",
                         HubNotice::OpenApp{dockerDesktopApp, "Open Docker"}, "info.circle", true};
    }
    return std::nullopt;  // not installed
}

}  // namespace

std::optional<std::string> HubBuilder::placeSentence(const dev_data::DockerPlace& place) const {
    // The rule covers the place on each host; the scan holds it at most once.
    const auto found = itemsOfRule(place.ruleID);
    if (found.empty()) return std::nullopt;
    const auto& kept = *item(found.front());
    const bool unreadable = document->scan.tree.flags(kept.node).contains(node_model::NodeFlags::unreadable);
    const std::string size =
        unreadable ? std::string("which this scan couldn't read") : "which takes " + formatBytes(itemBytes(kept));
    if (place.ruleID == RuleIDs::dockerDiskImage)
        return "Docker Desktop keeps everything in one disk image, " + size + ".";
    return "Docker keeps everything in " + context.abbreviate(kept.path) + ", " + size + ".";
}

HubPage HubBuilder::dockerPage(const HubLive& live) const {
    HubPage page;
    page.summary = std::string(dockerSummary);
    page.offersRemoval = true;
    page.useDate = HubPage::UseDate::used;

    // What keeps all of the current context's data: the engine's folder, the rootless engine's
    // folder, or Docker Desktop's disk image. Once Docker answered, its categories stand for that
    // place, which leaves the machines group.
    std::set<std::string, std::less<>> leftOut;
    if (const auto& answer = live.docker.value) {
        page.rows.push_back(dockerGroupRow(*answer));
        const auto place = dockerPlace(answer->context);
        leftOut = {place.ruleID};
        if (auto sentence = placeSentence(place)) page.summary += " " + *sentence;
    } else if (auto notice = dockerNotice(live.docker)) {
        page.notices.push_back(std::move(*notice));
    }

    std::vector<HubRow> machines;
    for (const auto index : itemIndices({"containers-vms"}, leftOut))
        if (auto row = itemRow(index, true)) machines.push_back(std::move(*row));
    if (auto group = pageGroup("group:machines", "Containers and Virtual Machines", std::move(machines)))
        page.rows.push_back(std::move(*group));
    return page;
}

dev_data::DockerPlace HubBuilder::dockerPlace(const std::optional<std::string>& dockerContext) const {
    return dev_data::DockerPlace::of(dockerContext, context.home(), dev_data::DockerPlace::thisHost, dataHome);
}

HubRow HubBuilder::dockerGroupRow(const dev_data::DockerUsage& usage) const {
    HubRow group;
    group.id = "group:docker";
    // The context's name comes from the tool: shown without its control characters.
    group.title = usage.context ? "Docker (" + support::shownOnOneLine(*usage.context) + ")" : std::string("Docker");
    group.children = std::vector<HubRow>{};
    for (const DockerKind kind :
         {DockerKind::images, DockerKind::containers, DockerKind::volumes, DockerKind::buildCache})
        if (const auto category = usage.category(kind)) {
            group.children->push_back(dockerCategoryRow(*category, usage));
            group.bytes += group.children->back().bytes;
        }
    group.detail = itemCountText(static_cast<std::int64_t>(group.children->size()));
    return group;
}

HubRow HubBuilder::dockerCategoryRow(const dev_data::DockerUsage::Category& category,
                                     const dev_data::DockerUsage& usage) const {
    const CategoryWords words = categoryWords(category.kind);
    HubRow row;
    row.id = std::string("docker:") + words.key;
    row.title = words.title;
    row.detail = categoryDetail(category);
    row.bytes = category.bytes;
    row.safety = words.safety;
    row.note = std::string(words.note);
    if (words.prune) {
        // The prune of this kind frees what the first category of its kind can give back.
        dev_data::DockerUsage only{{category}, usage.context};
        if (auto action = dev_data::DockerPrunes::action(*words.prune, only, context.home(), words.actionTitle,
                                                         dev_data::DockerPlace::thisHost, dataHome))
            row.removal = HubRemoval{std::move(*action)};
    }
    row.ruleID = dockerPlace(usage.context).ruleID;
    row.usesCommand = row.removal.has_value();
    return row;
}

}  // namespace app

// The Docker page: what Docker itself says it keeps (its images, containers, volumes and build
// cache, with Docker's own prune commands), or why it said nothing, beside the containers and
// virtual machines the scan found.

#include <string_view>

#include "app/model/HubBuilder.h"
#include "app/model/Labels.h"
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
    // Forms the row's id after "docker:", and selections are kept by row id, so each kind needs a
    // key of its own.
    const char* key;
    const char* title;
    const char* note;
    Safety safety;
    // Empty for a kind whose row offers no removal, as with volumes.
    std::optional<dev_data::DockerPrune> prune;
    // Read only when there is a prune, which is why volumes can leave it blank.
    const char* actionTitle;
};

// The switch has no default label, so a compiler that checks enum switches can point here when a
// kind is added.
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
    // Reached only with a value outside the four kinds. The call to itself ends at once, because
    // the images case returns.
    return categoryWords(DockerKind::images);
}

// With a count of 5 and 2 active, images read as 5 images, 2 used by containers, followed by the
// unused size. Containers call the same reclaimable figure "stopped", volumes show no size here,
// and the build cache shows nothing else.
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

/// Why Docker gave no answer, when that is worth a notice.
std::optional<HubNotice> dockerNotice(const LiveValue<dev_data::DockerUsage>& docker) {
    // Tested before the failure, so that a failure from an earlier question isn't reported while a
    // new one is still open.
    if (docker.isLoading) return HubNotice{"docker-loading", "Asking Docker what it stores\u2026", {}, "info.circle"};
    // Neither loading nor failed leaves nothing to tell, so the page gets no notice.
    if (!docker.failure) return std::nullopt;
    using Failure = dev_data::ToolQuery::Failure;
    if (std::holds_alternative<Failure::TimedOut>(docker.failure->value))
        return HubNotice{"docker",
                         "Docker didn't answer in time, so its images and containers aren't listed. Try Refresh.",
                         {},
                         "info.circle"};
    // A query that ran and failed is taken to mean that Docker isn't running, so this is the one
    // notice with a button to open it; after a timeout the reader is only asked to refresh.
    if (std::holds_alternative<Failure::Failed>(docker.failure->value))
        return HubNotice{"docker",
                         "Docker isn't running, so its images and containers aren't listed. Open Docker, then Refresh.",
                         HubNotice::OpenApp{"com.docker.docker", "Open Docker"}, "info.circle"};
    return std::nullopt;  // not installed
}

}  // namespace

// Works without a document too: the item lists then come back empty, and the page shows just
// Docker's answer or the notice.
HubPage HubBuilder::dockerPage(const HubLive& live) const {
    HubPage page;
    page.summary = std::string(dockerSummary);
    page.offersRemoval = true;
    page.useDate = HubPage::UseDate::used;

    // What keeps all of Docker's data: the engine's folder on Linux, Desktop's disk image on a Mac.
    // Once Docker answered, its categories stand for that place, which leaves the machines group.
    std::set<std::string, std::less<>> leftOut;
    // An answer at hand comes before any notice, so while one is held neither a refresh in
    // progress nor a failure is mentioned on the page.
    if (const auto& answer = live.docker.value) {
        page.rows.push_back(dockerGroupRow(*answer));
        // Without this the same bytes would show twice, once in Docker's categories and once as a
        // machine. When Docker gave no answer the set stays empty, and the place is listed among
        // the machines as the scan found it.
        leftOut = {std::string(RuleIDs::dockerEngineData), std::string(RuleIDs::dockerDiskImage)};
        // The engine's folder is looked for first, and the disk image counts only when the folder
        // has no item. Taking front and dereferencing item needs no further test, since
        // itemsOfRule returns only indices that have an item.
        if (const auto engine = itemsOfRule(RuleIDs::dockerEngineData); !engine.empty())
            page.summary += " Docker keeps everything in " + std::string(dev_data::DockerPlace::engineDataFolder) +
                            ", which takes " + formatBytes(itemBytes(*item(engine.front()))) + ".";
        else if (const auto image = itemsOfRule(RuleIDs::dockerDiskImage); !image.empty())
            page.summary += " Docker Desktop keeps everything in one disk image, which takes " +
                            formatBytes(itemBytes(*item(image.front()))) + ".";
    } else if (auto notice = dockerNotice(live.docker)) {
        page.notices.push_back(std::move(*notice));
    }

    std::vector<HubRow> machines;
    // Asking for names by pattern gives each machine its own file name as title where the rule's
    // pattern ends in a wildcard; otherwise machines found by one rule would all carry that rule's
    // title.
    for (const auto index : itemIndices({"containers-vms"}, leftOut))
        if (auto row = itemRow(index, true)) machines.push_back(std::move(*row));
    if (auto group = pageGroup("group:machines", "Containers and Virtual Machines", std::move(machines)))
        page.rows.push_back(std::move(*group));
    return page;
}

// Built by hand rather than through pageGroup, so the group is there even if the answer has no
// category at all; it then counts no items.
HubRow HubBuilder::dockerGroupRow(const dev_data::DockerUsage& usage) const {
    HubRow group;
    group.id = "group:docker";
    // The context's name comes from the tool: shown without its control characters.
    group.title = usage.context ? "Docker (" + support::shownOnOneLine(*usage.context) + ")" : std::string("Docker");
    // The list has to exist before rows are added to it, as children is optional.
    group.children = std::vector<HubRow>{};
    // The rows keep this fixed order whatever their sizes, and a kind that is missing from the
    // answer gets no row.
    for (const DockerKind kind :
         {DockerKind::images, DockerKind::containers, DockerKind::volumes, DockerKind::buildCache})
        if (const auto category = usage.category(kind)) {
            group.children->push_back(dockerCategoryRow(*category, usage));
            group.bytes += group.children->back().bytes;
        }
    // Counts the categories, not what is in them: an answer with all four kinds counts as 4,
    // however many images there are.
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
    // This is the full size of the category. What a prune can free may be less, and the detail
    // text gives that figure for the kinds that have a prune.
    row.bytes = category.bytes;
    row.safety = words.safety;
    row.note = std::string(words.note);
    if (words.prune) {
        // The prune of this kind frees what the first category of its kind can give back.
        dev_data::DockerUsage only{{category}, usage.context};
        // There may be no action to offer, and then the row stays without a removal and can't be
        // chosen for cleanup.
        if (auto action = dev_data::DockerPrunes::action(*words.prune, only, context.home(), words.actionTitle))
            row.removal = HubRemoval{std::move(*action)};
    }
    // The rule follows from the context Docker answered for, since different contexts can keep
    // their data in different places.
    row.ruleID = dev_data::DockerPlace::of(usage.context, context.home()).ruleID;
    // Must come after the removal is set: a row that removes anything here does so by a command,
    // which changes the wording of the cleanup button.
    row.usesCommand = row.removal.has_value();
    return row;
}

}  // namespace app

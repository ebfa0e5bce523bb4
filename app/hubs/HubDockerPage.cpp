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
#include "support/Translation.h"
#include "support/Unicode.h"

namespace app {

namespace {

namespace RuleIDs = dev_data::RuleIDs;
using DockerKind = dev_data::DockerUsage::Kind;
using Safety = rules::Rule::Safety;

/// The fixed words of a category's row, in the user's language.
struct CategoryWords {
    // Untranslated, because it becomes the tail of the row's id: "images" gives "docker:images" in
    // every language.
    const char* key;
    std::string title;
    std::string note;
    Safety safety;
    // Empty for a kind this page does not prune. dockerCategoryRow then builds the row without a
    // removal.
    std::optional<dev_data::DockerPrune> prune;
    // Read only when a prune action is built, so it stays empty wherever `prune` is empty.
    std::string actionTitle;
};

// The texts are translated on each call, so nothing here outlives a change of language. The switch
// has no default, and each of the four kinds returns its own words, safety level and prune.
CategoryWords categoryWords(DockerKind kind) {
    switch (kind) {
        case DockerKind::images:
            return {"images",
                    support::trText("Hubs", "Images"),
                    support::trText("Hubs", "Removes the images no container uses. They download again when needed."),
                    Safety::caveat,
                    dev_data::DockerPrune::unusedImages,
                    support::trText("Hubs", "Docker images no container uses")};
        // The only kind marked `review` and not `caveat`: pruning deletes files written inside the
        // stopped containers, while images download again and the build cache fills again.
        case DockerKind::containers:
            return {"containers",
                    support::trText("Hubs", "Containers"),
                    support::trText("Hubs", "Removes stopped containers and any files written inside them."),
                    Safety::review,
                    dev_data::DockerPrune::stoppedContainers,
                    support::trText("Hubs", "Stopped Docker containers")};
        // No prune and no action title: the row shows the size of the volumes and the advice in
        // its note, and offers no removal.
        case DockerKind::volumes:
            return {"volumes",
                    support::trText("Hubs", "Volumes"),
                    support::trText("Hubs",
                                    "Volumes hold data such as databases. Remove the ones you no longer need in Docker "
                                    "itself."),
                    Safety::caveat,
                    std::nullopt,
                    {}};
        case DockerKind::buildCache:
            return {"build-cache",
                    support::trText("Hubs", "Build Cache"),
                    support::trText("Hubs", "The next builds take longer while the cache fills again."),
                    Safety::caveat,
                    dev_data::DockerPrune::buildCache,
                    support::trText("Hubs", "Docker build cache")};
    }
    // Reached only by a value outside the four kinds. A kind added to the enum needs its own case
    // above, or its row would carry the words and the prune of the images.
    return categoryWords(DockerKind::images);
}

// Fills the placeholders by position: {0} is the count, which also picks the plural form, {1} the
// active ones and {2} the reclaimable size as text. With a count of 5, 2 active and 1 GB
// reclaimable, the images read "5 images, 2 used by containers · 1 GB unused".
std::string categoryDetail(const dev_data::DockerUsage::Category& category) {
    const std::string reclaimable = formatBytes(category.reclaimable);
    switch (category.kind) {
        case DockerKind::images:
            return support::trFormat("Hubs",
                                     "{0, plural, one {# image} other {# images}}, {1} used by containers \u00B7 {2} "
                                     "unused")(category.count, category.active, reclaimable);
        case DockerKind::containers:
            return support::trFormat(
                "Hubs", "{0, plural, one {# container} other {# containers}}, {1} running \u00B7 {2} stopped")(
                category.count, category.active, reclaimable);
        // The reclaimable size is left out here, in line with the row offering no removal for
        // volumes.
        case DockerKind::volumes:
            return support::trFormat("Hubs", "{0, plural, one {# volume} other {# volumes}}, {1} in use")(
                category.count, category.active);
        // Leaves the switch for the shared text below, which names only the unused size and no
        // count.
        case DockerKind::buildCache:
            break;
    }
    return support::trFormat("Hubs", "{0} unused")(reclaimable);
}

/// The application that opens Docker Desktop: its bundle on a Mac, its desktop entry elsewhere.
constexpr const char* dockerDesktopApp =
    dev_data::DockerPlace::thisHost == dev_data::DockerPlace::Host::mac ? "com.docker.docker" : "docker-desktop";

/// Whether the client's message says that this user may not use Docker's socket.
bool deniedTheSocket(const std::string& output) {
    // Works on a lowercase copy, so "Permission denied" and "permission denied" both match. The
    // lambda takes an unsigned char because std::tolower is undefined for negative values, which
    // the bytes of non-ASCII text are where char is signed.
    std::string lower = output;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // A search and not a comparison: the phrase may stand anywhere in a longer message.
    return lower.find("permission denied") != std::string::npos;
}

/// Why Docker gave no answer, when that is worth a notice.
std::optional<HubNotice> dockerNotice(const LiveValue<dev_data::DockerUsage>& docker) {
    // Tested before the failure, because loadLiveValue keeps the old failure while it asks again.
    // During a retry the page therefore says that it is asking, not why the last attempt failed.
    // dockerPage calls this only when it has no answer to show.
    if (docker.isLoading)
        return HubNotice{
            "docker-loading", support::trText("Hubs", "Asking Docker what it stores\u2026"), {}, "info.circle"};
    // Neither loading nor failed: Docker has not been asked yet, and there is nothing to tell.
    if (!docker.failure) return std::nullopt;
    using Failure = dev_data::ToolQuery::Failure;
    if (std::holds_alternative<Failure::TimedOut>(docker.failure->value))
        return HubNotice{"docker",
                         support::trText("Hubs",
                                         "Docker didn't answer in time, so its images and containers aren't listed. "
                                         "Try Refresh."),
                         {},
                         "info.circle",
                         true};
    // A refused socket and a stopped engine both arrive as `Failed` and differ only in their
    // output. The refusal is tested first, since the text below it would tell a user whose Docker
    // runs to start it.
    if (const auto* failed = std::get_if<Failure::Failed>(&docker.failure->value)) {
        // The opening quote ends its literal: lupdate would read the "d" after it into the escape.
        if (deniedTheSocket(failed->output))
            return HubNotice{"docker-permission",
                             support::trText("Hubs",
                                             "Your account may not use Docker, so its images and containers aren't "
                                             "listed. An administrator can add you to the \u201C"
                                             "docker\u201D group; "
                                             "sign out and in again, then Refresh."),
                             {},
                             "lock",
                             true};
        // Only this notice carries an application to open, because its remedy is to start Docker.
        // The id depends on the host.
        return HubNotice{"docker",
                         support::trText("Hubs",
                                         "Docker isn't running, so its images and containers aren't listed. Start "
                                         "Docker (its service, or Docker Desktop), then Refresh."),
                         HubNotice::OpenApp{dockerDesktopApp, support::trText("Hubs", "Open Docker")}, "info.circle",
                         true};
    }
    // The caller then adds no notice, and the page consists of the machines group alone, if there
    // is one.
    return std::nullopt;  // not installed
}

}  // namespace

// Tells where Docker's data lies and how much it takes, from the scan and not from Docker's
// answer. dockerPage appends the sentence to its summary, and leaves the summary as it is when
// this returns nothing.
std::optional<std::string> HubBuilder::placeSentence(const dev_data::DockerPlace& place) const {
    // The rule covers the place on each host; the scan holds it at most once.
    const auto found = itemsOfRule(place.ruleID);
    // Has to come before `front()`, which is undefined on an empty list. The scan may not hold the
    // place at all.
    if (found.empty()) return std::nullopt;
    const auto& kept = *item(found.front());
    // For a node the scan could not read, the sentence says so and gives no size, as a size would
    // suggest that the contents had been measured.
    const bool unreadable = document->scan.tree.flags(kept.node).contains(node_model::NodeFlags::unreadable);
    // The disk image is described without its path; the engine folders below are named by theirs.
    if (place.ruleID == RuleIDs::dockerDiskImage)
        return unreadable ? support::trText("Hubs",
                                            "Docker Desktop keeps everything in one disk image, which this scan "
                                            "couldn't read.")
                          : support::trFormat("Hubs",
                                              "Docker Desktop keeps everything in one disk image, which takes "
                                              "{0}.")(formatBytes(itemBytes(kept)));
    // Shortened for display, with the home folder as "~".
    const std::string folder = context.abbreviate(kept.path);
    return unreadable
               ? support::trFormat("Hubs", "Docker keeps everything in {0}, which this scan couldn't read.")(folder)
               : support::trFormat("Hubs", "Docker keeps everything in {0}, which takes {1}.")(
                     folder, formatBytes(itemBytes(kept)));
}

// Puts either Docker's group or a notice on the page, never both, and then the machines from the
// scan, which need no answer from Docker. It reads only the scan and `live`; the asking is done by
// HubsFeature::loadDockerUsage.
HubPage HubBuilder::dockerPage(const HubLive& live) const {
    HubPage page;
    page.summary = support::trText(
        "Hubs", "Docker's images, containers and build cache, and the virtual machines on this computer.");
    page.offersRemoval = true;
    page.useDate = HubPage::UseDate::used;

    // What keeps all of the current context's data: the engine's folder, the rootless engine's
    // folder, or Docker Desktop's disk image. Once Docker answered, its categories stand for that
    // place, which leaves the machines group.
    std::set<std::string, std::less<>> leftOut;
    // An earlier answer stays in `value` while a refresh runs, so the group remains on the page
    // without a loading notice. If that refresh fails, the value is cleared and the notice takes
    // the group's place.
    if (const auto& answer = live.docker.value) {
        page.rows.push_back(dockerGroupRow(*answer));
        const auto place = dockerPlace(answer->context);
        // Without this the same data would be shown twice, once in Docker's categories and once as
        // a scanned item. Without an answer the set stays empty and the scanned item remains
        // visible.
        leftOut = {place.ruleID};
        // The two sentences are joined through a translated pattern, so a language can choose its
        // own spacing or order.
        if (auto sentence = placeSentence(place))
            page.summary = support::trFormat("Hubs", "{0} {1}")(page.summary, *sentence);
    } else if (auto notice = dockerNotice(live.docker)) {
        page.notices.push_back(std::move(*notice));
    }

    std::vector<HubRow> machines;
    // itemRow may give no row for an index, which is then passed over.
    for (const auto index : itemIndices({"containers-vms"}, leftOut))
        if (auto row = itemRow(index, true)) machines.push_back(std::move(*row));
    if (auto group = pageGroup("group:machines", support::trText("Hubs", "Containers and Virtual Machines"),
                               std::move(machines)))
        page.rows.push_back(std::move(*group));
    return page;
}

// The one way from a context to its place. The page uses it to choose the item to leave out, and
// each category row to name its rule, so both agree on where the data lies. A missing context is
// passed on as it is.
dev_data::DockerPlace HubBuilder::dockerPlace(const std::optional<std::string>& dockerContext) const {
    return dev_data::DockerPlace::of(dockerContext, context.home(), dev_data::DockerPlace::thisHost, dataHome);
}

// Builds the parent row of the categories. With images of 4 GB and a build cache of 1 GB as the
// only categories, the group has two children and 5 GB.
HubRow HubBuilder::dockerGroupRow(const dev_data::DockerUsage& usage) const {
    HubRow group;
    group.id = "group:docker";
    // The context's name comes from the tool: shown without its control characters.
    group.title = usage.context ? support::trFormat("Hubs", "Docker ({0})")(support::shownOnOneLine(*usage.context))
                                : std::string("Docker");
    // The children are optional, so the list must exist before the loop dereferences it. With no
    // category at all, the group keeps an empty list.
    group.children = std::vector<HubRow>{};
    // The order is fixed here and doesn't depend on the order in which Docker reported the
    // categories. A kind missing from the answer gets no row.
    for (const DockerKind kind :
         {DockerKind::images, DockerKind::containers, DockerKind::volumes, DockerKind::buildCache})
        if (const auto category = usage.category(kind)) {
            group.children->push_back(dockerCategoryRow(*category, usage));
            // Reads the row just appended, so it must follow the push.
            group.bytes += group.children->back().bytes;
        }
    group.detail = itemCountText(static_cast<std::int64_t>(group.children->size()));
    return group;
}

// Joins the fixed words of the kind with the figures Docker reported. The title and the note are
// moved out of `words`, while its prune and action title stay usable for the removal below.
HubRow HubBuilder::dockerCategoryRow(const dev_data::DockerUsage::Category& category,
                                     const dev_data::DockerUsage& usage) const {
    CategoryWords words = categoryWords(category.kind);
    HubRow row;
    row.id = std::string("docker:") + words.key;
    row.title = std::move(words.title);
    row.detail = categoryDetail(category);
    // The whole size of the category, not the part a prune frees: a row of 10 GB may say "3 GB
    // unused" in its detail.
    row.bytes = category.bytes;
    row.safety = words.safety;
    row.note = std::move(words.note);
    // A row gets a removal only if its kind has a prune and an action can be built for it. Volumes
    // stop at this test.
    if (words.prune) {
        // The prune of this kind frees what the first category of its kind can give back.
        dev_data::DockerUsage only{{category}, usage.context};
        // The action may come back empty, and the row then only informs.
        if (auto action = dev_data::DockerPrunes::action(*words.prune, only, context.home(), words.actionTitle,
                                                         dev_data::DockerPlace::thisHost, dataHome))
            row.removal = HubRemoval{std::move(*action)};
    }
    // The rule of the place that holds the data, the same one dockerPage leaves out of the
    // machines group.
    row.ruleID = dockerPlace(usage.context).ruleID;
    // Derived from the removal, so it has to be set after it; the two can't disagree.
    row.usesCommand = row.removal.has_value();
    return row;
}

}  // namespace app

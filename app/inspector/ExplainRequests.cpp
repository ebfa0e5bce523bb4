/*
 * Prepares what a request to explain an item needs: the model, the store and the queue it runs
 * with, the limits on its facts, the rule titles found inside a folder, the path key and the
 * owning app. It also words the failures for the user. The functions are separate steps without
 * shared state. The costly one is explainedTitlesInside, which goes through the items of the whole
 * document and can therefore be stopped.
 */
#include "app/inspector/ExplainRequests.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <unordered_map>
#include <utility>

#include "app/core/ModelAsync.h"
#include "app/core/ScanDocument.h"
#include "app/hubs/FileTypes.h"
#include "app/inspector/InspectorFeature.h"
#include "app/item-sheet/ItemSheetModel.h"
#include "explainer/ExplanationStore.h"
#include "explainer/OnDeviceExplainer.h"
#include "platform/Logger.h"
#include "platform/desktop/DesktopApplications.h"
#include "support/SerialQueue.h"
#include "support/Translation.h"

namespace app {

ExplainerServices makeExplainerServices(const CoreEnvironment& environment, const InspectorEnvironment& inspector) {
    ExplainerServices services;
    services.storeURL = environment.places.cache() / "Explanations.json";
    // A model from the environment takes the place of the built-in one. The time-out, kept as a
    // plain number of seconds, is converted to support::Duration only for the built-in model.
    services.model =
        inspector.explainerModel
            ? inspector.explainerModel
            : std::make_shared<const explainer::OnDeviceExplainer>(std::chrono::duration_cast<support::Duration>(
                  std::chrono::duration<double>(services.generationTimeout)));
    // Reads storeURL, so the path must be assigned before this point.
    services.store = std::make_shared<explainer::ExplanationStore>(services.storeURL, services.storeLimit);
    // With a writer from the environment, writerStopped keeps its default value. The stop token is
    // taken only from the queue made here.
    if (inspector.explainerWriter) {
        services.writer = inspector.explainerWriter;
    } else {
        auto queue =
            std::make_shared<support::SerialQueue>("explainer.requests", support::SerialQueue::Shutdown::cancel);
        // The token must be read before the next line, which moves the queue pointer away and
        // leaves it null.
        services.writerStopped = queue->stopToken();
        services.writer = std::move(queue);
    }
    return services;
}

void fillExplainerServices(InspectorEnvironment& inspector) {
    inspector.refreshExplainerAvailability = [](InspectorFeature& feature) { feature.refreshExplainerAvailability(); };
    // The lambda below holds a shared pointer to this object, which keeps it alive as long as a
    // copy of the function exists.
    auto applications = std::make_shared<platform::DesktopApplications>();
    inspector.installedApplication = [applications](const std::string& identifier) {
        return applications->displayName(identifier);
    };
}

std::string explainerFailureMessage(const explainer::ExplainerFailure& failure) {
    using Reason = explainer::ExplainerFailure::Reason;
    using Availability = explainer::ExplainerAvailability;
    // Availability is looked at only for the reason `unavailable`, where two states get advice of
    // their own and the rest share one sentence. A reason of `failed` leaves the switch for the
    // general sentence.
    switch (failure.reason) {
        case Reason::unavailable:
            if (failure.availability == Availability::appleIntelligenceOff)
                return support::trText("Inspector", "The local model is off. Turn it on in Settings to get a guess.");
            if (failure.availability == Availability::modelNotReady)
                return support::trText(
                    "Inspector", "The local model is still getting ready on this computer. Try again in a while.");
            return support::trText("Inspector", "The local model isn't available on this computer.");
        case Reason::tooMuchToDescribe:
            return support::trText("Inspector", "There was too much here to describe at once. Try a folder inside it.");
        case Reason::declined:
            return support::trText("Inspector", "The local model didn't answer for this item.");
        case Reason::unsupportedLanguage:
            return support::trText("Inspector", "The local model doesn't support this computer's language yet.");
        case Reason::busy:
            return support::trText("Inspector", "The local model is busy. Try again in a moment.");
        case Reason::unusableAnswer:
            return support::trText("Inspector", "The answer didn't say clearly what this is. Try again.");
        case Reason::failed:
            break;
    }
    return support::trText("Inspector", "The guess couldn't be written. Try again.");
}

// The step lies exactly at 4096: that size gives 8 entries and 6 extensions, 4095 gives 5 and 4.
// The walk limit is the same for both.
explainer::ItemFacts::Limits explainLimits(std::int64_t contextSize) {
    explainer::ItemFacts::Limits limits;
    limits.entries = contextSize >= 4096 ? 8 : 5;
    limits.extensions = contextSize >= 4096 ? 6 : 4;
    limits.walk = 200000;
    return limits;
}

std::vector<std::string> explainedTitlesInside(const ScanDocument& document, NodeID node, std::stop_token stop) {
    const auto& tree = document.scan.tree;
    // The largest item of each rule inside the node (the earliest among equal sizes): taking the
    // titles of all items sorted by size, largest first (stable), keeps exactly these.
    struct Largest {
        std::uint64_t size = 0;
        std::size_t index = 0;
        // Larger sizes come first and equal sizes go by the lower index. As indexes differ, the
        // order has no ties, and the result doesn't depend on the iteration order of the hash
        // maps.
        bool before(const Largest& other) const { return size != other.size ? size > other.size : index < other.index; }
    };
    std::unordered_map<const rules::Rule*, Largest> byRule;
    const auto& items = document.analysis.items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        // Looks at the token on the first item and then on each 4096th. A stopped call returns an
        // empty list, the same as a node with no titles, so a caller has to check the token to
        // tell them apart.
        if ((i & 0xFFF) == 0 && stop.stop_requested()) return {};
        // Leaves out the node itself, identifiers beyond the tree and identifiers below the node,
        // which can't be its descendants.
        if (item.node == node || item.node.value >= tree.count() || item.node.value < node.value) continue;
        // A parent's identifier is lower than its children's: the walk ends once it passes below the node.
        std::optional<NodeID> at = tree.parent(item.node);
        while (at && at->value > node.value) at = tree.parent(*at);
        // For node 10, an item whose parents are 12 and then 10 counts. With parents 12 and then 4
        // the walk stops at 4, so the item is skipped.
        if (!at || *at != node) continue;
        const Largest candidate{item.sizes.allocated, i};
        // Rules are told apart by their address, which spares comparing identifiers for each item.
        auto [found, added] = byRule.try_emplace(&*item.rule, candidate);
        if (!added && candidate.before(found->second)) found->second = candidate;
    }
    // Rules may share a title: each title counts once, at its largest item.
    std::unordered_map<std::string_view, Largest> byTitle;
    for (const auto& [rule, largest] : byRule) {
        auto [found, added] = byTitle.try_emplace(rule->title, largest);
        if (!added && largest.before(found->second)) found->second = largest;
    }
    std::vector<std::pair<Largest, std::string_view>> ordered;
    ordered.reserve(byTitle.size());
    for (const auto& [title, largest] : byTitle) ordered.emplace_back(largest, title);
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first.before(b.first); });
    std::vector<std::string> titles;
    for (const auto& [largest, title] : ordered) {
        // The cut comes after sorting, so the four largest titles remain. The views are copied
        // into strings here, and the result doesn't depend on the document's lifetime.
        if (titles.size() == 4) break;
        titles.emplace_back(title);
    }
    return titles;
}

// Explanations are looked up by this exact string, so keys must be made here and not from the raw
// path.
std::string explanationPathKey(const ScanDocument& document, NodeID node) {
    return document.matcher.context().abbreviate(document.scan.tree.path(node));
}

// No identifier in the path means no app. With an identifier but no lookup function, or no name
// found, the app is returned without a name and marked as not installed.
std::optional<explainer::ItemFacts::App> owningApp(const InspectorEnvironment& inspector, const std::string& pathKey) {
    std::optional<std::string> identifier = libraryBundleIdentifier(pathKey);
    if (!identifier) return std::nullopt;
    explainer::ItemFacts::App app;
    app.bundleID = *identifier;
    if (const auto& installed = inspector.installedApplication) app.name = installed(*identifier);
    app.isInstalled = app.name.has_value();
    return app;
}

}  // namespace app

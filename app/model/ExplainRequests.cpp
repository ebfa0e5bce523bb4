/*
 * Asks a local model for a written guess about a scanned item and shows the progress in the
 * inspector's explaining state. explain() claims the request on the main thread by setting
 * explainingPath; the writer's queue then gathers facts, runs the model and saves the answer.
 * Drafts, the answer and failures come back as posts to the main executor, keyed by the item's
 * abbreviated path. While explainingPath is set a further explain() returns at once, so
 * endExplaining() has to follow each outcome. Saved answers load under the same key and fill only
 * paths that have no entry.
 */
#include "app/model/ExplainRequests.h"

#include <QPointer>
#include <algorithm>
#include <chrono>
#include <memory>
#include <unordered_map>
#include <utility>

#include "app/model/AppModel.h"
#include "app/model/FileTypes.h"
#include "app/model/InspectorFeature.h"
#include "app/model/ItemSheetModel.h"
#include "app/model/ModelAsync.h"
#include "app/model/ScanDocument.h"
#include "explainer/ExplanationStore.h"
#include "explainer/OnDeviceExplainer.h"
#include "platform/Logger.h"
#include "platform/desktop/DesktopApplications.h"
#include "support/SerialQueue.h"

namespace app {

namespace {

/// "busy", or "unavailable(deviceNotEligible)": the failure as the log names it.
std::string describe(const explainer::ExplainerFailure& failure) {
    std::string text(explainer::toString(failure.reason));
    if (failure.availability) text += "(" + std::string(explainer::toString(*failure.availability)) + ")";
    return text;
}

void setEntry(AppModel& model, const std::string& path, ExplanationState state) {
    model.inspector().mutateExplaining(
        [&](ExplainingState& explaining) { explaining.explanations[path] = std::move(state); });
}

/// Posts work to the main executor while the model lives (the guard is made on the main thread).
void onMainWhileAlive(const std::shared_ptr<support::Executor>& main, const QPointer<AppModel>& guard,
                      std::function<void(AppModel&)> work) {
    // The guard is tested when the work runs, not when it is posted, so a model destroyed in
    // between simply drops the work.
    main->post([guard, work = std::move(work)] {
        if (guard) work(*guard);
    });
}

}  // namespace

ExplainerServices makeExplainerServices(const AppModelEnvironment& environment) {
    ExplainerServices services;
    services.storeURL = environment.places.cache() / "Explanations.json";
    services.model =
        environment.inspector.explainerModel
            ? environment.inspector.explainerModel
            : std::make_shared<const explainer::OnDeviceExplainer>(std::chrono::duration_cast<support::Duration>(
                  std::chrono::duration<double>(services.generationTimeout)));
    services.store = std::make_shared<explainer::ExplanationStore>(services.storeURL, services.storeLimit);
    if (environment.inspector.explainerWriter) {
        // An injected writer brings no stop token, so writerStopped keeps its default here.
        services.writer = environment.inspector.explainerWriter;
    } else {
        auto queue =
            std::make_shared<support::SerialQueue>("explainer.requests", support::SerialQueue::Shutdown::cancel);
        // The token is read before the move below, which leaves queue null.
        services.writerStopped = queue->stopToken();
        services.writer = std::move(queue);
    }
    return services;
}

void fillExplainerServices(AppModelEnvironment& environment) {
    environment.inspector.refreshExplainerAvailability = [](AppModel& model) { refreshExplainerAvailability(model); };
    auto applications = std::make_shared<platform::DesktopApplications>();
    environment.inspector.installedApplication = [applications](const std::string& identifier) {
        return applications->displayName(identifier);
    };
}

std::string explainerFailureMessage(const explainer::ExplainerFailure& failure) {
    using Reason = explainer::ExplainerFailure::Reason;
    using Availability = explainer::ExplainerAvailability;
    switch (failure.reason) {
        case Reason::unavailable:
            // The availability is optional and an empty one equals neither value, so a failure
            // without it falls through to the general sentence.
            if (failure.availability == Availability::appleIntelligenceOff)
                return "The local model is off. Turn it on in Settings to get a guess.";
            if (failure.availability == Availability::modelNotReady)
                return "The local model is still getting ready on this computer. Try again in a while.";
            return "The local model isn't available on this computer.";
        case Reason::tooMuchToDescribe:
            return "There was too much here to describe at once. Try a folder inside it.";
        case Reason::declined:
            return "The local model didn't answer for this item.";
        case Reason::unsupportedLanguage:
            return "The local model doesn't support this computer's language yet.";
        case Reason::busy:
            return "The local model is busy. Try again in a moment.";
        case Reason::unusableAnswer:
            return "The answer didn't say clearly what this is. Try again.";
        case Reason::failed:
            break;
    }
    return "The guess couldn't be written. Try again.";
}

explainer::ItemFacts::Limits explainLimits(std::int64_t contextSize) {
    explainer::ItemFacts::Limits limits;
    // A context of 4096 gets 8 entries and 6 extensions, one of 4095 gets 5 and 4; the walk limit
    // is the same for both.
    limits.entries = contextSize >= 4096 ? 8 : 5;
    limits.extensions = contextSize >= 4096 ? 6 : 4;
    limits.walk = 200000;
    return limits;
}

// Gives up to four rule titles, ordered by the largest item each has below the node, the node's
// own item left out. One pass keeps the largest item per rule, a second merges rules with equal
// titles, and only the survivors are sorted. A stop request gives an empty list.
std::vector<std::string> explainedTitlesInside(const ScanDocument& document, NodeID node, std::stop_token stop) {
    const auto& tree = document.scan.tree;
    // The largest item of each rule inside the node (the earliest among equal sizes): taking the
    // titles of all items sorted by size, largest first (stable), keeps exactly these.
    struct Largest {
        std::uint64_t size = 0;
        std::size_t index = 0;
        // Larger sizes come first and equal sizes go to the lower index. Indexes don't repeat
        // between entries, so the order is total and the result doesn't depend on how the hash
        // maps iterate.
        bool before(const Largest& other) const { return size != other.size ? size > other.size : index < other.index; }
    };
    std::unordered_map<const rules::Rule*, Largest> byRule;
    const auto& items = document.analysis.items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        // The mask is zero at items 0, 4096, 8192 and so on, which keeps the stop check out of
        // most rounds.
        if ((i & 0xFFF) == 0 && stop.stop_requested()) return {};
        // Identifiers below the node's can't be its descendants, and those beyond the tree's count
        // must not reach parent().
        if (item.node == node || item.node.value >= tree.count() || item.node.value < node.value) continue;
        // A parent's identifier is lower than its children's: the walk ends once it passes below the node.
        std::optional<NodeID> at = tree.parent(item.node);
        while (at && at->value > node.value) at = tree.parent(*at);
        // With node 10, an item whose parents are 18 and then 10 is kept; one whose parents are 18
        // and then 7 stops at 7 and is skipped.
        if (!at || *at != node) continue;
        const Largest candidate{item.sizes.allocated, i};
        // The key is the rule object's address, so rules that share a title stay apart until the
        // next pass. Of two 50-byte items at indexes 3 and 9, index 3 stays.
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
        if (titles.size() == 4) break;
        // Until here the titles were only views into the rules; the copies let the result outlive
        // the document.
        titles.emplace_back(title);
    }
    return titles;
}

// The explanations map, the store and the bundle identifier lookup all take this key, so a change
// to its form would miss answers saved earlier.
std::string explanationPathKey(const ScanDocument& document, NodeID node) {
    return document.matcher.context().abbreviate(document.scan.tree.path(node));
}

std::optional<explainer::ItemFacts::App> owningApp(const AppModel& model, const std::string& pathKey) {
    std::optional<std::string> identifier = libraryBundleIdentifier(pathKey);
    if (!identifier) return std::nullopt;
    explainer::ItemFacts::App app;
    app.bundleID = *identifier;
    if (const auto& installed = model.environment().inspector.installedApplication) app.name = installed(*identifier);
    // Being installed means that a name was found: without the lookup callback the app keeps its
    // identifier but counts as not installed.
    app.isInstalled = app.name.has_value();
    return app;
}

void refreshExplainerAvailability(AppModel& model) {
    const auto& services = model.explainer();
    if (!services.model || !services.availabilityCheck) return;
    // The read asks the local model server and may wait for its time-out: it runs on its own lane
    // and the answer comes back to the main thread. Asks made while a read runs are answered by one
    // more read once it ends, so a burst of activations never queues a read per activation.
    const auto check = services.availabilityCheck;
    if (check->reading) {
        check->again = true;
        return;
    }
    check->reading = true;
    // The read captures the explainer alone, so nothing of the model is touched outside the main
    // thread.
    inLane(
        &model, Lane::explainer, [explainer = services.model] { return explainer->availability(); },
        [&model, check](explainer::ExplainerAvailability availability) {
            // This has to be cleared before the repeat below, or that call would take the read for
            // a running one, set `again` and return.
            check->reading = false;
            model.inspector().mutateExplaining(
                [&](ExplainingState& explaining) { explaining.availability = availability; });
            // The exchange clears the request before repeating it: three asks during one read set
            // the same flag and lead to one more read.
            if (std::exchange(check->again, false)) refreshExplainerAvailability(model);
        });
}

void explain(AppModel& model, NodeID node) {
    const std::shared_ptr<const ScanDocument> document = model.scan().document();
    if (!document || model.inspector().explaining().explainingPath) return;
    if (node.value >= document->scan.tree.count()) return;  // not a node of this document
    const auto& environment = model.environment();
    if (environment.inspector.refreshExplainerAvailability) environment.inspector.refreshExplainerAvailability(model);
    if (environment.usageStatisticsOn && environment.usageStatisticsOn() && environment.sendUsageEvent)
        environment.sendUsageEvent("explain_asked", support::json::Json::object());

    std::string path = explanationPathKey(*document, node);
    // Set before the work is posted, so a second request made while this one still waits in the
    // queue is turned away. The empty writing state replaces any earlier answer or failure for the
    // path.
    model.inspector().mutateExplaining([&](ExplainingState& explaining) {
        explaining.explainingPath = path;
        explaining.explanations[path] = ExplanationWriting{};
    });
    std::optional<explainer::ItemFacts::App> app = owningApp(model, path);
    ExplainerServices services = model.explainer();
    const explainer::ItemFacts::Limits limits = explainLimits(services.model->contextSize());

    QPointer<AppModel> guard(&model);
    auto main = environment.mainExecutor;
    platform::Logger logger(environment.identifier(), "explainer");
    auto writer = services.writer;
    services.writer.reset();  // the request must not keep its own queue alive: it would end on it
    // The captured document keeps the tree and its items alive even if the model moves on to
    // another scan while this runs.
    writer->post([guard, main, document, node, path, limits, app = std::move(app), services = std::move(services),
                  logger]() mutable {
        // The kind of a file comes from the type its extension declares; the walk and the titles
        // end early when the writer's queue stops.
        FileTypes types;
        const auto describeKind = [&types](std::string_view extension) -> std::optional<std::string> {
            if (extension.empty()) return std::nullopt;
            // Only the name's ending matters: "pdf" is looked up as "file.pdf", and no such file
            // needs to exist.
            return types.ofName("file." + std::string(extension)).description;
        };
        const std::stop_token stop = services.writerStopped;
        explainer::ItemFacts facts =
            explainer::ItemFacts::gather(node, document->scan.tree, path, limits, std::move(app),
                                         explainedTitlesInside(*document, node, stop), describeKind, stop);
        auto result = services.model->writeExplanation(
            facts,
            [&](const explainer::ExplanationDraft& draft) {
                // The draft is copied because the callback only lends a reference, while the main
                // executor may run the work after this call has returned.
                onMainWhileAlive(main, guard,
                                 [draft, path](AppModel& live) { showExplanationDraft(live, draft, path); });
            },
            services.writerStopped);
        if (!result) {
            explainer::ExplainerFailure failure = result.error();
            logger.info("No explanation: {}", describe(failure));
            // The entry, the announcement and the end of the request share one post, so no other
            // main-thread work sees the failure with the request still open.
            onMainWhileAlive(main, guard, [failure, path](AppModel& live) {
                setEntry(live, path, failure);
                if (live.environment().announce) live.environment().announce(explainerFailureMessage(failure));
                endExplaining(live);
            });
            return;
        }
        explainer::Explanation explanation = std::move(result).value();
        onMainWhileAlive(main, guard, [explanation, path](AppModel& live) { setEntry(live, path, explanation); });
        // The answer is already on its way to the screen; waiting here keeps the request open
        // until the store has finished, so the next explain() can't begin during the save.
        services.store->store(explanation, path).wait();
        onMainWhileAlive(main, guard, [](AppModel& live) { endExplaining(live); });
    });
}

void loadStoredExplanation(AppModel& model, const std::string& pathKey) {
    // Any entry blocks the load, be it a draft, an answer or a failure. When the store has nothing
    // no entry is made, so a later call asks again.
    if (model.inspector().explaining().explanations.contains(pathKey)) return;
    const auto& services = model.explainer();
    if (!services.store) return;
    QPointer<AppModel> guard(&model);
    auto main = model.environment().mainExecutor;
    services.store->explanation(pathKey).then(
        [guard, main, pathKey](const std::optional<explainer::Explanation>& found) {
            if (!found) return;
            // The second check must run on the main thread, since a request may have started while
            // the store was being read.
            onMainWhileAlive(main, guard, [explanation = *found, pathKey](AppModel& live) {
                // A request started meanwhile keeps its own state.
                if (live.inspector().explaining().explanations.contains(pathKey)) return;
                setEntry(live, pathKey, explanation.checkingRecreation(pathKey));
            });
        });
}

// Replaces the whole entry with the newer draft. This relies on the main executor running posts in
// order: a draft run after the final answer would turn the entry back to writing.
void showExplanationDraft(AppModel& model, explainer::ExplanationDraft draft, const std::string& pathKey) {
    setEntry(model, pathKey, ExplanationWriting{std::move(draft)});
}

// Clears only the claim; the path's entry stays, so its answer or failure remains visible while
// other items can be asked about.
void endExplaining(AppModel& model) {
    model.inspector().mutateExplaining([](ExplainingState& explaining) { explaining.explainingPath.reset(); });
}

}  // namespace app

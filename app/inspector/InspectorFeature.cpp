// The inspector's feature: explaining an item with the local model, one request at a time, written
// off the main thread, each partial answer shown as it comes; the explanation cache restored when
// an item is shown again; and the model's availability kept current.

#include "app/inspector/InspectorFeature.h"

#include <utility>

#include "app/core/FeatureServices.h"
#include "app/core/ModelAsync.h"
#include "app/core/ModelGuard.h"
#include "app/core/ScanDocument.h"
#include "app/hubs/FileTypes.h"
#include "app/inspector/ExplainRequests.h"
#include "app/scan/ScanFeature.h"
#include "explainer/ExplanationStore.h"
#include "platform/Logger.h"
#include "support/SerialQueue.h"

namespace app {

namespace {

/// "busy", or "unavailable(deviceNotEligible)": the failure as the log names it.
std::string describe(const explainer::ExplainerFailure& failure) {
    std::string text(explainer::toString(failure.reason));
    if (failure.availability) text += "(" + std::string(explainer::toString(*failure.availability)) + ")";
    return text;
}

void setEntry(InspectorFeature& inspector, const std::string& path, ExplanationState state) {
    inspector.mutateExplaining([&](ExplainingState& explaining) { explaining.explanations[path] = std::move(state); });
}

/// Posts work to the main executor while the model lives (the guard is made on the main thread).
void onMainWhileAlive(const std::shared_ptr<support::Executor>& main, const ModelGuard<InspectorFeature>& guard,
                      std::function<void(InspectorFeature&)> work) {
    main->post([guard, work = std::move(work)] {
        if (guard) work(*guard);
    });
}

}  // namespace

void InspectorFeature::refreshExplainerAvailability() {
    const auto& services = explainer_;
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
    inLane(
        &services_, Lane::explainer, [explainer = services.model] { return explainer->availability(); },
        [this, check](explainer::ExplainerAvailability availability) {
            check->reading = false;
            mutateExplaining([&](ExplainingState& explaining) { explaining.availability = availability; });
            if (std::exchange(check->again, false)) refreshExplainerAvailability();
        });
}

void InspectorFeature::explain(NodeID node) {
    const std::shared_ptr<const ScanDocument> document = scan_.document();
    if (!document || explaining().explainingPath) return;
    if (node.value >= document->scan.tree.count()) return;  // not a node of this document
    const auto& environment = services_.environment();
    if (environment_.refreshExplainerAvailability) environment_.refreshExplainerAvailability(*this);
    if (environment.usageStatisticsOn && environment.usageStatisticsOn() && environment.sendUsageEvent)
        environment.sendUsageEvent("explain_asked", support::json::Json::object());

    std::string path = explanationPathKey(*document, node);
    mutateExplaining([&](ExplainingState& explaining) {
        explaining.explainingPath = path;
        explaining.explanations[path] = ExplanationWriting{};
    });
    std::optional<explainer::ItemFacts::App> app = owningApp(environment_, path);
    ExplainerServices services = explainer_;
    const explainer::ItemFacts::Limits limits = explainLimits(services.model->contextSize());

    ModelGuard<InspectorFeature> guard(this, services_.lifetime());
    auto main = environment.mainExecutor;
    platform::Logger logger(environment.identifier(), "explainer");
    auto writer = services.writer;
    services.writer.reset();  // the request must not keep its own queue alive: it would end on it
    writer->post([guard, main, document, node, path, limits, app = std::move(app), services = std::move(services),
                  logger]() mutable {
        // The kind of a file comes from the type its extension declares; the walk and the titles
        // end early when the writer's queue stops.
        FileTypes types;
        const auto describeKind = [&types](std::string_view extension) -> std::optional<std::string> {
            if (extension.empty()) return std::nullopt;
            return types.ofName("file." + std::string(extension)).description;
        };
        const std::stop_token stop = services.writerStopped;
        explainer::ItemFacts facts =
            explainer::ItemFacts::gather(node, document->scan.tree, path, limits, std::move(app),
                                         explainedTitlesInside(*document, node, stop), describeKind, stop);
        auto result = services.model->writeExplanation(
            facts,
            [&](const explainer::ExplanationDraft& draft) {
                onMainWhileAlive(main, guard,
                                 [draft, path](InspectorFeature& live) { live.showExplanationDraft(draft, path); });
            },
            services.writerStopped);
        if (!result) {
            explainer::ExplainerFailure failure = result.error();
            logger.info("No explanation: {}", describe(failure));
            onMainWhileAlive(main, guard, [failure, path](InspectorFeature& live) {
                setEntry(live, path, failure);
                const auto& announce = live.services_.environment().announce;
                if (announce) announce(explainerFailureMessage(failure));
                live.endExplaining();
            });
            return;
        }
        explainer::Explanation explanation = std::move(result).value();
        onMainWhileAlive(main, guard,
                         [explanation, path](InspectorFeature& live) { setEntry(live, path, explanation); });
        services.store->store(explanation, path).wait();
        onMainWhileAlive(main, guard, [](InspectorFeature& live) { live.endExplaining(); });
    });
}

void InspectorFeature::loadStoredExplanation(const std::string& pathKey) {
    if (explaining().explanations.contains(pathKey)) return;
    const auto& services = explainer_;
    if (!services.store) return;
    ModelGuard<InspectorFeature> guard(this, services_.lifetime());
    auto main = services_.environment().mainExecutor;
    services.store->explanation(pathKey).then(
        [guard, main, pathKey](const std::optional<explainer::Explanation>& found) {
            if (!found) return;
            onMainWhileAlive(main, guard, [explanation = *found, pathKey](InspectorFeature& live) {
                // A request started meanwhile keeps its own state.
                if (live.explaining().explanations.contains(pathKey)) return;
                setEntry(live, pathKey, explanation.checkingRecreation(pathKey));
            });
        });
}

void InspectorFeature::showExplanationDraft(explainer::ExplanationDraft draft, const std::string& pathKey) {
    setEntry(*this, pathKey, ExplanationWriting{std::move(draft)});
}

void InspectorFeature::endExplaining() {
    mutateExplaining([](ExplainingState& explaining) { explaining.explainingPath.reset(); });
}

}  // namespace app

#include "moc_InspectorFeature.cpp"

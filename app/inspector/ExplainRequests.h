#pragma once
// Explaining an item with the local model: the explainer services the model keeps and the facts a
// request gathers. The requests, their state and the availability are the inspector feature's
// (InspectorFeature.h).

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/core/CoreEnvironment.h"
#include "app/core/ModelTypes.h"
#include "app/inspector/InspectorEnvironment.h"
#include "explainer/ItemFacts.h"

namespace app {

struct ExplainerServices;
struct ScanDocument;

/// The model (the environment's, else the local model server with a 60-second time-out), the cache
/// "Explanations.json" in the support folder (500 entries, read when first used) and the writer queue.
ExplainerServices makeExplainerServices(const CoreEnvironment& environment, const InspectorEnvironment& inspector);

/// Fills the standard environment's explainer seams (availability refresh, installed applications).
void fillExplainerServices(InspectorEnvironment& inspector);

/// The sentence that tells the user why no guess was written.
std::string explainerFailureMessage(const explainer::ExplainerFailure& failure);

/// The fact limits for a model's context size: 8 entries and 6 extensions from 4096 tokens, else 5 and 4.
explainer::ItemFacts::Limits explainLimits(std::int64_t contextSize);

/// The titles of the rule items strictly inside the node, by their allocated size largest first,
/// each once, at most four.
std::vector<std::string> explainedTitlesInside(const ScanDocument& document, NodeID node, std::stop_token stop = {});

/// The node's path key: its path in the catalog form of the document's matcher ("~/…").
std::string explanationPathKey(const ScanDocument& document, NodeID node);

/// The application owning a path of the user's Library, with its name and whether it is installed.
/// `inspector`: the installed applications' names.
std::optional<explainer::ItemFacts::App> owningApp(const InspectorEnvironment& inspector, const std::string& pathKey);

}  // namespace app

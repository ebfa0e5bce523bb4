#pragma once
// The models LM Studio downloaded and the repositories of the Hugging Face hub cache, from the
// scan's node table alone.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "node-model/NodeTable.h"
#include "support/Date.h"

namespace dev_data {

struct LMStudioModel {
    node_model::NodeID node;
    std::string path;
    std::string name;                   ///< publisher "/" model
    std::optional<std::string> format;  ///< "GGUF" or "MLX"
    std::optional<support::Date> modified;
    node_model::NodeSizes sizes;
    friend bool operator==(const LMStudioModel&, const LMStudioModel&) = default;
};

struct HuggingFaceRepository {
    enum class Kind { model, dataset, space };

    node_model::NodeID node;
    std::string path;
    std::string repository;  ///< owner/name
    Kind kind = Kind::model;
    std::int64_t revisions = 0;
    std::optional<support::Date> modified;
    node_model::NodeSizes sizes;

    /// "models--someone--tiny-model" → (model, "someone/tiny-model"); none for any other form.
    static std::optional<std::pair<Kind, std::string>> parseFolderName(std::string_view name);

    friend bool operator==(const HuggingFaceRepository&, const HuggingFaceRepository&) = default;
};

/// "models", "datasets", "spaces".
std::string_view toString(HuggingFaceRepository::Kind kind);
std::optional<HuggingFaceRepository::Kind> huggingFaceKindFromString(std::string_view text);

namespace ModelInventory {

/// The model folders two levels below an LM Studio models folder, largest first.
std::vector<LMStudioModel> lmStudioModels(node_model::NodeID folder, const node_model::NodeTable& tree);
/// The repository folders of a hub cache folder, largest first.
std::vector<HuggingFaceRepository> huggingFaceRepositories(node_model::NodeID folder,
                                                           const node_model::NodeTable& tree);
/// The newest modification time in the subtree, looking at about 5,000 entries at most.
std::optional<support::Date> latestModification(node_model::NodeID node, const node_model::NodeTable& tree);
/// "GGUF" when a ".gguf" file is among the first 500 or so names, "MLX" for ".safetensors" with a
/// "config.json".
std::optional<std::string> lmStudioFormat(node_model::NodeID folder, const node_model::NodeTable& tree);

}  // namespace ModelInventory

}  // namespace dev_data

#pragma once
// The local language models in Ollama's models folder, read from its manifests (the blobs are never
// opened or measured), whether the Ollama server answers on the loopback address, and the tool's
// own removal command.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dev-data/ToolAction.h"
#include "support/Date.h"
#include "support/Future.h"

namespace dev_data {

struct OllamaModel {
    std::string name;  ///< model ":" tag, as the tool spells it
    std::string manifestPath;
    std::optional<std::string> parameters;
    std::optional<std::string> quantization;
    std::optional<std::string> family;
    std::uint64_t bytes = 0;     ///< all distinct blobs it names
    std::uint64_t ownBytes = 0;  ///< the blobs no other manifest names
    std::optional<support::Date> modified;

    std::uint64_t sharedBytes() const { return bytes - std::min(bytes, ownBytes); }
    /// "ollama rm <name>", when the name may be passed to the tool.
    std::optional<ToolAction> removeAction(const std::string& modelsFolder) const;

    friend bool operator==(const OllamaModel&, const OllamaModel&) = default;
};

/// Ollama's two model folders on Linux: the user's own ("~/.ollama/models", where "ollama serve"
/// run by the user keeps them) and the system service's ("/usr/share/ollama/.ollama/models",
/// owned by the service's account).
enum class OllamaStore { user, service };

namespace OllamaInventory {

/// The models folder of the system service that Ollama's installer sets up on Linux.
inline constexpr std::string_view serviceModelsFolder = "/usr/share/ollama/.ollama/models";

/// The folder under "manifests" of the models pulled by their short name.
inline constexpr std::string_view defaultRegistryHost = "registry.ollama.ai";
inline constexpr std::uint16_t defaultPort = 11434;

struct Layer {
    std::string digest;
    std::uint64_t size = 0;
    friend bool operator==(const Layer&, const Layer&) = default;
};

struct ManifestEntry {
    std::string name;
    std::string path;
    std::vector<Layer> layers;  ///< valid layers in manifest order, then the configuration
    std::optional<std::string> config;
    friend bool operator==(const ManifestEntry&, const ManifestEntry&) = default;
};

struct ModelDetails {
    std::optional<std::string> parameters;
    std::optional<std::string> quantization;
    std::optional<std::string> family;
    friend bool operator==(const ModelDetails&, const ModelDetails&) = default;
};

/// The models of the folder, largest first; read on the "DevKit.io" queue.
support::Future<std::vector<OllamaModel>> models(std::string modelsFolder);
/// The same, on the calling thread.
std::vector<OllamaModel> readModels(const std::string& modelsFolder);
/// Whether something accepts a TCP connection on 127.0.0.1 at the port within 300 ms; on the
/// "DevKit.io" queue.
support::Future<bool> isServerRunning(std::uint16_t port);
/// The same, on the calling thread.
bool probe(std::uint16_t port);

/// The model names of "ollama list" (a heading "NAME …", then one model a line, its name first).
std::vector<std::string> listedNames(std::string_view output);
/// Which folder the running server serves, when it can be told: the only one that holds models;
/// with models in both, the one whose models are all among those the server lists (`listed`,
/// asked only then; none when it fails) while the other's are not. None otherwise.
std::optional<OllamaStore> servedStore(const std::vector<OllamaModel>& user, const std::vector<OllamaModel>& service,
                                       const std::function<std::optional<std::vector<std::string>>()>& listed);

/// "registry.ollama.ai/library/tinymodel/latest" → "tinymodel:latest"; none for fewer than four
/// pieces or a hidden piece.
std::optional<std::string> modelName(std::string_view relativePath);
/// "sha256:" and 64 hexadecimal digits.
bool isValidDigest(std::string_view digest);
/// "model_type", "file_type" and "model_family" of a configuration blob under 1,000,000 bytes.
std::optional<ModelDetails> readDetails(const std::string& blobPath);

}  // namespace OllamaInventory

}  // namespace dev_data

/*
 * Lists the models of an Ollama folder by walking its manifests, and works out for each the bytes
 * it names and the bytes that no other manifest names. readModels does this in three passes: it
 * collects the entries, counts how many manifests name each digest, and only then builds the
 * models, because a model's own bytes depend on all the manifests. A small configuration blob adds
 * the descriptive fields. models and isServerRunning wrap the blocking readModels and probe in
 * DevKitIO::run, while servedStore compares two finished lists with the names a server reports.
 */
#include "dev-data/Ollama.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "dev-data/Text.h"
#include "dev-data/ToolQuery.h"
#include "platform/fsops/FileOps.h"
#include "platform/services/LoopbackPort.h"

namespace dev_data {

using nlohmann::json;

// The name becomes an argument of the command, so one that fails isSafeArgument gets no action.
// The size passed on is ownBytes, not bytes, because layers named by another manifest are still
// needed after the removal.
std::optional<ToolAction> OllamaModel::removeAction(const std::string& modelsFolder) const {
    if (!ToolAction::isSafeArgument(name)) return std::nullopt;
    return ToolAction{
        {"ollama", "rm", name},     std::string(RuleIDs::ollamaModels), name, modelsFolder, modelsFolder, ownBytes,
        rules::Rule::Safety::review};
}

namespace OllamaInventory {

namespace {

std::optional<std::string> readFile(const std::string& path) {
    auto bytes = files::readRegularFile(path);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

// Reads a size without failing: a missing, non-numeric or negative value counts as 0, 12.9 becomes
// 12, and 1e30 becomes UINT64_MAX.
std::uint64_t sizeOf(const json& entry) {
    auto it = entry.find("size");
    if (it == entry.end() || !it->is_number()) return 0;
    // Must come before the integer test, which is true for unsigned numbers as well; a value above
    // INT64_MAX would otherwise turn negative and count as 0.
    if (it->is_number_unsigned()) return it->get<std::uint64_t>();
    if (it->is_number_integer()) {
        auto v = it->get<std::int64_t>();
        return v < 0 ? 0 : static_cast<std::uint64_t>(v);
    }
    double d = it->get<double>();
    if (!(d > 0)) return 0;
    // The constant is 2^64. Converting a double at or above it to a 64-bit integer is undefined in
    // C++, so the range is checked before the cast.
    if (d >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<std::uint64_t>(d);
}

std::optional<std::string> validDigestOf(const json& entry) {
    auto it = entry.find("digest");
    if (it == entry.end() || !it->is_string()) return std::nullopt;
    const auto& digest = it->get_ref<const std::string&>();
    if (!isValidDigest(digest)) return std::nullopt;
    return digest;
}

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
    // Compares against the room left above a, which cannot wrap, instead of adding first and
    // testing a sum that may already have wrapped.
    return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

}  // namespace

// The first piece is the host, the last the tag, and those between form the repository.
// "registry.ollama.ai/team/tiny/v1" gives "team/tiny:v1", while "example.org/team/tiny/v1" keeps
// its host and gives "example.org/team/tiny:v1".
std::optional<std::string> modelName(std::string_view relativePath) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= relativePath.size()) {
        auto end = relativePath.find('/', start);
        if (end == std::string_view::npos) end = relativePath.size();
        if (end > start) pieces.push_back(relativePath.substr(start, end - start));
        start = end + 1;
    }
    if (pieces.size() < 4) return std::nullopt;
    // Empty pieces were dropped while splitting, so front() has a character to read here.
    for (auto piece : pieces)
        if (piece.front() == '.') return std::nullopt;
    std::string repository;
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
        if (i > 1) repository += '/';
        repository += pieces[i];
    }
    const std::string tag(pieces.back());
    if (pieces.front() == defaultRegistryHost) {
        // The 8 is the length of "library/". The prefix is dropped for the default host only;
        // under another host it stays part of the name.
        if (repository.starts_with("library/")) repository.erase(0, 8);
        return repository + ":" + tag;
    }
    return std::string(pieces.front()) + "/" + repository + ":" + tag;
}

// readModels turns an accepted digest into a file name, so this check also keeps "/" and other
// path characters out of that name.
bool isValidDigest(std::string_view digest) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= digest.size()) {
        auto end = digest.find(':', start);
        if (end == std::string_view::npos) end = digest.size();
        if (end > start) pieces.push_back(digest.substr(start, end - start));
        start = end + 1;
    }
    if (pieces.size() != 2 || pieces[0] != "sha256") return false;
    auto scalars = text::scalars(pieces[1]);
    if (scalars.size() != 64) return false;
    return std::all_of(scalars.begin(), scalars.end(),
                       [](char32_t c) { return u_isxdigit(static_cast<UChar32>(c)) != 0; });
}

std::optional<ModelDetails> readDetails(const std::string& blobPath) {
    // The size is checked before the read so that a large blob is not loaded into memory just to
    // be parsed.
    auto status = platform::statusAtPath(blobPath);
    if (!status || status->size > 999'999) return std::nullopt;
    auto bytes = readFile(blobPath);
    if (!bytes) return std::nullopt;
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next line
    // turns into no details.
    json object = json::parse(*bytes, nullptr, false);
    if (object.is_discarded() || !object.is_object()) return std::nullopt;
    auto textOf = [&](const char* key) -> std::optional<std::string> {
        auto it = object.find(key);
        if (it == object.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    // The values are matched by position to parameters, quantization and family. A missing or
    // non-text key leaves just its own field empty.
    return ModelDetails{textOf("model_type"), textOf("file_type"), textOf("model_family")};
}

std::vector<OllamaModel> readModels(const std::string& modelsFolder) {
    namespace fs = std::filesystem;
    const std::string manifests = modelsFolder + "/manifests";
    std::vector<ManifestEntry> entries;
    std::error_code error;
    // Folders that cannot be entered are passed over; the rest of the walk goes on.
    fs::recursive_directory_iterator it(manifests, fs::directory_options::skip_permission_denied, error);
    // A "manifests" folder that is missing or cannot be opened yields an empty list, the same
    // result as a store without models.
    if (error) return {};
    for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
        // An error while advancing ends the walk, but the entries gathered so far are still used.
        if (error) break;
        std::error_code statusError;
        auto status = it->symlink_status(statusError);
        // symlink_status does not follow links, so a symbolic link to a manifest is passed over
        // along with folders.
        if (statusError || status.type() != fs::file_type::regular) continue;
        const std::string relative = it->path().lexically_relative(manifests).string();
        auto name = modelName(relative);
        if (!name) continue;
        const std::string path = manifests + "/" + relative;
        auto bytes = readFile(path);
        if (!bytes) continue;
        json manifest = json::parse(*bytes, nullptr, false);
        if (manifest.is_discarded() || !manifest.is_object()) continue;

        const json* config = nullptr;
        if (auto c = manifest.find("config"); c != manifest.end() && c->is_object()) config = &*c;
        // These pointers lead into manifest, which lives for one turn of the loop; the digests and
        // sizes are therefore copied into entry before it ends.
        std::vector<const json*> examined;
        if (auto l = manifest.find("layers"); l != manifest.end() && l->is_array()) {
            // One layer that is not an object discards the whole array, but the configuration is
            // still examined.
            bool allObjects = std::all_of(l->begin(), l->end(), [](const json& e) { return e.is_object(); });
            if (allObjects)
                for (const auto& layer : *l) examined.push_back(&layer);
        }
        if (config) examined.push_back(config);

        ManifestEntry entry;
        entry.name = *name;
        entry.path = path;
        for (const json* layer : examined)
            if (auto digest = validDigestOf(*layer)) entry.layers.push_back(Layer{*digest, sizeOf(*layer)});
        if (config) entry.config = validDigestOf(*config);
        entries.push_back(std::move(entry));
    }

    // Counts manifests, not mentions: with A naming x, x and y, and B naming y, x gets 1 and y
    // gets 2. Without the seen list x would get 2 and no longer count as A's own.
    std::unordered_map<std::string, std::int64_t> manifestsNaming;
    for (const auto& entry : entries) {
        std::vector<std::string_view> seen;
        for (const auto& layer : entry.layers) {
            if (std::find(seen.begin(), seen.end(), layer.digest) != seen.end()) continue;
            seen.push_back(layer.digest);
            ++manifestsNaming[layer.digest];
        }
    }

    std::vector<OllamaModel> models;
    models.reserve(entries.size());
    for (const auto& entry : entries) {
        OllamaModel model;
        model.name = entry.name;
        model.manifestPath = entry.path;
        // Repeats within a manifest are skipped here as well, so a blob is added once, with the
        // size of its first mention. The views point into entry.layers, which must not change
        // during the loop.
        std::vector<std::string_view> seen;
        for (const auto& layer : entry.layers) {
            if (std::find(seen.begin(), seen.end(), layer.digest) != seen.end()) continue;
            seen.push_back(layer.digest);
            model.bytes = saturatingAdd(model.bytes, layer.size);
            // If a model names x of 4 GB alone and shares y of 1 GB, it ends with bytes of 5 GB
            // and ownBytes of 4 GB.
            if (manifestsNaming[layer.digest] == 1) model.ownBytes = saturatingAdd(model.ownBytes, layer.size);
        }
        if (entry.config) {
            std::string blob = *entry.config;
            // A blob's file name has "-" where the digest has ":", so "sha256:ab…" is looked up as
            // "sha256-ab…".
            std::replace(blob.begin(), blob.end(), ':', '-');
            if (auto details = readDetails(modelsFolder + "/blobs/" + blob)) {
                model.parameters = details->parameters;
                model.quantization = details->quantization;
                model.family = details->family;
            }
        }
        model.modified = DevKitIO::modificationDate(entry.path);
        models.push_back(std::move(model));
    }
    std::stable_sort(models.begin(), models.end(),
                     [](const OllamaModel& a, const OllamaModel& b) { return a.bytes > b.bytes; });
    return models;
}

support::Future<std::vector<OllamaModel>> models(std::string modelsFolder) {
    return DevKitIO::run([folder = std::move(modelsFolder)] { return readModels(folder); });
}

// Takes the first word of each line, so "NAME ID\ntiny:latest 4f\n" gives just "tiny:latest".
std::vector<std::string> listedNames(std::string_view output) {
    std::vector<std::string> names;
    bool first = true;
    while (!output.empty()) {
        const auto end = output.find('\n');
        std::string_view line = output.substr(0, end);
        output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
        const auto start = line.find_first_not_of(" \t\r");
        if (start == std::string_view::npos) continue;
        line = line.substr(start);
        const std::string_view name = line.substr(0, line.find_first_of(" \t\r"));
        // Only the first line with text can be the heading. Blank lines before it do not clear
        // first, and a later line starting with "NAME" is kept as a model.
        const bool heading = first && name == "NAME";
        first = false;
        if (!heading) names.emplace_back(name);
    }
    return names;
}

std::optional<OllamaStore> servedStore(const std::vector<OllamaModel>& user, const std::vector<OllamaModel>& service,
                                       const std::function<std::optional<std::vector<std::string>>()>& listed) {
    if (user.empty() && service.empty()) return std::nullopt;
    if (service.empty()) return OllamaStore::user;
    if (user.empty()) return OllamaStore::service;
    // Reached only when both folders hold models. An empty function is treated like a listing that
    // failed.
    const auto names = listed ? listed() : std::nullopt;
    if (!names) return std::nullopt;
    // Would be true for an empty list, which is why the cases of an empty folder are settled
    // above.
    const auto allListed = [&](const std::vector<OllamaModel>& models) {
        return std::all_of(models.begin(), models.end(), [&](const OllamaModel& model) {
            return std::find(names->begin(), names->end(), model.name) != names->end();
        });
    };
    const bool userServed = allListed(user), serviceServed = allListed(service);
    // If both folders fit the listing, or neither does, it decides nothing. With user {a} and
    // service {a, b}, a server listing a and b fits both and gives none; one listing only a gives
    // user.
    if (userServed == serviceServed) return std::nullopt;
    return userServed ? OllamaStore::user : OllamaStore::service;
}

bool probe(std::uint16_t port) {
    return platform::loopbackPortAccepts(port, std::chrono::milliseconds(300));
}

support::Future<bool> isServerRunning(std::uint16_t port) {
    return DevKitIO::run([port] { return probe(port); });
}

}  // namespace OllamaInventory

}  // namespace dev_data

/*
 * Keeps explanations by item path, in memory and in one JSON file, and holds their number to a
 * limit. Each public call submits a job to the queue, and the map is touched only inside those
 * jobs; it has no lock of its own, so the jobs must run one at a time. The first job reads the
 * file, later ones work from memory, and a change writes the whole file again.
 */
#include "explainer/ExplanationStore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/PrivateFiles.h"
#include "platform/WriteFile.h"
#include "support/Precondition.h"

namespace explainer {

namespace json = support::json;

ExplanationStore::ExplanationStore(std::filesystem::path fileURL, std::int64_t limit)
    : fileURL_(std::move(fileURL)), limit_(limit) {
    // store() casts the limit to an unsigned size, where -1 would turn into a huge number and
    // nothing would be dropped.
    PARDLE_PRECONDITION(limit >= 0);
}

ExplanationStore::~ExplanationStore() = default;

support::Future<std::optional<Explanation>> ExplanationStore::explanation(std::string path) {
    // The job owns its path but only points to the store, which must therefore outlive it.
    return queue_.submit([this, path = std::move(path)]() -> std::optional<Explanation> {
        const auto& entries = load();
        auto it = entries.find(path);
        if (it == entries.end()) return std::nullopt;
        return it->second;
    });
}

support::Future<void> ExplanationStore::store(Explanation explanation, std::string path) {
    return queue_.submit([this, explanation = std::move(explanation), path = std::move(path)]() mutable {
        auto& entries = load();
        // A date that is not a number has no stored form and no place in the order: not kept.
        if (!std::isfinite(explanation.written.sinceReferenceDate)) return;
        // Memory holds what the file can hold: whole seconds.
        explanation.written = wholeSeconds(explanation.written);
        entries.insert_or_assign(std::move(path), std::move(explanation));
        const auto limit = static_cast<std::size_t>(limit_);
        if (entries.size() > limit) {
            // Nodes are moved out and back without copying records. They leave the map in path
            // order, which the stable sort keeps for equal dates. With limit 2 and a=5, b=7, c=5
            // the order is b, a, c, and c is dropped. The entry just added can itself be the one
            // that goes, and limit 0 keeps none.
            std::vector<std::map<std::string, Explanation>::node_type> nodes;
            nodes.reserve(entries.size());
            while (!entries.empty()) nodes.push_back(entries.extract(entries.begin()));
            // Newest first; equal dates in path order, so that the same entries survive every time.
            std::stable_sort(nodes.begin(), nodes.end(),
                             [](const auto& a, const auto& b) { return a.mapped().written > b.mapped().written; });
            nodes.resize(limit);
            for (auto& node : nodes) entries.insert(std::move(node));
        }
        save(entries);
    });
}

support::Future<void> ExplanationStore::remove(std::string path) {
    return queue_.submit([this, path = std::move(path)] {
        auto& entries = load();
        // An unknown path changes nothing, so the file is not rewritten.
        if (entries.erase(path) == 0) return;
        save(entries);
    });
}

std::map<std::string, Explanation>& ExplanationStore::load() {
    if (entries_) return *entries_;
    std::ifstream in(fileURL_, std::ios::binary);
    std::string bytes;
    if (in) {
        std::ostringstream buffer;
        buffer << in.rdbuf();
        if (in.good() || in.eof()) bytes = std::move(buffer).str();
    }
    // Set even when the file could not be read, so the file is tried only once per store.
    entries_ = decodeFile(bytes);
    return *entries_;
}

std::map<std::string, Explanation> ExplanationStore::decodeFile(std::string_view bytes) {
    std::map<std::string, Explanation> entries;
    auto parsed = json::parse(bytes);
    if (!parsed || !parsed->is_object()) return entries;
    for (auto it = parsed->begin(); it != parsed->end(); ++it) {
        // The try sits inside the loop so that one bad record does not end the reading. A skipped
        // record is missing from the map and so from the file after the next save.
        try {
            entries.emplace(it.key(), json::read<Explanation>(it.value()));
        } catch (const std::exception&) {
            // This record alone is unreadable; the others stand.
        }
    }
    return entries;
}

std::optional<std::string> ExplanationStore::encodeFile(const std::map<std::string, Explanation>& entries) {
    try {
        json::Json object = json::Json::object();
        for (const auto& [path, record] : entries) object[path] = json::toJson(record);
        return json::dump(object, json::DumpOptions{.escapeSlashes = true, .indent = -1});
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void ExplanationStore::save(const std::map<std::string, Explanation>& entries) const {
    const auto bytes = encodeFile(entries);
    // One record that cannot be encoded fails the whole encoding; the existing file then stays as
    // it is.
    if (!bytes) return;
    const auto folder = fileURL_.parent_path();
    // The folder must exist before the file can be put there; a bare file name has no parent
    // folder to make.
    if (!folder.empty()) (void)platform::makePrivateFolders(folder.string());

    // The cache is made again when it is lost: a failure is left unsaid.
    (void)platform::replaceFile(fileURL_.string(), *bytes);
}

}  // namespace explainer

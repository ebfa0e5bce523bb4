/*
 * Builds two size-sorted lists, LM Studio models and Hugging Face repositories, from names, kinds,
 * times and sizes already in a NodeTable, without opening a file. Each list function walks the
 * children of the folder it is given, skips what is not a directory and fills one record per
 * match. Repositories are recognised by parseFolderName, LM Studio models by their depth alone.
 * Both take their date from latestModification, whose walk is capped, as is the one in
 * lmStudioFormat, so for a very large folder these two values can rest on part of its contents.
 */
#include "dev-data/ModelInventory.h"

#include <algorithm>

#include "support/Unicode.h"

namespace dev_data {

using node_model::NodeID;
using node_model::NodeKind;
using node_model::NodeTable;

std::string_view toString(HuggingFaceRepository::Kind kind) {
    switch (kind) {
        case HuggingFaceRepository::Kind::model:
            return "models";
        case HuggingFaceRepository::Kind::dataset:
            return "datasets";
        case HuggingFaceRepository::Kind::space:
            return "spaces";
    }
    return "models";
}

std::optional<HuggingFaceRepository::Kind> huggingFaceKindFromString(std::string_view text) {
    for (auto kind :
         {HuggingFaceRepository::Kind::model, HuggingFaceRepository::Kind::dataset, HuggingFaceRepository::Kind::space})
        if (toString(kind) == text) return kind;
    return std::nullopt;
}

// Cuts the name at each "--": the first piece must be a kind, and the others are joined with "/".
// So "datasets--a--b" gives (dataset, "a/b") and "models--tiny" gives (model, "tiny"). An empty
// piece, as in "models----x", rejects the whole name.
std::optional<std::pair<HuggingFaceRepository::Kind, std::string>> HuggingFaceRepository::parseFolderName(
    std::string_view name) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        auto at = name.find("--", start);
        if (at == std::string_view::npos) {
            pieces.push_back(name.substr(start));
            break;
        }
        pieces.push_back(name.substr(start, at - start));
        start = at + 2;
    }
    if (pieces.size() < 2) return std::nullopt;
    auto kind = huggingFaceKindFromString(pieces.front());
    if (!kind) return std::nullopt;
    std::string repository;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        if (pieces[i].empty()) return std::nullopt;
        if (i > 1) repository += '/';
        repository += pieces[i];
    }
    return std::make_pair(*kind, std::move(repository));
}

namespace ModelInventory {

namespace {

// A time of 0 means that none is known, so it becomes no date instead of the first day of 1970.
std::optional<support::Date> dateOf(std::uint32_t time) {
    if (time == 0) return std::nullopt;
    return support::Date::fromUnix(static_cast<double>(time));
}

bool endsWith(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

// Starts from the node's own time, so an empty folder still gets a date, then takes the maximum
// over the entries it reaches.
std::optional<support::Date> latestModification(NodeID node, const NodeTable& tree) {
    std::uint32_t newest = tree.modifiedTime(node);
    std::vector<NodeID> stack{node};
    std::size_t looked = 0;
    while (!stack.empty()) {
        // The cap is tested between folders, not between entries: a folder once begun is read to
        // its end, so one folder of 20,000 files is looked at in full.
        if (looked > 4999) break;
        NodeID folder = stack.back();
        stack.pop_back();
        for (auto child : tree.children(folder)) {
            ++looked;
            newest = std::max(newest, tree.modifiedTime(child));
            if (tree.kind(child) == NodeKind::directory) stack.push_back(child);
        }
    }
    return dateOf(newest);
}

std::optional<std::string> lmStudioFormat(NodeID folder, const NodeTable& tree) {
    std::vector<std::string> names;
    std::vector<NodeID> stack{folder};
    while (!stack.empty()) {
        // Only files add to names, so folders do not count toward this limit. As above, the folder
        // in hand is finished first and the list can grow past 500.
        if (names.size() >= 500) break;
        NodeID at = stack.back();
        stack.pop_back();
        for (auto child : tree.children(at)) {
            if (tree.kind(child) == NodeKind::directory)
                stack.push_back(child);
            else
                names.push_back(support::lowercased(tree.nameBytes(child)));
        }
    }
    auto any = [&](auto predicate) { return std::any_of(names.begin(), names.end(), predicate); };
    // GGUF is tested first and wins when both kinds of file are present. Names were lowercased on
    // collection, so "Model.GGUF" matches too.
    if (any([](const std::string& n) { return endsWith(n, ".gguf"); })) return std::string("GGUF");
    if (any([](const std::string& n) { return endsWith(n, ".safetensors"); })) {
        // The two files need not share a folder, since names holds the whole walk; ".safetensors"
        // without a "config.json" falls through to no format.
        if (any([](const std::string& n) { return n == "config.json"; })) return std::string("MLX");
    }
    return std::nullopt;
}

std::vector<LMStudioModel> lmStudioModels(NodeID folder, const NodeTable& tree) {
    std::vector<LMStudioModel> models;
    for (auto publisher : tree.children(folder)) {
        if (tree.kind(publisher) != NodeKind::directory) continue;
        const std::string publisherName = tree.name(publisher);
        for (auto model : tree.children(publisher)) {
            if (tree.kind(model) != NodeKind::directory) continue;
            models.push_back(LMStudioModel{model, tree.path(model), publisherName + "/" + tree.name(model),
                                           lmStudioFormat(model, tree), latestModification(model, tree),
                                           tree.sizes(model)});
        }
    }
    // Stable, so models of equal allocated size keep the order of the table.
    std::stable_sort(models.begin(), models.end(), [](const LMStudioModel& a, const LMStudioModel& b) {
        return a.sizes.allocated > b.sizes.allocated;
    });
    return models;
}

std::vector<HuggingFaceRepository> huggingFaceRepositories(NodeID folder, const NodeTable& tree) {
    std::vector<HuggingFaceRepository> repositories;
    for (auto child : tree.children(folder)) {
        if (tree.kind(child) != NodeKind::directory) continue;
        auto parsed = HuggingFaceRepository::parseFolderName(tree.name(child));
        if (!parsed) continue;
        std::int64_t revisions = 0;
        for (auto entry : tree.children(child)) {
            // Counts the direct entries of "snapshots", whatever their kind. Without such an entry
            // the count stays 0 and the repository is still listed.
            if (tree.nameBytes(entry) == "snapshots") {
                revisions = tree.children(entry).size();
                break;
            }
        }
        HuggingFaceRepository repository;
        repository.node = child;
        repository.path = tree.path(child);
        repository.repository = std::move(parsed->second);
        repository.kind = parsed->first;
        repository.revisions = revisions;
        repository.modified = latestModification(child, tree);
        repository.sizes = tree.sizes(child);
        repositories.push_back(std::move(repository));
    }
    std::stable_sort(repositories.begin(), repositories.end(),
                     [](const HuggingFaceRepository& a, const HuggingFaceRepository& b) {
                         return a.sizes.allocated > b.sizes.allocated;
                     });
    return repositories;
}

}  // namespace ModelInventory

}  // namespace dev_data

// The AI models page: Ollama's models (removed by Ollama itself while its server runs), the models
// LM Studio keeps and the repositories of the Hugging Face cache (each a part of its item), and the
// models other applications downloaded.

#include <algorithm>
#include <string_view>

#include "app/core/Labels.h"
#include "app/hubs/HubBuilder.h"
#include "app/hubs/HubsFeature.h"
#include "dev-data/ModelInventory.h"
#include "dev-data/Ollama.h"
#include "dev-data/ToolAction.h"
#include "support/NumberFormat.h"
#include "support/Translation.h"

namespace app {

namespace {

namespace RuleIDs = dev_data::RuleIDs;

/// The application that opens Ollama: its bundle on a Mac, its desktop entry elsewhere.
#if defined(__APPLE__)
constexpr const char* ollamaApp = "com.electron.ollama";
#else
constexpr const char* ollamaApp = "ollama";
#endif

}  // namespace

// Ollama's rows come from the live data, all others from the scan. The groups follow in a fixed
// order: Ollama's user folder, its service folder, LM Studio, Hugging Face and then the rest.
HubPage HubBuilder::aiModelsPage(const HubLive& live) const {
    HubPage page;
    page.summary =
        support::trText("Hubs", "Models from Ollama, LM Studio and Hugging Face, and models other apps downloaded.");
    page.offersRemoval = true;
    page.useDate = HubPage::UseDate::used;

    // The models of the last read, whether or not a new read runs: the user's folder, then the
    // system service's. Only the running server removes a model, and only of the folder it serves.
    using Store = dev_data::OllamaStore;
    // Both notices about Ollama depend on this: with no model listed there is nothing to remove,
    // and so nothing to explain.
    const bool anyOllama = (live.ollama && !live.ollama->empty()) || !live.ollamaService.empty();
    // `ollamaServed` is optional, and an empty one equals no store. If the server runs on the
    // service's folder, only that group gets removals; if the folder can't be told, neither does.
    const auto removes = [&](Store store) { return live.ollamaRunning && live.ollamaServed == store; };
    // `ollama` is unset until the first read has completed, so it is tested before it is
    // dereferenced.
    if (live.ollama && !live.ollama->empty())
        page.rows.push_back(ollamaGroupRow(*live.ollama, removes(Store::user), Store::user));
    if (!live.ollamaService.empty())
        page.rows.push_back(ollamaGroupRow(live.ollamaService, removes(Store::service), Store::service));
    // Has to be tested before the served folder, which loadOllamaModels leaves empty whenever the
    // server isn't running. In the other order, a stopped server would be reported as an unclear
    // folder.
    if (anyOllama && !live.ollamaRunning)
        page.notices.push_back(HubNotice{"ollama",
                                         support::trText("Hubs",
                                                         "Ollama removes its own models, and it isn't running. Start "
                                                         "Ollama (its service, or \u201Collama serve\u201D), then "
                                                         "Refresh."),
                                         HubNotice::OpenApp{ollamaApp, support::trText("Hubs", "Open Ollama")},
                                         "info.circle", true});
    else if (anyOllama && !live.ollamaServed)
        page.notices.push_back(HubNotice{"ollama-folders",
                                         support::trText("Hubs",
                                                         "Ollama's server uses one of its two model folders, and "
                                                         "which one can't be told, so its models aren't removed "
                                                         "here."),
                                         {},
                                         "info.circle",
                                         true});
    for (auto& group : modelGroupRows(RuleIDs::lmStudioModels, "lm-studio", support::trText("Hubs", "LM Studio"),
                                      [this](node_model::NodeID node) { return lmStudioEntries(node); }))
        page.rows.push_back(std::move(group));
    for (auto& group :
         modelGroupRows(RuleIDs::huggingFaceHubCache, "hugging-face", support::trText("Hubs", "Hugging Face"),
                        [this](node_model::NodeID node) { return huggingFaceEntries(node); }))
        page.rows.push_back(std::move(group));

    // The three rules left out have groups of their own above, and their items would otherwise
    // appear a second time here.
    std::vector<HubRow> other;
    for (const auto index : itemIndices({"local-models", "app-ai-models"},
                                        {std::string(RuleIDs::ollamaModels), std::string(RuleIDs::lmStudioModels),
                                         std::string(RuleIDs::huggingFaceHubCache)}))
        if (auto row = itemRow(index)) other.push_back(std::move(*row));
    if (auto group = pageGroup("group:models-other", support::trText("Hubs", "Other Models"), std::move(other)))
        page.rows.push_back(std::move(*group));
    return page;
}

// Builds the parent row for one of the two folders. `running` means that the server runs and
// serves this very folder, so it decides for all children whether they can be removed.
HubRow HubBuilder::ollamaGroupRow(const std::vector<dev_data::OllamaModel>& models, bool running,
                                  dev_data::OllamaStore store) const {
    const bool service = store == dev_data::OllamaStore::service;
    // The full path is needed twice: for the removal of each model and to find the folder in the
    // scan.
    const std::string folder =
        context.expand(std::string(service ? HubsFeature::ollamaServiceModelsFolder : HubsFeature::ollamaModelsFolder));
    HubRow group;
    group.id = service ? "group:ollama-service" : "group:ollama";
    group.title = service ? support::trText("Hubs", "Ollama Service") : std::string("Ollama");
    group.children = std::vector<HubRow>{};
    // The sum of what belongs to each model alone, used as the group's size when the scan doesn't
    // hold the folder.
    std::uint64_t own = 0;
    for (const auto& model : models) {
        group.children->push_back(ollamaModelRow(model, running, folder));
        // A model of the same name may lie in both folders. The other prefix keeps the ids apart:
        // "ollama:name" for the user's and "ollama:service:name" for the service's.
        if (service) group.children->back().id = "ollama:service:" + model.name;
        own += group.children->back().bytes;
    }
    group.detail = itemCountText(static_cast<std::int64_t>(models.size()));
    // The scanned folder counts the layers models share once; without it, each model's own part.
    const auto node = document ? document->scan.tree.nodeAtPath(folder) : std::nullopt;
    // Two models with 3 GB each of their own and a shared layer of 1 GB add up to 6 GB, while the
    // folder takes 7 GB. The note accounts for the difference between the group and the sum of its
    // rows.
    if (node) {
        group.bytes = document->scan.tree.size(*node, mode);
        group.note = support::trText("Hubs", "Includes the layers models share.");
    } else {
        group.bytes = own;
    }
    if (service) {
        const std::string where = support::trFormat(
            "Hubs", "Ollama's system service keeps these in {0}.")(std::string(HubsFeature::ollamaServiceModelsFolder));
        // Appended to the note about shared layers when there is one, so that neither is lost.
        group.note = group.note ? support::trFormat("Hubs", "{0} {1}")(*group.note, where) : where;
    }
    return group;
}

// The facts come from the model's own data and appear only where they are known. The caller may
// replace the id, as ollamaGroupRow does for the service.
HubRow HubBuilder::ollamaModelRow(const dev_data::OllamaModel& model, bool running,
                                  const std::string& modelsFolder) const {
    HubRow row;
    row.id = "ollama:" + model.name;
    row.title = model.name;
    std::vector<std::string> facts;
    if (model.parameters) facts.push_back(*model.parameters);
    if (model.quantization) facts.push_back(*model.quantization);
    // Zero means that the model shares no layer, and the fact is left out.
    if (const auto shared = model.sharedBytes(); shared != 0)
        facts.push_back(support::trFormat("Hubs", "Shares {0} with other models")(formatBytes(shared)));
    if (!facts.empty()) row.detail = joinedFacts(facts);
    row.date = model.modified;
    // Only the model's own layers, since removing it doesn't free those another model still uses.
    // The shared part appears in the detail.
    row.bytes = model.ownBytes;
    row.safety = rules::Rule::Safety::review;
    // Only the running server removes a model; a name unsafe for the tool has no removal.
    if (running)
        if (auto action = model.removeAction(modelsFolder)) row.removal = HubRemoval{std::move(*action)};
    row.ruleID = std::string(RuleIDs::ollamaModels);
    // A model of 2 GB whose layers are all shared shows 0 bytes, which this note explains. The
    // second test keeps the note away from a model that has no size at all.
    if (model.ownBytes == 0 && model.bytes != 0)
        row.note = support::trText("Hubs", "Every layer is shared with another model, so removing it frees nothing.");
    // Follows the removal set above, so a model that can't be removed isn't marked as using a
    // command.
    row.usesCommand = row.removal.has_value();
    return row;
}

// Turns the parts inside each item of a rule into rows of their own. `entries` supplies the parts
// for an item's node, so LM Studio and Hugging Face share everything else. The result holds one
// group or none, which lets the caller simply loop over it.
std::vector<HubRow> HubBuilder::modelGroupRows(std::string_view ruleID, const std::string& key,
                                               const std::string& title, const EntriesOf& entries) const {
    if (!document) return {};
    std::vector<HubRow> rows;
    for (const auto index : itemsOfRule(ruleID)) {
        const auto* found = item(index);
        // The temporary list lives until the loop ends, so moving the detail out of an entry does
        // no harm.
        for (auto& entry : entries(found->node)) {
            HubRow row;
            // Built from the node, so two entries with the same name still get different ids.
            row.id = "node:" + std::to_string(entry.node.value);
            row.title = entry.name;
            row.detail = std::move(entry.detail);
            row.date = entry.date;
            // The size of this part alone, in the page's size mode, not that of the whole item.
            row.bytes = document->scan.tree.size(entry.node, mode);
            // Safety and rule come from the item that contains the part; an entry has none of its
            // own.
            row.safety = found->rule->safety;
            // The removal names the item's index together with the part's node, so that one model
            // is removed and not the whole item. Parts of an item that can't be removed are only
            // listed.
            if (found->isRemovable) row.removal = HubRemoval{cleanup::CleanupPart{index, entry.node, entry.name}};
            row.node = entry.node;
            row.ruleID = found->rule->id;
            rows.push_back(std::move(row));
        }
    }
    // Sorted across all items of the rule, largest first. The stable sort keeps equal sizes in the
    // order in which they were found.
    std::stable_sort(rows.begin(), rows.end(), [](const HubRow& a, const HubRow& b) { return a.bytes > b.bytes; });
    std::vector<HubRow> groups;
    // An empty result from pageGroup leaves the list of groups empty, and the page shows no
    // heading for it.
    if (auto group = pageGroup("group:" + key, title, std::move(rows))) groups.push_back(std::move(*group));
    return groups;
}

// Finds the models by walking the scanned tree from the item's node, not the disk. The model's
// format becomes the detail of its row.
std::vector<HubBuilder::ModelEntry> HubBuilder::lmStudioEntries(node_model::NodeID itemNode) const {
    std::vector<ModelEntry> entries;
    if (!document) return entries;
    for (const auto& model : dev_data::ModelInventory::lmStudioModels(itemNode, document->scan.tree))
        entries.push_back(ModelEntry{model.node, model.name, model.format, model.modified});
    return entries;
}

// Each repository is one entry, whatever its number of revisions; huggingFaceEntry puts that
// number into the detail.
std::vector<HubBuilder::ModelEntry> HubBuilder::huggingFaceEntries(node_model::NodeID itemNode) const {
    std::vector<ModelEntry> entries;
    if (!document) return entries;
    for (const auto& repository : dev_data::ModelInventory::huggingFaceRepositories(itemNode, document->scan.tree))
        entries.push_back(huggingFaceEntry(repository));
    return entries;
}

// Needs nothing from the builder but the repository. Each kind has a complete text of its own, so
// a translation can inflect the whole phrase. A dataset with 2 revisions reads "Dataset · 2
// revisions", and what is neither a dataset nor a space is called a model.
HubBuilder::ModelEntry HubBuilder::huggingFaceEntry(const dev_data::HuggingFaceRepository& repository) {
    using Kind = dev_data::HuggingFaceRepository::Kind;
    const auto revisions = static_cast<std::int64_t>(repository.revisions);
    const std::string detail =
        repository.kind == Kind::dataset
            ? support::trFormat("Hubs", "Dataset \u00B7 {0, plural, one {# revision} other {# revisions}}")(revisions)
        : repository.kind == Kind::space
            ? support::trFormat("Hubs", "Space \u00B7 {0, plural, one {# revision} other {# revisions}}")(revisions)
            : support::trFormat("Hubs", "Model \u00B7 {0, plural, one {# revision} other {# revisions}}")(revisions);
    return ModelEntry{repository.node, repository.repository, detail, repository.modified};
}

}  // namespace app

#pragma once
// The hub pages' builder: the value every hub page is made from (a document, the path context that
// writes paths short, the size mode) with the row operations every page shares (an item's row, the
// items of some rule groups, a group's row, the safety of several items, how an item is removed),
// the page builders, and the assembly of all eleven pages for one document.
//
// Everything here is a pure function of immutable values: the assembly runs on the model's
// background executor, never on the GUI thread, and the model stores its result there.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/core/CoreEnvironment.h"
#include "app/core/ScanDocument.h"
#include "app/core/SidebarItem.h"
#include "app/hubs/AppleDataReaders.h"
#include "app/hubs/FileTypes.h"
#include "app/hubs/HubValues.h"
#include "app/hubs/HubsFeature.h"
#include "dev-data/Android.h"
#include "dev-data/Docker.h"
#include "dev-data/ModelInventory.h"
#include "dev-data/Ollama.h"
#include "dev-data/ProjectInventory.h"
#include "dev-data/Simulators.h"
#include "platform/bundle/BundleInfo.h"
#include "rules/PathContext.h"
#include "support/Date.h"
#include "support/Translation.h"

namespace app {

/// "1 item", "3 items" in the current locale; the noun agrees with the count.
std::string itemCountText(std::int64_t count);

struct HubBuilder {
    /// The note of an item's row whose folder this scan couldn't read (in English: translated
    /// where it is shown).
    static constexpr std::string_view unreadableNote =
        PARDLE_TR_NOOP("Hubs", "This scan couldn't read it, so its size is unknown.");

    /// The texts of item rows that come from their rules, in the user's language: each made once
    /// for the many rows of a page, not once per row. Not shared across threads.
    class RowTexts {
    public:
        /// The rule's title.
        const std::string& title(const rules::Rule& rule);
        /// The notes of a row this scan couldn't read, and of a rule whose tool removes only a part.
        const std::string& unreadable();
        const std::string& partial();

    private:
        std::unordered_map<const rules::Rule*, std::string> titles_;
        std::optional<std::string> unreadable_;
        std::optional<std::string> partial_;
    };

    std::shared_ptr<const ScanDocument> document;
    rules::PathContext context{"/", "/"};
    SizeMode mode = SizeMode::allocated;
    /// The log subsystem of the one line an impossible request writes.
    std::string logSubsystem = platform::BundleInfo::fallbackIdentifier;
    /// The user's data folder ("$XDG_DATA_HOME"); empty: "<home>/.local/share".
    std::string dataHome{};

    // ---- the rows every page shares ----

    /// The row of the analysis item at `index`: named by its rule's title and its short path, or,
    /// when `namedByPattern` and a pattern of the rule ends in a name with "*", by its own name and
    /// the rule's title; the caller's title and detail win. None (and a log line) for an index
    /// outside the analysis: the callers leave such rows out.
    std::optional<HubRow> itemRow(std::int64_t index, bool namedByPattern = false,
                                  std::optional<std::string> title = std::nullopt,
                                  std::optional<std::string> detail = std::nullopt) const;
    /// The same row made in `row` (a new one), its rule's texts taken from `texts`; false, and the
    /// row unusable, where itemRow gives none.
    bool fillItemRow(HubRow& row, std::int64_t index, bool namedByPattern, std::optional<std::string> title,
                     std::optional<std::string> detail, RowTexts& texts) const;
    /// The indexes of the items of the groups, not of the left-out rules, accepted by `accepts`
    /// (when given) and not empty in the mode; largest first, equal sizes in analysis order.
    std::vector<std::int64_t> itemIndices(const std::set<std::string, std::less<>>& groups,
                                          const std::set<std::string, std::less<>>& leftOutRules = {},
                                          const std::function<bool(const rules::Rule&)>& accepts = {}) const;
    /// Sizes and indexes of items, as they are gathered.
    using SizedItems = std::vector<std::pair<std::uint64_t, std::int64_t>>;
    /// The sized items of each of the groups (as `itemIndices` takes them), in analysis order, read
    /// in stretches on at most `threads` threads; `rulesSeen` is given the rule of each run of items.
    std::vector<SizedItems> itemsByGroup(const std::vector<std::string>& groups,
                                         std::vector<const rules::Rule*>& rulesSeen, std::size_t threads) const;
    /// The indexes of the items, largest first; equal sizes keep the order they came in.
    static std::vector<std::int64_t> largestFirst(SizedItems items);
    /// "Moves to the Trash", "Runs <arguments>", or none (a manual removal, a command without arguments).
    std::optional<std::string> removalText(std::int64_t index) const;
    static std::optional<std::string> removalText(const rules::RuleRemoval& removal);
    /// The safety of the items together: review, caveat, managed, safe, the first that occurs.
    std::optional<rules::Rule::Safety> combinedSafety(const std::vector<std::int64_t>& indices) const;
    /// A detail for an item's row in a group; none keeps the short path.
    using DetailOf = std::function<std::optional<std::string>(std::int64_t index)>;
    /// The group's row ("group:<id>", titled by the catalog or by its id) over the items' rows.
    HubRow groupRow(const std::string& group, const std::vector<std::int64_t>& indices,
                    const DetailOf& detail = {}) const;
    /// The items' rows, in their order; an item without a row (see itemRow) is left out.
    std::vector<HubRow> itemRows(std::span<const std::int64_t> indices, const DetailOf& detail) const;
    /// A group row over rows a page made ("3 items" unless `detail` is given, the members' bytes
    /// summed); none without members, so that a page never shows an empty group.
    static std::optional<HubRow> pageGroup(std::string id, std::string title, std::vector<HubRow> children,
                                           std::optional<std::string> detail = std::nullopt);
    /// The facts joined with " · "; an empty text for none.
    static std::string joinedFacts(const std::vector<std::string>& facts);
    /// The rule's items in the builder's mode, largest first, without those of size 0.
    std::vector<std::int64_t> itemsOfRule(std::string_view ruleID) const;

    // ---- the Xcode page (HubXcodePage.cpp) ----

    HubPage xcodePage(const HubLive& live) const;
    /// "group:simulators" and "group:runtimes", each only with rows.
    std::vector<HubRow> simulatorGroups(const dev_data::Simulators& simulators) const;
    HubRow simulatorRow(const dev_data::SimulatorDevice& device) const;
    HubRow runtimeRow(const dev_data::SimulatorRuntime& runtime, std::int64_t deviceCount) const;
    std::vector<HubPageAction> unavailableSimulatorsAction(const dev_data::Simulators& simulators) const;
    /// The size in the mode of the device's folder in the scan; none when it was not scanned.
    std::optional<std::uint64_t> simulatorFolderBytes(const dev_data::SimulatorDevice& device) const;
    std::vector<HubRow> derivedDataGroups() const;
    static std::vector<HubPageAction> removedProjectsAction(const std::vector<HubRow>& derivedDataGroups);
    std::vector<HubRow> deviceSupportGroups() const;
    std::vector<HubRow> archiveGroups() const;

    // ---- the Docker page (HubDockerPage.cpp) ----

    HubPage dockerPage(const HubLive& live) const;
    /// "group:docker" over the first category of each kind, images, containers, volumes, build cache.
    HubRow dockerGroupRow(const dev_data::DockerUsage& usage) const;
    HubRow dockerCategoryRow(const dev_data::DockerUsage::Category& category, const dev_data::DockerUsage& usage) const;
    /// Where the context keeps its data on this host.
    dev_data::DockerPlace dockerPlace(const std::optional<std::string>& dockerContext) const;
    /// "Docker keeps everything in <place>, which takes <size>." (or "which this scan couldn't
    /// read"), from the place's item in the scan; none when the scan holds no item there.
    std::optional<std::string> placeSentence(const dev_data::DockerPlace& place) const;

    // ---- the project build folders page (HubProjectsPage.cpp) ----

    /// The projects untouched for more than 90 days before `now` first, then the others.
    HubPage projectsPage(support::Date now) const;
    HubRow projectRow(const dev_data::DevProject& project, support::Date now) const;

    // ---- the Android and package caches pages (HubDeveloperPages.cpp) ----

    HubPage androidPage() const;
    HubRow virtualDeviceRow(const dev_data::AndroidVirtualDevice& device) const;
    HubRow systemImageRow(const dev_data::AndroidSystemImage& image, std::int64_t index) const;
    /// A rule of the "android" group, or a Gradle rule whose patterns never match at any depth.
    static bool isAndroidToolRule(const rules::Rule& rule);
    /// Past this many items the caches page builds its groups on threads of their own.
    static constexpr std::size_t parallelCachesPageItems = 20'000;
    HubPage cachesPage() const;
    /// The short path and how the item is removed, the present ones joined with " · ".
    std::optional<std::string> cacheItemDetail(std::int64_t index) const;

    // ---- the AI models page (HubModelsPage.cpp) ----

    /// One model found inside an analysis item.
    struct ModelEntry {
        node_model::NodeID node;
        std::string name;
        std::optional<std::string> detail;
        std::optional<support::Date> date;
        friend bool operator==(const ModelEntry&, const ModelEntry&) = default;
    };
    using EntriesOf = std::function<std::vector<ModelEntry>(node_model::NodeID itemNode)>;

    HubPage aiModelsPage(const HubLive& live) const;
    /// The models of one of Ollama's folders, removable when `running` (the server serves it).
    HubRow ollamaGroupRow(const std::vector<dev_data::OllamaModel>& models, bool running,
                          dev_data::OllamaStore store = dev_data::OllamaStore::user) const;
    HubRow ollamaModelRow(const dev_data::OllamaModel& model, bool running, const std::string& modelsFolder) const;
    /// "group:<key>" over the entries found in the rule's items, largest first; none without entries.
    std::vector<HubRow> modelGroupRows(std::string_view ruleID, const std::string& key, const std::string& title,
                                       const EntriesOf& entries) const;
    std::vector<ModelEntry> lmStudioEntries(node_model::NodeID itemNode) const;
    std::vector<ModelEntry> huggingFaceEntries(node_model::NodeID itemNode) const;
    static ModelEntry huggingFaceEntry(const dev_data::HuggingFaceRepository& repository);

    // ---- the pages of the user's own files (HubAppleDataPages.cpp, HubLargeFilesPage.cpp) ----

    /// The regular files anywhere below the node, in walk order: a folder's own files first, then
    /// its subfolders', the later sibling folder first. Never the node itself.
    std::vector<node_model::NodeID> regularFiles(node_model::NodeID start) const;
    /// Whether the first node is larger than the second in the builder's mode.
    bool isLargerNode(node_model::NodeID a, node_model::NodeID b) const;
    /// The row of one file inside an item: its name, the description of its type, its date and
    /// size; no removal (it only shows what the item holds).
    HubRow fileRow(node_model::NodeID node, const std::string& ruleID, FileTypes& types) const;

    HubPage backupsPage(const AppleDataInputs& inputs) const;
    HubPage messagesPage(const AppleDataInputs& inputs) const;
    /// The group of one kind of attachments: the 50 largest as rows, the count and bytes of all.
    std::optional<HubRow> attachmentKindRow(AttachmentKind kind, std::vector<node_model::NodeID> files,
                                            const std::string& ruleID, FileTypes& types) const;
    HubPage mailPage(const AppleDataInputs& inputs) const;
    /// A saved-attachments item's row with its 30 largest files as children.
    std::optional<HubRow> savedAttachmentsRow(std::int64_t index, FileTypes& types) const;
    HubPage installersPage() const;
    /// The device software images of a removable item, each as a part of it; else the item's row.
    std::vector<HubRow> deviceSoftwareRows(std::int64_t index) const;
    HubPage largeFilesPage(const AppleDataInputs& inputs) const;
    /// The items the large files page looks at, largest first in the mode: those of its rule, and
    /// the files of at least `minSize` changed no later than `cut` that a more specific rule
    /// explains but the page's rule would take as well (an old archive in Downloads).
    std::vector<std::int64_t> largeFileCandidates(std::uint64_t minSize, support::Date cut) const;
    /// The group a file of the large files page belongs to, by its path in "~" form: the folder
    /// directly inside the home folder, else "Home Folder".
    static std::string largeFileGroupKey(std::string_view logicalPath);
    /// The group of a folder's files, largest first.
    static HubRow folderGroupRow(const std::string& key, std::vector<HubRow> rows);
    /// The time cut of the large files page: the calendar's date `years` years before `now`, or,
    /// when the calendar gave none, `years` average Gregorian years before it.
    static support::Date largeFileCut(support::Date now, std::int64_t years, std::optional<support::Date> calendarCut);

    // ---- the assembly ----

    using Pages = HubPages;
    /// The eleven hub pages of the document, built one after another in sidebar order, each
    /// stamped with the document's revision. Works only on the values given (copies): a change of
    /// the model's live data while it runs does not reach the result. Run it off the GUI thread.
    static Pages buildPages(std::shared_ptr<const ScanDocument> document, const HubLive& live,
                            const AppleDataInputs& inputs, const rules::PathContext& context, SizeMode mode,
                            std::string logSubsystem = platform::BundleInfo::fallbackIdentifier);
    static Pages buildPages(const HubBuildInputs& inputs,
                            std::string logSubsystem = platform::BundleInfo::fallbackIdentifier);
    /// The eleven pages of this builder's document.
    Pages pages(const HubLive& live, const AppleDataInputs& inputs) const;

    /// The analysis item at an index, or none outside the analysis.
    const rules::RuleAnalysis::Item* item(std::int64_t index) const;
    /// Gathers the sized items of the groups (and not of the left-out rules, and accepted) in
    /// analysis order into the list `listOf(rule)` names for the rule of each run of items; only
    /// the items from `begin` to before `end`.
    template <class ListOf>
    void gatherItems(const std::set<std::string, std::less<>>& groups,
                     const std::set<std::string, std::less<>>& leftOutRules,
                     const std::function<bool(const rules::Rule&)>& accepts, ListOf listOf, std::size_t begin = 0,
                     std::size_t end = SIZE_MAX) const;
    /// The item's own size in the builder's mode.
    std::uint64_t itemBytes(const rules::RuleAnalysis::Item& item) const { return item.sizes.value(mode); }
};

/// Fills the hubs feature's build seam: the builder runs on the model's general lane, and the
/// pages come back on the main thread.
void fillHubBuilder(HubsEnvironment& hubs);

}  // namespace app

#pragma once
// The hub pages' feature of the model: building and handing out the pages, the three live tool
// queries (simulators, Docker, Ollama) and the large-file limits; the selected and chosen rows of
// each page and turning rows or a page action into a cleanup review; opening an application a page
// names; and the selected rows of the breakdown pages.
//
// It takes the application's services, its environment, and the scan, settings and map features
// it reads (the document, Full Disk Access, the size mode). Its operations run on the main thread.
// The page builder and the tool queries run in the background and answer on the main thread; a
// build's result is kept only while the document and the live revision it was built from are
// still current.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/core/CoreEnvironment.h"
#include "app/core/MapTools.h"
#include "app/core/ModelTypes.h"
#include "app/core/ObservedModel.h"
#include "app/hubs/HubValues.h"
#include "app/hubs/HubsEnvironment.h"
#include "cleanup/CleanupPlan.h"
#include "dev-data/Ollama.h"
#include "dev-data/ToolAction.h"
#include "dev-data/ToolQuery.h"
#include "rules/PathContext.h"
#include "support/Date.h"

namespace app {

class FeatureServices;
class MapToolsFeature;
class ScanFeature;
class SettingsFeature;
struct ScanDocument;

/// Fills the hub pages' seams: the feature's own selection, review and refresh operations, opening
/// an application by its desktop entry, the Ollama inventory and its probe.
void fillHubs(HubsEnvironment& hubs);

// The observed properties of the hubs feature's model, in declaration order, numbered from 700 (see
// ObservedModel.h).
// clang-format off
#define PARDLE_HUBS_PROPERTIES(PROPERTY) \
    PROPERTY(systemDataSelection) \
    PROPERTY(developerSelection) \
    PROPERTY(appleDataSelection) \
    PROPERTY(hubPages) \
    PROPERTY(hubLive) \
    PROPERTY(hubSelection) \
    PROPERTY(hubChosen)
// clang-format on

/// The hub pages and the breakdown pages' selections, observed.
class HubsFeature final : public ObservedModel {
    Q_OBJECT
    PARDLE_OBSERVED_PROPERTIES(PARDLE_HUBS_PROPERTIES, 700)

public:
    /// The feature takes the application's services (the places, the clock, the lanes, the log,
    /// writing a setting), its environment, and the features it reads: the scan's document, the
    /// settings' Full Disk Access and the map's size mode.
    HubsFeature(FeatureServices& services, const HubsEnvironment& environment, const ScanFeature& scan,
                const SettingsFeature& settings, const MapToolsFeature& mapTools);
    /// What the feature takes from its surroundings.
    const HubsEnvironment& environment() const { return environment_; }

    // ---- pages and live tool data ----

    /// The page of the section when it was built from the document of the revision; none otherwise.
    const HubPage* currentPage(SidebarItem section, std::optional<std::int64_t> documentRevision) const;
    /// The stored page of the section while it was built from the scan's current document.
    const HubPage* hubPage(SidebarItem section) const;
    /// Builds every page from copies of the document and the live data; stores them only when the
    /// document and the live revision are still those of the start (the timing is logged either
    /// way). Without a document the pages are emptied and nothing is built.
    void buildHubPages();
    /// The live queries: each starts unless it runs, or (without `force`) has completed once.
    void loadSimulators(bool force);
    void loadDockerUsage(bool force);
    void loadOllamaModels(bool force);
    /// The query of the page: simulators for `xcode`, Docker for `docker`, Ollama for `aiModels`;
    /// nothing for other pages.
    void loadHubTools(SidebarItem section, bool force);
    /// Runs again, forced, each query that has run before.
    void refreshHubTools();
    /// Whether the page's live query runs (always false for a page without one).
    bool isHubPageLoading(SidebarItem section) const;
    /// The pages whose content depends on tool queries: `xcode`, `docker`, `aiModels`.
    static bool hasToolData(SidebarItem section);
    /// The tool folders of this run (the fixture root's "usr/local/bin", else the standard folders
    /// of the home) and the time-out, on the application's clock.
    dev_data::ToolQuery toolQuery(support::Duration timeout) const;
    /// "xcode-select --print-path", then the simulators; Xcode absent, failing or only the
    /// command-line tools selected: `notInstalled("xcode")` without asking for simulators. Blocking.
    static std::pair<std::optional<dev_data::Simulators>, std::optional<dev_data::ToolQuery::Failure>> fetchSimulators(
        const dev_data::ToolQuery& query);

    static constexpr std::chrono::seconds simulatorsTimeout{30};
    static constexpr std::chrono::seconds dockerTimeout{20};
    static constexpr std::string_view ollamaModelsFolder = "~/.ollama/models";
    static constexpr std::string_view ollamaServiceModelsFolder = dev_data::OllamaInventory::serviceModelsFolder;
    static constexpr std::chrono::seconds ollamaListTimeout{10};

    // ---- selection, choice and review ----

    // The rows these three give are those of the stored page, valid until the pages change.
    /// The selected rows of the current page, in flattened order, removal or not, each id once.
    std::vector<const HubRow*> selectedHubRows(SidebarItem section) const;
    /// The removal rows of every selected row, each id once, where it first occurs.
    std::vector<const HubRow*> hubRowsForCleanup(SidebarItem section) const;
    std::vector<const HubRow*> hubRowsForCleanup(SidebarItem section,
                                                 std::optional<std::int64_t> documentRevision) const;
    /// The chosen rows of the current page that have a removal, in flattened order, each id once.
    std::vector<const HubRow*> chosenHubRows(SidebarItem section) const;
    /// Space on a hub table: chooses the rows for cleanup unless all are chosen, then unchooses
    /// them; false (nothing changed) without rows or while the scan is busy.
    bool toggleHubChoice(SidebarItem section);
    /// Opens a review of the rows' own removals (descendants are not added) with their notes.
    void reviewHubRows(const std::vector<HubRow>& rows);
    /// Opens a review of the page action's removals, each with the action's note.
    void reviewHubAction(const HubPageAction& action);
    /// Opens a review of the removals and, when a new review opened, gives its steps the notes.
    void reviewHubRemovals(const std::vector<HubRemoval>& removals, const HubRemovalNotes& notes);
    /// The first row of each id, in order.
    static std::vector<HubRow> removingDuplicateHubRows(std::vector<HubRow> rows);
    /// "Clean Up…" when one of the rows runs a tool's command, else "Move to Trash…".
    static std::string hubCleanupTitle(const std::vector<HubRow>& rows);
    static std::string hubCleanupTitle(const std::vector<const HubRow*>& rows);
    /// Launches the application with the identifier when one is installed; nothing otherwise.
    void openApplication(const std::string& bundleID) const;
    /// The rows of the current page, flattened, whose ids are chosen and that have a removal, in
    /// tree order, each id once.
    std::vector<HubRow> chosenHubRows(SidebarItem section, std::optional<std::int64_t> documentRevision) const;
    /// Puts the ids of the rows' removable rows into the page's chosen set, or takes them out.
    void setHubRowsChosen(const std::vector<HubRow>& rows, bool chosen, SidebarItem section);
    /// New limits for the large and old files page: stored, and the live revision raised; nothing
    /// when they are the current ones.
    void setLargeFileLimits(std::uint64_t minSize, std::int64_t years);

    const std::map<SidebarItem, HubPage>& hubPages() const { return hubPages_; }
    void setHubPages(std::map<SidebarItem, HubPage> value) {
        mutateHubPages([&](std::map<SidebarItem, HubPage>& pages) { pages = std::move(value); });
    }
    template <class F>
    void mutateHubPages(F&& change) {
        mutate(
            Property::hubPages, hubPages_,
            [&](std::map<SidebarItem, HubPage>& pages) {
                std::forward<F>(change)(pages);
                ++pagesGeneration_;
            },
            &HubsFeature::hubPagesChanged);
    }
    const HubLive& hubLive() const { return hubLive_; }
    void setHubLive(HubLive value) {
        assign<false>(Property::hubLive, hubLive_, std::move(value), &HubsFeature::hubLiveChanged);
    }
    template <class F>
    void mutateHubLive(F&& change) {
        mutate(Property::hubLive, hubLive_, std::forward<F>(change), &HubsFeature::hubLiveChanged);
    }
    const std::map<SidebarItem, std::set<std::string>>& hubSelection() const { return hubSelection_; }
    void setHubSelection(std::map<SidebarItem, std::set<std::string>> value) {
        assign<true>(Property::hubSelection, hubSelection_, std::move(value), &HubsFeature::hubSelectionChanged);
        ++setsGeneration_;
    }
    template <class F>
    void mutateHubSelection(F&& change) {
        mutate(Property::hubSelection, hubSelection_, std::forward<F>(change), &HubsFeature::hubSelectionChanged);
        ++setsGeneration_;
    }
    const std::map<SidebarItem, std::set<std::string>>& hubChosen() const { return hubChosen_; }
    void setHubChosen(std::map<SidebarItem, std::set<std::string>> value) {
        assign<true>(Property::hubChosen, hubChosen_, std::move(value), &HubsFeature::hubChosenChanged);
        ++setsGeneration_;
    }
    template <class F>
    void mutateHubChosen(F&& change) {
        mutate(Property::hubChosen, hubChosen_, std::forward<F>(change), &HubsFeature::hubChosenChanged);
        ++setsGeneration_;
    }
    const std::optional<BreakdownRowKey>& systemDataSelection() const { return systemDataSelection_; }
    void setSystemDataSelection(std::optional<BreakdownRowKey> value) {
        assign<true>(Property::systemDataSelection, systemDataSelection_, std::move(value),
                     &HubsFeature::systemDataSelectionChanged);
    }
    template <class F>
    void mutateSystemDataSelection(F&& change) {
        mutate(Property::systemDataSelection, systemDataSelection_, std::forward<F>(change),
               &HubsFeature::systemDataSelectionChanged);
    }
    const std::optional<BreakdownRowKey>& developerSelection() const { return developerSelection_; }
    void setDeveloperSelection(std::optional<BreakdownRowKey> value) {
        assign<true>(Property::developerSelection, developerSelection_, std::move(value),
                     &HubsFeature::developerSelectionChanged);
    }
    template <class F>
    void mutateDeveloperSelection(F&& change) {
        mutate(Property::developerSelection, developerSelection_, std::forward<F>(change),
               &HubsFeature::developerSelectionChanged);
    }
    const std::optional<BreakdownRowKey>& appleDataSelection() const { return appleDataSelection_; }
    void setAppleDataSelection(std::optional<BreakdownRowKey> value) {
        assign<true>(Property::appleDataSelection, appleDataSelection_, std::move(value),
                     &HubsFeature::appleDataSelectionChanged);
    }
    template <class F>
    void mutateAppleDataSelection(F&& change) {
        mutate(Property::appleDataSelection, appleDataSelection_, std::forward<F>(change),
               &HubsFeature::appleDataSelectionChanged);
    }

Q_SIGNALS:
    /// Asks for a cleanup review of the items, parts and tool actions, with notes by row key (the
    /// shell hands it to `CleanupFeature::beginCleanupReview`).
    void cleanupReviewRequested(std::vector<std::int64_t> items, std::vector<cleanup::CleanupPart> parts,
                                std::vector<dev_data::ToolAction> tools, std::map<std::string, std::string> notes);
    void hubPagesChanged();
    void hubLiveChanged();
    void hubSelectionChanged();
    void hubChosenChanged();
    void systemDataSelectionChanged();
    void developerSelectionChanged();
    void appleDataSelectionChanged();

private:
    /// The revision of the scan's document, none without one.
    std::optional<std::int64_t> documentRevision() const;

    FeatureServices& services_;
    const HubsEnvironment& environment_;
    const ScanFeature& scan_;
    const SettingsFeature& settings_;
    const MapToolsFeature& mapTools_;
    /// A stored page's rows flattened (each row, then its descendants, depth first), made once for
    /// each change of the pages: where each row's descendants end, and where each id first occurs.
    struct FlatPage {
        std::uint64_t generation = 0;
        std::vector<const HubRow*> rows;
        std::vector<std::size_t> subtreeEnd;
        std::unordered_map<std::string_view, std::size_t> firstPosition;
        /// Each id with its first position, in the order of the ids.
        std::vector<std::pair<std::string_view, std::size_t>> sortedIDs;
        bool duplicateIDs = false;
    };
    const FlatPage& flatPage(SidebarItem section) const;
    /// The first positions of the ids of the section's set in its current page, ascending; none
    /// without a current page or with an empty set.
    const std::vector<std::size_t>& positionsOf(SidebarItem section, std::optional<std::int64_t> documentRevision,
                                                bool chosen) const;
    std::vector<const HubRow*> chosenRows(SidebarItem section, std::optional<std::int64_t> documentRevision) const;

    /// The positions of a set's ids, kept until the pages or the sets change.
    struct Positions {
        std::uint64_t pagesGeneration = 0;
        std::uint64_t setsGeneration = 0;
        std::vector<std::size_t> positions;
    };

    std::uint64_t pagesGeneration_ = 0;
    std::uint64_t setsGeneration_ = 0;
    mutable std::map<SidebarItem, FlatPage> flattened_;
    mutable std::map<std::pair<SidebarItem, bool>, Positions> positions_;
    std::map<SidebarItem, HubPage> hubPages_;
    HubLive hubLive_;
    std::map<SidebarItem, std::set<std::string>> hubSelection_;
    std::map<SidebarItem, std::set<std::string>> hubChosen_;
    std::optional<BreakdownRowKey> systemDataSelection_;
    std::optional<BreakdownRowKey> developerSelection_;
    std::optional<BreakdownRowKey> appleDataSelection_;
};

}  // namespace app

#pragma once
// The hub pages' feature of the model: their pages, live state, selected and chosen rows, and the
// selected rows of the breakdown pages. The hub pages fill its seams and add its operations.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/model/MapTools.h"
#include "app/model/ModelTypes.h"
#include "app/model/ObservedModel.h"

namespace app {

class AppModel;

/// What the hubs feature takes from its surroundings (each default answers nothing).
struct HubsEnvironment {
    /// The selected rows of a hub page; the hub pages.
    std::function<std::vector<HubRow>(const AppModel&, SidebarItem)> selectedHubRows;
    /// The main command of a hub page: its title, the rows it cleans up, and reviewing them; the hub pages.
    std::function<std::string(const AppModel&, SidebarItem)> hubCleanupTitle;
    std::function<std::vector<HubRow>(const AppModel&, SidebarItem)> hubRowsForCleanup;
    std::function<void(AppModel&, SidebarItem, std::vector<HubRow>)> reviewHubRows;
    /// Refreshes the hub pages' tool rows after commands ran; the hub pages.
    std::function<void(AppModel&)> refreshHubTools;
    /// Whether an application with the identifier can be opened here, and opening it; platform/apps.
    std::function<bool(const std::string& bundleID)> canOpenApplication;
    std::function<void(const std::string& bundleID)> openApplication;
};

/// The hub pages and the breakdown pages' selections, observed.
class HubsFeature final : public ObservedModel {
    Q_OBJECT

public:
    using ObservedModel::ObservedModel;
    /// Stores one setting in the application's defaults (the model installs it).
    using SettingWriter = std::function<void(std::string_view key, platform::PlistValue value)>;
    void setSettingWriter(SettingWriter writer) { writeSetting_ = std::move(writer); }

    /// The page of the section when it was built from the document of the revision; none otherwise.
    const HubPage* currentPage(SidebarItem section, std::optional<std::int64_t> documentRevision) const;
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
        assign<false>(Property::hubPages, hubPages_, std::move(value), &HubsFeature::hubPagesChanged);
    }
    template <class F>
    void mutateHubPages(F&& change) {
        mutate(Property::hubPages, hubPages_, std::forward<F>(change), &HubsFeature::hubPagesChanged);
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
    }
    template <class F>
    void mutateHubSelection(F&& change) {
        mutate(Property::hubSelection, hubSelection_, std::forward<F>(change), &HubsFeature::hubSelectionChanged);
    }
    const std::map<SidebarItem, std::set<std::string>>& hubChosen() const { return hubChosen_; }
    void setHubChosen(std::map<SidebarItem, std::set<std::string>> value) {
        assign<true>(Property::hubChosen, hubChosen_, std::move(value), &HubsFeature::hubChosenChanged);
    }
    template <class F>
    void mutateHubChosen(F&& change) {
        mutate(Property::hubChosen, hubChosen_, std::forward<F>(change), &HubsFeature::hubChosenChanged);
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
    void hubPagesChanged();
    void hubLiveChanged();
    void hubSelectionChanged();
    void hubChosenChanged();
    void systemDataSelectionChanged();
    void developerSelectionChanged();
    void appleDataSelectionChanged();

private:
    SettingWriter writeSetting_;
    std::map<SidebarItem, HubPage> hubPages_;
    HubLive hubLive_;
    std::map<SidebarItem, std::set<std::string>> hubSelection_;
    std::map<SidebarItem, std::set<std::string>> hubChosen_;
    std::optional<BreakdownRowKey> systemDataSelection_;
    std::optional<BreakdownRowKey> developerSelection_;
    std::optional<BreakdownRowKey> appleDataSelection_;
};

}  // namespace app

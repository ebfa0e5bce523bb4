#include "app/model/HubsFeature.h"

#include "app/model/HubControlsPresenter.h"

namespace app {

const HubPage* HubsFeature::currentPage(SidebarItem section, std::optional<std::int64_t> documentRevision) const {
    if (!documentRevision) return nullptr;
    const auto found = hubPages_.find(section);
    if (found == hubPages_.end() || found->second.revision != *documentRevision) return nullptr;
    return &found->second;
}

std::vector<HubRow> HubsFeature::chosenHubRows(SidebarItem section,
                                               std::optional<std::int64_t> documentRevision) const {
    const HubPage* page = currentPage(section, documentRevision);
    const auto chosen = hubChosen_.find(section);
    if (!page || chosen == hubChosen_.end()) return {};
    std::vector<HubRow> rows;
    for (const HubRow* row : HubControlsPresenter::chosenRows(page->rows, chosen->second)) rows.push_back(*row);
    return rows;
}

void HubsFeature::setHubRowsChosen(const std::vector<HubRow>& rows, bool chosen, SidebarItem section) {
    mutateHubChosen([&](std::map<SidebarItem, std::set<std::string>>& all) {
        auto& ids = all[section];
        for (const HubRow& row : rows)
            for (const HubRow* removable : HubRow::removals(row)) {
                if (chosen)
                    ids.insert(removable->id);
                else
                    ids.erase(removable->id);
            }
    });
}

void HubsFeature::setLargeFileLimits(std::uint64_t minSize, std::int64_t years) {
    if (hubLive_.largeFiles.minSize == minSize && hubLive_.largeFiles.years == years) return;
    if (writeSetting_) LargeFileLimits::save(writeSetting_, minSize, years);
    mutateHubLive([&](HubLive& live) {
        live.largeFiles = LargeFileLimits{minSize, years};
        ++live.revision;
    });
}

}  // namespace app

/*
 * Answers which hub rows are shown, selected and chosen, and turns rows into a cleanup review.
 * Pages are handed out only while their revision matches the document's, and their rows are found
 * by id in a flattened list that is cached for each section. Selection and choice are kept as ids,
 * so they are matched against the present rows on each read. Both ways into a review end in
 * reviewHubRemovals, which sorts the removals by kind, starts the review and only then attaches
 * the notes.
 */
#include "app/model/HubsFeature.h"

#include <functional>
#include <unordered_set>

#include "app/model/AppModel.h"
#include "support/Hash.h"

namespace app {

namespace {

// No document is kept apart from revision 0, which pages built without a document carry;
// currentPage then finds no page instead of matching one of those.
std::optional<std::int64_t> documentRevisionOf(const AppModel& model) {
    const auto& document = model.scan().document();
    if (!document) return std::nullopt;
    return document->revision;
}

}  // namespace

std::size_t HubRemovalHash::operator()(const HubRemoval& removal) const {
    // Starting from the kind of removal keeps different kinds with the same numbers apart.
    std::size_t seed = removal.value.index();
    std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, HubRemoval::Items>) {
                for (const std::int64_t index : value.indexes) support::hashField(seed, index);
            } else if constexpr (std::is_same_v<T, cleanup::CleanupPart>) {
                // Only the item and the node are hashed. Equal parts still hash alike, as the map
                // requires, and parts that differ elsewhere merely share a bucket.
                support::hashField(seed, value.itemIndex);
                support::hashField(seed, value.node.value);
            } else {
                support::hashField(seed, value.identityKey());
                support::hashField(seed, value.path);
            }
        },
        removal.value);
    return seed;
}

// ---- pages ----

const HubPage* HubsFeature::currentPage(SidebarItem section, std::optional<std::int64_t> documentRevision) const {
    if (!documentRevision) return nullptr;
    const auto found = hubPages_.find(section);
    // A page built for another revision is held back, not deleted, so callers must be ready for a
    // null answer after a new scan.
    if (found == hubPages_.end() || found->second.revision != *documentRevision) return nullptr;
    return &found->second;
}

const HubPage* HubsFeature::hubPage(const AppModel& model, SidebarItem section) const {
    return currentPage(section, documentRevisionOf(model));
}

// These are the sections with a case in isHubPageLoading, so a section added to one list usually
// belongs in the other.
bool HubsFeature::hasToolData(SidebarItem section) {
    return section == SidebarItem::xcode || section == SidebarItem::docker || section == SidebarItem::aiModels;
}

bool HubsFeature::isHubPageLoading(SidebarItem section) const {
    switch (section) {
        case SidebarItem::xcode:
            return hubLive_.simulators.isLoading;
        case SidebarItem::docker:
            return hubLive_.docker.isLoading;
        case SidebarItem::aiModels:
            return hubLive_.isLoadingOllama;
        default:
            return false;
    }
}

void HubsFeature::setLargeFileLimits(std::uint64_t minSize, std::int64_t years) {
    // Unchanged limits return early, so they neither write the settings nor raise the revision.
    if (hubLive_.largeFiles.minSize == minSize && hubLive_.largeFiles.years == years) return;
    // With no writer set, the new limits last only as long as this object holds them.
    if (writeSetting_) LargeFileLimits::save(writeSetting_, minSize, years);
    mutateHubLive([&](HubLive& live) {
        live.largeFiles = LargeFileLimits{minSize, years};
        ++live.revision;
    });
}

// ---- selection and choice ----

const std::vector<const HubRow*>& HubsFeature::flattenedRows(SidebarItem section) const {
    auto& cached = flattened_[section];
    // The cached pointers lead to rows inside hubPages_, so a change to the pages has to raise
    // pagesGeneration_; otherwise this would hand out pointers to rows that are gone.
    if (cached.first != pagesGeneration_) {
        const auto page = hubPages_.find(section);
        cached.second = page == hubPages_.end() ? std::vector<const HubRow*>{} : HubRow::flattenAll(page->second.rows);
        cached.first = pagesGeneration_;
    }
    return cached.second;
}

std::vector<HubRow> HubsFeature::rowsWithIDs(SidebarItem section, std::optional<std::int64_t> documentRevision,
                                             const std::map<SidebarItem, std::set<std::string>>& sets,
                                             bool removalsOnly) const {
    // flattenedRows doesn't look at the revision, so stale pages have to be turned away here
    // first.
    if (!currentPage(section, documentRevision)) return {};
    const auto set = sets.find(section);
    if (set == sets.end() || set->second.empty()) return {};
    std::vector<HubRow> rows;
    // The views refer to the ids in the page's own rows, which stay put during the loop; ids of
    // the copies in rows would move as that list grows.
    std::unordered_set<std::string_view> seen;
    for (const HubRow* row : flattenedRows(section)) {
        if (removalsOnly && !row->removal) continue;
        // An id is marked as seen only if it was asked for, and the result follows the order of
        // the page, not that of the set.
        if (set->second.contains(row->id) && seen.insert(row->id).second) rows.push_back(*row);
    }
    return rows;
}

std::vector<HubRow> HubsFeature::selectedHubRows(const AppModel& model, SidebarItem section) const {
    return rowsWithIDs(section, documentRevisionOf(model), hubSelection_, false);
}

std::vector<HubRow> HubsFeature::chosenHubRows(const AppModel& model, SidebarItem section) const {
    return rowsWithIDs(section, documentRevisionOf(model), hubChosen_, true);
}

std::vector<HubRow> HubsFeature::chosenHubRows(SidebarItem section,
                                               std::optional<std::int64_t> documentRevision) const {
    return rowsWithIDs(section, documentRevision, hubChosen_, true);
}

std::vector<HubRow> HubsFeature::hubRowsForCleanup(const AppModel& model, SidebarItem section) const {
    if (!hubPage(model, section)) return {};
    const auto set = hubSelection_.find(section);
    if (set == hubSelection_.end() || set->second.empty()) return {};
    // Each selected row stands for its removal rows; the first occurrence of an id is kept.
    std::vector<HubRow> rows;
    // Selecting a group with removable children A and B together with A itself gives A and B, each
    // once.
    std::unordered_set<std::string_view> seen;
    const auto& flat = flattenedRows(section);
    for (std::size_t i = 0; i < flat.size(); ++i) {
        if (!set->second.contains(flat[i]->id)) continue;
        for (const HubRow* removable : HubRow::removals(*flat[i]))
            if (seen.insert(removable->id).second) rows.push_back(*removable);
    }
    return rows;
}

void HubsFeature::setHubRowsChosen(const std::vector<HubRow>& rows, bool chosen, SidebarItem section) {
    mutateHubChosen([&](std::map<SidebarItem, std::set<std::string>>& all) {
        // The choice is stored for the removal rows, never for a row that merely stands for them,
        // and both adding and erasing an id twice do no harm.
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

bool HubsFeature::toggleHubChoice(const AppModel& model, SidebarItem section) {
    const auto rows = hubRowsForCleanup(model, section);
    // False tells the caller that nothing was changed, either because the selection has nothing to
    // remove or because the model is busy.
    if (rows.empty()) return false;
    if (model.scan().activity() != Activity::idle) return false;
    const auto chosen = hubChosen_.find(section);
    // With one of three rows chosen the toggle chooses all three, and only when all three are
    // chosen does it clear them.
    const bool allChosen = chosen != hubChosen_.end() && std::all_of(rows.begin(), rows.end(), [&](const HubRow& row) {
                               return chosen->second.contains(row.id);
                           });
    setHubRowsChosen(rows, !allChosen, section);
    return true;
}

// ---- review ----

std::vector<HubRow> HubsFeature::removingDuplicateHubRows(std::vector<HubRow> rows) {
    // Holds copies of the ids, not views, because the rows are moved away while the loop still
    // compares against them.
    std::unordered_set<std::string> seen;
    std::vector<HubRow> kept;
    kept.reserve(rows.size());
    for (HubRow& row : rows)
        if (seen.insert(row.id).second) kept.push_back(std::move(row));
    return kept;
}

std::string HubsFeature::hubCleanupTitle(const std::vector<HubRow>& rows) {
    // A single row that runs a command is enough, as "Move to Trash" would then not be true of the
    // whole selection.
    const bool command = std::any_of(rows.begin(), rows.end(), [](const HubRow& row) { return row.usesCommand; });
    return command ? "Clean Up\u2026" : "Move to Trash\u2026";
}

void HubsFeature::reviewHubRows(AppModel& model, const std::vector<HubRow>& rows) const {
    std::vector<HubRow> removable;
    for (const HubRow& row : rows)
        if (row.removal) removable.push_back(row);
    // Duplicates go before the notes are gathered, so the first row with an id supplies the note.
    // Where two different rows have equal removals, the later note replaces the earlier.
    removable = removingDuplicateHubRows(std::move(removable));
    HubRemovalNotes notes;
    std::vector<HubRemoval> removals;
    removals.reserve(removable.size());
    for (const HubRow& row : removable) {
        if (row.note) notes.insert_or_assign(*row.removal, *row.note);
        removals.push_back(*row.removal);
    }
    reviewHubRemovals(model, removals, notes);
}

void HubsFeature::reviewHubAction(AppModel& model, const HubPageAction& action) const {
    HubRemovalNotes notes;
    if (action.note)
        for (const HubRemoval& removal : action.removals) notes.insert_or_assign(removal, *action.note);
    reviewHubRemovals(model, action.removals, notes);
}

void HubsFeature::reviewHubRemovals(AppModel& model, const std::vector<HubRemoval>& removals,
                                    const HubRemovalNotes& notes) {
    std::vector<std::int64_t> items;
    std::vector<cleanup::CleanupPart> parts;
    std::vector<dev_data::ToolAction> tools;
    std::unordered_map<std::string, std::string> notesByKey;
    // A tool step is named by its joined arguments; two actions whose arguments join alike would
    // name one step, so such a name gets no note at all rather than the other action's.
    std::unordered_map<std::string, std::string> toolIdentities;
    std::unordered_set<std::string> ambiguous;
    for (const HubRemoval& removal : removals) {
        const auto found = notes.find(removal);
        const std::string* note = found == notes.end() ? nullptr : &found->second;
        // The last removal for a step decides: one without a note also clears a note set before
        // it.
        auto apply = [&](std::string key) {
            if (note)
                notesByKey.insert_or_assign(std::move(key), *note);
            else
                notesByKey.erase(key);
        };
        std::visit(
            [&](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, HubRemoval::Items>) {
                    for (const std::int64_t index : value.indexes) {
                        items.push_back(index);
                        apply(cleanup::itemStepID(index));
                    }
                } else if constexpr (std::is_same_v<T, cleanup::CleanupPart>) {
                    parts.push_back(value);
                    apply(cleanup::partStepID(value.itemIndex, value.node));
                } else {
                    tools.push_back(value);
                    std::string key = value.id();
                    // The first action with this name stays on record, and later ones are compared
                    // with it. The arguments "a b" and "a", "b" both join to "a b", yet they are
                    // different actions.
                    const auto [known, added] = toolIdentities.try_emplace(key, value.identityKey());
                    if (!added && known->second != value.identityKey()) ambiguous.insert(key);
                    // The key is given away last, after the lines above have made their copies.
                    apply(std::move(key));
                }
            },
            removal.value);
    }
    // Done after the loop, since a later removal with the same key could otherwise put a note
    // back.
    for (const std::string& key : ambiguous) notesByKey.erase(key);

    const auto& before = model.cleanup().review();
    // The id is copied because the reference above leads to the model's own review, which the next
    // call may replace.
    const std::optional<std::string> previous = before ? std::optional<std::string>(before->id) : std::nullopt;
    model.beginCleanupReview(std::move(items), std::move(parts), std::move(tools));
    const auto& after = model.cleanup().review();
    // If no review was started, or the one from before is still there, the notes don't belong to
    // it and are dropped.
    if (!after || after->id == previous) return;
    std::map<std::string, std::string> ordered(notesByKey.begin(), notesByKey.end());
    model.cleanup().mutateReview([&](std::optional<CleanupReview>& review) { review->notes = std::move(ordered); });
}

void HubsFeature::openApplication(const AppModel& model, const std::string& bundleID) {
    // An environment may leave this unset, and the request then does nothing.
    const auto& open = model.environment().hubs.openApplication;
    if (open) open(bundleID);
}

}  // namespace app

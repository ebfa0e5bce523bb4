/*
 * Turns the stored hub pages and each page's sets of selected and chosen row ids into ordered
 * lists of rows, and turns rows or a page action into a request for a cleanup review. A row query
 * first checks that the page was built from the wanted document revision, then resolves the ids to
 * positions in a flattened copy of the page's tree, and reads the rows at those positions. The
 * flattened pages and the positions are caches filled inside const methods without a lock, and
 * they hold only while the generation counters match, so pages and sets have to change through the
 * mutators that raise those counters. Both review paths end in one method that emits a signal and
 * removes nothing itself.
 */
#include "app/hubs/HubsFeature.h"

#include <functional>
#include <unordered_set>

#include "app/cleanup/CleanupFeature.h"
#include "app/core/FeatureServices.h"
#include "app/scan/ScanFeature.h"
#include "support/Hash.h"
#include "support/Translation.h"

namespace app {

namespace {

std::optional<std::int64_t> documentRevisionOf(const ScanFeature& scan) {
    const auto& document = scan.document();
    if (!document) return std::nullopt;
    return document->revision;
}

}  // namespace

std::size_t HubRemovalHash::operator()(const HubRemoval& removal) const {
    // Starting from the alternative's index keeps the kind of removal in the hash; an empty list
    // of item indexes hashes to that number alone.
    std::size_t seed = removal.value.index();
    std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, HubRemoval::Items>) {
                for (const std::int64_t index : value.indexes) support::hashField(seed, index);
            } else if constexpr (std::is_same_v<T, cleanup::CleanupPart>) {
                support::hashField(seed, value.itemIndex);
                support::hashField(seed, value.node.value);
            } else {
                support::hashField(seed, value->identityKey());
                support::hashField(seed, value->path);
            }
        },
        removal.value);
    return seed;
}

HubsFeature::HubsFeature(FeatureServices& services, const HubsEnvironment& environment, const ScanFeature& scan,
                         const SettingsFeature& settings, const MapToolsFeature& mapTools)
    : services_(services), environment_(environment), scan_(scan), settings_(settings), mapTools_(mapTools) {}

std::optional<std::int64_t> HubsFeature::documentRevision() const {
    return documentRevisionOf(scan_);
}

// ---- pages ----

const HubPage* HubsFeature::currentPage(SidebarItem section, std::optional<std::int64_t> documentRevision) const {
    // Without a document no page counts as current, even if one is still stored.
    if (!documentRevision) return nullptr;
    const auto found = hubPages_.find(section);
    if (found == hubPages_.end() || found->second.revision != *documentRevision) return nullptr;
    return &found->second;
}

const HubPage* HubsFeature::hubPage(SidebarItem section) const {
    return currentPage(section, documentRevision());
}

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
    // Returning early for equal limits avoids a settings write and a raised live revision, which
    // would make the result of a running build be discarded.
    if (hubLive_.largeFiles.minSize == minSize && hubLive_.largeFiles.years == years) return;
    LargeFileLimits::save(
        [this](std::string_view key, const platform::PlistValue& value) { services_.writeSetting(key, value); },
        minSize, years);
    mutateHubLive([&](HubLive& live) {
        live.largeFiles = LargeFileLimits{minSize, years};
        ++live.revision;
    });
}

// ---- selection and choice ----

namespace {

// Appends the row and its descendants depth first, keeping `ends` parallel to `rows`. For A with
// children B and C, where C has child D, the rows are A, B, C, D and the ends 4, 2, 4, 4: the
// subtree of the row at i is the half-open range from i to ends[i].
void flatten(const HubRow& row, std::vector<const HubRow*>& rows, std::vector<std::size_t>& ends) {
    const std::size_t at = rows.size();
    rows.push_back(&row);
    // A placeholder, since the end is known only after the children have been appended; it is set
    // through the index because the recursion may reallocate the vector.
    ends.push_back(0);
    if (row.children)
        for (const HubRow& child : *row.children) flatten(child, rows, ends);
    ends[at] = rows.size();
}

}  // namespace

const HubsFeature::FlatPage& HubsFeature::flatPage(SidebarItem section) const {
    FlatPage& flat = flattened_[section];
    // A fresh cache entry has generation 0, as the counter has before any page is stored, so a
    // match at 0 does not prove that the entry was filled. The entry holds pointers and string
    // views into the stored rows, which is why a change of the pages has to invalidate it.
    if (flat.generation == pagesGeneration_ && pagesGeneration_ != 0) return flat;
    flat = FlatPage{};
    flat.generation = pagesGeneration_;
    const auto page = hubPages_.find(section);
    if (page == hubPages_.end()) return flat;
    for (const HubRow& row : page->second.rows) flatten(row, flat.rows, flat.subtreeEnd);
    flat.firstPosition.reserve(flat.rows.size());
    // try_emplace keeps the position already there, so a repeated id stays mapped to its first row
    // and only sets the flag.
    for (std::size_t i = 0; i < flat.rows.size(); ++i)
        if (!flat.firstPosition.try_emplace(flat.rows[i]->id, i).second) flat.duplicateIDs = true;
    flat.sortedIDs.assign(flat.firstPosition.begin(), flat.firstPosition.end());
    std::sort(flat.sortedIDs.begin(), flat.sortedIDs.end());
    return flat;
}

const std::vector<std::size_t>& HubsFeature::positionsOf(SidebarItem section,
                                                         std::optional<std::int64_t> documentRevision,
                                                         bool chosen) const {
    // The method returns a reference, so the empty answer needs an object that outlives the call.
    static const std::vector<std::size_t> none;
    // The caches are keyed by generation and know nothing of document revisions, so this check
    // must come before any cached answer is returned.
    if (!currentPage(section, documentRevision)) return none;
    const auto& sets = chosen ? hubChosen_ : hubSelection_;
    const auto set = sets.find(section);
    if (set == sets.end() || set->second.empty()) return none;
    // The flag in the key keeps the selected and the chosen positions of one page apart, so asking
    // for one does not overwrite the other.
    Positions& cached = positions_[{section, chosen}];
    if (cached.pagesGeneration == pagesGeneration_ && cached.setsGeneration == setsGeneration_) return cached.positions;
    const FlatPage& flat = flatPage(section);
    cached.pagesGeneration = pagesGeneration_;
    cached.setsGeneration = setsGeneration_;
    cached.positions.clear();
    cached.positions.reserve(std::min(set->second.size(), flat.rows.size()));
    // Looking ids up costs one hash search each plus a sort, while the walk below passes over the
    // page's ids. With 1000 distinct ids on the page, 10 ids are looked up (160 < 1000) and 100
    // are walked (1600 is not). Ids that are not on the page are dropped either way.
    if (set->second.size() * 16 < flat.sortedIDs.size()) {
        // A few ids: looked up one by one.
        for (const std::string& id : set->second)
            if (const auto found = flat.firstPosition.find(id); found != flat.firstPosition.end())
                cached.positions.push_back(found->second);
        // The set yields its ids in string order, but callers rely on positions in page order.
        std::sort(cached.positions.begin(), cached.positions.end());
        return cached.positions;
    }
    // Many: the set and the page's ids, both in order, walked side by side, marking positions.
    std::vector<char> marked(flat.rows.size(), 0);
    auto id = set->second.begin();
    auto row = flat.sortedIDs.begin();
    while (id != set->second.end() && row != flat.sortedIDs.end()) {
        // The smaller side advances: an id below the current row's id cannot occur later in the
        // sorted list, so it is not on this page.
        const int order = std::string_view(*id).compare(row->first);
        if (order < 0) {
            ++id;
        } else if (order > 0) {
            ++row;
        } else {
            marked[row->second] = 1;
            ++id;
            ++row;
        }
    }
    // Reading the marks from front to back gives ascending positions without another sort.
    for (std::size_t i = 0; i < marked.size(); ++i)
        if (marked[i]) cached.positions.push_back(i);
    return cached.positions;
}

std::vector<const HubRow*> HubsFeature::selectedHubRows(SidebarItem section) const {
    const auto& positions = positionsOf(section, documentRevision(), false);
    std::vector<const HubRow*> rows;
    rows.reserve(positions.size());
    const FlatPage& flat = flatPage(section);
    for (const std::size_t at : positions) rows.push_back(flat.rows[at]);
    return rows;
}

std::vector<const HubRow*> HubsFeature::chosenRows(SidebarItem section,
                                                   std::optional<std::int64_t> documentRevision) const {
    const auto& positions = positionsOf(section, documentRevision, true);
    std::vector<const HubRow*> rows;
    rows.reserve(positions.size());
    const FlatPage& flat = flatPage(section);
    // A chosen id may belong to a row without a removal; it stays in the set but is left out here.
    for (const std::size_t at : positions)
        if (flat.rows[at]->removal) rows.push_back(flat.rows[at]);
    return rows;
}

std::vector<const HubRow*> HubsFeature::chosenHubRows(SidebarItem section) const {
    return chosenRows(section, documentRevision());
}

// Returns copies, so unlike the pointer overload the result stays usable after the pages change.
std::vector<HubRow> HubsFeature::chosenHubRows(SidebarItem section,
                                               std::optional<std::int64_t> documentRevision) const {
    std::vector<HubRow> rows;
    for (const HubRow* row : chosenRows(section, documentRevision)) rows.push_back(*row);
    return rows;
}

std::vector<const HubRow*> HubsFeature::hubRowsForCleanup(SidebarItem section) const {
    return hubRowsForCleanup(section, documentRevision());
}

std::vector<const HubRow*> HubsFeature::hubRowsForCleanup(SidebarItem section,
                                                          std::optional<std::int64_t> documentRevision) const {
    const auto& positions = positionsOf(section, documentRevision, false);
    if (positions.empty()) return {};
    const FlatPage& flat = flatPage(section);
    // A selected row stands for its removal rows, which are the rows of its stretch of the
    // flattened page; a selected row inside an earlier one's stretch adds nothing new.
    std::vector<const HubRow*> rows;
    std::unordered_set<std::string_view> seen;
    std::size_t covered = 0;
    for (const std::size_t at : positions) {
        const std::size_t end = flat.subtreeEnd[at];
        // Starting at `covered` skips rows an earlier selection already handled. With positions 0
        // and 2 that both end at 4, the first adds from rows 0 to 3 and the second starts at 4 and
        // adds nothing.
        for (std::size_t i = std::max(at, covered); i < end; ++i) {
            const HubRow* row = flat.rows[i];
            if (!row->removal) continue;
            // Ids are unique on a page as the builders make it; a page that repeats one keeps its first.
            if (flat.duplicateIDs && !seen.insert(row->id).second) continue;
            rows.push_back(row);
        }
        covered = std::max(covered, end);
    }
    return rows;
}

void HubsFeature::setHubRowsChosen(const std::vector<HubRow>& rows, bool chosen, SidebarItem section) {
    mutateHubChosen([&](std::map<SidebarItem, std::set<std::string>>& all) {
        auto& ids = all[section];
        // A parent row stands for its removable rows, so those ids go into the set rather than the
        // parent's own; inserting a present id or erasing an absent one changes nothing.
        for (const HubRow& row : rows)
            for (const HubRow* removable : HubRow::removals(row)) {
                if (chosen)
                    ids.insert(removable->id);
                else
                    ids.erase(removable->id);
            }
    });
}

bool HubsFeature::toggleHubChoice(SidebarItem section) {
    const auto rows = hubRowsForCleanup(section, documentRevision());
    if (rows.empty()) return false;
    if (scan_.activity() != Activity::idle) return false;
    const auto chosen = hubChosen_.find(section);
    // A partly chosen group counts as not chosen: with two of three rows chosen, the first call
    // chooses all three and the next unchooses all three.
    const bool allChosen = chosen != hubChosen_.end() && std::all_of(rows.begin(), rows.end(), [&](const HubRow* row) {
                               return chosen->second.contains(row->id);
                           });
    // The rows are removal rows already, with all their removable descendants among them.
    mutateHubChosen([&](std::map<SidebarItem, std::set<std::string>>& all) {
        auto& ids = all[section];
        for (const HubRow* row : rows) {
            if (allChosen)
                ids.erase(row->id);
            else
                ids.insert(row->id);
        }
    });
    return true;
}

// ---- review ----

std::vector<HubRow> HubsFeature::removingDuplicateHubRows(std::vector<HubRow> rows) {
    // Holds copies of the ids, not views, because the rows are moved from while the set is still
    // in use.
    std::unordered_set<std::string> seen;
    std::vector<HubRow> kept;
    kept.reserve(rows.size());
    for (HubRow& row : rows)
        if (seen.insert(row.id).second) kept.push_back(std::move(row));
    return kept;
}

// One row that uses a command decides the title for the whole list; an empty list gets the trash
// title.
std::string HubsFeature::hubCleanupTitle(const std::vector<const HubRow*>& rows) {
    const bool command = std::any_of(rows.begin(), rows.end(), [](const HubRow* row) { return row->usesCommand; });
    return command ? support::trText("Hubs", "Clean Up\u2026") : support::trText("Hubs", "Move to Trash\u2026");
}

std::string HubsFeature::hubCleanupTitle(const std::vector<HubRow>& rows) {
    std::vector<const HubRow*> pointers;
    pointers.reserve(rows.size());
    for (const HubRow& row : rows) pointers.push_back(&row);
    return hubCleanupTitle(pointers);
}

void HubsFeature::reviewHubRows(const std::vector<HubRow>& rows) {
    // The rows' own removals (not their descendants'), the first row of each id.
    std::unordered_set<std::string_view> seen;
    HubRemovalNotes notes;
    std::vector<HubRemoval> removals;
    for (const HubRow& row : rows) {
        // The removal is tested first, so a row without one does not claim its id, and a later row
        // with the same id and a removal still counts.
        if (!row.removal || !seen.insert(row.id).second) continue;
        // Notes are keyed by removal, not by row, so of two rows with equal removals the later
        // note replaces the earlier.
        if (row.note) notes.insert_or_assign(*row.removal, *row.note);
        removals.push_back(*row.removal);
    }
    reviewHubRemovals(removals, notes);
}

void HubsFeature::reviewHubAction(const HubPageAction& action) {
    HubRemovalNotes notes;
    if (action.note)
        for (const HubRemoval& removal : action.removals) notes.insert_or_assign(removal, *action.note);
    reviewHubRemovals(action.removals, notes);
}

// Sorts the removals into items, parts and tool actions, keeping their order within each kind, and
// translates notes keyed by removal into notes keyed by cleanup step.
void HubsFeature::reviewHubRemovals(const std::vector<HubRemoval>& removals, const HubRemovalNotes& notes) {
    std::vector<std::int64_t> items;
    std::vector<cleanup::CleanupPart> parts;
    std::vector<dev_data::ToolAction> tools;
    std::map<std::string, std::string> notesByKey;
    // A tool step is named by its joined arguments; two actions whose arguments join alike would
    // name one step, so such a name gets no note at all rather than the other action's.
    std::unordered_map<std::string, std::string> toolIdentities;
    std::unordered_set<std::string> ambiguous;
    for (const HubRemoval& removal : removals) {
        const auto found = notes.find(removal);
        const std::string* note = found == notes.end() ? nullptr : &found->second;
        // The last removal that names a step decides its note: one without a note erases what an
        // earlier one left under the same key.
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
                    // One removal can cover several items; indexes 4 and 9 become two items and
                    // two step keys, each with its own copy of the note.
                    for (const std::int64_t index : value.indexes) {
                        items.push_back(index);
                        apply(cleanup::itemStepID(index));
                    }
                } else if constexpr (std::is_same_v<T, cleanup::CleanupPart>) {
                    parts.push_back(value);
                    apply(cleanup::partStepID(value.itemIndex, value.node));
                } else {
                    tools.push_back(*value);
                    std::string key = value->id();
                    // The first action under a key records its identity. The same action met again
                    // compares equal and keeps its note; a different identity under that key marks
                    // it ambiguous.
                    const auto [known, added] = toolIdentities.try_emplace(key, value->identityKey());
                    if (!added && known->second != value->identityKey()) ambiguous.insert(key);
                    apply(std::move(key));
                }
            },
            removal.value);
    }
    // Done after the loop, because a later removal with the same key could otherwise put a note
    // back.
    for (const std::string& key : ambiguous) notesByKey.erase(key);

    Q_EMIT cleanupReviewRequested(std::move(items), std::move(parts), std::move(tools), std::move(notesByKey));
}

void HubsFeature::openApplication(const std::string& bundleID) const {
    const auto& open = environment_.openApplication;
    // The seam may be left empty, and calling an empty std::function throws.
    if (open) open(bundleID);
}

}  // namespace app

#include "moc_HubsFeature.cpp"

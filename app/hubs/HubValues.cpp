/*
 * Walks and sorts trees of hub rows, and reads and writes the limits of the large and old files
 * page. The walks share one depth-first recursion pattern and return pointers into the caller's
 * tree, so only the sorts copy or move rows. Stored limits pass through a whole-number filter and
 * then a check against the offered choices, and a value that fails either leaves the default in
 * place.
 */
#include "app/hubs/HubValues.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace app {

namespace {

// The parent is pushed before its children, so the list reads top to bottom as a fully expanded
// table. The pointers also go stale when a `children` vector in the tree is reordered or resized.
void appendFlattened(const HubRow& row, std::vector<const HubRow*>& into) {
    into.push_back(&row);
    if (!row.children) return;
    for (const HubRow& child : *row.children) appendFlattened(child, into);
}

void appendRemovals(const HubRow& row, std::vector<const HubRow*>& into) {
    if (row.removal) into.push_back(&row);
    if (!row.children) return;
    for (const HubRow& child : *row.children) appendRemovals(child, into);
}

/// A stored number as a whole value: an integer, or a real without a fraction that fits.
std::optional<std::int64_t> wholeNumber(const std::optional<platform::PlistValue>& stored) {
    if (!stored) return std::nullopt;
    if (const auto* integer = stored->integer()) return *integer;
    if (const auto* real = stored->real()) {
        if (!std::isfinite(*real) || std::trunc(*real) != *real) return std::nullopt;
        // The bounds lie just inside the signed 64-bit range (about 9.22e18), because casting a
        // real outside that range is undefined. The finite test above is needed as well, since
        // truncating infinity gives infinity again and would pass as whole.
        if (*real < -9.2e18 || *real > 9.2e18) return std::nullopt;
        return static_cast<std::int64_t>(*real);
    }
    return std::nullopt;
}

}  // namespace

std::vector<const HubRow*> HubRow::flattened(const HubRow& row) {
    std::vector<const HubRow*> rows;
    appendFlattened(row, rows);
    return rows;
}

std::vector<const HubRow*> HubRow::flattenAll(const std::vector<HubRow>& rows) {
    std::vector<const HubRow*> all;
    for (const HubRow& row : rows) appendFlattened(row, all);
    return all;
}

std::vector<const HubRow*> HubRow::removals(const HubRow& row) {
    std::vector<const HubRow*> rows;
    appendRemovals(row, rows);
    return rows;
}

void HubRow::sortLargestFirst(std::vector<HubRow>& rows) {
    // The order is found on small pairs; each row is then moved once.
    std::vector<std::pair<std::uint64_t, std::size_t>> order;
    order.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) order.emplace_back(rows[i].bytes, i);
    // Sizes 5, 9, 5 give the index order 1, 0, 2: the larger one leads and the two equal ones stay
    // as they were.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<HubRow> sorted;
    sorted.reserve(rows.size());
    // Each index occurs once in `order`, so no row is moved from twice.
    for (const auto& entry : order) sorted.push_back(std::move(rows[entry.second]));
    rows = std::move(sorted);
}

support::Date HubRow::sortDate(const HubRow& row) {
    return row.date.value_or(distantPast);
}

HubRow HubRow::sortingChildren(const HubRow& row, const std::vector<Comparison>& comparisons) {
    HubRow sorted = row;
    if (!sorted.children) return sorted;
    // Deeper levels are sorted first, then this one. The row passed in is only copied, never
    // compared.
    for (HubRow& child : *sorted.children) child = sortingChildren(child, comparisons);
    std::stable_sort(sorted.children->begin(), sorted.children->end(), [&](const HubRow& a, const HubRow& b) {
        for (const auto& compare : comparisons) {
            const auto order = compare(a, b);
            if (order != 0) return order < 0;
        }
        return false;
    });
    return sorted;
}

LargeFileLimits LargeFileLimits::load(const platform::UserDefaults& defaults) {
    LargeFileLimits limits;
    // The sign is tested before the cast to unsigned, which would turn a negative number into a
    // huge one.
    if (const auto size = wholeNumber(defaults.object(minSizeKey)); size && *size > 0) {
        const auto value = static_cast<std::uint64_t>(*size);
        // The first choice equals the default of `minSize`, so it needs no assignment; the two
        // must stay equal. A stored 2'000'000'000 is taken, while 3'000'000'000 isn't a choice and
        // leaves 500'000'000.
        if (value != sizeChoices[0] &&
            std::find(std::begin(sizeChoices), std::end(sizeChoices), value) != std::end(sizeChoices))
            limits.minSize = value;
    }
    if (const auto years = wholeNumber(defaults.object(yearsKey));
        years && std::find(std::begin(yearChoices), std::end(yearChoices), *years) != std::end(yearChoices))
        limits.years = *years;
    return limits;
}

void LargeFileLimits::save(const std::function<void(std::string_view key, platform::PlistValue value)>& write,
                           std::uint64_t minSize, std::int64_t years) {
    // Every size choice fits a signed 64-bit number, the form the property list stores.
    write(minSizeKey, platform::PlistValue{static_cast<std::int64_t>(std::min<std::uint64_t>(minSize, INT64_MAX))});
    write(yearsKey, platform::PlistValue{years});
}

HubLive HubLive::initial(const platform::UserDefaults& defaults) {
    HubLive live;
    live.largeFiles = LargeFileLimits::load(defaults);
    return live;
}

}  // namespace app

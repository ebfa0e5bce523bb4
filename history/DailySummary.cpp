/*
 * Builds the daily summary by pairing a size record with an earlier one of the same root and
 * listing what each group gained or lost. dailySummary starts from the newest stored record and
 * summaryWith from a record the caller holds; both go through comparisonWith to find the partner
 * and summaryOf to turn the pair into lines. Finding no partner is not an error: the summary then
 * has a date and nothing else. Store failures are passed on unchanged.
 */
#include "history/DailySummary.h"

#include <algorithm>

#include "history/AlertPolicy.h"
#include "history/HistoryStore.h"

namespace history {

namespace json = support::json;
using change_tracking::Comparison;
using change_tracking::SizeRecord;

std::vector<Comparison::GroupChange> DailySummary::notableChanges(const Comparison& comparison,
                                                                  const rules::RuleCatalog& catalog) {
    std::vector<Comparison::GroupChange> out;
    // Taking one off the threshold makes the test inclusive: a growth of 10,000,000,000 passes and
    // 9,999,999,999 does not.
    for (auto& change : comparison.groupChanges(catalog, false))
        if (change.delta(false) > AlertPolicy::growthThreshold - 1) out.push_back(std::move(change));
    // Groups with equal growth keep the order in which groupChanges gave them, so the same
    // comparison lists them the same way each time.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.delta(false) > b.delta(false); });
    return out;
}

namespace {

/// The summary of a comparison: its dates, every group's line and the notable ones.
DailySummary summaryOf(const Comparison& c, const rules::RuleCatalog& catalog) {
    auto lineOf = [](const Comparison::GroupChange& g) {
        return DailySummary::Line{g.group.id, g.group.title, g.delta(false)};
    };
    DailySummary summary;
    summary.measuredAt = c.later().date;
    summary.since = c.earlier().date;
    for (const auto& g : c.groupChanges(catalog, false)) summary.lines.push_back(lineOf(g));
    // Over a longer gap than 172,800 seconds (48 hours) the growth is not that of about a day, so
    // the notable list stays empty while the lines above are still filled.
    if (c.interval() <= AlertPolicy::summaryMaximumSpan)
        for (const auto& g : DailySummary::notableChanges(c, catalog)) summary.notable.push_back(lineOf(g));
    return summary;
}

}  // namespace

Result<std::optional<Comparison>> HistoryStore::comparisonWith(const SizeRecord& later) {
    using R = std::optional<Comparison>;
    // For a record at second 100,000 the cutoff is 100,000 - 64,799 = 35,201, which keeps a record
    // made shortly before from being taken as the partner.
    const support::Date cutoff = later.date.adding(-(AlertPolicy::summaryMinimumSpan - 1));
    auto candidates = recentSizeRecords(SizeRecord::Source::locations, later.root, cutoff, 7);
    if (!candidates) return support::unexpected(candidates.error());
    // Comparison::make can turn a pair down, so up to seven candidates are tried in the order the
    // store returned them, and the first accepted one wins.
    for (auto& candidate : *candidates) {
        if (auto comparison = Comparison::make(std::move(candidate), later)) return R{std::move(*comparison)};
    }
    return R{};
}

Result<std::optional<Comparison>> HistoryStore::summaryComparison(const std::string& root) {
    using R = std::optional<Comparison>;
    auto newest = recentSizeRecords(SizeRecord::Source::locations, root, support::Date{1e300}, 1);
    if (!newest) return support::unexpected(newest.error());
    // This is also the outcome when the one row read does not decode, because recentSizeRecords
    // leaves such rows out.
    if (newest->empty()) return R{};
    return comparisonWith(newest->front());
}

Result<std::optional<DailySummary>> HistoryStore::dailySummary(const std::string& root,
                                                               const rules::RuleCatalog& catalog) {
    using R = std::optional<DailySummary>;
    // The date is read without decoding the record, so a newest record that does not decode still
    // gives a summary with its date instead of none at all.
    auto latest = latestSizeRecordDate(SizeRecord::Source::locations, root);
    if (!latest) return support::unexpected(latest.error());
    if (!*latest) return R{};
    auto comparison = summaryComparison(root);
    if (!comparison) return support::unexpected(comparison.error());
    if (!*comparison) return R{DailySummary{**latest, std::nullopt, {}, {}}};
    return R{summaryOf(**comparison, catalog)};
}

Result<DailySummary> HistoryStore::summaryWith(const SizeRecord& record, const rules::RuleCatalog& catalog) {
    auto comparison = comparisonWith(record);
    if (!comparison) return support::unexpected(comparison.error());
    if (!*comparison) return DailySummary{record.date, std::nullopt, {}, {}};
    return summaryOf(**comparison, catalog);
}

void to_json(json::Json& j, const DailySummary::Line& l) {
    j = json::Json::object();
    j["id"] = l.id;
    j["title"] = l.title;
    j["change"] = l.change;
}

void from_json(const json::Json& j, DailySummary::Line& l) {
    l.id = json::field<std::string>(j, "id");
    l.title = json::field<std::string>(j, "title");
    l.change = json::field<std::int64_t>(j, "change");
}

void to_json(json::Json& j, const DailySummary& s) {
    j = json::Json::object();
    j["measuredAt"] = json::dateValue(s.measuredAt);
    json::putOptional(j, "since", s.since, [](support::Date d) { return json::dateValue(d); });
    json::Json lines = json::Json::array(), notable = json::Json::array();
    for (const auto& l : s.lines) lines.push_back(json::toJson(l));
    for (const auto& l : s.notable) notable.push_back(json::toJson(l));
    j["lines"] = std::move(lines);
    j["notable"] = std::move(notable);
}

void from_json(const json::Json& j, DailySummary& s) {
    s.measuredAt = json::field<support::Date>(j, "measuredAt");
    s.since = json::optionalField<support::Date>(j, "since");
    // Both lists must be present, even if empty, whereas "since" may be missing; to_json writes
    // the two arrays in every case.
    auto array = [&](const char* key) {
        auto it = j.find(key);
        if (it == j.end()) throw json::DecodeError(key, "missing key");
        return json::readArray<DailySummary::Line>(*it);
    };
    s.lines = array("lines");
    s.notable = array("notable");
}

}  // namespace history

/*
 * Builds a SizeRecord from a finished scan. initFromScan seeds and sums the per-rule sizes from
 * the analysis, attributes unreadable folders to rules through the matcher, then lets largeFolders
 * pick the folders to list and the threshold that goes with them. The sizes follow the analysis's
 * catalog while the unreadable entries and the signature follow the matcher's, so both have to
 * come from the same catalog. Rules with unchangedDays get neither sizes nor unreadable entries.
 */
#include <algorithm>
#include <set>

#include "change-tracking/SizeRecord.h"
#include "node-model/DiskScan.h"
#include "platform/fsops/FileOps.h"
#include "rules/RuleAnalysis.h"
#include "rules/RuleMatcher.h"

namespace change_tracking {

using node_model::NodeID;
using node_model::NodeKind;
using Reason = node_model::ScanIssue::Reason;

namespace {

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
    std::uint64_t r = 0;
    return __builtin_add_overflow(a, b, &r) ? UINT64_MAX : r;
}

}  // namespace

// With a limit of 2 and sizes 900, 700, 700 and 500, sizes[2] is 700, so the threshold becomes 701
// and just the 900 folder stays. Keeping one of the tied pair would make the list depend on node
// order.
std::pair<std::map<std::string, std::uint64_t>, std::uint64_t> SizeRecord::largeFolders(
    const node_model::NodeTable& table, std::uint64_t threshold, std::size_t limit) {
    const auto& columns = table.columns();
    const std::size_t count = table.count();
    const std::uint8_t* kinds = columns.kinds.data();
    const std::uint64_t* allocated = columns.allocatedSizes.data();
    const auto directory = node_model::value(NodeKind::directory);

    std::vector<std::uint32_t> kept;
    for (std::size_t i = 1; i < count; ++i) {
        if (kinds[i] == directory && allocated[i] >= threshold) kept.push_back(static_cast<std::uint32_t>(i));
    }
    std::uint64_t used = threshold;
    // The strict comparison also keeps position limit inside sizes, which nth_element and
    // sizes[limit] rely on.
    if (kept.size() > limit) {
        std::vector<std::uint64_t> sizes;
        sizes.reserve(kept.size());
        for (auto i : kept) sizes.push_back(allocated[i]);
        // The size at position `limit` of the descending order, without sorting everything.
        std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(limit), sizes.end(),
                         std::greater<>());
        used = saturatingAdd(sizes[limit], 1);
        std::erase_if(kept, [&](std::uint32_t i) { return allocated[i] < used; });
    }
    std::map<std::string, std::uint64_t> folders;
    // Paths are built for the survivors alone, after the cut by size.
    for (auto i : kept) folders.emplace(table.path(NodeID(i)), allocated[i]);
    return {std::move(folders), used};
}

SizeRecord SizeRecord::initFromScan(const node_model::DiskScan& scan, const rules::RuleAnalysis& analysis,
                                    const rules::RuleMatcher& matcher, bool fullDiskAccess, std::optional<Space> space,
                                    std::uint64_t folderThreshold) {
    SizeRecord record;
    record.date = scan.info.startedAt;
    record.source = Source::scan;
    record.root = scan.info.rootPath;
    if (scan.info.volume) record.volumeUUID = scan.info.volume->volumeUUID;
    record.fullDiskAccess = fullDiskAccess;

    // Per-rule sizes.
    for (const auto& rule : analysis.catalog().rules()) {
        // A zero entry says that the rule was measured and matched nothing; without it the rule
        // would be absent, and a comparison leaves out a rule that one record lacks.
        if (!rule.paths.empty() && !rule.match.unchangedDays) record.rules.try_emplace(rule.id);
    }
    for (const auto& item : analysis.items()) {
        const rules::Rule& rule = item.rule.get();
        if (rule.match.unchangedDays) continue;
        // Also creates the entry of a rule without paths, which the seeding above passes over.
        Size& size = record.rules[rule.id];
        size.allocated = saturatingAdd(size.allocated, item.sizes.allocated);
        size.logical = saturatingAdd(size.logical, item.sizes.logical);
        if (size.items < INT64_MAX) ++size.items;
    }

    // Unreadable folders.
    const auto& catalogRules = matcher.catalog().rules();
    std::vector<std::string> unreadableFolders;
    std::map<std::string, std::set<std::string>> perRule;
    for (const auto& issue : scan.info.issues) {
        if (!node_model::isUnreadable(issue.reason)) continue;
        if (issue.node.value >= scan.tree.count()) continue;
        std::string path = scan.tree.path(issue.node);
        if (issue.reason == Reason::hiddenOrRemoved) {
            // Dropped just when the file system reports the path as missing; another status error,
            // such as denied access, keeps the folder listed.
            if (auto status = platform::statusAtPath(path); !status && status.error().isMissing()) continue;
        }
        unreadableFolders.push_back(path);
        auto step = matcher.cursorForPath(path);
        std::set<std::int64_t> hidden = matcher.liveRuleIndices(step.cursor);
        // The rule matching the folder itself may also be among the live ones; the set counts it
        // once.
        if (step.ruleIndex) hidden.insert(*step.ruleIndex);
        for (auto index : hidden) {
            if (index < 0 || static_cast<std::size_t>(index) >= catalogRules.size()) continue;
            const auto& rule = catalogRules[static_cast<std::size_t>(index)];
            if (rule.match.unchangedDays) continue;
            perRule[rule.id].insert(path);
        }
    }
    for (const auto& [id, paths] : perRule) record.unreadable.emplace(id, Unreadable::fingerprintOf(paths));
    std::sort(unreadableFolders.begin(), unreadableFolders.end(), [](const std::string& a, const std::string& b) {
        auto ka = rules::unicodeKey(a), kb = rules::unicodeKey(b);
        return ka != kb ? ka < kb : a < b;
    });
    // Assigned even when empty, which is distinct from a record that has no such list.
    record.unreadableFolders = std::move(unreadableFolders);

    record.catalog = catalogSignature(catalogRules);
    auto [folders, threshold] = largeFolders(scan.tree, folderThreshold, folderLimit);
    record.folders = std::move(folders);
    record.folderThreshold = threshold;
    record.space = space;
    record.duration = scan.info.duration;
    return record;
}

}  // namespace change_tracking

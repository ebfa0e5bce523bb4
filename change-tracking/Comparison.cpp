/*
 * Pairs two comparable size records and derives what changed between them. `make` takes both
 * records over, then drops each rule whose sizes are equal, sets aside those that cannot be
 * compared and keeps the rest as changes. After that the const methods only read: totals and
 * groups build on the kept rule changes, while folder changes go back to the records' own folder
 * lists. Differences and sums saturate instead of wrapping, and each list of changes is ordered by
 * magnitude first and by Unicode key second.
 */
#include "change-tracking/Comparison.h"

#include <algorithm>
#include <limits>
#include <map>
#include <unordered_map>

#include "rules/PathContext.h"

namespace change_tracking {

namespace {
// Limiting both directions to this value means the negation in clampedDifference cannot overflow.
constexpr std::uint64_t maxChange = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

/// Text order of ids and paths: NFC forms by scalar values; the raw text breaks ties.
bool textBefore(const std::string& keyA, const std::string& keyB) {
    // std::string compares bytes as unsigned values, which for UTF-8 is also scalar order. Both
    // arguments must already be keys from rules::unicodeKey, and the callers break ties by the raw
    // text themselves.
    return keyA < keyB;
}
}  // namespace

std::int64_t clampedDifference(std::uint64_t newValue, std::uint64_t oldValue) noexcept {
    // The smaller count is taken from the larger, so the unsigned subtraction cannot wrap: new 3
    // and old 5 go to the second branch and give -2.
    if (newValue >= oldValue) return static_cast<std::int64_t>(std::min(newValue - oldValue, maxChange));
    return -static_cast<std::int64_t>(std::min(oldValue - newValue, maxChange));
}

std::uint64_t magnitude(std::int64_t change) noexcept {
    // Negating as unsigned keeps INT64_MIN exact (2^63), where negating the signed value would
    // overflow. For -5 it computes 0 - (2^64 - 5), which is 5.
    return change < 0 ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(change)
                      : static_cast<std::uint64_t>(change);
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) noexcept {
    std::int64_t r = 0;
    if (!__builtin_add_overflow(a, b, &r)) return r;
    // An addition overflows only when both operands have the same sign, so the sign of b alone
    // tells which end was passed.
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

std::int64_t Comparison::RuleChange::delta(bool logical) const noexcept {
    return logical ? clampedDifference(after.logical, before.logical)
                   : clampedDifference(after.allocated, before.allocated);
}

std::int64_t Comparison::GroupChange::delta(bool logical) const noexcept {
    std::int64_t sum = 0;
    // Growth and shrinkage cancel out here: deltas of 50 and -20 give 30.
    for (const auto& r : rules) sum = saturatingAdd(sum, r.delta(logical));
    return sum;
}

namespace {

/// Sorts changes by the magnitude of their delta, largest first, ties in text order of the id.
void sortRuleChanges(std::vector<Comparison::RuleChange>& changes, bool logical) {
    // Magnitude and key are worked out once per change, so the comparator does not normalise ids
    // again for each pair.
    struct Keyed {
        std::uint64_t magnitude;
        std::string key;
        Comparison::RuleChange change;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(changes.size());
    for (auto& c : changes) {
        auto m = magnitude(c.delta(logical));
        // The key has to be taken before the change is moved into the vector, because that move
        // empties ruleID.
        auto key = rules::unicodeKey(c.ruleID);
        keyed.push_back({m, std::move(key), std::move(c)});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.magnitude != b.magnitude) return a.magnitude > b.magnitude;
        if (a.key != b.key) return textBefore(a.key, b.key);
        // Two ids that differ only in their Unicode form share a key. The raw text then fixes the
        // order, which std::sort would otherwise leave open.
        return a.change.ruleID < b.change.ruleID;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) changes[i] = std::move(keyed[i].change);
}

}  // namespace

std::optional<Comparison> Comparison::make(SizeRecord earlier, SizeRecord later) {
    if (!SizeRecord::isComparable(earlier, later)) return std::nullopt;
    // From here on only c's records may be read; the parameters have been moved from.
    Comparison c(std::move(earlier), std::move(later));
    std::set<std::string> ids;
    for (const auto& [id, _] : c.earlier_.rules) ids.insert(id);
    for (const auto& [id, _] : c.later_.rules) ids.insert(id);
    for (const auto& id : ids) {
        auto before = c.earlier_.rules.find(id);
        auto after = c.later_.rules.find(id);
        // A rule missing from one record was not measured there. Treating it as zero bytes would
        // show its whole size as growth or loss.
        if (before == c.earlier_.rules.end() || after == c.later_.rules.end()) {
            c.leftOut_.insert(id);
            continue;
        }
        auto ub = c.earlier_.unreadable.find(id);
        auto ua = c.later_.unreadable.find(id);
        bool inBefore = ub != c.earlier_.unreadable.end();
        bool inAfter = ua != c.later_.unreadable.end();
        // Folders were hidden from this rule in only one record, so its two sizes do not cover the
        // same ground.
        if (inBefore != inAfter) {
            c.leftOut_.insert(id);
            continue;
        }
        // Unreadable folders on both sides are acceptable when count and fingerprint agree, since
        // the same part is then missing from both sizes.
        if (inBefore && (ub->second.folders != ua->second.folders ||
                         !rules::unicodeEqual(ub->second.fingerprint, ua->second.fingerprint))) {
            c.leftOut_.insert(id);
            continue;
        }
        // A change in the item count alone is not a change. A rule that differs in just one
        // measure is kept, so its delta in the other measure can be 0.
        if (before->second.allocated == after->second.allocated && before->second.logical == after->second.logical)
            continue;
        c.rules_.push_back(RuleChange{id, before->second, after->second});
    }
    sortRuleChanges(c.rules_, false);
    return c;
}

double Comparison::interval() const noexcept {
    // Negative when the record passed as earlier has the later date; `make` does not put the two
    // in order.
    return later_.date.secondsSince(earlier_.date);
}

std::optional<std::int64_t> Comparison::availableChange() const noexcept {
    if (!earlier_.space || !later_.space) return std::nullopt;
    std::int64_t r = 0;
    // The subtraction overflows only when the two values have opposite signs, so comparing them
    // tells which limit applies.
    if (__builtin_sub_overflow(later_.space->available, earlier_.space->available, &r))
        return later_.space->available > earlier_.space->available ? std::numeric_limits<std::int64_t>::max()
                                                                   : std::numeric_limits<std::int64_t>::min();
    return r;
}

Comparison::Totals Comparison::totals(bool logical) const noexcept {
    Totals t;
    for (const auto& r : rules_) {
        auto d = r.delta(logical);
        // A rule with no change in the chosen measure adds to neither sum. Deltas of 5, -3 and 0
        // give an increase of 5 and a decrease of -3, so decrease keeps its minus sign.
        if (d > 0) t.increase = saturatingAdd(t.increase, d);
        if (d < 0) t.decrease = saturatingAdd(t.decrease, d);
    }
    return t;
}

std::vector<Comparison::GroupChange> Comparison::groupChanges(const rules::RuleCatalog& catalog, bool logical) const {
    std::map<std::string, std::vector<RuleChange>> byGroup;
    const auto& index = catalog.rulesByID();
    const auto& all = catalog.rules();
    for (const auto& change : rules_) {
        auto it = index.find(change.ruleID);
        // The catalog is the caller's and need not list each changed id. The range check comes
        // before the signed index is cast and used.
        if (it == index.end() || it->second < 0 || static_cast<std::size_t>(it->second) >= all.size()) continue;
        byGroup[all[static_cast<std::size_t>(it->second)].group].push_back(change);
    }
    struct Keyed {
        std::uint64_t magnitude;
        std::string key;
        GroupChange change;
    };
    std::vector<Keyed> keyed;
    for (auto& [groupID, changes] : byGroup) {
        auto group = catalog.group(groupID);
        if (!group) continue;
        // rules_ is in order of allocated change, so each group is sorted again for the measure
        // asked for.
        sortRuleChanges(changes, logical);
        GroupChange gc{*group, std::move(changes)};
        // This is the magnitude of the net change: a group with rules at +50 and -50 counts as 0
        // and sorts last, yet stays in the list.
        auto m = magnitude(gc.delta(logical));
        // Braced initialisers are evaluated left to right, so the id is read for the key before gc
        // is moved.
        keyed.push_back({m, rules::unicodeKey(gc.group.id), std::move(gc)});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.magnitude != b.magnitude) return a.magnitude > b.magnitude;
        if (a.key != b.key) return textBefore(a.key, b.key);
        return a.change.group.id < b.change.group.id;
    });
    std::vector<GroupChange> out;
    out.reserve(keyed.size());
    for (auto& k : keyed) out.push_back(std::move(k.change));
    return out;
}

namespace {

/// The prefix of the paths inside a folder: the path and "/", but "/" for "/".
std::string descendantPrefix(const std::string& path) {
    return path == "/" ? path : path + "/";
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::vector<Comparison::FolderChange> Comparison::folderChanges(std::uint64_t minimum) const {
    if (earlier_.source != SizeRecord::Source::scan || later_.source != SizeRecord::Source::scan) return {};

    // Candidates by their NFC form (paths compare as Unicode text).
    struct Candidate {
        std::string path;  ///< as the records spell it (the later one's when both list it)
        std::optional<std::uint64_t> before;
        std::optional<std::uint64_t> after;
    };
    std::map<std::string, Candidate> candidates;
    for (const auto& [path, bytes] : earlier_.folders) {
        auto& c = candidates[rules::unicodeKey(path)];
        c.path = path;
        c.before = bytes;
    }
    for (const auto& [path, bytes] : later_.folders) {
        auto& c = candidates[rules::unicodeKey(path)];
        c.path = path;
        c.after = bytes;
    }

    // Folders unreadable in exactly one of the two records.
    std::set<std::string> earlierUnreadable, laterUnreadable, unreadable;
    if (earlier_.unreadableFolders)
        for (const auto& p : *earlier_.unreadableFolders) earlierUnreadable.insert(rules::unicodeKey(p));
    if (later_.unreadableFolders)
        for (const auto& p : *later_.unreadableFolders) laterUnreadable.insert(rules::unicodeKey(p));
    // Needs sorted input, which the sets provide. A folder unreadable in both records drops out,
    // as it hides the same part each time.
    std::set_symmetric_difference(earlierUnreadable.begin(), earlierUnreadable.end(), laterUnreadable.begin(),
                                  laterUnreadable.end(), std::inserter(unreadable, unreadable.end()));

    auto hiddenByUnreadable = [&](const std::string& key) {
        if (unreadable.empty()) return false;
        if (unreadable.count(key)) return true;
        // An unreadable folder inside the candidate.
        std::string prefix = descendantPrefix(key);
        // Keys that share a prefix stand together in the set, so looking at the first key not
        // below the prefix is enough.
        auto it = unreadable.lower_bound(prefix);
        if (it != unreadable.end() && startsWith(*it, prefix)) return true;
        // The candidate inside an unreadable folder: one of its ancestors (or "/") is listed.
        if (key != "/" && unreadable.count("/")) return true;
        // Starting at 1 skips the leading slash: "/a/b/c" tries "/a" and then "/a/b".
        for (std::size_t slash = key.find('/', 1); slash != std::string::npos; slash = key.find('/', slash + 1)) {
            if (unreadable.count(key.substr(0, slash))) return true;
        }
        return false;
    };

    struct Kept {
        std::string key;
        FolderChange change;
        std::uint64_t magnitude;
    };
    std::vector<Kept> kept;  // in key order (the map's)
    for (auto& [key, c] : candidates) {
        if (hiddenByUnreadable(key)) continue;
        // A folder that one record does not list counts at that record's threshold, not at zero:
        // 500 bytes now against an earlier threshold of 100 is a change of 400.
        std::uint64_t before = c.before.value_or(earlier_.folderThreshold);
        std::uint64_t after = c.after.value_or(later_.folderThreshold);
        std::int64_t change = clampedDifference(after, before);
        std::uint64_t m = magnitude(change);
        if (m < minimum) continue;
        kept.push_back({key, FolderChange{c.path, c.before, c.after, change}, m});
    }

    // A folder goes when a kept folder inside it changed the same way by nine tenths or more of
    // its change. In key order the folders inside a folder follow it as one run.
    std::vector<bool> removed(kept.size(), false);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const std::string prefix = descendantPrefix(kept[i].key);
        const bool grew = kept[i].change.change > 0;
        // Nine or ten times a 63-bit magnitude does not fit in 64 bits. With a folder change of
        // 100, a subfolder change of 90 gives 900 >= 900 and removes the folder, while 89 gives
        // 890 and keeps it.
        const unsigned __int128 nine = static_cast<unsigned __int128>(kept[i].magnitude) * 9;
        // The binary search relies on kept still being in key order. It also steps over siblings
        // such as "/a-b", which sort between "/a" and "/a/".
        auto first = std::lower_bound(kept.begin(), kept.end(), prefix,
                                      [](const Kept& k, const std::string& p) { return k.key < p; });
        for (auto it = first; it != kept.end() && startsWith(it->key, prefix); ++it) {
            // Only "/" is its own prefix, so its run of descendants begins with itself.
            if (&*it == &kept[i]) continue;
            if ((it->change.change > 0) != grew) continue;
            if (static_cast<unsigned __int128>(it->magnitude) * 10 >= nine) {
                // Folders are only marked here, and marked ones still count against their
                // ancestors. If "/a", "/a/b" and "/a/b/c" each grew by 100, only "/a/b/c" remains.
                removed[i] = true;
                break;
            }
        }
    }
    std::vector<Kept> survivors;
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (!removed[i]) survivors.push_back(std::move(kept[i]));
    std::sort(survivors.begin(), survivors.end(), [](const Kept& a, const Kept& b) {
        if (a.magnitude != b.magnitude) return a.magnitude > b.magnitude;
        if (a.key != b.key) return a.key < b.key;
        return a.change.path < b.change.path;
    });
    std::vector<FolderChange> out;
    out.reserve(survivors.size());
    for (auto& s : survivors) out.push_back(std::move(s.change));
    return out;
}

}  // namespace change_tracking

/*
 * Checks Comparison on small hand-built pairs of records, from the saturating arithmetic
 * underneath up to rule, group and folder changes. The helpers record and scanRecord give their
 * records the same root and catalog, so a pair is comparable unless a test alters one of these
 * conditions. Rule tests read the differences through rules, leftOut, totals and groupChanges;
 * folder tests need scan records and go through folderChanges, whose argument is the smallest
 * change to report.
 */
#include <gtest/gtest.h>

#include "change-tracking/Comparison.h"
#include "rules/tests/TestSupport.h"

namespace change_tracking {
namespace {

using rules::testing::makeRule;
using Size = SizeRecord::Size;

// The source stays at its default, locations, so folder tests have to use scanRecord instead.
SizeRecord record(std::map<std::string, Size> sizes, double date = 0) {
    SizeRecord r;
    r.date = support::Date{date};
    r.root = "/";
    r.catalog = "sig";
    r.rules = std::move(sizes);
    return r;
}

SizeRecord scanRecord(std::map<std::string, std::uint64_t> folders, std::uint64_t threshold = 0,
                      std::optional<std::vector<std::string>> unreadable = std::nullopt) {
    SizeRecord r = record({});
    r.source = SizeRecord::Source::scan;
    r.folders = std::move(folders);
    r.folderThreshold = threshold;
    r.unreadableFolders = std::move(unreadable);
    return r;
}

// Keeps the order of rules(), so a comparison with a list checks the sorting as well as the
// content.
std::vector<std::string> ids(const Comparison& c) {
    std::vector<std::string> out;
    for (const auto& r : c.rules()) out.push_back(r.ruleID);
    return out;
}

TEST(ClampedDifference, Table) {
    struct Case {
        std::uint64_t newValue, oldValue;
        std::int64_t expected;
    };
    // Differences beyond the signed range stop at its ends. The lower end is -INT64_MAX and not
    // INT64_MIN, so a clamped result can be negated without overflow.
    const Case cases[] = {
        {2, 5, -3},
        {5, 2, 3},
        {7, 7, 0},
        {UINT64_MAX, 0, INT64_MAX},
        {0, UINT64_MAX, -INT64_MAX},
        {static_cast<std::uint64_t>(INT64_MAX) + 1, 0, INT64_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(clampedDifference(c.newValue, c.oldValue), c.expected);
    EXPECT_EQ(magnitude(-INT64_MAX), static_cast<std::uint64_t>(INT64_MAX));
    // The magnitude of INT64_MIN is 2^63, one more than INT64_MAX, which is why the result has to
    // be unsigned.
    EXPECT_EQ(magnitude(INT64_MIN), 1ULL << 63);
    EXPECT_EQ(saturatingAdd(INT64_MAX, 1), INT64_MAX);
    EXPECT_EQ(saturatingAdd(INT64_MIN, -1), INT64_MIN);
}

TEST(Comparison, NotComparableRecordsGiveNone) {
    auto later = record({});
    // One differing condition, here the catalog signature, is enough to refuse the comparison.
    later.catalog = "other";
    EXPECT_FALSE(Comparison::make(record({}), later));
}

TEST(Comparison, RulesLeftOutAndOrder) {
    // The keys name the case each rule stands for. A rule with equal sizes is neither listed nor
    // left out, and a change in the item count alone, as in itemsOnly from 1 to 9, does not count
    // as a change.
    auto earlier = record({{"same", {5, 5, 1}},
                           {"itemsOnly", {5, 5, 1}},
                           {"shrank", {5, 5, 1}},
                           {"grew", {1, 1, 1}},
                           {"gone", {1, 1, 1}},
                           {"oneSidedUnreadable", {1, 1, 1}},
                           {"sameUnreadable", {1, 1, 1}},
                           {"otherUnreadable", {1, 1, 1}},
                           {"huge", {0, 0, 0}}},
                          100);
    auto later = record({{"same", {5, 5, 1}},
                         {"itemsOnly", {5, 5, 9}},
                         {"shrank", {2, 2, 1}},
                         {"grew", {4, 9, 1}},
                         {"new", {1, 1, 1}},
                         {"oneSidedUnreadable", {2, 2, 1}},
                         {"sameUnreadable", {2, 2, 1}},
                         {"otherUnreadable", {2, 2, 1}},
                         {"huge", {UINT64_MAX, 0, 0}}},
                        400);
    // The same fingerprint with different counts: the pair shows that two unreadable entries have
    // to agree in both fields before a rule is compared.
    SizeRecord::Unreadable u1{1, "aa"}, u2{2, "aa"};
    later.unreadable["oneSidedUnreadable"] = u1;
    earlier.unreadable["sameUnreadable"] = u1;
    later.unreadable["sameUnreadable"] = u1;
    earlier.unreadable["otherUnreadable"] = u1;
    later.unreadable["otherUnreadable"] = u2;
    earlier.space = SizeRecord::Space{100, 50};
    later.space = SizeRecord::Space{100, 20};

    auto c = Comparison::make(earlier, later);
    ASSERT_TRUE(c);
    // Equal magnitudes (3) of a growing and a shrinking rule are ordered by id alone.
    EXPECT_EQ(ids(*c), (std::vector<std::string>{"huge", "grew", "shrank", "sameUnreadable"}));
    // Left out are rules found in one record alone and rules whose unreadable entries differ or
    // exist on one side. sameUnreadable has equal entries on both sides, so its sizes are still
    // compared.
    EXPECT_EQ(c->leftOut(), (std::set<std::string>{"gone", "new", "oneSidedUnreadable", "otherUnreadable"}));
    // The true difference is UINT64_MAX, which is clamped to the signed range.
    EXPECT_EQ(c->rules()[0].delta(false), INT64_MAX);
    EXPECT_EQ(c->rules()[2].delta(false), -3);
    // The flag selects logical sizes: grew goes from 1 to 9 there, a change of 8, while its
    // allocated size goes from 1 to 4, a change of 3.
    EXPECT_EQ(c->rules()[1].delta(true), 8);
    EXPECT_EQ(c->interval(), 300);
    // Available space falls from 50 to 20; a negative value means less free space.
    EXPECT_EQ(c->availableChange(), -30);
    // Sums saturate instead of overflowing.
    EXPECT_EQ(c->totals(false), (Comparison::Totals{INT64_MAX, -3}));
    // Growth and shrinkage are summed apart. In logical sizes grew adds 8 and sameUnreadable 1,
    // huge stays at 0, and shrank gives the -3.
    EXPECT_EQ(c->totals(true), (Comparison::Totals{9, -3}));
}

TEST(Comparison, IdenticalRecordsGiveNothing) {
    auto a = record({{"x", {5, 5, 1}}});
    auto c = Comparison::make(a, a);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->rules().empty());
    EXPECT_TRUE(c->leftOut().empty());
    EXPECT_EQ(c->totals(false), (Comparison::Totals{0, 0}));
    // Neither record has a space measurement, so there is no value at all rather than a change of
    // 0.
    EXPECT_FALSE(c->availableChange());
    EXPECT_TRUE(c->groupChanges(rules::testing::makeCatalog({makeRule("x", {"/x"})}), false).empty());
}

TEST(Comparison, GroupChanges) {
    auto rule = [](std::string id, std::string group) {
        auto r = makeRule(std::move(id), {"/p"});
        r.group = std::move(group);
        return r;
    };
    auto catalog = rules::testing::makeCatalog({rule("a1", "a"), rule("a2", "a"), rule("b1", "b"), rule("c1", "c"),
                                                rule("c2", "c"), rule("d1", "d"), rule("d2", "d")});
    // The rule stray has no counterpart in the catalog, so its growth of 9 shows up in none of the
    // four expected groups.
    auto earlier = record({{"a1", {0, 0, 0}},
                           {"a2", {0, 0, 0}},
                           {"b1", {10, 10, 0}},
                           {"c1", {0, 0, 0}},
                           {"c2", {5, 5, 0}},
                           {"d1", {0, 0, 0}},
                           {"d2", {5'000'000, 0, 0}},
                           {"stray", {0, 0, 0}}});
    auto later = record({{"a1", {5, 5, 0}},
                         {"a2", {20, 20, 0}},
                         {"b1", {0, 0, 0}},
                         {"c1", {5, 5, 0}},
                         {"c2", {0, 0, 0}},
                         {"d1", {5'000'000, 0, 0}},
                         {"d2", {0, 0, 0}},
                         {"stray", {9, 9, 0}}});
    auto c = Comparison::make(earlier, later);
    ASSERT_TRUE(c);
    auto groups = c->groupChanges(catalog, false);
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].group.id, "a");
    EXPECT_EQ(groups[0].delta(false), 25);
    // Within a group the larger change comes first: a2 grew by 20 and a1 by 5, which gives the
    // group its 25.
    EXPECT_EQ(groups[0].rules[0].ruleID, "a2");
    EXPECT_EQ(groups[1].group.id, "b");
    EXPECT_EQ(groups[1].delta(false), -10);
    // Groups whose rules cancel out come last, in id order.
    EXPECT_EQ(groups[2].group.id, "c");
    EXPECT_EQ(groups[2].delta(false), 0);
    // Each rule of d moved by 5,000,000, yet the group nets to 0 and is placed after c by id: the
    // net change decides the order, not the size of the moves inside. Both rules are still listed.
    EXPECT_EQ(groups[3].group.id, "d");
    EXPECT_EQ(groups[3].rules.size(), 2u);
}

TEST(FolderChanges, OnlyBetweenScanRecords) {
    auto a = scanRecord({{"/a", 1}});
    auto b = scanRecord({{"/a", 2000}});
    // Differs from b in its source alone, so the empty result is due to the source and not to the
    // folders.
    auto locations = b;
    locations.source = SizeRecord::Source::locations;
    EXPECT_TRUE(Comparison::make(a, locations)->folderChanges(0).empty());
    EXPECT_EQ(Comparison::make(a, b)->folderChanges(0).size(), 1u);
}

// A folder absent from the earlier record may have been just under that record's threshold, so
// growth is counted from the threshold and not from zero: 3,000,000,000 - 1,000,000,000 =
// 2,000,000,000. A minimum one byte above that leaves the folder out.
TEST(FolderChanges, NewFolderMeasuredAgainstTheThreshold) {
    auto c = Comparison::make(scanRecord({}, 1'000'000'000), scanRecord({{"/big", 3'000'000'000}}, 1'000'000'000));
    auto changes = c->folderChanges(100'000'000);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], (Comparison::FolderChange{"/big", std::nullopt, 3'000'000'000, 2'000'000'000}));
    EXPECT_TRUE(changes[0].isNewOrGone());
    EXPECT_TRUE(c->folderChanges(2'000'000'001).empty());
}

// A parent is dropped when a folder inside it carries at least nine tenths of its change in the
// same direction. With /a at +1,000 the border is 900: +950 for /a/b drops /a, +899 keeps both,
// and -950 keeps both because the direction differs. In the chain, +990 drops /a and +980 then
// drops /a/b, whose own border is 891.
TEST(FolderChanges, NestedPruning) {
    struct Case {
        const char* name;
        std::map<std::string, std::uint64_t> later;
        std::vector<std::string> expected;
    };
    // Earlier sizes are all 10,000; the later ones give the changes.
    const Case cases[] = {
        {"inner carries nine tenths", {{"/a", 11'000}, {"/a/b", 10'950}}, {"/a/b"}},
        {"inner carries less", {{"/a", 11'000}, {"/a/b", 10'899}}, {"/a", "/a/b"}},
        {"inner shrank", {{"/a", 11'000}, {"/a/b", 9'050}}, {"/a", "/a/b"}},
        {"a sibling prefix is no descendant", {{"/a", 11'000}, {"/ab", 10'950}}, {"/a", "/ab"}},
        {"a chain loses several", {{"/a", 11'000}, {"/a/b", 10'990}, {"/a/b/c", 10'980}}, {"/a/b/c"}},
        {"root is a parent of all", {{"/", 11'000}, {"/x", 10'950}}, {"/x"}},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::uint64_t> earlier;
        // Each path exists on both sides, so the threshold rule for new or gone folders plays no
        // part here.
        for (const auto& [path, _] : c.later) earlier[path] = 10'000;
        auto cmp = Comparison::make(scanRecord(earlier), scanRecord(c.later));
        std::vector<std::string> paths;
        for (const auto& f : cmp->folderChanges(0)) paths.push_back(f.path);
        EXPECT_EQ(paths, c.expected) << c.name;
    }
}

TEST(FolderChanges, UnreadableFoldersHideCandidates) {
    std::map<std::string, std::uint64_t> before{{"/a", 1}, {"/a/b", 1}, {"/a/b/c", 1}, {"/a/c", 1}};
    // The changes are +99, +49, +19 and +29. No inner folder reaches nine tenths of its parent's
    // change, so what is missing from a result is due to the unreadable folders and not to
    // pruning.
    std::map<std::string, std::uint64_t> after{{"/a", 100}, {"/a/b", 50}, {"/a/b/c", 20}, {"/a/c", 30}};
    auto pathsOf = [](const std::vector<Comparison::FolderChange>& changes) {
        std::set<std::string> out;
        for (const auto& f : changes) out.insert(f.path);
        return out;
    };
    auto oneSide = Comparison::make(scanRecord(before), scanRecord(after, 0, std::vector<std::string>{"/a/b"}));
    // A folder unreadable on one side makes its own size, those of its parents and those of its
    // contents incomparable. That removes /a/b, /a and /a/b/c and leaves the sibling /a/c.
    EXPECT_EQ(pathsOf(oneSide->folderChanges(0)), (std::set<std::string>{"/a/c"}));
    auto bothSides = Comparison::make(scanRecord(before, 0, std::vector<std::string>{"/a/b"}),
                                      scanRecord(after, 0, std::vector<std::string>{"/a/b"}));
    // Unreadable on both sides, the same part is missing from both measurements, so the four
    // folders can be compared again.
    EXPECT_EQ(pathsOf(bothSides->folderChanges(0)), (std::set<std::string>{"/a", "/a/b", "/a/b/c", "/a/c"}));
}

TEST(FolderChanges, EqualMagnitudesInPathOrder) {
    // Both change by 200 in opposite directions, so the path decides the order and the sign has no
    // say.
    auto cmp = Comparison::make(scanRecord({{"/b", 100}, {"/a", 300}}), scanRecord({{"/b", 300}, {"/a", 100}}));
    auto changes = cmp->folderChanges(0);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].path, "/a");
    EXPECT_EQ(changes[0].change, -200);
    EXPECT_EQ(changes[1].path, "/b");
}

}  // namespace
}  // namespace change_tracking

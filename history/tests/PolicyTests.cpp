/*
 * Checks two decisions: when a low-space alert fires, and what the daily summary reports. The
 * alert half needs no database: evaluateLowSpace takes a sample and a state and returns the
 * verdict with the next state, which the caller has to carry into the following call. The summary
 * half writes size records to a store in a temporary folder and lets dailySummary pick the newest
 * one and an earlier one to compare it with. Many cases sit directly at a limit, and both halves
 * also check a JSON form.
 */
#include <gtest/gtest.h>

#include "history/AlertPolicy.h"
#include "history/tests/StoreTestSupport.h"
#include "rules/tests/TestSupport.h"

namespace history {
namespace {

using change_tracking::SizeRecord;
using testing::jan1;

TEST(AlertPolicy, Thresholds) {
    // The expected values are the larger of 20,000,000,000 and a tenth of the capacity, fraction
    // dropped. A tenth of 200,000,000,009 is 20,000,000,000.9, which gives the floor;
    // 200,000,000,010 is the first capacity to rise above it.
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {200'000'000'009, 20'000'000'000},
        {200'000'000'010, 20'000'000'001},
        {1'000'000'000'000, 100'000'000'000},
        {0, 20'000'000'000},
    };
    for (auto [capacity, threshold] : cases) EXPECT_EQ(AlertPolicy::lowSpaceThreshold(capacity), threshold) << capacity;
}

TEST(AlertPolicy, StateTable) {
    // Threshold 20,000,000,000 (a capacity of 100 GB), re-arm at 25,000,000,000.
    struct Step {
        double at;               // seconds after jan1
        std::int64_t available;  // < 0: a snooze at that time instead of a sample
        bool alerts;
        bool warnedAfter;
    };
    // The rows run in order on one state, so each starts from what the rows above left behind;
    // moving or inserting one can change the later results. A tenth of this capacity is under the
    // floor, hence the threshold of 20,000,000,000, and the re-arm level lies a quarter above it.
    const Step steps[] = {
        {0, 19'999'999'999, true, true},                // first drop alerts once
        {1, 19'000'000'000, false, true},               // still low: silent
        {2, 24'999'999'999, false, true},               // between threshold and re-arm: still warned
        {3, 25'000'000'000, false, false},              // re-armed
        {4, 20'000'000'000, false, false},              // exactly the threshold never alerts
        {5, 19'000'000'000, true, true},                // alerts again
        {10, -1, false, false},                         // snoozed until 10 + 86,400
        {10 + 86'399, 1, false, false},                 // snooze still running
        {10 + 86'399.5, 30'000'000'000, false, false},  // re-arm keeps the snooze
        {10 + 86'399.9, 1, false, false},               // so it still holds
        {10 + 86'400, 1, true, true},                   // run out: alerts, snooze cleared
    };
    AlertPolicy::LowSpaceState state;
    for (const auto& s : steps) {
        const auto now = jan1.adding(s.at);
        if (s.available < 0) {
            // Snoozing also clears isWarned: the row at 5 left it true, and the check after this
            // branch expects false.
            state.snooze(now);
            EXPECT_EQ(state.snoozedUntil, now.adding(86'400));
        } else {
            auto [alert, next] =
                AlertPolicy::evaluateLowSpace(SpaceSample{now, "V", 100'000'000'000, s.available}, state, now);
            EXPECT_EQ(alert, s.alerts) << "at " << s.at;
            // The new state comes back as a value. Without this assignment the row at 1 would
            // again start unwarned and alert a second time.
            state = next;
        }
        EXPECT_EQ(state.isWarned, s.warnedAfter) << "at " << s.at;
    }
    EXPECT_FALSE(state.snoozedUntil);
}

TEST(AlertPolicy, GivenThresholdOverridesAndNeverOverflows) {
    SpaceSample sample{jan1, {}, 1'000'000'000'000, 50};
    // The fourth argument replaces the threshold taken from the capacity, which would be
    // 100,000,000,000 here and would alert in both calls. The comparison is strict: 50 available
    // is not below 50, but it is below 51.
    EXPECT_FALSE(AlertPolicy::evaluateLowSpace(sample, {}, jan1, 50).first);
    EXPECT_TRUE(AlertPolicy::evaluateLowSpace(sample, {}, jan1, 51).first);
    // A threshold near the maximum: the re-arm level saturates instead of overflowing.
    SpaceSample full{jan1, {}, INT64_MAX, INT64_MAX};
    // The state starts as warned. With the re-arm level held at INT64_MAX, a sample with INT64_MAX
    // available still reaches it, so the state comes back re-armed.
    auto [alert, state] = AlertPolicy::evaluateLowSpace(full, {true, std::nullopt}, jan1, INT64_MAX - 1);
    EXPECT_FALSE(alert);
    EXPECT_FALSE(state.isWarned);
}

TEST(AlertPolicy, StateJSON) {
    // An empty snoozedUntil is left out of the text instead of being written as null, and its
    // absence reads back as empty.
    AlertPolicy::LowSpaceState plain{true, std::nullopt};
    auto text = support::json::encode(plain).value();
    EXPECT_EQ(text, "{\"isWarned\":true}");
    EXPECT_EQ(support::json::decode<AlertPolicy::LowSpaceState>(text).value(), plain);
    AlertPolicy::LowSpaceState snoozed{false, jan1};
    EXPECT_EQ(support::json::decode<AlertPolicy::LowSpaceState>(support::json::encode(snoozed).value()).value(),
              snoozed);
    // isWarned has no such default: text without it is refused.
    EXPECT_FALSE(support::json::decode<AlertPolicy::LowSpaceState>("{\"snoozedUntil\": 1}"));
}

// ---- the daily summary ----

using rules::testing::makeRule;

// Each rule is alone in its group, so the growth of one rule is the growth of one group and the
// tests can check lines by group id.
rules::RuleCatalog catalog() {
    auto rule = [](std::string id, std::string group) {
        auto r = makeRule(std::move(id), {"/p"});
        r.group = std::move(group);
        return r;
    };
    return rules::testing::makeCatalog({rule("a", "ga"), rule("b", "gb"), rule("c", "gc")},
                                       {{"ga", "Group A", rules::Rule::Category::other},
                                        {"gb", "Group B", rules::Rule::Category::other},
                                        {"gc", "Group C", rules::Rule::Category::other}});
}

// Sizes are unsigned, so a shrinking rule is made by giving the later record a smaller number. The
// sig text has to agree between two records for them to be compared; a different one makes a
// record unusable as the earlier side.
SizeRecord locations(double at, std::uint64_t a, std::uint64_t b, std::uint64_t c, std::string sig = "sig") {
    SizeRecord r;
    r.date = jan1.adding(at);
    r.source = SizeRecord::Source::locations;
    r.root = "/";
    r.catalog = std::move(sig);
    r.rules = {{"a", {a, a, 1}}, {"b", {b, b, 1}}, {"c", {c, c, 1}}};
    return r;
}

using Summary = testing::StoreTest;

TEST_F(Summary, NoRecordGivesNothing) {
    // An empty store is not an error: the call succeeds and holds an empty optional.
    EXPECT_EQ(store->dailySummary("/", catalog()).value(), std::nullopt);
}

TEST_F(Summary, TheEarlierRecordMustBeMoreThan64799SecondsOlder) {
    const double newest = 200'000;
    struct Case {
        double age;
        bool compared;
    };
    for (auto [age, compared] : {Case{64'799, false}, Case{64'800, true}}) {
        SetUp();
        ASSERT_TRUE(store->addSizeRecord(locations(newest - age, 0, 0, 0)));
        ASSERT_TRUE(store->addSizeRecord(locations(newest, 5, 0, 0)));
        auto summary = store->dailySummary("/", catalog()).value();
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->measuredAt, jan1.adding(newest));
        EXPECT_EQ(summary->since.has_value(), compared) << age;
        // Only a changes, from 0 to 5. Groups b and c are equal in both records and get no line,
        // which leaves one.
        EXPECT_EQ(summary->lines.size(), compared ? 1u : 0u) << age;
    }
}

TEST_F(Summary, NotableGrowthAndTheMaximumSpan) {
    struct Case {
        double span;
        std::uint64_t growthA, growthB;
        std::vector<std::string> notable;
    };
    // Growth of 10,000,000,000 is notable and one less is not. Notable groups come largest first,
    // so gb with 20,000,000,000 precedes ga. The last span is one second over the maximum of
    // 172,800, and then even 30,000,000,000 is not notable, although the lines are still given.
    const Case cases[] = {
        {172'800, 10'000'000'000, 9'999'999'999, {"ga"}},
        {172'800, 10'000'000'000, 20'000'000'000, {"gb", "ga"}},
        {172'801, 30'000'000'000, 0, {}},
    };
    for (const auto& c : cases) {
        SetUp();
        ASSERT_TRUE(store->addSizeRecord(locations(0, 0, 0, 9)));
        ASSERT_TRUE(store->addSizeRecord(locations(c.span, c.growthA, c.growthB, 0)));
        auto summary = store->dailySummary("/", catalog()).value();
        ASSERT_TRUE(summary);
        std::vector<std::string> notable;
        for (const auto& l : summary->notable) notable.push_back(l.id);
        EXPECT_EQ(notable, c.notable) << c.span;
        // Every group that changed has a line, a shrinking one with a negative change.
        ASSERT_FALSE(summary->lines.empty());
        // The change is signed although the sizes are not: c falls from 9 to 0. Its line comes
        // after those of the growing groups.
        EXPECT_EQ(summary->lines.back(), (DailySummary::Line{"gc", "Group C", -9}));
    }
}

TEST_F(Summary, OnlyTheSevenNewestEligibleRecordsAreTried) {
    ASSERT_TRUE(store->addSizeRecord(locations(0, 0, 0, 0)));  // comparable, but eighth
    // These seven are old enough, the youngest being 99,930 seconds before the newest record, but
    // their catalog text differs. They still use up the seven tries, so the matching record at 0
    // is not reached.
    for (int i = 1; i <= 7; ++i) ASSERT_TRUE(store->addSizeRecord(locations(i * 10, 0, 0, 0, "old catalog")));
    ASSERT_TRUE(store->addSizeRecord(locations(100'000, 5, 0, 0)));
    auto summary = store->dailySummary("/", catalog()).value();
    ASSERT_TRUE(summary);
    EXPECT_FALSE(summary->since);
    EXPECT_TRUE(summary->lines.empty());
}

TEST(DailySummaryJSON, RoundTripWithoutSince) {
    DailySummary s{jan1, std::nullopt, {{"ga", "Group A", 5'000'000}, {"gb", "Group B", -5'000'000}}, {}};
    auto text = support::json::encode(s).value();
    EXPECT_EQ(text.find("since"), std::string::npos);
    EXPECT_EQ(support::json::decode<DailySummary>(text).value(), s);
    // An empty notable list is fine, a missing one is not. This text lacks since and notable, and
    // the round trip above shows that since may be absent.
    EXPECT_FALSE(support::json::decode<DailySummary>("{\"measuredAt\": 1, \"lines\": []}"));
}

}  // namespace
}  // namespace history

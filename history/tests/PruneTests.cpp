/*
 * Checks which rows the store's prune removes, with a fixed clock so that the cutoffs fall on
 * known dates. Each test writes through the store, prunes, and then reads the tables by SQL on a
 * separate connection, so the result does not rest on the store's own queries. Samples are thinned
 * by day and volume, scan records are capped by number for each root, and location records and
 * removed applications go by age.
 */
#include <gtest/gtest.h>

#include "history/tests/StoreTestSupport.h"

namespace history {
namespace {

using change_tracking::SizeRecord;
using testing::day;
using testing::jan1;
using testing::sql;
using Source = SizeRecord::Source;

/// The pruning clock: 2026-06-01 12:00:00 UTC.
constexpr support::Date now = support::Date{788918400.0 + 151 * 86400 + 43200};

SizeRecord pruneRecord(support::Date date, Source source, std::string root = "/") {
    SizeRecord r;
    r.date = date;
    r.source = source;
    r.root = std::move(root);
    return r;
}

class Prune : public testing::StoreTest {
protected:
    std::vector<std::string> samples() {
        // In SQL, joining text with NULL gives NULL, so a sample without a volume would lose its
        // whole line if ifnull did not put a dash there.
        return sql(file(),
                   "SELECT date || ' ' || ifnull(volumeUUID, '-') || ' ' || available FROM spaceSample "
                   "ORDER BY date, volumeUUID");
    }
};

TEST_F(Prune, EmptyDatabaseAndPruningTwice) {
    ASSERT_TRUE(store->prune(now));
    ASSERT_TRUE(store->addSample(SpaceSample{now.adding(-70 * day), "V", 10, 5}));
    ASSERT_TRUE(store->addSample(SpaceSample{now.adding(-70 * day + 60), "V", 10, 3}));
    // Both samples fall on 2026-03-23, past the thinning age, so the lower one stays. The second
    // prune then meets a day with a single sample and must leave it alone.
    ASSERT_TRUE(store->prune(now));
    auto once = samples();
    ASSERT_TRUE(store->prune(now));
    EXPECT_EQ(samples(), once);
    EXPECT_EQ(once.size(), 1u);
}

TEST_F(Prune, SampleThinningTable) {
    // now − 60 days is 2026-04-02 12:00:00 UTC.
    const support::Date cutoff = now.adding(-HistoryStore::sampleThinningAge);
    struct Sample {
        double offset;  // seconds from the cutoff
        const char* volume;
        std::int64_t available;
    };
    // The offsets count from noon, so five days and 43,200 seconds before the cutoff is the
    // midnight that starts 2026-03-28. The two samples around it are one hour apart but on
    // different UTC days, which shows that thinning goes by calendar day and not by 24-hour
    // stretches.
    const Sample given[] = {
        // One old day, two samples: the lower stays.
        {-10 * day + 3600, "V", 5'000'000'000},
        {-10 * day + 7200, "V", 3'000'000'000},
        // 23:30 and 00:30 of consecutive days: both stay.
        {-5 * day - 43200 - 1800, "V", 9},
        {-5 * day - 43200 + 1800, "V", 8},
        // Another volume on the same old day keeps its own lowest.
        {-10 * day + 3600, "W", 7},
        {-10 * day + 4000, "W", 6},
        // The day of the cutoff, straddled: before it thinned, at and after it untouched.
        {-2 * 3600, "V", 4},
        {-3600, "V", 2},
        {0, "V", 50},
        {3600, "V", 60},
    };
    for (const auto& s : given)
        ASSERT_TRUE(store->addSample(SpaceSample{cutoff.adding(s.offset), s.volume, 100, s.available}));
    ASSERT_TRUE(store->prune(now));
    // On 2026-04-02 the samples of 10:00 and 11:00 are before the cutoff and shrink to the lower,
    // 2. The one at 12:00 is exactly at the cutoff and stays although 50 is higher. W comes first
    // because rows sort by date, 13:06:40 before 14:00.
    EXPECT_EQ(samples(), (std::vector<std::string>{
                             "2026-03-23 13:06:40.000 W 6",
                             "2026-03-23 14:00:00.000 V 3000000000",
                             "2026-03-27 23:30:00.000 V 9",
                             "2026-03-28 00:30:00.000 V 8",
                             "2026-04-02 11:00:00.000 V 2",
                             "2026-04-02 12:00:00.000 V 50",
                             "2026-04-02 13:00:00.000 V 60",
                         }));
}

TEST_F(Prune, ScanRecordsPerRoot) {
    for (int i = 0; i < 61; ++i)
        ASSERT_TRUE(store->addSizeRecord(pruneRecord(jan1.adding(i * day), Source::scan, "/")));
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(store->addSizeRecord(pruneRecord(jan1.adding(i * day), Source::scan, "/Users")));
    ASSERT_TRUE(store->prune(now));
    // The earliest remaining date shows that the oldest record of "/" was the one dropped.
    // "/Users" has exactly 60 and loses none, so the cap counts each root by itself.
    EXPECT_EQ(
        sql(file(), "SELECT root || ' ' || count(*) || ' ' || min(date) FROM sizeRecord GROUP BY root ORDER BY root"),
        (std::vector<std::string>{"/ 60 2026-01-02 00:00:00.000", "/Users 60 2026-01-01 00:00:00.000"}));
}

TEST_F(Prune, LocationRecordsAgeOutAtTheCutoff) {
    const support::Date cutoff = now.adding(-HistoryStore::locationsRecordAge);
    // A record exactly at the cutoff stays and one a millisecond older goes. A millisecond is the
    // finest step the stored date text can hold.
    ASSERT_TRUE(store->addSizeRecord(pruneRecord(cutoff, Source::locations)));
    ASSERT_TRUE(store->addSizeRecord(pruneRecord(cutoff.adding(-0.001), Source::locations)));
    ASSERT_TRUE(store->addSizeRecord(pruneRecord(cutoff.adding(-400 * day), Source::scan)));  // never by age
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(store->addSizeRecord(pruneRecord(now.adding(-i * day), Source::locations)));
    ASSERT_TRUE(store->prune(now));
    // 101 is the hundred daily records plus the one at the cutoff, so the cap of 60 on scan
    // records does not touch location records. The single row left before the cutoff is the old
    // scan.
    EXPECT_EQ(sql(file(), "SELECT count(*) FROM sizeRecord WHERE source = 'locations'"),
              (std::vector<std::string>{"101"}));
    EXPECT_EQ(sql(file(), "SELECT count(*) FROM sizeRecord WHERE date < '" + storedDateText(cutoff) + "'"),
              (std::vector<std::string>{"1"}));
}

TEST_F(Prune, RemovedAppsAgeOut) {
    // The two dates lie a day on either side of 365 days, so the test leaves open what happens
    // exactly at the limit.
    ASSERT_TRUE(store->recordRemovedApp("com.stays", "/", now.adding(-364 * day), "r"));
    ASSERT_TRUE(store->recordRemovedApp("com.goes", "/", now.adding(-366 * day), "r"));
    ASSERT_TRUE(store->prune(now));
    EXPECT_EQ(sql(file(), "SELECT bundleID FROM removedApp"), (std::vector<std::string>{"com.stays"}));
}

}  // namespace
}  // namespace history

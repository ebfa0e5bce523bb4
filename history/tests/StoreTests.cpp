/*
 * Checks the history store through its public calls and, where the stored form matters, by SQL on
 * its file. Dates are kept as text cut to the millisecond, which serves ordering and range
 * queries, while a size record also keeps its full date inside its JSON. The tests cover ranges,
 * order and limits, rows that cannot be encoded or decoded, the key of removed applications, and
 * text that looks like SQL. Query plans are inspected to show that the listed statements need no
 * full table scan.
 */
#include <gtest/gtest.h>

#include "history/Queries.h"
#include "history/tests/StoreTestSupport.h"

namespace history {
namespace {

using change_tracking::SizeRecord;
using testing::day;
using testing::jan1;
using testing::sql;
using Store = testing::StoreTest;
using Source = SizeRecord::Source;

SizeRecord record(support::Date date, Source source = Source::locations, std::string root = "/") {
    SizeRecord r;
    r.date = date;
    r.source = source;
    r.root = std::move(root);
    // Above 2^53 a double can hold only even integers, so this odd number would change if the JSON
    // passed through one. Comparing whole records therefore also checks that sizes stay exact.
    r.rules["x"] = {(1ULL << 53) + 3, 7, 1};
    return r;
}

TEST(StoredDate, FormAndCut) {
    // 2026-03-01 14:05:09.2504 UTC
    support::Date date = support::Date::fromUnix(1772373909.2504);
    EXPECT_EQ(storedDateText(date), "2026-03-01 14:05:09.250");
    EXPECT_EQ(storedDateText(support::Date{0}), "2001-01-01 00:00:00.000");
    // The cut goes towards the past, not towards zero: half a millisecond before 1970 becomes the
    // last millisecond of 1969.
    EXPECT_EQ(storedDateText(support::Date::fromUnix(-0.0005)), "1969-12-31 23:59:59.999");
    EXPECT_EQ(dateFromStoredText("2026-03-01 14:05:09.250"), support::Date::fromUnix(1772373909.25));
    EXPECT_FALSE(dateFromStoredText("2026-03-01T14:05:09.250"));
    // A day that does not exist is refused, not rolled over into March.
    EXPECT_FALSE(dateFromStoredText("2026-02-30 14:05:09.250"));
}

TEST_F(Store, SamplesRangeOrderAndLatest) {
    EXPECT_EQ(store->latestSample().value(), std::nullopt);
    SpaceSample a{jan1, "VOL", 100, 40}, b{jan1.adding(10), std::nullopt, 100, 30}, c{jan1.adding(20), "VOL", 100, 20};
    // Added out of order, with the latest first, so the checks below show that order and "latest"
    // come from the date and not from insertion.
    for (const auto& s : {c, a, b}) ASSERT_TRUE(store->addSample(s));
    EXPECT_EQ(store->samples(jan1, jan1.adding(20)).value(), (std::vector<SpaceSample>{a, b, c}));
    // Both ends of the range are included, so equal bounds find the sample at that instant. Bounds
    // in reverse order give an empty result, not an error.
    EXPECT_EQ(store->samples(jan1.adding(10), jan1.adding(10)).value(), (std::vector<SpaceSample>{b}));
    EXPECT_TRUE(store->samples(jan1.adding(20), jan1).value().empty());
    EXPECT_EQ(store->latestSample().value(), c);
}

TEST_F(Store, SampleDatesAreCutToTheMillisecond) {
    support::Date fine = jan1.adding(0.0129);
    ASSERT_TRUE(store->addSample(SpaceSample{fine, "V", 1, 1}));
    // 0.0129 seconds becomes .012, where rounding would give .013. The query below has to cut its
    // bounds in the same way, or the stored .012 would lie before a lower bound of .0129 and be
    // missed.
    EXPECT_EQ(sql(file(), "SELECT date FROM spaceSample"), (std::vector<std::string>{"2026-01-01 00:00:00.012"}));
    // A query bounded by the same date finds the row.
    auto found = store->samples(fine, fine).value();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(storedDateText(found[0].date), "2026-01-01 00:00:00.012");
}

TEST_F(Store, SizeRecordsRangeRecentAndLatest) {
    EXPECT_EQ(store->latestSizeRecordDate(Source::locations, "/").value(), std::nullopt);
    // The extra 0.4 milliseconds of r1 vanish in the date column, so r1 compares equal later only
    // if its date is read from the JSON.
    auto r1 = record(jan1.adding(0.0004)), r2 = record(jan1.adding(day)), r3 = record(jan1.adding(2 * day));
    auto otherRoot = record(jan1.adding(day), Source::locations, "/Users");
    auto scan = record(jan1.adding(day), Source::scan);
    for (const auto& r : {r3, r1, r2, otherRoot, scan}) ASSERT_TRUE(store->addSizeRecord(r));

    // The full date comes back from the JSON, not the cut column.
    EXPECT_EQ(store->sizeRecords(Source::locations, "/", jan1, jan1.adding(2 * day)).value(),
              (std::vector<SizeRecord>{r1, r2, r3}));
    EXPECT_EQ(store->sizeRecords(Source::scan, "/", jan1, jan1.adding(3 * day)).value(),
              (std::vector<SizeRecord>{scan}));
    // The bound is exclusive here, unlike in sizeRecords: r3 itself is left out. The order is
    // newest first, so a limit of 1 keeps r2, and a limit of 0 gives an empty list.
    EXPECT_EQ(store->recentSizeRecords(Source::locations, "/", r3.date, 7).value(), (std::vector<SizeRecord>{r2, r1}));
    EXPECT_EQ(store->recentSizeRecords(Source::locations, "/", r3.date, 1).value(), (std::vector<SizeRecord>{r2}));
    EXPECT_TRUE(store->recentSizeRecords(Source::locations, "/", r3.date, 0).value().empty());
    EXPECT_EQ(store->latestSizeRecordDate(Source::locations, "/").value(), r3.date);
    EXPECT_EQ(sql(file(), "SELECT source FROM sizeRecord WHERE root = '/' ORDER BY date, source"),
              (std::vector<std::string>{"locations", "locations", "scan", "locations"}));
}

TEST_F(Store, RecordWithoutJSONFormFailsBeforeTheDatabase) {
    auto bad = record(jan1);
    // JSON has no form for infinity, so encoding fails. The count of 0 below shows that no row was
    // left behind.
    bad.duration = std::numeric_limits<double>::infinity();
    auto added = store->addSizeRecord(bad);
    ASSERT_FALSE(added);
    EXPECT_EQ(added.error().kind, HistoryError::Kind::encoding);
    EXPECT_EQ(sql(file(), "SELECT count(*) FROM sizeRecord"), (std::vector<std::string>{"0"}));
}

TEST_F(Store, UndecodableRowIsSkippedCountedAndPruned) {
    auto good1 = record(jan1), good2 = record(jan1.adding(2 * day));
    ASSERT_TRUE(store->addSizeRecord(good1));
    ASSERT_TRUE(store->addSizeRecord(good2));
    // Valid JSON, but with only a date it does not make a record. It goes in by direct SQL because
    // addSizeRecord writes only what it has encoded from a record.
    sql(file(),
        "INSERT INTO sizeRecord (date, source, root, record) VALUES "
        "('2026-01-02 00:00:00.000', 'locations', '/', CAST('{\"date\": 1}' AS BLOB))");
    // Starts at -1 to show that the call writes it even though it succeeds.
    std::int64_t skipped = -1;
    auto all = store->sizeRecords(Source::locations, "/", jan1, jan1.adding(3 * day), &skipped);
    ASSERT_TRUE(all);
    EXPECT_EQ(*all, (std::vector<SizeRecord>{good1, good2}));
    EXPECT_EQ(skipped, 1);
    auto recent = store->recentSizeRecords(Source::locations, "/", jan1.adding(3 * day), 7, &skipped);
    EXPECT_EQ(recent.value(), (std::vector<SizeRecord>{good2, good1}));
    // Still 1 although the variable already held 1: each call sets the count and does not add to
    // it.
    EXPECT_EQ(skipped, 1);

    // All rows are at most three days old here, so age and number remove nothing; the row that
    // goes is the one that cannot be decoded.
    ASSERT_TRUE(store->prune(jan1.adding(3 * day)));
    EXPECT_EQ(sql(file(), "SELECT count(*) FROM sizeRecord"), (std::vector<std::string>{"2"}));
    EXPECT_TRUE(store->sizeRecords(Source::locations, "/", jan1, jan1.adding(3 * day), &skipped));
    EXPECT_EQ(skipped, 0);
}

TEST_F(Store, RemovedApps) {
    // Application id and root together form the key. The second call replaces the first, while the
    // same id under another root is a row of its own.
    ASSERT_TRUE(store->recordRemovedApp("com.a", "/", jan1, "first"));
    ASSERT_TRUE(store->recordRemovedApp("com.a", "/", jan1.adding(5), "second"));
    ASSERT_TRUE(store->recordRemovedApp("com.a", "/Volumes/x", jan1.adding(1), "elsewhere"));
    // The explicit length keeps the leading zero byte. Reading the payload as a C string would
    // return it empty.
    ASSERT_TRUE(store->recordRemovedApp("com.b", "/", jan1.adding(2), std::string("\0bytes", 6)));
    EXPECT_EQ(store->removedApps("/").value(), (std::vector<std::string>{"second", std::string("\0bytes", 6)}));
    EXPECT_EQ(store->removedApps("/Volumes/x").value(), (std::vector<std::string>{"elsewhere"}));
    // The result is the number of rows removed, so forgetting something absent gives 0 and is no
    // error.
    EXPECT_EQ(store->forgetRemovedApp("com.a", "/").value(), 1);
    EXPECT_EQ(store->forgetRemovedApp("com.a", "/").value(), 0);
    EXPECT_EQ(store->forgetRemovedApp("com.zzz", "/").value(), 0);
    EXPECT_EQ(store->removedApps("/Volumes/x").value().size(), 1u);
}

TEST_F(Store, OutsideTextIsBoundNeverSpliced) {
    // Spliced into a statement, this text would close the string and drop the table. Bound as a
    // value it is just an unusual root, and the same text finds its row again.
    const std::string root = "/x'); DROP TABLE sizeRecord; --";
    ASSERT_TRUE(store->addSizeRecord(record(jan1, Source::scan, root)));
    ASSERT_TRUE(store->recordRemovedApp("a' OR '1'='1", root, jan1, "r"));
    EXPECT_EQ(store->sizeRecords(Source::scan, root, jan1, jan1).value().size(), 1u);
    EXPECT_EQ(store->forgetRemovedApp("a' OR '1'='1", root).value(), 1);
}

TEST_F(Store, EveryQueryIsServedByAnIndex) {
    const char* statements[] = {
        queries::selectSamples,
        queries::selectLatestSample,
        queries::selectSizeRecords,
        queries::selectLatestSizeRecordDate,
        queries::selectRecentSizeRecords,
        queries::deleteSizeRecord,
        queries::deleteRemovedApp,
        queries::selectRemovedApps,
        queries::thinSamples,
        queries::ageOutLocationRecords,
        queries::capScanRecords,
    };
    // The one exception is the prune's age-out of removed applications: the table has no index
    // on its date, and it holds one row per application removed within a year.
    for (const char* statement : statements) {
        // The plan's detail lines ("SEARCH t USING INDEX ...", "SCAN t" for a full scan).
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(file().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        // The statement is only planned, not carried out, so its parameters can stay unbound and a
        // read-only connection is enough even for the deletes.
        ASSERT_EQ(sqlite3_prepare_v2(db, (std::string("EXPLAIN QUERY PLAN ") + statement).c_str(), -1, &stmt, nullptr),
                  SQLITE_OK)
            << statement;
        std::string details;
        // Column 3 of the plan holds the description. The semicolon added to each one lets the
        // search below match "SCAN sizeRecord;" but not "SCAN sizeRecord USING INDEX ...", which
        // goes through an index.
        while (sqlite3_step(stmt) == SQLITE_ROW)
            details += std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3))) + ";";
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        for (const char* table : {"spaceSample", "sizeRecord", "removedApp"})
            EXPECT_EQ(details.find(std::string("SCAN ") + table + ";"), std::string::npos) << statement << "\n"
                                                                                           << details;
    }
}

// XDG_DATA_HOME decides the folder while it is set, so it has to be removed before the fallback to
// .local/share under HOME can be checked.
TEST(HistoryFolder, FollowsTheDataHome) {
    ::setenv("XDG_DATA_HOME", "/tmp/data-home", 1);
    EXPECT_EQ(HistoryStore::defaultFolder("org.pardle.Pardle"), "/tmp/data-home/org.pardle.Pardle/History");
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", "/tmp/home", 1);
    EXPECT_EQ(HistoryStore::defaultFolder("org.pardle.Pardle"), "/tmp/home/.local/share/org.pardle.Pardle/History");
}

}  // namespace
}  // namespace history

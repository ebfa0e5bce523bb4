/*
 * Checks the facts kept beside a scanned tree: their JSON form, equality and hashing, the
 * arithmetic on tallies, and the lookup of issue paths. Encoding leaves out empty optionals, and
 * decoding is forgiving about unknown keys and null optionals but strict about required fields and
 * number ranges. Most tests start from the sample scan or a minimal info and change one thing at a
 * time, so that a failure points at a single rule.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

#include "node-model/DiskScan.h"
#include "node-model/tests/Fixtures.h"

namespace node_model {
namespace {

namespace json = support::json;
using testing::sampleScan;

// Leaves volume and journal unset, so tests can see how absent optionals behave. The zero duration
// also serves as the first case of the rate test.
ScanInfo minimalInfo() {
    ScanInfo info;
    info.rootPath = "/Users/me";
    info.startedAt = support::Date{10.5};
    info.duration = 0;
    info.tracksFreeable = false;
    info.cloneAccounting = CloneAccounting::notChecked;
    return info;
}

TEST(ScanInfoTest, EncodesSortedCompactWithEscapedSlashes) {
    ScanInfo info = sampleScan().info;
    // With escapeSlashes on, the root path is written as "\/data". The rest of the text is compact
    // with keys sorted at each level, so it can be compared as one exact string.
    auto text = json::encode(info, {.escapeSlashes = true});
    // Stops the test here on failure, because the next check dereferences the result.
    ASSERT_TRUE(text);
    EXPECT_EQ(*text,
              R"({"cloneAccounting":"countedPerPath","counts":{"cloneBytesCountedOnce":0,"cloneDuplicates":0,)"
              R"("directories":2,"entries":6,"files":3,"hardLinkDuplicates":0,"others":0,"symlinks":1},)"
              R"("duration":2.5,"issues":[{"errorCode":13,"node":1,"reason":"permissionDenied"},)"
              R"({"node":4,"reason":"mountPoint"}],"journal":{"deviceUUID":"5F1C2B9E-0000-4000-8000-000000000001",)"
              R"("eventID":123456789},"rootPath":"\/data","startedAt":800000000.25,"tracksFreeable":true,)"
              R"("volume":{"deviceID":66307,"fileSystemType":"ext4","isLocal":true,"volumeUUID":"1234-ABCD"}})");
    auto back = json::decode<ScanInfo>(*text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, info);
}

TEST(ScanInfoTest, AbsentOptionalsAreLeftOutAndNullReadsAsAbsent) {
    ScanInfo info = minimalInfo();
    info.issues = {ScanIssue{NodeID(3), ScanIssue::Reason::needsPermission, std::nullopt}};
    std::string text = json::encode(info).value();
    // An absent optional has no key at all, not a null. The same holds inside an issue, where
    // errorCode is missing from the text.
    EXPECT_EQ(text.find("\"volume\""), std::string::npos);
    EXPECT_EQ(text.find("\"journal\""), std::string::npos);
    EXPECT_NE(text.find(R"({"node":3,"reason":"needsPermission"})"), std::string::npos);
    EXPECT_EQ(json::decode<ScanInfo>(text).value(), info);

    // Reading is looser than writing: explicit nulls count as absent and an unknown key is
    // skipped, so the decoded value still equals the original.
    auto withNulls = json::parse(text).value();
    withNulls["volume"] = nullptr;
    withNulls["journal"] = nullptr;
    withNulls["unknownKey"] = 5;
    EXPECT_EQ(json::decode<ScanInfo>(withNulls.dump()).value(), info);

    EXPECT_EQ(json::encode(JournalMarker{7, std::nullopt}).value(), R"({"eventID":7})");
    EXPECT_EQ(json::decode<JournalMarker>(R"({"eventID":7,"deviceUUID":null})").value(), (JournalMarker{7, {}}));
}

TEST(ScanInfoTest, DecodingFailsOnAnyBadRequiredField) {
    const std::string good = json::encode(sampleScan().info).value();
    struct Case {
        const char* what;
        std::function<void(json::Json&)> change;
    };
    // Each range case sits just past its limit: 2147483648 is one above the signed 32-bit maximum,
    // 4294967296 one above the unsigned one. The tally 18446744073709551615 fits an unsigned
    // 64-bit number but not the signed field.
    const Case cases[] = {
        {"missing rootPath", [](json::Json& j) { j.erase("rootPath"); }},
        {"missing issues", [](json::Json& j) { j.erase("issues"); }},
        {"null counts", [](json::Json& j) { j["counts"] = nullptr; }},
        {"duration as text", [](json::Json& j) { j["duration"] = "2.5"; }},
        {"reason in other case", [](json::Json& j) { j["issues"][0]["reason"] = "PermissionDenied"; }},
        {"unknown clone accounting", [](json::Json& j) { j["cloneAccounting"] = "countedTwice"; }},
        {"negative eventID", [](json::Json& j) { j["journal"]["eventID"] = -1; }},
        {"deviceID beyond 32 bits", [](json::Json& j) { j["volume"]["deviceID"] = 2147483648LL; }},
        {"node beyond 32 bits", [](json::Json& j) { j["issues"][1]["node"] = 4294967296LL; }},
        {"fractional tally", [](json::Json& j) { j["counts"]["files"] = 1.5; }},
        {"tally beyond 64 bits", [](json::Json& j) { j["counts"]["entries"] = 18446744073709551615ULL; }},
        {"issues not an array", [](json::Json& j) { j["issues"] = json::Json::object(); }},
        {"not an object", [](json::Json& j) { j = json::Json::array(); }},
    };
    for (const Case& c : cases) {
        // Parsed anew for each case, since change() edits the document in place and damage from
        // one case would hide the result of the next.
        json::Json j = json::parse(good).value();
        c.change(j);
        EXPECT_FALSE(json::decode<ScanInfo>(j.dump())) << c.what;
    }
}

// JSON has no way to write NaN or infinity, so encoding reports failure instead of producing text
// that could not be read back.
TEST(ScanInfoTest, NonFiniteNumbersCannotBeEncoded) {
    ScanInfo info = minimalInfo();
    info.duration = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(json::encode(info));
    // Made finite again, so that the infinite start date is the only reason left to fail.
    info.duration = 1;
    info.startedAt = support::Date{std::numeric_limits<double>::infinity()};
    EXPECT_FALSE(json::encode(info));
}

TEST(ScanInfoTest, EntriesPerSecond) {
    ScanInfo info = minimalInfo();
    info.counts.entries = 1000;
    // A duration of zero or less gives a rate of 0 rather than a division by zero or a negative
    // speed; 1000 entries in 4 seconds give 250.
    EXPECT_EQ(info.entriesPerSecond(), 0.0);
    info.duration = -2;
    EXPECT_EQ(info.entriesPerSecond(), 0.0);
    info.duration = 4;
    EXPECT_EQ(info.entriesPerSecond(), 250.0);
}

TEST(ScanInfoTest, EqualityAndHashingFollowEveryFieldInOrder) {
    ScanInfo a = sampleScan().info;
    ScanInfo b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<ScanInfo>{}(a), std::hash<ScanInfo>{}(b));
    // The same issues in another order make a different value, so code that rebuilds the list has
    // to keep its order.
    std::swap(b.issues[0], b.issues[1]);
    EXPECT_NE(a, b);
    b = a;
    // Clearing an optional nested inside volume is enough to break equality, so the comparison
    // goes down into the inner structs.
    b.volume->volumeUUID.reset();
    EXPECT_NE(a, b);
    std::unordered_set<ScanInfo> set{a, a, b};
    // The two copies of a fall together and b stays apart, which needs equality and the hash to
    // agree.
    EXPECT_EQ(set.size(), 2u);
    std::unordered_set<ScanIssue> issues(a.issues.begin(), a.issues.end());
    EXPECT_EQ(issues.size(), 2u);
}

TEST(ScanCountsTest, AddingIsFieldWiseAndOverflowStopsTheProgram) {
    ScanCounts a{1, 2, 3, 4, 5, 6, 7, 8};
    ScanCounts b{10, 20, 30, 40, 50, 60, 70, 80};
    // adding returns the sum and leaves a unchanged, which is why add can then reach the same
    // numbers from the same start.
    EXPECT_EQ(a.adding(b), (ScanCounts{11, 22, 33, 44, 55, 66, 77, 88}));
    a.add(b);
    EXPECT_EQ(a, (ScanCounts{11, 22, 33, 44, 55, 66, 77, 88}));
    EXPECT_EQ(ScanCounts{}, (ScanCounts{0, 0, 0, 0, 0, 0, 0, 0}));

    ScanCounts bytes;
    // The byte count is unsigned and wraps modulo 2^64: the maximum plus 2 gives 1.
    bytes.cloneBytesCountedOnce = std::numeric_limits<std::uint64_t>::max();
    ScanCounts one;
    one.cloneBytesCountedOnce = 2;
    EXPECT_EQ(bytes.adding(one).cloneBytesCountedOnce, 1u) << "byte counts wrap";

    ScanCounts full;
    // The entry tallies are signed, and going past their maximum stops the program instead of
    // wrapping.
    full.symlinks = std::numeric_limits<std::int64_t>::max();
    ScanCounts more;
    more.symlinks = 1;
    EXPECT_DEATH((void)full.adding(more), "tally overflows");
}

TEST(ScanIssueTest, ReasonsAndTheirStrings) {
    // The order matters: it must match allReasons index by index, and the first four entries are
    // the ones isUnreadable accepts. A new reason has to be placed with the i < 4 check below in
    // mind.
    const std::pair<ScanIssue::Reason, const char*> expected[] = {
        {ScanIssue::Reason::permissionDenied, "permissionDenied"},
        {ScanIssue::Reason::hiddenOrRemoved, "hiddenOrRemoved"},
        {ScanIssue::Reason::readError, "readError"},
        {ScanIssue::Reason::needsPermission, "needsPermission"},
        {ScanIssue::Reason::mountPoint, "mountPoint"},
        {ScanIssue::Reason::firmlinkDuplicate, "firmlinkDuplicate"},
        {ScanIssue::Reason::managedByMacOS, "managedByMacOS"},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(ScanIssue::allReasons[i], expected[i].first);
        EXPECT_EQ(toString(expected[i].first), expected[i].second);
        EXPECT_EQ(scanIssueReasonFromString(expected[i].second), expected[i].first);
        EXPECT_EQ(isUnreadable(expected[i].first), i < 4);
    }
    // Reason and accounting names are matched by exact case, so a capitalised spelling gives
    // nullopt.
    EXPECT_EQ(scanIssueReasonFromString("ReadError"), std::nullopt);
    for (CloneAccounting c : allCloneAccountings) EXPECT_EQ(cloneAccountingFromString(toString(c)), c);
    EXPECT_EQ(cloneAccountingFromString("CountedOnce"), std::nullopt);
}

TEST(DiskScanTest, IssuesWithPaths) {
    DiskScan scan = sampleScan();
    // Put at the front so the issues run in node order: root, a, x. The results below come back in
    // that same order, each paired with the full path of its node.
    scan.info.issues.insert(scan.info.issues.begin(), ScanIssue{NodeID::root, ScanIssue::Reason::readError, 5});
    EXPECT_TRUE(scan.issuesWithPaths([](const ScanIssue&) { return false; }).empty());
    auto all = scan.issuesWithPaths([](const ScanIssue&) { return true; });
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].second, "/data");
    EXPECT_EQ(all[1].second, "/data/a");
    EXPECT_EQ(all[2].second, "/data/a/x");
    auto unreadable = scan.issuesWithPaths([](const ScanIssue& i) { return isUnreadable(i.reason); });
    // The mount point on x is filtered out, which leaves the root's read error and the denied
    // permission on a.
    ASSERT_EQ(unreadable.size(), 2u);
    EXPECT_EQ(unreadable[1].first.reason, ScanIssue::Reason::permissionDenied);
}

}  // namespace
}  // namespace node_model

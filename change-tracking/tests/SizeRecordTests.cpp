/*
 * Pins down the parts of SizeRecord that stored records depend on: the path fingerprint and
 * catalog signature, the JSON form, the test for comparable records and the used-space arithmetic.
 * Most record tests start from minimalRecord() and change single fields, so a failure points to
 * one field. Fixed hash strings guard against a changed algorithm, which would make stored
 * fingerprints and signatures differ from new ones for the same input. Round trips compare whole
 * records, so a field lost in encoding or decoding shows up.
 */
#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

#include "change-tracking/SizeRecord.h"
#include "rules/tests/TestSupport.h"

namespace change_tracking {
namespace {

using rules::testing::makeRule;

// The optional fields stay unset and the maps empty. The date has a fraction of a quarter second,
// which binary floating point holds exactly, so a round trip that drops or rounds fractions fails
// the equality check.
SizeRecord minimalRecord() {
    SizeRecord r;
    r.date = support::Date{788918400.25};
    r.source = SizeRecord::Source::locations;
    r.root = "/";
    r.fullDiskAccess = true;
    r.duration = 1.5;
    return r;
}

TEST(Fnv1a, Examples) {
    struct Case {
        std::vector<std::string> paths;
        std::int64_t folders;
        std::string fingerprint;
    };
    // Without paths the fingerprint is the starting value of 64-bit FNV-1a, as no byte has been
    // mixed in. The other two cases hold the same paths in opposite order and must agree, because
    // the paths are sorted before hashing.
    const Case cases[] = {
        {{}, 0, "cbf29ce484222325"},
        {{"/b", "/a"}, 2, "fcc9bd45d2d633b4"},
        {{"/a", "/b"}, 2, "fcc9bd45d2d633b4"},
    };
    for (const auto& c : cases) {
        auto u = SizeRecord::Unreadable::fingerprintOf(c.paths);
        EXPECT_EQ(u.folders, c.folders);
        EXPECT_EQ(u.fingerprint, c.fingerprint);
    }
    Fnv1a abc;
    abc.add("abc");
    EXPECT_EQ(abc.hex(), "e71fa2190541574b");
}

TEST(Fnv1a, SetsListsAndDuplicates) {
    // Any container of strings will do, and the unordered one may iterate in either order without
    // changing the result.
    std::set<std::string> set{"/b", "/a"};
    std::unordered_set<std::string> unordered{"/a", "/b"};
    EXPECT_EQ(SizeRecord::Unreadable::fingerprintOf(set).fingerprint, "fcc9bd45d2d633b4");
    EXPECT_EQ(SizeRecord::Unreadable::fingerprintOf(unordered).fingerprint, "fcc9bd45d2d633b4");
    // Duplicates are kept: the count is 2 and the hashed text holds the path twice, with a newline
    // between the paths and none at the end.
    auto twice = SizeRecord::Unreadable::fingerprintOf(std::vector<std::string>{"/a", "/a"});
    EXPECT_EQ(twice.folders, 2);
    Fnv1a expected;
    expected.add("/a\n/a");
    EXPECT_EQ(twice.fingerprint, expected.hex());
    // Paths sort by their composed form: a decomposed "é" sorts after "f" as the composed one does,
    // though its first byte ("e") comes before "f"; the hash takes the paths as given.
    auto composed = SizeRecord::Unreadable::fingerprintOf(std::vector<std::string>{"/e\xCC\x81", "/f"});
    Fnv1a composedHash;
    composedHash.add("/f\n/e\xCC\x81");
    EXPECT_EQ(composed.fingerprint, composedHash.hex());
}

TEST(Fnv1a, ShortHexWithoutLeadingZeros) {
    Fnv1a h;
    // The leading zero is dropped, giving 15 digits instead of 16, and zero gives a single digit.
    // Code that reads or compares these strings must not expect a fixed width.
    h.value = 0x0123456789abcdefULL;
    EXPECT_EQ(h.hex(), "123456789abcdef");
    h.value = 0;
    EXPECT_EQ(h.hex(), "0");
}

TEST(CatalogSignature, ExamplesAndWhatEntersIt) {
    EXPECT_EQ(SizeRecord::catalogSignature({}), "cbf29ce484222325");
    rules::Rule abc = makeRule("abc", {});
    EXPECT_EQ(SizeRecord::catalogSignature({abc}), "bee622850a154a4b");

    rules::Rule a = makeRule("a", {"~/Library/Caches/*"});
    rules::Rule b = makeRule("b", {"~/Downloads"});
    const auto base = SizeRecord::catalogSignature({a, b});
    // The order of the rules enters the signature, so the same rules in another order count as
    // another catalog.
    EXPECT_NE(SizeRecord::catalogSignature({b, a}), base);
    rules::Rule retitled = a;
    // Title and safety do not affect what is measured, so editing them must leave old records
    // comparable. The changes tested after this one, to size, age and kind, alter what a rule
    // matches and must give a new signature.
    retitled.title = "Other title";
    retitled.safety = rules::Rule::Safety::review;
    EXPECT_EQ(SizeRecord::catalogSignature({retitled, b}), base);
    rules::Rule sized = a;
    sized.match.minSize = 10;
    EXPECT_NE(SizeRecord::catalogSignature({sized, b}), base);
    rules::Rule aged = a;
    aged.match.unchangedDays = 10;
    EXPECT_NE(SizeRecord::catalogSignature({aged, b}), base);
    rules::Rule kind = a;
    kind.match.kind = rules::RuleMatchOptions::Kind::directory;
    EXPECT_NE(SizeRecord::catalogSignature({kind, b}), base);
    // Fields are separated: moving a byte between id and path changes the signature.
    EXPECT_NE(SizeRecord::catalogSignature({makeRule("ab", {"c"})}),
              SizeRecord::catalogSignature({makeRule("a", {"bc"})}));
}

TEST(SizeRecordJSON, MinimalRecordLeavesOptionalKeysOut) {
    auto r = minimalRecord();
    auto text = encodeSizeRecord(r);
    ASSERT_TRUE(text);
    auto json = support::json::Json::parse(*text);
    // Unset optional fields must be missing as keys, while the empty maps and the zero threshold
    // are still written, since decoding rejects a record without folders, rules or
    // folderThreshold.
    for (const char* key : {"volumeUUID", "catalog", "unreadableFolders", "space"})
        EXPECT_FALSE(json.contains(key)) << key;
    for (const char* key :
         {"date", "source", "root", "fullDiskAccess", "rules", "unreadable", "folders", "folderThreshold", "duration"})
        EXPECT_TRUE(json.contains(key)) << key;
    auto back = decodeSizeRecord(*text);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, r);
}

TEST(SizeRecordJSON, FullRecordRoundTripsWithLargeIntegers) {
    auto r = minimalRecord();
    r.source = SizeRecord::Source::scan;
    r.volumeUUID = "0A1B";
    r.catalog = "abc";
    // 2^53 + 1 is the first whole number a double cannot hold. If the encoder or decoder went
    // through a double, 9007199254740993 would turn into 9007199254740992, which the text search
    // below catches even before decoding.
    const std::uint64_t big = (1ULL << 53) + 1;
    // The extremes of both integer types check that unsigned values above INT64_MAX are not read
    // as signed and that negative counts survive.
    r.rules["x"] = {big, UINT64_MAX, INT64_MIN};
    r.unreadable["x"] = {INT64_MAX, "fcc9bd45d2d633b4"};
    r.folders["/a"] = UINT64_MAX - 1;
    r.folderThreshold = big + 2;
    r.unreadableFolders = std::vector<std::string>{"/a", "/b"};
    r.space = SizeRecord::Space{INT64_MAX, INT64_MIN};
    auto text = encodeSizeRecord(r);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("9007199254740993"), std::string::npos);
    auto back = decodeSizeRecord(*text);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, r);
    // Equal records must hash alike, or a decoded copy would not be found in an unordered
    // container.
    EXPECT_EQ(std::hash<SizeRecord>{}(*back), std::hash<SizeRecord>{}(r));
}

TEST(SizeRecordJSON, UndecodableRecords) {
    auto text = *encodeSizeRecord(minimalRecord());
    // Both helpers parse the valid text afresh on each call, so a case differs from a good record
    // in exactly one key and fails for that reason alone.
    auto without = [&](const char* key) {
        auto j = support::json::Json::parse(text);
        j.erase(key);
        return j.dump();
    };
    auto with = [&](const char* key, support::json::Json value) {
        auto j = support::json::Json::parse(text);
        j[key] = std::move(value);
        return j.dump();
    };
    const std::pair<const char*, std::string> cases[] = {
        {"missing folders", without("folders")},
        {"missing folderThreshold", without("folderThreshold")},
        {"missing rules", without("rules")},
        {"missing date", without("date")},
        {"unknown source", with("source", "disk")},
        {"string threshold", with("folderThreshold", "1")},
        {"negative threshold", with("folderThreshold", -1)},
        {"rule without items", with("rules", {{"x", {{"allocated", 1}, {"logical", 1}}}})},
        {"unreadable without fingerprint", with("unreadable", {{"x", {{"folders", 1}}}})},
        {"space without available", with("space", {{"capacity", 1}})},
        {"folders holding text", with("folders", {{"/a", "big"}})},
        {"not JSON", "{\"date\": "},
    };
    for (const auto& [name, json] : cases) EXPECT_FALSE(decodeSizeRecord(json)) << name;
    // Unknown keys are ignored.
    EXPECT_TRUE(decodeSizeRecord(with("future", 1)));
}

TEST(SizeRecordComparable, Conditions) {
    auto base = minimalRecord();
    base.catalog = "c1";
    base.volumeUUID = "V1";
    struct Case {
        const char* name;
        std::function<void(SizeRecord&)> change;
        bool comparable;
    };
    // Root, access and catalog must match. The volume counts against a pair just when both records
    // name one and the names differ, so a record without a volume stays comparable. Source, date,
    // space and duration describe the measurement, not what was measured, and are ignored.
    const Case cases[] = {
        {"same", [](SizeRecord&) {}, true},
        {"other root", [](SizeRecord& r) { r.root = "/Users"; }, false},
        {"no access", [](SizeRecord& r) { r.fullDiskAccess = false; }, false},
        {"other catalog", [](SizeRecord& r) { r.catalog = "c2"; }, false},
        {"no catalog", [](SizeRecord& r) { r.catalog.reset(); }, false},
        {"no volume", [](SizeRecord& r) { r.volumeUUID.reset(); }, true},
        {"other volume", [](SizeRecord& r) { r.volumeUUID = "V2"; }, false},
        {"other source, date, space, duration",
         [](SizeRecord& r) {
             r.source = SizeRecord::Source::scan;
             r.date = support::Date{1};
             r.space = SizeRecord::Space{1, 1};
             r.duration = 99;
         },
         true},
    };
    for (const auto& c : cases) {
        auto other = base;
        c.change(other);
        EXPECT_EQ(SizeRecord::isComparable(base, other), c.comparable) << c.name;
        // Swapping the arguments must not change the answer; this matters for the cases where just
        // one side lacks a value.
        EXPECT_EQ(SizeRecord::isComparable(other, base), c.comparable) << c.name;
    }
}

TEST(SizeRecordSpace, UsedIsFlooredAndNeverOverflows) {
    EXPECT_EQ((SizeRecord::Space{10, 3}.used()), 7);
    EXPECT_EQ((SizeRecord::Space{3, 10}.used()), 0);
    // Capacity minus available would be 2^64 - 1 here, beyond the signed range, so the result
    // stops at INT64_MAX. The next line is the opposite case: the difference lies below the range
    // and ends at 0.
    EXPECT_EQ((SizeRecord::Space{INT64_MAX, INT64_MIN}.used()), INT64_MAX);
    EXPECT_EQ((SizeRecord::Space{INT64_MIN, INT64_MAX}.used()), 0);
}

}  // namespace
}  // namespace change_tracking

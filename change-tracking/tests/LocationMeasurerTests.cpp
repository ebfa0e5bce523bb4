/*
 * Builds a small home tree in a temporary folder and checks what a set of rules measures in it.
 * The fixture writes the files before each test, and matcher() ties a rule catalog to that root
 * and home. The measurer then walks the real disk and yields either a SizeRecord or a scan error.
 * The same tree is measured with and without Full Disk Access, followed by cancellation, the call
 * that returns a future, and a root that cannot be opened. Each result is asserted to hold a value
 * or an error before its contents are read.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "change-tracking/LocationMeasurer.h"
#include "rules/tests/TestSupport.h"
#include "support/testing/TempFolder.h"

namespace change_tracking {
namespace {

namespace fs = std::filesystem;
using rules::testing::makeRule;

/// A home folder tree on disk, with files of known lengths.
class Measuring : public ::testing::Test {
protected:
    // The lengths all differ, so a wrong total points to the file that was counted or missed:
    // caches must give 1000 + 2000 = 3000 and leave the 300 bytes of inner to the nested rule. The
    // folders below alice match no rule; they are there for the count of folders read.
    Measuring() {
        ::chmod(temp.path().c_str(), 0755);
        home = temp.path() + "/Users/bob";
        write("Library/Caches/a", 1000);
        write("Library/Caches/sub/b", 2000);
        write("Library/Caches/inner/c", 300);
        write("Library/Containers/app/d", 50);
        write("Library/Group Containers/y/e", 60);
        write("Library/Other/f", 70);
        write("Projects/p/q/node_modules/g", 80);
        fs::create_directories(temp.path() + "/Users/alice/deep/er");
    }

    // The parent folders come first because an ofstream does not create them. The stream is a
    // temporary, so it is closed at the end of its statement and the full length is on disk when
    // this returns.
    void write(const std::string& relative, std::size_t length) {
        fs::path path = home + "/" + relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << std::string(length, 'x');
    }

    // The rules cover one case each: a plain location, a location inside another, a "**" pattern,
    // no path, a path absent from disk, a folder below Containers, and two paths of which just the
    // second exists.
    rules::RuleMatcher matcher() const {
        return rules::RuleMatcher(rules::testing::makeCatalog({
                                      makeRule("caches", {"~/Library/Caches"}),
                                      makeRule("nested", {"~/Library/Caches/inner"}),
                                      makeRule("glob", {"~/Projects/**/node_modules"}),
                                      makeRule("nopaths", {}),
                                      makeRule("missing", {"~/Nowhere"}),
                                      makeRule("containers", {"~/Library/Containers/app"}),
                                      makeRule("both", {"~/Library/Containers/x", "~/Library/Group Containers/y"}),
                                  }),
                                  rules::PathContext(temp.path(), home), rules::Denylist::builtIn(), support::Date{});
    }

    support::testing::TempFolder temp;
    std::string home;
};

TEST_F(Measuring, GoldenLocationsRecordAndTheFoldersItRead) {
    LocationMeasurer measurer(matcher());
    LocationMeasurer::Statistics statistics;
    SizeRecord::Space space{1'000'000, 400'000};
    // The home is passed with a trailing slash here and without one in the other tests; the folder
    // names expected below must come out the same, with no doubled slash.
    auto record = measurer.measureBlocking(
        LocationMeasurer::walkOptions(false, home + "/", false), false, space, [] { return false; }, &statistics);
    ASSERT_TRUE(record);

    EXPECT_EQ(record->source, SizeRecord::Source::locations);
    EXPECT_EQ(record->root, temp.path());
    EXPECT_FALSE(record->fullDiskAccess);
    EXPECT_EQ(record->space, space);
    EXPECT_EQ(record->catalog, SizeRecord::catalogSignature(measurer.matcher().catalog().rules()));
    EXPECT_TRUE(record->folders.empty());
    EXPECT_EQ(record->folderThreshold, 0u);
    EXPECT_FALSE(record->unreadableFolders);

    // Logical bytes are the files' lengths; the nested location keeps its own.
    std::map<std::string, std::pair<std::uint64_t, std::int64_t>> logical;
    // Allocated bytes are left out of this table because they depend on the block size of the file
    // system the test runs on.
    for (const auto& [id, size] : record->rules) logical[id] = {size.logical, size.items};
    // The glob and nopaths rules have no entry at all, while missing has one with zeros. The count
    // for caches is 1, not 2, because the matched location is the item, not the files in it. The
    // containers rule shows 0 although its file holds 50 bytes, since its parent was not entered.
    EXPECT_EQ(logical, (std::map<std::string, std::pair<std::uint64_t, std::int64_t>>{
                           {"caches", {3000, 1}},
                           {"nested", {300, 1}},
                           {"missing", {0, 0}},
                           {"containers", {0, 0}},
                           {"both", {0, 0}},
                       }));
    EXPECT_GE(record->rules.at("caches").allocated, record->rules.at("nested").allocated);

    // Without Full Disk Access the containers folders are not entered and count as unreadable.
    const std::string containers = home + "/Library/Containers", group = home + "/Library/Group Containers";
    // The rule with two paths depends on both closed folders, so its fingerprint covers both. That
    // its x folder does not exist makes no difference, as this cannot be seen without entering the
    // parent.
    EXPECT_EQ(record->unreadable,
              (std::map<std::string, SizeRecord::Unreadable>{
                  {"both", SizeRecord::Unreadable::fingerprintOf(std::vector<std::string>{containers, group})},
                  {"containers", SizeRecord::Unreadable::fingerprintOf(std::vector<std::string>{containers})},
              }));

    // Only where a pattern without "**" can still match: the root, Users, bob, Library, Caches and
    // its two folders; never alice, Projects or Library/Other.
    EXPECT_EQ(statistics.directoriesRead, 7);
}

TEST_F(Measuring, WithFullDiskAccessTheContainersAreMeasured) {
    LocationMeasurer measurer(matcher());
    auto record = measurer.measureBlocking(LocationMeasurer::walkOptions(true, home, false), true, std::nullopt,
                                           [] { return false; });
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->unreadable.empty());
    EXPECT_EQ(record->rules.at("containers").logical, 50u);
    // The 60 bytes come from the second path alone; the absent x adds nothing and is no longer
    // reported as unreadable.
    EXPECT_EQ(record->rules.at("both").logical, 60u);
    EXPECT_TRUE(record->fullDiskAccess);
}

TEST_F(Measuring, CancelledBeforeItStarts) {
    LocationMeasurer measurer(matcher());
    // The callback answers true the first time it is asked, so no partial record may come back.
    auto blocking = measurer.measureBlocking(LocationMeasurer::walkOptions(true, home, false), true, std::nullopt,
                                             [] { return true; });
    ASSERT_FALSE(blocking);
    EXPECT_EQ(blocking.error().kind, scanner::ScanError::Case::cancelled);

    auto flag = std::make_shared<CancelFlag>();
    // Setting the flag before measure() keeps the outcome independent of how the threads are
    // scheduled.
    flag->set();
    auto future = measurer.measure(true, std::nullopt, true, flag);
    const auto& result = future.get();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, scanner::ScanError::Case::cancelled);
}

TEST_F(Measuring, OnItsOwnThread) {
    LocationMeasurer measurer(matcher());
    auto result = measurer.measure(true, std::nullopt, false).get();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->rules.at("caches").logical, 3000u);
}

TEST_F(Measuring, RootThatIsNoFolder) {
    // Just the root is absent while the home exists, so the failure comes from opening the root.
    // It must surface as an error, not as a record full of zeros.
    auto m = rules::RuleMatcher(rules::testing::makeCatalog({makeRule("caches", {"~/Library/Caches"})}),
                                rules::PathContext(temp.path() + "/missing", home), rules::Denylist::builtIn(),
                                support::Date{});
    auto record = LocationMeasurer(m).measureBlocking({}, true, std::nullopt, [] { return false; });
    ASSERT_FALSE(record);
    EXPECT_EQ(record.error().kind, scanner::ScanError::Case::cannotOpen);
}

}  // namespace
}  // namespace change_tracking

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "platform/PrivacyGate.h"
#include "scanner/CloneSelfTest.h"
#include "scanner/FullDiskAccessProbe.h"
#include "scanner/tests/Fixtures.h"

namespace scanner {
namespace {

// Counts direct children only. The iterator leaves out the dot entries but not hidden files, so a
// leftover temporary folder counts even if its name starts with a dot.
std::size_t entriesIn(const std::string& folder) {
    std::size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(folder); it != std::filesystem::directory_iterator(); ++it) ++n;
    return n;
}

TEST(CloneSelfTest, FailsWithItsOwnMessageWhereTheFileSystemCannotCloneAndLeavesNothing) {
    testing::TempTree t;
    auto outcome = CloneSelfTest::run(t.root());
    // This machine's file systems keep no clone identifiers, so the test never passes here;
    // where cloning itself is refused the detail says so.
    EXPECT_FALSE(outcome.passed);
    EXPECT_TRUE(outcome.detail.starts_with("clonefile failed: ") ||
                outcome.detail == "EF_SHARES_ALL_BLOCKS isn't set on full clones")
        << outcome.detail;
    // The tree starts out empty, so a count above zero means that run left its temporary folder or
    // files behind after the failure.
    EXPECT_EQ(entriesIn(t.root()), 0u);
}

TEST(CloneSelfTest, FailureDetails) {
    testing::TempTree t;
    EXPECT_EQ(CloneSelfTest::run(t.path("missing")),
              CloneSelfTest::Outcome::fail("couldn't create a temporary folder"));
    EXPECT_EQ(CloneSelfTest::check(t.path("missing")), CloneSelfTest::Outcome::fail("couldn't open the test folder"));
    t.folder("one");
    t.file("one/original", 10);
    // The folder opens and original is there, but clone is missing, so the failure comes from the
    // step after opening.
    EXPECT_EQ(CloneSelfTest::check(t.path("one")), CloneSelfTest::Outcome::fail("couldn't read the test files"));
    t.folder("two");
    t.file("two/original", 10);
    t.file("two/clone", 10);
    // Two separately written files of the same size can both be read, which takes the check on to
    // the block sharing flag. They share nothing, so that flag is what fails.
    EXPECT_EQ(CloneSelfTest::check(t.path("two")),
              CloneSelfTest::Outcome::fail("EF_SHARES_ALL_BLOCKS isn't set on full clones"));
    // A folder the user may not write.
    t.folder("locked", 0555);
    // Root ignores mode bits, so 0555 would not stop a test run as root. The comparison therefore
    // runs as nobody and comes back as an exit code, 0 for a match.
    int status = testing::exitCodeAsNobody([&] {
        return CloneSelfTest::run(t.path("locked")) ==
                       CloneSelfTest::Outcome::fail("couldn't create a temporary folder")
                   ? 0
                   : 1;
    });
    EXPECT_EQ(status, 0);
}

TEST(CloneSelfTest, TheSharedOutcomeIsComputedOnce) {
    const CloneSelfTest::Outcome* seen[4] = {};
    std::vector<std::thread> threads;
    // Each thread writes just its own slot, and the slots are read after the joins, so the array
    // needs no lock.
    for (int i = 0; i < 4; ++i) threads.emplace_back([&, i] { seen[i] = &CloneSelfTest::outcome(); });
    for (auto& th : threads) th.join();
    for (auto* s : seen) EXPECT_EQ(s, seen[0]);
}

TEST(FullDiskAccess, FirstConclusivePathDecides) {
    testing::TempTree t;
    using FullDiskAccessProbe::Status;
    const std::vector<std::string> paths(FullDiskAccessProbe::probePaths.begin(),
                                         FullDiskAccessProbe::probePaths.end());
    EXPECT_EQ(FullDiskAccessProbe::probe(t.root(), paths), Status::unknown);
    EXPECT_EQ(FullDiskAccessProbe::probe(t.root(), {}), Status::unknown);
    t.folder("Library");
    t.folder("Library/Mail");
    EXPECT_EQ(FullDiskAccessProbe::probe(t.root(), paths), Status::granted);
    EXPECT_EQ(FullDiskAccessProbe::probe(t.root() + "/", paths), Status::granted);
    t.file("Library/Safari", 1);  // not a folder: proves nothing
    EXPECT_EQ(FullDiskAccessProbe::probe(t.root(), paths), Status::granted);
    ::unlink(t.path("Library/Safari").c_str());
    t.folder("Library/Safari", 0700);
    // Mode 0700 shuts nobody out of Library/Safari. The answer is denied although Library/Mail,
    // which decided the earlier calls, still exists.
    int status = testing::exitCodeAsNobody(
        [&] { return FullDiskAccessProbe::probe(t.root(), paths) == Status::denied ? 0 : 1; });
    EXPECT_EQ(status, 0);
}

// Linux has no app-level privacy gate: access is granted, whatever the probe would find, so that a
// scan never skips Desktop, Documents and Downloads; unreadable folders are the scan's own issues.
TEST(FullDiskAccess, WithoutAPrivacyGateAccessIsGranted) {
    ASSERT_FALSE(platform::hasPrivacyGate());
    testing::TempTree t;
    using FullDiskAccessProbe::Status;
    const std::vector<std::string> paths(FullDiskAccessProbe::probePaths.begin(),
                                         FullDiskAccessProbe::probePaths.end());
    EXPECT_EQ(FullDiskAccessProbe::status(t.root()), Status::granted);  // no Mac folders at all
    EXPECT_EQ(FullDiskAccessProbe::status(t.root(), {}), Status::granted);
    t.folder("Library");
    t.folder("Library/Safari", 0700);
    EXPECT_EQ(testing::exitCodeAsNobody([&] {
                  // Both answers are taken in one run as nobody over the same folders: the probe
                  // is denied, yet status still grants access.
                  const bool probed = FullDiskAccessProbe::probe(t.root(), paths) == Status::denied;
                  const bool answered = FullDiskAccessProbe::status(t.root(), paths) == Status::granted;
                  return probed && answered ? 0 : 1;
              }),
              0);
}

}  // namespace
}  // namespace scanner

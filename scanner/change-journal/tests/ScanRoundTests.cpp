/*
 * Runs a real scan of a temporary tree with a journal marker attached, adds one file, and asks the
 * system's event history what changed since that marker. The answer must be exactly the folder
 * that received the file. A second replay from a new marker must then find nothing.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "platform/events/testing/ChangeTimes.h"
#include "scanner/DiskScanner.h"
#include "scanner/change-journal/ChangeJournal.h"
#include "support/testing/TempFolder.h"

namespace {

using namespace scanner;

TEST(ChangeJournal, AScanFollowedByOneNewFileReplaysExactlyItsFolder) {
    support::testing::TempFolder tree("pardle-round");
    // Parents come before their children, since mkdir creates one level at a time.
    for (const char* folder : {"a", "a/b", "a/b/c", "d", "d/e"}) ASSERT_EQ(::mkdir(tree.file(folder).c_str(), 0755), 0);
    std::ofstream(tree.file("a/file.txt")) << "before";
    // The tree's own creation must lie before the scan's marker, or its folders would be replayed
    // too.
    ASSERT_TRUE(platform::testing::waitUntilChangeTimesArePast(tree.path()));

    ScanEnvironment environment;
    environment.journalMarker = [](const node_model::VolumeIdentity& volume) {
        return std::optional(ChangeJournal::currentMarker(volume.deviceID));
    };
    const ScanOptions options{.threadCount = 2};
    auto scan = DiskScanner::scan(tree.path(), options, {}, environment);
    ASSERT_TRUE(scan);
    ASSERT_TRUE(scan->info.journal);
    ASSERT_TRUE(scan->info.journal->deviceUUID);
    ASSERT_TRUE(scan->info.volume);

    std::ofstream(tree.file("a/b/new.txt")) << "after";

    const auto changes = ChangeJournal::changes(*scan->info.journal, scan->info.rootPath, scan->info.volume->deviceID,
                                                support::durationFromSeconds(10));
    const auto* changed = std::get_if<ChangeJournal::Changed>(&changes);
    ASSERT_NE(changed, nullptr);
    // Neither the parent "a" nor the root is expected: a new file changes just the folder that
    // holds it.
    EXPECT_EQ(changed->directories, std::set<std::string>{scan->info.rootPath + "/a/b"});
    EXPECT_GE(changed->latestEventID, scan->info.journal->eventID);

    // Nothing more changed: a second replay from a fresh marker is empty.
    ASSERT_TRUE(platform::testing::waitUntilChangeTimesArePast(tree.path()));
    // The old marker would report "a/b" again.
    const auto marker = ChangeJournal::currentMarker(scan->info.volume->deviceID);
    EXPECT_EQ(ChangeJournal::changes(marker, scan->info.rootPath, scan->info.volume->deviceID,
                                     support::durationFromSeconds(10)),
              ChangeJournal::Changes(ChangeJournal::Changed{}));
}

}  // namespace

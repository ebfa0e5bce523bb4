#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/events/testing/ChangeTimes.h"
#include "scanner/DiskScanner.h"
#include "scanner/change-journal/ChangeJournal.h"

namespace {

using namespace scanner;

class TempTree {
public:
    TempTree() {
        char pattern[] = "/tmp/pardle-round-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) std::abort();
        root_ = pattern;
    }
    ~TempTree() {
        const std::string command = "rm -rf '" + root_ + "'";
        [[maybe_unused]] int ignored = std::system(command.c_str());
    }
    std::string path(const std::string& relative) const { return root_ + "/" + relative; }
    const std::string& root() const { return root_; }

private:
    std::string root_;
};

TEST(ChangeJournal, AScanFollowedByOneNewFileReplaysExactlyItsFolder) {
    TempTree tree;
    for (const char* folder : {"a", "a/b", "a/b/c", "d", "d/e"}) ASSERT_EQ(::mkdir(tree.path(folder).c_str(), 0755), 0);
    std::ofstream(tree.path("a/file.txt")) << "before";
    ASSERT_TRUE(platform::testing::waitUntilChangeTimesArePast(tree.root()));

    ScanEnvironment environment;
    environment.journalMarker = [](const node_model::VolumeIdentity& volume) {
        return std::optional(ChangeJournal::currentMarker(volume.deviceID));
    };
    const ScanOptions options{.threadCount = 2};
    auto scan = DiskScanner::scan(tree.root(), options, {}, environment);
    ASSERT_TRUE(scan);
    ASSERT_TRUE(scan->info.journal);
    ASSERT_TRUE(scan->info.journal->deviceUUID);
    ASSERT_TRUE(scan->info.volume);

    std::ofstream(tree.path("a/b/new.txt")) << "after";

    const auto changes = ChangeJournal::changes(*scan->info.journal, scan->info.rootPath, scan->info.volume->deviceID,
                                                support::durationFromSeconds(10));
    const auto* changed = std::get_if<ChangeJournal::Changed>(&changes);
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->directories, std::set<std::string>{scan->info.rootPath + "/a/b"});
    EXPECT_GE(changed->latestEventID, scan->info.journal->eventID);

    // Nothing more changed: a second replay from a fresh marker is empty.
    ASSERT_TRUE(platform::testing::waitUntilChangeTimesArePast(tree.root()));
    const auto marker = ChangeJournal::currentMarker(scan->info.volume->deviceID);
    EXPECT_EQ(ChangeJournal::changes(marker, scan->info.rootPath, scan->info.volume->deviceID,
                                     support::durationFromSeconds(10)),
              ChangeJournal::Changes(ChangeJournal::Changed{}));
}

}  // namespace

/*
 * Saves and loads the last scan in temporary folders. A load has three outcomes: a scan, nothing
 * because none was saved, or an error. The tests keep the last two apart, and check that a failed
 * save leaves what was on disk as it was.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/core/SnapshotStore.h"
#include "rules/tests/TestSupport.h"
#include "support/testing/TempFolder.h"

namespace app {
namespace {

using rules::testing::buildTree;
using rules::testing::dir;
using rules::testing::file;
using support::testing::TempFolder;

// The root path is set in the scan's info as well, since buildTree supplies only the tree.
node_model::DiskScan sampleScan() {
    node_model::DiskScan scan{buildTree("/data", {dir("a"), file("a/x.txt", 4096), file("b.bin", 8192)}), {}};
    scan.info.rootPath = "/data";
    return scan;
}

// The outer value says that the load did not fail, the inner one that there was no scan. Loading
// must not create folders either.
TEST(SnapshotStore, MissingFolderLoadsNothing) {
    TempFolder folder;
    const SnapshotStore store{folder.path() + "/no/such/Scans"};
    auto loaded = store.load();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_FALSE(loaded->has_value());
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/no"));
}

// None of the three folder levels exists beforehand, so save has to create them all.
TEST(SnapshotStore, SaveCreatesTheFolderChainAndLoadsBack) {
    TempFolder folder;
    const SnapshotStore store{folder.path() + "/Support/org.example/Scans"};
    const auto scan = sampleScan();
    ASSERT_TRUE(store.save(scan).has_value());
    EXPECT_TRUE(std::filesystem::is_regular_file(store.fileURL()));
    EXPECT_EQ(store.fileURL().filename(), "last.scan");
    auto loaded = store.load();
    ASSERT_TRUE(loaded.has_value());
    ASSERT_TRUE(loaded->has_value());
    EXPECT_EQ((*loaded)->tree.count(), scan.tree.count());
    EXPECT_EQ((*loaded)->tree.path(node_model::NodeID(2)), scan.tree.path(node_model::NodeID(2)));
    // Only the one file is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(store.directory), {}), 1);
}

// A file sits where the folder should be. The error names that path, and the file keeps its
// content.
TEST(SnapshotStore, FolderPathTakenByAFileFailsAndWritesNothing) {
    TempFolder folder;
    const auto taken = folder.write("Scans", "a file");
    const SnapshotStore store{taken};
    auto saved = store.save(sampleScan());
    ASSERT_FALSE(saved.has_value());
    ASSERT_TRUE(std::holds_alternative<FolderError>(saved.error().value));
    EXPECT_EQ(std::get<FolderError>(saved.error().value).error.path, taken);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"Scans"});
    std::ifstream in(taken);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, "a file");
    // Below a file, too.
    EXPECT_FALSE(SnapshotStore{taken + "/Deeper"}.save(sampleScan()).has_value());
}

TEST(SnapshotStore, ForeignOrDamagedFileMakesTheLoadFail) {
    TempFolder folder;
    const SnapshotStore store{folder.path()};
    using Error = node_model::SnapshotFile::Error;
    folder.write("last.scan", "certainly not a snapshot, but long enough to hold a header of 48 bytes.....");
    auto foreign = store.load();
    ASSERT_FALSE(foreign.has_value());
    EXPECT_EQ(foreign.error().value, (std::variant<FolderError, Error, support::json::Failure>(Error::notASnapshot())));

    // Saving over the foreign file works, which also puts a real snapshot in place for the next
    // step.
    ASSERT_TRUE(store.save(sampleScan()).has_value());
    // At 60 bytes the file still begins like a real snapshot but is not complete, so the load must
    // fail instead of returning part of a tree.
    std::filesystem::resize_file(store.fileURL(), 60);
    auto cut = store.load();
    ASSERT_FALSE(cut.has_value());
    EXPECT_TRUE(std::holds_alternative<Error>(cut.error().value));

    // An empty file is an error, unlike a missing one, which loads as nothing.
    folder.write("last.scan", "");
    EXPECT_FALSE(store.load().has_value());

    // A folder in the file's place is read as a file that cannot be read.
    std::filesystem::remove(store.fileURL());
    // The file had to be removed first, because a directory cannot be created over it.
    std::filesystem::create_directory(store.fileURL());
    EXPECT_FALSE(store.load().has_value());
}

}  // namespace
}  // namespace app

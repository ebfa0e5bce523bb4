/*
 * Runs a real FolderWatch over two temporary folders and checks which changes make `readEvents`
 * return true. The steps run in order against one watch, and each works on the tree the earlier
 * ones left, so they cannot be reordered freely. After each step the descriptor must be quiet
 * again, which shows that one call drained the queue. At the end the watch set is replaced, and a
 * folder left out of it must no longer report.
 */
#include <gtest/gtest.h>
#include <poll.h>

#include <filesystem>

#include "platform/watch/FolderWatch.h"
#include "support/testing/TempFolder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

bool readable(const FolderWatch& watch) {
    pollfd descriptor{watch.descriptor(), POLLIN, 0};
    return ::poll(&descriptor, 1, 0) == 1;
}

TEST(FolderWatch, EntriesThatComeAndGo) {
    support::testing::TempFolder temp;
    const std::string a = temp.path() + "/a";
    const std::string b = temp.path() + "/b";
    fs::create_directories(a);
    fs::create_directories(b);
    FolderWatch watch;
    ASSERT_TRUE(watch.isValid());
    // Four paths go in and two are watched: the absent one and the plain file are left out without
    // setting `reachedLimit`.
    const auto outcome = watch.watch({a, b, temp.path() + "/missing", temp.write("file", "")});
    EXPECT_EQ(outcome.watched, 2u);
    EXPECT_FALSE(outcome.reachedLimit);
    EXPECT_FALSE(readable(watch));
    EXPECT_FALSE(watch.readEvents());

    struct Step {
        const char* name;
        std::function<void()> change;
        bool reported;
    };
    const std::vector<Step> steps{
        {"create", [&] { fs::create_directories(a + "/Foo.app"); }, true},
        {"move between", [&] { fs::rename(a + "/Foo.app", b + "/Foo.app"); }, true},
        {"inside an entry", [&] { fs::create_directories(b + "/Foo.app/Contents"); }, false},
        {"a file's contents", [&] { temp.write("a/notes", "x"); }, true},
        {"delete", [&] { fs::remove_all(b + "/Foo.app"); }, true},
        {"the folder itself", [&] { fs::remove_all(a); }, true},
    };
    for (const auto& step : steps) {
        step.change();
        // "inside an entry" expects false because a watch covers one level only: the new folder
        // changes b/Foo.app, not b.
        EXPECT_EQ(watch.readEvents(), step.reported) << step.name;
        EXPECT_FALSE(readable(watch)) << step.name;
    }
    // Replaced whole: the old folders are no longer watched.
    fs::create_directories(a);
    EXPECT_EQ(watch.watch({a}).watched, 1u);
    fs::create_directories(b + "/Bar.app");
    EXPECT_FALSE(watch.readEvents());
    EXPECT_EQ(watch.watch({}).watched, 0u);
}

}  // namespace
}  // namespace platform

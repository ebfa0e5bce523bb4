#include <gtest/gtest.h>

#include <thread>

#include "rules/Denylist.h"

namespace rules {
namespace {

TEST(Denylist, BuiltInLists) {
    const Denylist& list = Denylist::builtIn();
    EXPECT_EQ(list.folders().size(), 33u);
    EXPECT_EQ(list.protectedTrees().size(), 27u);
    EXPECT_EQ(list.protectedPackageExtensions(),
              (std::vector<std::string>{"fcpbundle", "imovielibrary", "musiclibrary", "photoslibrary"}));
    EXPECT_EQ(list.userFolders(), (std::vector<std::string>{"~/Desktop", "~/Documents"}));
}

TEST(Denylist, NeverRemoves) {
    const Denylist& list = Denylist::builtIn();
    struct Case {
        const char* path;
        bool never;
    };
    const std::vector<Case> cases{
        {"/", true},
        {"~", true},
        {"~/Library", true},
        {"~/Library/Caches", true},
        {"~/Library/Caches/com.example.app", false},
        {"~/Library/Application Support", true},
        {"~/Library/Application Support/Example", false},
        {"/System/Library/Fonts", true},
        {"/private/var/folders/xy/T", true},
        {"/private/var/folder", false},
        {"/usr", true},
        {"/usr/local/share", false},
        {"/private", true},
        {"~/Dropbox", true},
        {"~/Dropbox (Personal)/notes.txt", true},
        {"~/Dropboxes", true},
        {"~/Documents/Dropbox", false},
        {"~/Box", true},
        {"~/Box/a", true},
        {"~/Boxes", false},
        {"~/Pictures/Photos Library.photoslibrary", true},
        {"~/Pictures/Photos Library.photoslibrary/originals/x.jpg", true},
        {"/Volumes/Disk/Band.musiclibrary/x", true},
        {"~/Movies/.imovielibrary", true},
        {"~/Movies/fcpbundle", false},
        {"~/Desktop/screenshot.png", false},
        {"/Users/bob/Library", false},  // real paths must be abbreviated first
    };
    for (const auto& c : cases) EXPECT_EQ(list.neverRemoves(c.path), c.never) << c.path;
}

TEST(Denylist, UserFolders) {
    const Denylist& list = Denylist::builtIn();
    EXPECT_TRUE(list.isInUserFolder("~/Desktop/screenshot.png"));
    EXPECT_TRUE(list.isInUserFolder("~/Documents/a/b"));
    EXPECT_FALSE(list.isInUserFolder("~/Desktop"));
    EXPECT_TRUE(list.neverRemoves("~/Desktop"));
    EXPECT_FALSE(list.isInUserFolder("~/DesktopOld/x"));
    EXPECT_FALSE(list.neverRemoves("~/DesktopOld/x"));
}

TEST(Denylist, CanonicallyEquivalentSpellings) {
    Denylist list({"~/Caf\xC3\xA9"}, {"~/R\xC3\xA9sum\xC3\xA9s"}, {}, {"~/Caf\xC3\xA9"});
    EXPECT_TRUE(list.neverRemoves("~/Cafe\xCC\x81"));
    EXPECT_TRUE(list.neverRemoves("~/Re\xCC\x81sume\xCC\x81s/x"));
    EXPECT_TRUE(list.isInUserFolder("~/Cafe\xCC\x81/x"));
}

TEST(Denylist, StarEntryWithADeeperParent) {
    Denylist list({}, {"~/Library/Sync*"}, {}, {});
    EXPECT_TRUE(list.neverRemoves("~/Library"));  // the parent itself
    EXPECT_TRUE(list.neverRemoves("~"));          // contains the parent
    EXPECT_TRUE(list.neverRemoves("~/Library/SyncThing/a"));
    EXPECT_FALSE(list.neverRemoves("~/Library/Other/Sync"));
}

TEST(Denylist, BuiltInIsSharedAcrossThreads) {
    const Denylist* seen[4] = {};
    std::vector<std::thread> threads;
    for (auto& slot : seen) threads.emplace_back([&slot] { slot = &Denylist::builtIn(); });
    for (auto& thread : threads) thread.join();
    for (auto* slot : seen) EXPECT_EQ(slot, seen[0]);
}

}  // namespace
}  // namespace rules

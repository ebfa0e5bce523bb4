/*
 * Runs the search, count and emptying of a user's Trash against real files below a temporary home.
 * A test usually fills a Trash folder, calls UserTrash, then compares the returned result with
 * what is left on disk and, for journaled runs, with the record read back from the journal. One
 * test does its work in a child process that gives up its rights first, because refusals by the
 * file system cannot be seen as root. The last test chains a cleanup run, a put back, recovery and
 * emptying, so each stage works on the files and journal lines left by the one before.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "cleanup/restore/CleanupRecovery.h"
#include "cleanup/restore/PutBack.h"
#include "cleanup/restore/UserTrash.h"
#include "cleanup/restore/tests/RestoreFixture.h"
#include "cleanup/run/CleanupRunner.h"

namespace RestoreTest {
namespace {

using cleanup::JournalLine;
namespace UserTrash = cleanup::UserTrash;

// The expected counts of several tests rest on the contents fillTrash makes, so a change there
// moves their numbers too.
class UserTrashTest : public TemporaryHome {
protected:
    // Leaves two countable items in "files": the file a and the folder called folder, whose inner
    // file b is not an item of its own. The .DS_Store is there to show that it stays uncounted.
    void fillTrash(const std::string& folder) {
        fs::create_directories(folder + "/files/folder/inner");
        fs::create_directories(folder + "/info");
        writeFile(folder + "/files/a", 5000);
        writeFile(folder + "/files/.DS_Store");
        writeFile(folder + "/files/folder/inner/b", 3000);
        writeFile(folder + "/info/a.trashinfo");
        writeFile(folder + "/info/folder.trashinfo");
        // This one has no partner in "files". Emptying must clear it as well, since a later test
        // expects "info" to be empty.
        writeFile(folder + "/info/erased-by-the-administrator.trashinfo");
    }
    // Keeps just the kind of each line, so a test can compare the order of a run's lines without
    // their dates.
    std::vector<JournalLine::Event> events(const std::string& runID) {
        std::vector<JournalLine::Event> result;
        for (const auto& line : lines(runID)) result.push_back(line.event);
        return result;
    }
};

// The mounts are passed in, so the outcome does not hang on what the machine has mounted. Each
// volume differs from an acceptable one in a single respect.
TEST_F(UserTrashTest, FoldersOfTheHomeAndOfLocalVolumes) {
    const std::string id = std::to_string(::getuid());
    auto volume = [&](const char* name) { return (home / name).string(); };
    fs::create_directories(trash);
    fs::create_directories(volume("data") + "/.Trash-" + id);
    // The shared form has one .Trash with a subfolder for each user. The modes are set by hand
    // below because create_directories gives no sticky bit and is subject to the umask.
    fs::create_directories(volume("shared") + "/.Trash/" + id);
    ::chmod((volume("shared") + "/.Trash").c_str(), 01777);
    ::chmod((volume("shared") + "/.Trash/" + id).c_str(), 0700);  // the user's own, private folder
    fs::create_directories(volume("loose") + "/.Trash/" + id);    // not sticky: not a user Trash
    // The folder itself is as good as the one on "data"; what sets it apart is its nfs4 mount
    // entry.
    fs::create_directories(volume("net") + "/.Trash-" + id);
    fs::create_directories(volume("linked"));
    // The link leads to a Trash folder that is accepted under its own path. If links were
    // followed, the same folder would be found twice.
    fs::create_directory_symlink(volume("data") + "/.Trash-" + id, volume("linked") + "/.Trash-" + id);
    // "empty" has a mount entry but no folder on disk, so a mount point without a Trash must
    // simply add nothing.
    std::vector<platform::MountEntry> mounts{
        {8, 1, "/", volume("data"), "ext4", "/dev/sdb1"},   {8, 2, "/", volume("shared"), "xfs", "/dev/sdb2"},
        {8, 3, "/", volume("loose"), "ext4", "/dev/sdb3"},  {0, 40, "/", volume("net"), "nfs4", "host:/x"},
        {8, 4, "/", volume("linked"), "ext4", "/dev/sdb4"}, {8, 5, "/", volume("empty"), "ext4", "/dev/sdb5"},
    };
    // Order counts: the home's Trash comes first, then the volumes as they stand in the mount
    // list. Of the six volumes, "data" and "shared" remain.
    EXPECT_EQ(UserTrash::folders(home.string(), mounts, ::getuid()),
              (std::vector<std::string>{trash, volume("data") + "/.Trash-" + id, volume("shared") + "/.Trash/" + id}));

    // A home without a Trash and without volumes gives an empty list, not the path where a Trash
    // would be.
    fs::remove_all(trash);
    EXPECT_EQ(UserTrash::folders(home.string(), {}, ::getuid()), std::vector<std::string>{});
}

// The paths outside the home are not created here, so the answer for them has to come from the
// text of the path.
TEST_F(UserTrashTest, TrashFolderShapes) {
    const std::string id = std::to_string(::getuid());
    struct Case {
        std::string path;
        bool isTrash;
    };
    // The comparison is exact. A trailing "/" is refused, and so is the identifier with a digit
    // added: for user 1000, ".Trash-10000" belongs to somebody else, which a comparison of
    // beginnings would miss.
    const Case cases[] = {
        {trash, true},
        {trash + "/", false},
        {home.string(), false},
        {(home / ".Trash").string(), false},
        {"/media/x/.Trash-" + id, true},
        {"/media/x/.Trash-" + id + "0", false},
        {"/anything/.Trash/" + id, true},
        {"/anything/.Trashes/" + id, false},
        {"/anything/Trash/" + id, false},
    };
    for (const auto& c : cases) EXPECT_EQ(UserTrash::isTrashFolder(c.path, home.string()), c.isTrash) << c.path;
}

TEST_F(UserTrashTest, SummaryCountsWhatFilesHolds) {
    fillTrash(trash);
    // The missing folder must show up neither among the folders nor among the unreadable ones; the
    // second list is for a folder that exists but cannot be listed.
    auto summary = UserTrash::summary({trash, (home / "missing").string()});
    EXPECT_EQ(summary.itemCount, 2);
    EXPECT_EQ(summary.folders, std::vector<std::string>{trash});
    EXPECT_TRUE(summary.unreadableFolders.empty());
    // The files a and b hold 5000 + 3000 = 8000 bytes, so the bound asks for at least one byte
    // beyond those two.
    EXPECT_GE(summary.sizes.logical, 8001u);
    // Allocated space depends on the file system's block size, so no exact figure can be expected.
    EXPECT_GT(summary.sizes.allocated, 0u);
    EXPECT_TRUE(summary.hasItems());
    EXPECT_FALSE(summary.isEmpty());
}

TEST_F(UserTrashTest, EmptyingIsAJournaledRunAfterTheAdministratorsErase) {
    fillTrash(trash);
    fs::create_directories(home / "outside");
    writeFile(home / "outside" / "keep");
    // A link to a folder with something in it: a removal that followed links would delete "keep".
    fs::create_directory_symlink(home / "outside", trash + "/files/link");
    FakeAdministrator administrator;
    // Three items erased, one path left behind and no failure of the request as a whole.
    administrator.erasure = cleanup::AdministratorErasure{3, {"/root-owned"}, std::nullopt};
    bool userItemsStillThere = false;
    // Looks at the disk at the moment of the administrator's erase. Finding the file a still there
    // proves that the user's own items go afterwards.
    administrator.onErase = [&] { userItemsStillThere = fs::exists(trash + "/files/a"); };

    // The home itself and the Trash with a trailing "/" are not Trash folders of this user.
    auto result = UserTrash::emptyAmong({home.string(), trash + "/", trash}, {trash}, home.string(), journal, "test",
                                        &administrator);
    // One call, although three folders were passed in.
    EXPECT_EQ(administrator.eraseCalls, 1);
    EXPECT_TRUE(userItemsStillThere);
    // The first 3 is the administrator's erasedCount, the second the user's own items.
    EXPECT_EQ(result.removedCount, 3 + 3);  // a, folder, link (".DS_Store" goes uncounted)
    EXPECT_EQ(result.failedPaths, std::vector<std::string>{"/root-owned"});
    // A path that could not be erased is listed on its own; it does not make the whole request a
    // failure.
    EXPECT_FALSE(result.administratorFailure.has_value());
    EXPECT_GT(result.removedBytes, 0u);
    EXPECT_TRUE(fs::is_empty(trash + "/files"));
    EXPECT_TRUE(fs::is_empty(trash + "/info"));
    EXPECT_TRUE(fs::exists(home / "outside" / "keep"));  // the link was removed, not followed

    ASSERT_TRUE(result.runID.has_value());
    // The whole emptying is a single line between start and finish, however many items it removes.
    EXPECT_EQ(events(*result.runID),
              (std::vector<JournalLine::Event>{JournalLine::Event::started, JournalLine::Event::emptiedTrash,
                                               JournalLine::Event::finished}));
    auto record = journal.record(*result.runID);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->kind, cleanup::CleanupKind::emptyTrash);
    ASSERT_TRUE(record->emptied.has_value());
    // The journaled totals include the administrator's share: 3 + 3 items, and its one failed
    // path.
    EXPECT_EQ(record->emptied->itemCount, 6);
    EXPECT_EQ(record->emptied->failedCount, 1);
    EXPECT_TRUE(record->isFinished());
}

TEST_F(UserTrashTest, EmptyingAcceptsOnlyThisUsersTrashFolders) {
    // A folder that has the shape of a Trash folder but is not one found for this user is refused.
    const std::string id = std::to_string(::getuid());
    std::string lookalike = (home / "project" / (".Trash-" + id)).string();
    fillTrash(lookalike);
    // Unlike emptyAmong, empty is given no list of the user's folders, so the lookalike must be
    // turned away without the caller's help.
    auto result = UserTrash::empty({lookalike}, home.string(), std::nullopt, "test", nullptr);
    EXPECT_EQ(result.removedCount, 0);
    EXPECT_FALSE(result.runID.has_value());
    EXPECT_TRUE(fs::exists(lookalike + "/files/a"));
    // Has to be checked before the next call, which is given the journal and creates its folder.
    EXPECT_FALSE(fs::exists(journal.directory));

    // With nothing to empty, the run still has its three lines, all counts 0.
    auto none = UserTrash::empty({}, home.string(), journal, "test", nullptr);
    ASSERT_TRUE(none.runID.has_value());
    auto record = journal.record(*none.runID);
    ASSERT_TRUE(record.has_value() && record->emptied.has_value());
    EXPECT_EQ(*record->emptied, (JournalLine::Emptied{0, 0, 0}));
    EXPECT_TRUE(record->isFinished());
}

TEST_F(UserTrashTest, EmptyingErasesWhatWasCountedAndKeepsWhatCameLater) {
    fillTrash(trash);
    const auto counted = UserTrash::summary({trash});
    EXPECT_EQ(counted.itemCount, 2);
    auto paths = counted.itemPaths;
    // The order in which a folder lists its entries is not fixed, so the paths are sorted before
    // they are compared.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{trash + "/files/a", trash + "/files/folder"}));
    // Moved to the Trash after the confirmation counted its contents.
    writeFile(trash + "/files/later", 700);
    writeFile(trash + "/info/later.trashinfo");

    // The counted paths limit the emptying. The new item lies in the same permitted folder, so
    // that list is what saves it.
    auto result = UserTrash::emptyAmong({trash}, {trash}, home.string(), journal, "test", nullptr,
                                        support::SystemClock::shared(), counted.itemPaths);
    EXPECT_EQ(result.removedCount, 2);
    EXPECT_TRUE(result.failedPaths.empty());
    EXPECT_FALSE(fs::exists(trash + "/files/a"));
    EXPECT_FALSE(fs::exists(trash + "/files/folder"));
    EXPECT_FALSE(fs::exists(trash + "/info/a.trashinfo"));
    EXPECT_TRUE(fs::exists(trash + "/files/later"));
    // An item kept must keep its .trashinfo too, or the Trash would no longer know where it came
    // from.
    EXPECT_TRUE(fs::exists(trash + "/info/later.trashinfo"));
    auto record = journal.record(*result.runID);
    ASSERT_TRUE(record.has_value() && record->emptied.has_value());
    EXPECT_EQ(record->emptied->itemCount, 2);
    EXPECT_EQ(UserTrash::summary({trash}).itemPaths, std::vector<std::string>{trash + "/files/later"});
}

TEST_F(UserTrashTest, AnEntryThatCannotBeRemovedIsReported) {
    // The user "nobody" empties its Trash, which holds a folder of root's with a file inside.
    fillTrash(trash);
    fs::create_directories(trash + "/files/rootsFolder");
    writeFile(trash + "/files/rootsFolder/f");
    // Hands everything to user 65534 except root's folder and its file. The child of a
    // "threadsafe" death test runs this body again from the top, in the same home; there "closed"
    // already exists, and the name check keeps it root's.
    for (const auto& entry : fs::recursive_directory_iterator(home))
        if (entry.path().string().find("rootsFolder") == std::string::npos && entry.path().filename() != "closed")
            (void)::lchown(entry.path().c_str(), 65534, 65534);
    (void)::chown(home.c_str(), 65534, 65534);
    // Made after the loop above, so it needs its own change of owner before the child can write a
    // journal in it.
    fs::create_directories(journal.directory);
    (void)::chown(journal.directory.c_str(), 65534, 65534);
    // A Trash folder of root's that nobody may list.
    const std::string closed = (home / "closed").string();
    // With "files" inside, the folder has the layout of a Trash, so it is the missing permission
    // that stops the listing.
    fs::create_directories(closed + "/files");
    ::chmod(closed.c_str(), 0700);

    // The child starts afresh (no io queue thread is inherited) and works in this same home.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::setenv(childHomeVariable, home.c_str(), 1);
    // Expectations that fail in a child do not reach the parent, so the checks are folded into the
    // exit code, and the printed counts are matched as well. The group is given up before the
    // user, since afterwards there would be no right to change it. Code 90 marks a failure to do
    // so, 1 a failed check. Of the three items, a and folder go; rootsFolder stays because only
    // its owner may remove the file inside.
    EXPECT_EXIT(
        {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(90);
            auto summary = UserTrash::summary({trash, closed});
            auto result = UserTrash::empty({trash}, home.string(), journal, "test", nullptr);
            auto record = journal.record(result.runID.value_or(""));
            bool ok = summary.unreadableFolders == std::vector<std::string>{closed} &&
                      summary.folders == std::vector<std::string>{trash} && summary.itemCount == 3 &&
                      result.removedCount == 2 &&
                      result.failedPaths == std::vector<std::string>{trash + "/files/rootsFolder"} && record &&
                      record->emptied && record->emptied->failedCount == 1 && record->isFinished();
            std::fprintf(stderr, "removed %lld failed %zu listed %zu unreadable %zu items %lld\n",
                         static_cast<long long>(result.removedCount), result.failedPaths.size(), summary.folders.size(),
                         summary.unreadableFolders.size(), static_cast<long long>(summary.itemCount));
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "removed 2 failed 1 listed 1 unreadable 1 items 3");
    ::unsetenv(childHomeVariable);
    // The parent can check the child's work because both used the same home.
    EXPECT_TRUE(fs::exists(trash + "/files/rootsFolder/f"));
    EXPECT_FALSE(fs::exists(trash + "/files/a"));
}

TEST_F(UserTrashTest, RunPutBackRecoveryAndEmptyingEndToEnd) {
    fs::create_directories(home / "Projects" / "app");
    writeFile(home / "Projects" / "app" / "cache.bin", 4096);
    writeFile(home / "Projects" / "app" / "build.log", 2048);
    // The targets have no node, so the runner lists them as trashed but adds nothing to the
    // report's moved nodes.
    auto target = [&](const char* name) {
        std::string path = (home / "Projects" / "app" / name).string();
        return cleanup::TrashTarget{node_model::NodeID::none, path, path, node_model::NodeKind::file, {}, std::nullopt};
    };
    // Without an administrator, an item that needed one would be skipped, and the size check below
    // would then print its path.
    cleanup::CleanupEnvironment environment{.trash = std::make_shared<cleanup::SystemTrash>(),
                                            .tools = cleanup::ToolLocator{},
                                            .preflight = cleanup::Preflight{rules::Denylist({}, {}, {}, {}), 0, 20000},
                                            .journal = journal,
                                            .source = "Pardle test",
                                            .commandTimeout = std::chrono::seconds(1800),
                                            .isAppRunning = [](const cleanup::AppReference&) { return false; },
                                            .administrator = nullptr};
    cleanup::TrashGroup group{"app", "App files", {target("cache.bin"), target("build.log")}, std::nullopt};
    auto report = cleanup::CleanupRunner::runGroups({group}, cleanup::CleanupKind::cleanup, std::nullopt, environment,
                                                    [](const cleanup::CleanupProgress&) {});
    ASSERT_TRUE(report.runID.has_value());
    ASSERT_EQ(report.trashed.size(), 2u) << (report.skipped.empty() ? "" : report.skipped[0].path);
    const std::string runID = *report.runID;
    const auto& items = report.trashed;

    auto folders = UserTrash::folders(home.string());
    ASSERT_FALSE(folders.empty());
    // Just the first entry is compared, as other folders may follow the home's Trash.
    EXPECT_EQ(folders.front(), trash);
    EXPECT_EQ(UserTrash::summary({trash}).itemCount, 2);

    // Puts back the first item alone, so that the emptying below has exactly one left to remove.
    auto putBack = cleanup::PutBack::run({items[0]}, runID, journal, nullptr);
    ASSERT_EQ(putBack.size(), 1u);
    EXPECT_EQ(putBack[0].outcome, cleanup::PutBackOutcome::restored);
    // Both moves and the put back have their closing lines by now, so recovery finds nothing to
    // settle.
    EXPECT_TRUE(cleanup::CleanupRecovery::recover(journal.directory, folders).isEmpty());

    auto emptied = UserTrash::empty(folders, home.string(), journal, "test", nullptr);
    EXPECT_EQ(emptied.removedCount, 1);
    EXPECT_TRUE(emptied.failedPaths.empty());
    // The item put back lies outside the Trash again and must survive the emptying.
    EXPECT_TRUE(fs::exists(home / "Projects" / "app" / "cache.bin"));
    EXPECT_FALSE(fs::exists(items[1].trashPath));
    EXPECT_EQ(UserTrash::summary({trash}).itemCount, 0);

    // The cleanup and the emptying are one run each. The put back was handed the cleanup's
    // identifier and adds no run.
    EXPECT_EQ(journal.records().size(), 2u);
    auto cleanup = journal.record(runID);
    ASSERT_TRUE(cleanup.has_value());
    // The second item is still listed although it has been erased: this list drops restored items,
    // and the emptying is recorded in a run of its own.
    EXPECT_EQ(cleanup->remainingTrashed(), std::vector<cleanup::TrashedItem>{items[1]});
}

}  // namespace
}  // namespace RestoreTest

/*
 * Checks the last look taken at items before a cleanup: opening an item's parent folder, judging
 * the item inside it, judging whole plans and lists of targets, and deciding whether the user may
 * run a command. An empty answer is a pass, otherwise it names one problem. The fixture builds
 * real files whose times are set against a fixed moment, and the same moment is handed to the
 * checks. Tests about another user's rights give files away with chown, which takes root, and then
 * run the check in a child process that has dropped those rights.
 */
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "cleanup/CleanupPlanner.h"
#include "cleanup/Preflight.h"
#include "cleanup/tests/TestTree.h"
#include "platform/trash/tests/ScratchVolume.h"
#include "rules/tests/TestSupport.h"
#include "support/testing/AsNobody.h"
#include "support/testing/InodeFlags.h"
#include "support/testing/TempFolder.h"

namespace cleanup {
namespace {

namespace fs = std::filesystem;
using node_model::NodeKind;
using support::testing::setInodeFlags;
using P = CleanupProblem;
using Answer = std::optional<CleanupProblem>;

// File ages are stamped relative to this moment and the checks receive it as their present, so a
// result exactly on a cutoff does not depend on the real clock.
constexpr double nowUnix = 1'800'000'000;
const support::Date now = support::Date::fromUnix(nowUnix);
constexpr uid_t nobody = 65534;
constexpr uid_t otherUser = 4242;

/// Sets the modification time of a path (not following a link) to now + offset seconds.
void touch(const fs::path& path, double offset) {
    double when = nowUnix + offset;
    // The first entry is the access time, which UTIME_OMIT leaves alone. The second is the
    // modification time, split into whole seconds and nanoseconds.
    timespec times[2] = {{0, UTIME_OMIT},
                         {static_cast<time_t>(when), static_cast<long>((when - static_cast<time_t>(when)) * 1e9)}};
    // ASSERT_EQ returns only from this helper, which is why it must return void; the calling test
    // records the failure and goes on.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

/// Runs the check in a forked child that has dropped to uid and gid 65534; the answer travels back
/// as the exit code (0 none, 1 + the problem's case otherwise).
Answer asNobody(const std::function<Answer()>& check) {
    pid_t pid = ::fork();
    if (pid == 0) {
        // The order matters: groups, then gid, then uid, because once the uid is dropped the
        // process may no longer change the other two. Exit code 100 marks a failed drop, apart
        // from the codes used for answers.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(100);
        // The child leaves through _exit, which skips exit handlers, destructors and the flushing
        // of inherited output buffers, so it neither removes the fixture's folder nor prints the
        // parent's pending output twice. A failed expectation inside the check would stay in the
        // child; only the exit code comes back.
        Answer answer = check();
        ::_exit(answer ? 1 + static_cast<int>(*answer) : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal has no exit code at all, so WIFEXITED is tested before the code
    // is read.
    if (!WIFEXITED(status) || WEXITSTATUS(status) >= 100) {
        ADD_FAILURE() << "the child did not answer";
        return P::cancelled;
    }
    int code = WEXITSTATUS(status);
    if (code == 0) return std::nullopt;
    // Undoes the 1 + case coding: code 1 is entry 0, code 3 is entry 2. This needs
    // allCleanupProblems to list the problems in the order of their numeric values, starting at 0.
    return allCleanupProblems.at(static_cast<std::size_t>(code - 1));
}

class PreflightTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/preflight-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        // mkdtemp makes the folder with mode 0700, which would stop a child running as nobody from
        // reaching anything below it.
        ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
    }
    void TearDown() override {
        // Not even root can delete an immutable or append-only file, so the flags must be cleared
        // before remove_all.
        for (const auto& path : flagged) setInodeFlags(path, 0);
        fs::remove_all(root);
    }

    // Makes a file of an exact size, with its missing parents. The age is an offset in seconds
    // from now, so negative values lie in the past, and the default of one hour is well outside
    // the usual 300 second window. The new entry also moves the parent folder's modification time
    // to the real clock's, so a test that judges the parent must stamp it again afterwards.
    fs::path file(const std::string& relative, std::uint64_t size = 1, double age = -3600) {
        fs::path path = root / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
        fs::resize_file(path, size);
        // Stamped last, because writing and resizing both set the modification time.
        touch(path, age);
        return path;
    }
    // The stamp holds only until an entry is added to or removed from the folder.
    fs::path folder(const std::string& relative, double age = -3600) {
        fs::path path = root / relative;
        fs::create_directories(path);
        touch(path, age);
        return path;
    }
    // Gives both path fields the same text; tests that need them to differ build the TrashTarget
    // by hand.
    TrashTarget target(const fs::path& path, NodeKind kind,
                       std::optional<rules::RuleMatchOptions> conditions = std::nullopt) const {
        std::string text = path.string();
        return TrashTarget{node_model::NodeID(1), text, text, kind, {}, std::move(conditions)};
    }
    /// checkInFolder through openParentFolder, as the runner calls it.
    static Answer check(const TrashTarget& t, double window = 300, std::int64_t childLimit = 20000) {
        // The body gets the open parent folder and the item's bare name, so the item is looked up
        // relative to that descriptor and not by walking the whole path a second time.
        return openParentFolder(t.path, [&](int fd, const std::string& name) {
            return Preflight::checkInFolder(t, fd, name, now, childLimit, window);
        });
    }

    fs::path root;
    // Paths whose inode flags TearDown has to clear. A test enters them before it sets a flag, so
    // that leaving early still cleans up.
    std::vector<fs::path> flagged;
};

rules::RuleMatchOptions minSize(std::uint64_t bytes) {
    rules::RuleMatchOptions options;
    options.minSize = bytes;
    return options;
}
rules::RuleMatchOptions unchangedDays(std::int64_t days) {
    rules::RuleMatchOptions options;
    options.unchangedDays = days;
    return options;
}

TEST_F(PreflightTest, OpenParentFolderRefusesAndMapsFailures) {
    file("real/item");
    file("plain");
    fs::create_symlink(root / "real", root / "linked");
    bool called = false;
    FolderBody body = [&](int fd, const std::string& name) -> Answer {
        called = true;
        // F_GETFD succeeds only on an open descriptor, which shows that the folder is open while
        // the body runs.
        EXPECT_GE(::fcntl(fd, F_GETFD), 0);
        EXPECT_EQ(name, "item");
        return std::nullopt;
    };
    // Paths that are not absolute or have no final name are refused before anything is opened. The
    // last row shows that a trailing slash is dropped: "real/item/" still hands the body the name
    // "item".
    struct Case {
        std::string path;
        Answer answer;
        bool bodyRuns;
    } cases[] = {
        {"/", P::protected_, false},
        {"", P::protected_, false},
        {"relative/item", P::protected_, false},
        {"item", P::protected_, false},
        {(root / "linked/item").string(), P::changed, false},  // a link in the parent's path
        {(root / "absent/item").string(), P::missing, false},
        {(root / "plain/item").string(), P::missing, false},  // ENOTDIR
        {(root / "real/item").string(), std::nullopt, true},
        {(root / "real/item/").string(), std::nullopt, true},
    };
    for (const auto& c : cases) {
        // The body shares this flag across rows, so it is reset or an earlier call would count for
        // a later row.
        called = false;
        EXPECT_EQ(openParentFolder(c.path, body), c.answer) << c.path;
        EXPECT_EQ(called, c.bodyRuns) << c.path;
    }
    int seen = -1;
    openParentFolder((root / "real/item").string(), [&](int fd, const std::string&) -> Answer {
        // Only the number is kept, to ask after the call whether it still stands for an open file.
        seen = fd;
        return std::nullopt;
    });
    EXPECT_EQ(::fcntl(seen, F_GETFD), -1);  // closed before the answer
}

TEST_F(PreflightTest, ItemChecksInOrder) {
    file("old", 10);
    // With a window of 300 the cutoff is now - 300. A change at exactly that second passes, while
    // one at now - 299 is later than the cutoff and answers inUse.
    file("exactly-at-cutoff", 10, -300);
    file("a-second-later", 10, -299);
    // Used with a window of 0, where the cutoff is now itself: a time of now passes and one 60
    // seconds ahead is still inUse.
    file("future", 10, 60);
    file("now", 10, 0);
    folder("dir/recent-child-holder");
    file("dir/recent-child-holder/fresh", 1, -10);
    // Adding the fresh file renewed the folder's own time. Stamping it old again leaves the child
    // as the only thing that can make the folder count as recently changed.
    touch(root / "dir/recent-child-holder", -3600);
    // The fresh file lies two levels below deep-holder and the expected answer is a pass, so the
    // recent-change scan looks at direct children and does not go deeper.
    folder("dir/deep-holder/sub");
    file("dir/deep-holder/sub/fresh", 1, -10);
    touch(root / "dir/deep-holder/sub", -3600);
    touch(root / "dir/deep-holder", -3600);
    folder("dir/old-folder");
    file("dir/old-folder/old", 1, -3600);
    touch(root / "dir/old-folder", -3600);
    fs::create_symlink("/nowhere", root / "link");
    touch(root / "link", -3600);
    // One byte below the minimum of 1000000 used in the rows; the next file has exactly that size
    // and passes, so the minimum is inclusive.
    file("small", 999999);
    file("large", 1000000);
    folder("big-folder");
    touch(root / "big-folder", -3600);
    file("aged", 1, -40 * 86400.0);
    file("young", 1, -10 * 86400.0);
    // The offset cancels now and gives a modification time of 0. That is 20833 days ago, yet the
    // row asking for 30 unchanged days expects noLongerMatches: a time of 0 is not taken as proof
    // of age.
    file("epoch", 1, -nowUnix);

    // The window is in seconds, and childLimit is the number of entries the recent-change scan may
    // look at. The rows for recent-child-holder differ only in the limit: with 0 no child is
    // examined, so the same folder passes.
    struct Case {
        const char* name;
        NodeKind kind;
        std::optional<rules::RuleMatchOptions> conditions;
        double window;
        std::int64_t childLimit;
        Answer answer;
    } cases[] = {
        {"old", NodeKind::file, std::nullopt, 300, 20000, std::nullopt},
        {"absent", NodeKind::file, std::nullopt, 300, 20000, P::missing},
        {"old", NodeKind::directory, std::nullopt, 300, 20000, P::changed},
        {"link", NodeKind::symlink, std::nullopt, 300, 20000, std::nullopt},  // examined as the link
        {"link", NodeKind::file, std::nullopt, 300, 20000, P::changed},
        {"exactly-at-cutoff", NodeKind::file, std::nullopt, 300, 20000, std::nullopt},
        {"a-second-later", NodeKind::file, std::nullopt, 300, 20000, P::inUse},
        {"now", NodeKind::file, std::nullopt, 0, 20000, std::nullopt},
        {"future", NodeKind::file, std::nullopt, 0, 20000, P::inUse},
        {"dir/recent-child-holder", NodeKind::directory, std::nullopt, 300, 20000, P::inUse},
        {"dir/recent-child-holder", NodeKind::directory, std::nullopt, 300, 0, std::nullopt},
        {"dir/deep-holder", NodeKind::directory, std::nullopt, 300, 20000, std::nullopt},
        {"dir/old-folder", NodeKind::directory, std::nullopt, 300, 20000, std::nullopt},
        {"small", NodeKind::file, minSize(1000000), 300, 20000, P::noLongerMatches},
        {"large", NodeKind::file, minSize(1000000), 300, 20000, std::nullopt},
        // A folder's entry size says nothing of its contents: the size test is left out.
        {"big-folder", NodeKind::directory, minSize(1ULL << 40), 300, 20000, std::nullopt},
        {"aged", NodeKind::file, unchangedDays(30), 300, 20000, std::nullopt},
        {"young", NodeKind::file, unchangedDays(30), 300, 20000, P::noLongerMatches},
        {"epoch", NodeKind::file, unchangedDays(30), 300, 20000, P::noLongerMatches},
        // The kind is judged before the conditions.
        {"small", NodeKind::directory, minSize(1000000), 300, 20000, P::changed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(check(target(root / c.name, c.kind, c.conditions), c.window, c.childLimit), c.answer)
            << c.name << " window " << c.window << " limit " << c.childLimit;
    }
}

TEST_F(PreflightTest, ChildLimitBoundsTheRecentChangeScan) {
    folder("many");
    for (int i = 0; i < 50; ++i) file("many/f" + std::to_string(i), 1, -3600);
    // The folder now has 51 entries, so a limit of 51 is just enough to reach the fresh one
    // whatever order the listing has.
    file("many/fresh", 1, -10);
    // With the folder itself stamped old, a true answer can come only from one of its entries.
    touch(root / "many", -3600);
    EXPECT_TRUE(Preflight::changedRecently(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), "many", 51,
                                           nowUnix - 300));
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_TRUE(Preflight::changedRecently(fd, "many", 1000, nowUnix - 300));
    // A limit of 0 looks at no entry, and a folder that is not there counts as unchanged instead
    // of raising an error.
    EXPECT_FALSE(Preflight::changedRecently(fd, "many", 0, nowUnix - 300));
    EXPECT_FALSE(Preflight::changedRecently(fd, "absent", 1000, nowUnix - 300));
    // Some limit below the entry count misses the fresh entry wherever the listing puts it.
    bool missedOnce = false;
    for (int limit = 1; limit <= 50; ++limit)
        missedOnce |= !Preflight::changedRecently(fd, "many", limit, nowUnix - 300);
    EXPECT_TRUE(missedOnce);
    ::close(fd);
}

TEST_F(PreflightTest, LockedItems) {
    // Entered before the flags are set, so TearDown clears them even if only the first one takes
    // and the test is skipped.
    flagged = {file("immutable", 1), file("append-only", 1)};
    if (!setInodeFlags(flagged[0], FS_IMMUTABLE_FL) || !setInodeFlags(flagged[1], FS_APPEND_FL)) {
        GTEST_SKIP() << "this file system or process cannot set inode flags";
    }
    // Linux refuses to rename or unlink a file that carries either flag, so both give the same
    // answer.
    EXPECT_EQ(check(target(flagged[0], NodeKind::file)), P::locked);
    EXPECT_EQ(check(target(flagged[1], NodeKind::file)), P::locked);
    // Conditions are judged before the lock.
    EXPECT_EQ(check(target(flagged[0], NodeKind::file, minSize(100))), P::noLongerMatches);
}

TEST(Preflight, ConditionsOfDatalessAndCloudItems) {
    // Built by hand, since conditionsHold judges the status it is given and needs no file on disk.
    // The size of 5000 and the age of 100 days meet both conditions below, so each false answer
    // comes from the dataless or cloud state alone.
    platform::ItemStatus status;
    status.type = platform::ItemStatus::Type::regular;
    status.size = 5000;
    status.modifiedSeconds = static_cast<std::int64_t>(nowUnix) - 100 * 86400;
    TrashTarget plain{node_model::NodeID(1), "/p", "/p", NodeKind::file, {}, std::nullopt};
    TrashTarget sized = plain;
    sized.conditions = minSize(10);
    TrashTarget aged = plain;
    aged.conditions = unchangedDays(30);

    EXPECT_TRUE(Preflight::conditionsHold(sized, status, now, false));
    EXPECT_TRUE(Preflight::conditionsHold(aged, status, now, false));
    EXPECT_FALSE(Preflight::conditionsHold(sized, status, now, true));  // a cloud item
    // A target without conditions has nothing that could fail, so it holds even where size and age
    // cannot be relied on.
    EXPECT_TRUE(Preflight::conditionsHold(plain, status, now, true));
    status.dataless = true;
    EXPECT_FALSE(Preflight::conditionsHold(sized, status, now, false));
    EXPECT_FALSE(Preflight::conditionsHold(aged, status, now, false));
    EXPECT_TRUE(Preflight::conditionsHold(plain, status, now, false));
}

TEST_F(PreflightTest, PermissionProblemsForAnotherUser) {
    // A sticky folder owned by another user, holding an item of that user and one of nobody.
    auto sticky = folder("sticky");
    // In a sticky folder an entry can be renamed or removed only by the entry's owner, the
    // folder's owner or a privileged process, even though mode 0777 lets everyone write. So nobody
    // may move its own item from here but not the other user's.
    ASSERT_EQ(::chown(sticky.c_str(), otherUser, otherUser), 0);
    ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
    auto theirs = file("sticky/theirs");
    ASSERT_EQ(::chown(theirs.c_str(), otherUser, otherUser), 0);
    auto mine = file("sticky/mine");
    ASSERT_EQ(::chown(mine.c_str(), nobody, nobody), 0);
    // A sticky folder owned by nobody: another user's item in it may be moved.
    auto ownSticky = folder("own-sticky");
    ASSERT_EQ(::chown(ownSticky.c_str(), nobody, nobody), 0);
    // Write permission comes from the owner bits here, and owning the sticky folder is what lets
    // nobody move an entry that belongs to someone else.
    ASSERT_EQ(::chmod(ownSticky.c_str(), 01755), 0);
    auto foreign = file("own-sticky/foreign");
    ASSERT_EQ(::chown(foreign.c_str(), otherUser, otherUser), 0);
    // A parent nobody may not write.
    auto closed = folder("closed");
    // The folder stays root's with its default mode. Owning the item does not help, because moving
    // an entry out is a write to its parent.
    auto inClosed = file("closed/item");
    ASSERT_EQ(::chown(inClosed.c_str(), nobody, nobody), 0);
    // A writable parent holding a folder and a file that are not writable themselves.
    auto open = folder("open");
    ASSERT_EQ(::chown(open.c_str(), nobody, nobody), 0);
    auto readOnlyFolder = folder("open/read-only-folder");
    ASSERT_EQ(::chown(readOnlyFolder.c_str(), nobody, nobody), 0);
    // Moving a folder to a new parent rewrites its ".." entry, so Linux asks for write permission
    // on the folder itself. A plain file has no such entry, which is why the read-only file
    // further down passes and this folder does not.
    ASSERT_EQ(::chmod(readOnlyFolder.c_str(), 0555), 0);
    auto readOnlyFile = file("open/read-only-file");
    ASSERT_EQ(::chown(readOnlyFile.c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chmod(readOnlyFile.c_str(), 0444), 0);
    // Done after all entries are in place, since each one added had moved its folder's time to the
    // real clock's.
    for (const auto& path : {sticky, ownSticky, closed, open, readOnlyFolder}) touch(path, -3600);

    // The rows with conditions use ones that hold: the files are one byte long and an hour old,
    // against a minimum of 1 byte or 0 days. The answer turns from needsAdministrator to
    // leftForFinder because the target has conditions, not because one failed.
    struct Case {
        fs::path path;
        NodeKind kind;
        std::optional<rules::RuleMatchOptions> conditions;
        Answer answer;
    } cases[] = {
        {theirs, NodeKind::file, std::nullopt, P::needsAdministrator},
        {theirs, NodeKind::file, unchangedDays(0), P::leftForFinder},
        {mine, NodeKind::file, std::nullopt, std::nullopt},
        {foreign, NodeKind::file, std::nullopt, std::nullopt},
        {inClosed, NodeKind::file, std::nullopt, P::needsAdministrator},
        {inClosed, NodeKind::file, minSize(1), P::leftForFinder},
        {readOnlyFolder, NodeKind::directory, std::nullopt, P::needsAdministrator},
        {readOnlyFile, NodeKind::file, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto t = target(c.path, c.kind, c.conditions);
        // Each row forks its own child, as a process that has given up root cannot take it back
        // for the next row.
        EXPECT_EQ(asNobody([&] { return check(t); }), c.answer) << c.path;
    }
    // A folder nobody may not even search: the last check cannot look at the item.
    auto hidden = folder("hidden");
    auto inHidden = file("hidden/item");
    // Without search permission the lookup fails with EACCES, and that must not be reported as a
    // missing item.
    ASSERT_EQ(::chmod(hidden.c_str(), 0700), 0);
    auto t = target(inHidden, NodeKind::file);
    EXPECT_EQ(asNobody([&] { return check(t); }), P::needsAdministrator);
}

TEST_F(PreflightTest, ACommandThisUserCannotRunNeedsAnAdministrator) {
    // A cache folder of root's that nobody may read but not write, and one of nobody's own.
    support::testing::TempFolder top("preflight-command");
    ASSERT_EQ(::chmod(top.path().c_str(), 0755), 0);
    const std::string system = top.path() + "/archives";
    const std::string own = top.path() + "/own";
    std::filesystem::create_directories(system);
    std::filesystem::create_directories(own);
    // Nobody can list and enter this folder of root's but not write in it, which is the case under
    // test.
    ASSERT_EQ(::chmod(system.c_str(), 0755), 0);
    ASSERT_EQ(::chown(own.c_str(), support::testing::nobody, support::testing::nobody), 0);
    // The folder whose rights decide the answer goes into measurePath. The id joins the folder and
    // the tool's name, so steps that share a folder keep separate entries in a ProblemMap; argv
    // must not be empty, because its first element is read.
    auto step = [](const std::string& folder, std::vector<std::string> argv = {"tool", "clean"}) {
        CleanupStep s;
        s.id = "item:" + folder + argv.front();
        s.rule = testing::shared(testing::makeRule("c", rules::RuleRemoval::Method::command));
        s.path = folder + "/a.deb";
        s.logicalPath = s.path;
        s.measurePath = folder;
        s.action = CleanupStep::Command{std::move(argv), false};
        return s;
    };
    // Each wrong answer sets its own bit, so an exit code of 5 would mean that the first and third
    // are wrong. The single | evaluates all three, where || would stop at the first failure.
    EXPECT_EQ(support::testing::exitCodeAsNobody([&] {
                  // flatpak asks for the rights it needs itself.
                  return (!Preflight::userCanRunCommand(step(system)) ? 0 : 1) |
                         (Preflight::userCanRunCommand(step(own)) ? 0 : 2) |
                         (Preflight::userCanRunCommand(step(system, {"flatpak", "uninstall"})) ? 0 : 4);
              }),
              0);
    EXPECT_TRUE(Preflight::userCanRunCommand(step(system)));  // this process runs as root

    // The answer can be given; a missing tool is the problem that counts first.
    auto bin = folder("bin");
    std::ofstream(bin / "tool") << "#!/bin/sh\n";
    ASSERT_EQ(::chmod((bin / "tool").c_str(), 0755), 0);
    ToolLocator tools{{bin.string()}};
    Preflight preflight{rules::Denylist({}, {}, {}, {}), 300, 20000};
    // This process is root, for whom every folder is writable, so the question is replaced by one
    // that refuses the system folder.
    preflight.canRunCommand = [&](const CleanupStep& s) { return s.measurePath != system; };
    // The absent step fails twice, with no tool and a refused folder, and is expected as
    // toolNotFound. The step on its own folder passes and so has no entry in the map.
    const auto apt = step(system), absent = step(system, {"absent"}), mine = step(own);
    EXPECT_EQ(preflight.checkPlan({apt, absent, mine}, &tools, now),
              (ProblemMap{{apt.id, P::needsAdministrator}, {absent.id, P::toolNotFound}}));
}

TEST_F(PreflightTest, TheSafeFigureCountsACommandWhereThisUserCanRunIt) {
    // Packages in a cache folder of root's, a cache folder of nobody's own, and a flatpak command
    // on a folder of root's; the scan's analysis asks what the last look asks.
    support::testing::TempFolder top("preflight-figure");
    ASSERT_EQ(::chmod(top.path().c_str(), 0755), 0);
    const std::string root = top.path();
    for (const char* name : {"archives", "own", "flat"}) std::filesystem::create_directories(root + "/" + name);
    for (const char* name : {"archives/a.deb", "archives/b.deb", "own/f", "flat/f"})
        std::ofstream(root + "/" + name) << "x";
    ASSERT_EQ(::chmod((root + "/archives").c_str(), 0755), 0);
    ASSERT_EQ(::chown((root + "/own").c_str(), nobody, nobody), 0);
    // Makes a rule of the safe tier that is removed by running argv, so its matches count in the
    // preselected figure unless they need an administrator.
    auto command = [](std::string id, std::string path, std::vector<std::string> argv) {
        auto rule = rules::testing::makeRule(std::move(id), {std::move(path)}, rules::Rule::Safety::safe,
                                             rules::RuleRemoval::Method::command);
        rule.removal.argv = std::move(argv);
        return rule;
    };
    const auto matcher =
        rules::testing::makeMatcher({command("packages", root + "/archives/*.deb", {"pkg", "clean"}),
                                     command("own", root + "/own", {"tool", "purge"}),
                                     command("flat", root + "/flat", {"flatpak", "uninstall", "--unused"})},
                                    rules::PathContext("/", "/nonexistent-home"));
    using rules::testing::dir;
    using rules::testing::file;
    // The sizes are made up for the table, while the files on disk hold one byte each; the disk
    // supplies only the owners and modes that the rights check reads.
    const auto table =
        rules::testing::buildTree(root, {file("archives/a.deb", 100), file("archives/b.deb", 200), dir("own", 0, 1),
                                         file("own/f", 40), dir("flat", 0, 1), file("flat/f", 8)});
    const auto matches = matcher.matchTree(table);
    // Two packages, the own folder and the flat folder.
    ASSERT_EQ(matches.size(), 4u);

    // The figure, and whether the preflight lets each planned command step run as the analysis
    // said: a bit per disagreement.
    auto check = [&](std::uint64_t safe, std::uint64_t administrator) {
        // Built inside the check, so that the rights are asked for under the user the check runs
        // as, which in the child is nobody.
        rules::RuleAnalysis analysis(table, matches, matcher, userCanRunCommandIn);
        int failures = 0;
        if (analysis.tiers().preselected.allocated != safe) failures |= 1;
        if (analysis.tiers().needsAdministrator.allocated != administrator) failures |= 2;
        std::vector<std::int64_t> all;
        for (std::size_t i = 0; i < analysis.items().size(); ++i) all.push_back(static_cast<std::int64_t>(i));
        const auto plan = CleanupPlanner::plan(all, {}, {}, analysis, table, matcher);
        // Four items make three steps, as the two packages match one rule and share its command.
        if (plan.steps.size() != 3) failures |= 4;
        for (const auto& step : plan.steps) {
            const auto& item = analysis.items()[static_cast<std::size_t>(*step.itemIndex)];
            // The two values are opposites when analysis and preflight agree, so finding them
            // equal is the disagreement.
            if (Preflight::userCanRunCommand(step) == item.needsAdministrator) failures |= 8;
        }
        return failures;
    };
    struct Case {
        const char* name;
        bool asNobody;
        std::uint64_t safe;
        std::uint64_t administrator;
    };
    // Root gets all of 100 + 200 + 40 + 8 = 348. Nobody cannot write in the archives folder, so
    // its 300 move to the administrator figure and 40 + 8 = 48 stay; the flat folder is root's
    // too, but flatpak counts as runnable.
    for (const Case& c :
         {Case{"root runs every command", false, 348, 0}, Case{"nobody cannot clean root's packages", true, 48, 300}}) {
        SCOPED_TRACE(c.name);
        const int failures = c.asNobody
                                 ? support::testing::exitCodeAsNobody([&] { return check(c.safe, c.administrator); })
                                 : check(c.safe, c.administrator);
        EXPECT_EQ(failures, 0);
    }
}

TEST_F(PreflightTest, CheckPlanAndTargets) {
    auto bin = folder("bin");
    std::ofstream(bin / "tool") << "#!/bin/sh\n";
    ASSERT_EQ(::chmod((bin / "tool").c_str(), 0755), 0);
    ToolLocator tools{{bin.string()}};
    auto ok = file("items/ok");
    auto recent = file("items/recent", 1, -1);
    // Anything under /never is on the never-remove list; the window is 300 seconds and the child
    // limit 20000.
    Preflight preflight{rules::Denylist({}, {"/never"}, {}, {}), 300, 20000};

    // The step's path is harmless in each case, so a protected answer can come only from the
    // logical path given here.
    auto command = [](std::string id, std::vector<std::string> argv, std::string logical) {
        CleanupStep step;
        step.id = std::move(id);
        step.rule = testing::shared(testing::makeRule("c", rules::RuleRemoval::Method::command));
        step.path = "/somewhere";
        step.logicalPath = std::move(logical);
        step.action = CleanupStep::Command{std::move(argv), false};
        return step;
    };
    CleanupStep trash;
    trash.id = "item:0";
    trash.action = CleanupStep::Trash{
        {target(ok, NodeKind::file), target(recent, NodeKind::file), target(root / "items/gone", NodeKind::file),
         TrashTarget{node_model::NodeID(9), "/never/x", "/never/x", NodeKind::file, {}, {}},
         // The same path twice: the later problem replaces the earlier.
         target(ok, NodeKind::directory), target(ok, NodeKind::file, minSize(99))}};
    std::vector<CleanupStep> steps{command("tool:tool clean", {"tool", "clean"}, "/somewhere"),
                                   command("tool:absent", {"absent"}, "/somewhere"), command("tool:", {}, "/somewhere"),
                                   command("tool:tool protected", {"tool"}, "/never/y"), trash};

    // Commands are entered under their step id and trash targets under their path; whatever passes
    // has no entry. /never/x does not exist, yet it is protected and not missing, so the list is
    // consulted before the disk. The ok path passes first, then gives changed as a directory, and
    // ends as noLongerMatches because its 1 byte is under 99.
    ProblemMap expected{{"tool:absent", P::toolNotFound},
                        {"tool:", P::toolNotFound},
                        {"tool:tool protected", P::protected_},
                        {recent.string(), P::inUse},
                        {(root / "items/gone").string(), P::missing},
                        {"/never/x", P::protected_},
                        {ok.string(), P::noLongerMatches}};
    EXPECT_EQ(preflight.checkPlan(steps, &tools, now), expected);

    // Without a locator commands are only held against the never-remove lists.
    auto withoutTools = preflight.checkPlan(steps, nullptr, now);
    EXPECT_FALSE(withoutTools.contains("tool:absent"));
    EXPECT_EQ(withoutTools.at("tool:tool protected"), P::protected_);

    // A plan whose steps all pass.
    CleanupStep clean;
    clean.id = "item:1";
    clean.action = CleanupStep::Trash{{target(ok, NodeKind::file)}};
    EXPECT_TRUE(preflight.checkPlan({steps[0], clean}, &tools, now).empty());

    // Targets straight (an uninstall's review checks with a window of 0).
    Preflight uninstall{rules::Denylist({}, {"/never"}, {}, {}), 0, 20000};
    // With a window of 0 the cutoff is now, so the file changed one second ago, which was inUse
    // above, passes here.
    auto problems = uninstall.checkTargets(
        {target(ok, NodeKind::file), target(recent, NodeKind::file), target(root / "items/gone", NodeKind::file)}, now);
    EXPECT_EQ(problems, (ProblemMap{{(root / "items/gone").string(), P::missing}}));

    // checkItem in a folder the caller opened, as the helper does.
    int fd = ::open((root / "items").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_EQ(preflight.checkItem(target(recent, NodeKind::file), fd, "recent", now), P::inUse);
    // The same recent file, but with a second path under /never: that path is held against the
    // list too, and protected wins over inUse.
    EXPECT_EQ(
        preflight.checkItem(TrashTarget{node_model::NodeID(9), recent.string(), "/never/r", NodeKind::file, {}, {}}, fd,
                            "recent", now),
        P::protected_);
    ::close(fd);
}

// An item on a volume without a Trash folder this user can use is refused before the run, with the
// reason, instead of failing in the run.
TEST_F(PreflightTest, AVolumeWithoutAUsableTrashFolder) {
    // The home Trash is found through XDG_DATA_HOME. A scratch folder open to everyone serves
    // nobody as well and keeps the test out of the real user's data.
    support::testing::TempFolder home("preflight-home");
    ::chmod(home.path().c_str(), 0777);
    ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    const std::string uid = std::to_string(nobody);
    // The first and third rows use the same top folder, where nobody may not create .Trash-65534,
    // and differ only in whether the Trash folder is checked. In the second row anyone may create
    // it, so the check passes.
    const struct {
        const char* name;
        const char* topMode;
        bool checksTrash;
        Answer answer;
        const char* reason;  ///< after the volume's path
    } cases[] = {
        {"a top folder the user may not write", "0755", true, P::failed,
         "No Trash folder on its volume can take it: mkdir failed for {top}/.Trash-65534: Permission denied."},
        {"a top folder anyone may write", "1777", true, std::nullopt, ""},
        {"a run into a Trash folder of its own", "0755", false, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::testing::ScratchVolume volume(c.topMode);
        if (!volume.mounted()) GTEST_SKIP() << "mounting a scratch volume is not allowed here";
        const std::string top = volume.path();
        const std::string work = top + "/work";
        ASSERT_EQ(::mkdir(work.c_str(), 0755), 0);
        std::ofstream(work + "/item") << "x";
        touch(work + "/item", -3600);
        // Nobody owns both the folder and the item, so the move itself is allowed and only the
        // Trash folder can cause a refusal.
        ASSERT_EQ(::chown(work.c_str(), nobody, nobody), 0);
        ASSERT_EQ(::chown((work + "/item").c_str(), nobody, nobody), 0);
        touch(work, -3600);
        std::string expectedReason = c.reason;
        // The volume's path is known only once it is mounted, so the placeholder, 5 characters
        // long, is filled in here.
        if (const auto at = expectedReason.find("{top}"); at != std::string::npos) expectedReason.replace(at, 5, top);

        Preflight preflight{rules::Denylist({}, {}, {}, {}), 300, 20000};
        preflight.checksTrashFolder = c.checksTrash;
        const auto t = target(work + "/item", NodeKind::file);
        // checkTarget straight: the io queue's thread does not live on in a forked child.
        EXPECT_EQ(support::testing::exitCodeAsNobody([&] {
                      std::string reason;
                      const auto problem = preflight.checkTarget(t, now, &reason);
                      // The child can hand back only its exit code, so a reason that differs is
                      // printed for whoever reads the failure.
                      if (reason != expectedReason) std::fprintf(stderr, "%s\n", reason.c_str());
                      return problem == c.answer && reason == expectedReason ? 0 : 1;
                  }),
                  0);
        // Nothing was made on the volume by the check.
        EXPECT_FALSE(fs::exists(top + "/.Trash-" + uid));
    }
    ::unsetenv("XDG_DATA_HOME");
}

// checkTargets gives the reason of each problem that has one, under the target's path, and no
// entry for a problem without one.
TEST_F(PreflightTest, ReasonsOfTargetsByPath) {
    platform::testing::ScratchVolume volume("0755");
    if (!volume.mounted()) GTEST_SKIP() << "mounting a scratch volume is not allowed here";
    const char* saved = std::getenv("XDG_DATA_HOME");
    // Copied at once, because the pointer from getenv may no longer be valid after the variable is
    // set again.
    const std::string savedData = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    // This user's Trash folder on the volume is a plain file: nothing on the volume can be trashed.
    const std::string own = volume.path() + "/.Trash-" + std::to_string(::getuid());
    // Opening a plain file as a folder fails with ENOTDIR for any user. Mode bits would not do
    // here, since they do not hold root back.
    std::ofstream(own) << "x";
    const fs::path stranded = fs::path(volume.path()) / "item";
    std::ofstream(stranded) << "x";
    touch(stranded, -3600);
    // This file and the data folder both lie under root, so the home Trash can take it and it
    // passes.
    const auto ok = file("items/ok");
    const auto gone = root / "items/gone";

    Preflight preflight{rules::Denylist({}, {}, {}, {}), 300, 20000};
    // One target for each outcome: a problem with a reason, a pass, and a problem without a
    // reason.
    const std::vector<TrashTarget> targets{target(stranded, NodeKind::file), target(ok, NodeKind::file),
                                           target(gone, NodeKind::file)};
    ProblemReasons reasons;
    const auto problems = preflight.checkTargets(targets, now, &reasons);
    EXPECT_EQ(problems, (ProblemMap{{stranded.string(), P::failed}, {gone.string(), P::missing}}));
    EXPECT_EQ(reasons,
              (ProblemReasons{{stranded.string(), "No Trash folder on its volume can take it: open failed for " + own +
                                                      ": Not a directory."}}));
    // Asking for reasons is optional and must not change which problems are found.
    EXPECT_EQ(preflight.checkTargets(targets, now), problems);

    // The pointer serves only to tell an unset variable from a set one; the value put back comes
    // from the copy.
    if (saved)
        ::setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace cleanup

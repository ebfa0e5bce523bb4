/*
 * Tests the helper's core parts one by one: request paths, the caller, the open-file limit, the
 * idle exit, the snapshot tool, trusted folders and the gates of the service. Files live in
 * temporary folders, time is a manual clock that the tests advance, and the snapshot tool is a
 * shell script working on a state file. The system itself takes part too: the trusted-folder test
 * changes owners and expects root's folders, so it needs root, and user 65534 must exist in the
 * user database.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "helper/core/Caller.h"
#include "helper/core/HelperProgram.h"
#include "helper/core/HelperService.h"
#include "helper/core/IdleExit.h"
#include "helper/core/LocalSnapshotTool.h"
#include "helper/core/TrustedBundle.h"
#include "support/testing/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using helper::RequestPath::isValid;
using helper_protocol::HelperFailure;
using support::testing::TempFolder;

TEST(RequestPath, Validity) {
    struct Case {
        std::string path;
        bool valid;
    };
    // Only whole components "." and ".." are refused, so ".b" and "..b" pass. The NUL case gives
    // its length, 4, because a plain literal would end at the NUL and become the valid "/a". With
    // the slash, the last two paths are 1023 and 1024 bytes long, one on each side of the limit.
    const std::vector<Case> cases{
        {"/", true},
        {"/a/.b", true},
        {"/a/..b", true},
        {"/Users/a/File", true},
        {"", false},
        {"a/b", false},
        {"//a", false},
        {"/a//b", false},
        {"/a/", false},
        {"/a/./b", false},
        {"/a/../b", false},
        {std::string("/a\0b", 4), false},
        {"/" + std::string(1022, 'x'), true},
        {"/" + std::string(1023, 'x'), false},
    };
    for (const auto& c : cases) EXPECT_EQ(isValid(c.path), c.valid) << c.path;
}

TEST(RequestPath, Split) {
    // Directly under the root the parent is "/", not an empty string.
    EXPECT_EQ(helper::RequestPath::split("/a"), (helper::RequestPath::Split{"/", "a"}));
    EXPECT_EQ(helper::RequestPath::split("/a/b/c"), (helper::RequestPath::Split{"/a/b", "c"}));
}

TEST(RequestPath, OpenParentMatchesNamesExactlyAndFollowsNoLink) {
    TempFolder folder;
    fs::create_directories(folder.file("Users/a"));
    std::ofstream(folder.file("Users/a/file")) << "x";
    // The link leads to the folder that does hold "file", so an ordinary lookup of
    // "Users/link/file" would succeed and the refusal below is due to the link alone.
    fs::create_directory_symlink(folder.file("Users/a"), folder.file("Users/link"));
    EXPECT_FALSE(helper::RequestPath::openParent(folder.file("Users/a/File")));  // the disk spells it "file"
    EXPECT_FALSE(helper::RequestPath::openParent(folder.file("Users/link/file")));
    EXPECT_FALSE(helper::RequestPath::openParent(folder.file("Users/a/missing")));
    // The root has neither a parent nor a name to look up.
    EXPECT_FALSE(helper::RequestPath::openParent("/"));
    auto opened = helper::RequestPath::openParent(folder.file("Users/a/file"));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->name, "file");
    struct stat viaDescriptor {
    }, viaPath{};
    ASSERT_EQ(::fstat(opened->folder.get(), &viaDescriptor), 0);
    ASSERT_EQ(::stat(folder.file("Users/a").c_str(), &viaPath), 0);
    // Equal inode numbers show that the descriptor is open on "Users/a" itself.
    EXPECT_EQ(viaDescriptor.st_ino, viaPath.st_ino);
    EXPECT_TRUE(helper::RequestPath::entryExists(opened->folder.get(), "file"));
    EXPECT_FALSE(helper::RequestPath::entryExists(opened->folder.get(), "FILE"));
}

TEST(Caller, FromTheUserDatabaseOnly) {
    EXPECT_FALSE(helper::Caller::make(0));  // root has a home folder, and is still never a caller
    // The test counts on no account having this number.
    EXPECT_FALSE(helper::Caller::make(3999999999u));
    // The user database must give this user the group 65534 and a home that is a valid request
    // path.
    auto nobody = helper::Caller::make(65534);
    ASSERT_TRUE(nobody);
    EXPECT_EQ(nobody->uid, 65534u);
    EXPECT_EQ(nobody->gid, 65534u);
    EXPECT_TRUE(isValid(nobody->home));
}

TEST(HelperProgram, OpenFileLimit) {
    struct Case {
        helper::FileLimit before;
        std::uint64_t current;
    };
    const std::uint64_t unlimited = ~std::uint64_t{0};
    // The second number caps the first: 256 is raised to 4096, or only to 1024 where that is the
    // cap. A limit already at 10240 isn't lowered, and 4096 stays as it is.
    for (const auto& c : std::vector<Case>{
             {{256, unlimited}, 4096}, {{256, 1024}, 1024}, {{10240, unlimited}, 10240}, {{4096, 8192}, 4096}})
        EXPECT_EQ(helper::raisedFileLimit(c.before).current, c.current);
}

TEST(IdleExit, CountsAndTheLimit) {
    support::ManualClock clock;
    helper::IdleExit idle(clock);
    idle.connectionClosed();  // a surplus close stays at 0 and still counts as activity
    idle.requestFinished();
    EXPECT_EQ(idle.connections(), 0);
    EXPECT_EQ(idle.inFlight(), 0);
    clock.advance(60.0);
    EXPECT_FALSE(idle.isIdle());  // strictly more than the limit
    clock.advance(1.0);
    EXPECT_TRUE(idle.isIdle());
    idle.requestStarted();  // a slow request keeps the helper alive
    // 600 seconds are far past the limit, so only the request in flight keeps the helper from
    // being idle.
    clock.advance(600.0);
    EXPECT_FALSE(idle.isIdle());
    idle.requestFinished();
    clock.advance(61.0);
    EXPECT_TRUE(idle.isIdle());
    idle.noteActivity();  // a greeting postpones the exit without counting
    EXPECT_FALSE(idle.isIdle());
    idle.connectionOpened();
    // 120 seconds exceed the limit again; this time the open connection holds the helper.
    clock.advance(120.0);
    EXPECT_FALSE(idle.isIdle());
}

TEST(IdleExit, WaitsForAQueuedConnectionBeforeQuitting) {
    support::ManualClock clock;
    helper::IdleExit idle(clock);
    std::mutex mutex;
    std::condition_variable changed;
    int asked = 0;
    std::thread waiter([&] {
        // The callback has the last word: it answers false the first time and true the second, and
        // waitUntilIdle() may return only after the true.
        EXPECT_TRUE(idle.waitUntilIdle({}, [&] {
            std::lock_guard lock(mutex);
            changed.notify_all();
            return ++asked >= 2;
        }));
    });
    // The clock moves only once the thread is waiting on it; otherwise the advance could come
    // before the wait it is meant to end.
    ASSERT_TRUE(clock.awaitWaiters(1));
    clock.advance(75.0);  // idle, but a connection waits in the queue: not yet
    {
        std::unique_lock lock(mutex);
        // Holds the test until the first question has been asked, so the second advance can't be
        // taken for the first.
        changed.wait(lock, [&] { return asked == 1; });
    }
    // After the refusal the thread goes back to waiting on the clock, and 15 more seconds bring
    // the second question.
    ASSERT_TRUE(clock.awaitWaiters(1));
    clock.advance(15.0);
    waiter.join();
    // The thread has been joined, so `asked` can be read without the mutex.
    EXPECT_EQ(asked, 2);
}

/// A stand-in for the snapshot tool: its snapshot dates live in a state file, one per line.
struct FakeSnapshotTool {
    // The folder must stay declared first: members are initialized in the order of declaration,
    // and both paths below are made from it.
    TempFolder folder;
    std::string tool = folder.file("tmutil");
    std::string state = folder.file("state");

    // For `floodingDate` the script prints 300000 bytes and exits without deleting anything.
    explicit FakeSnapshotTool(const std::vector<std::string>& dates, const std::string& floodingDate = "") {
        std::ofstream out(state);
        for (const auto& date : dates) out << date << "\n";
        out.close();
        std::ofstream script(tool);
        // The listing has a heading and indented dates, which the reader must strip. Deleting
        // drops the matching line but prints "Deleted" and exits 0 even for an unknown date, so
        // the tool's word alone proves nothing. Thinning drops the first line. An unknown verb
        // prints the environment and exits 9.
        script << "#!/bin/sh\n"
                  "state='"
               << state
               << "'\n"
                  "case \"$1\" in\n"
                  "listlocalsnapshotdates) echo 'Snapshot dates for disk /:'; sed 's/^/  /' \"$state\" ;;\n"
                  "deletelocalsnapshots)\n"
                  "  if [ \"$2\" = '"
               << floodingDate
               << "' ]; then head -c 300000 /dev/zero | tr '\\0' x; exit 0; fi\n"
                  "  grep -v \"^$2\\$\" \"$state\" > \"$state.new\"; mv \"$state.new\" \"$state\"; echo \"Deleted $2\" "
                  ";;\n"
                  "thinlocalsnapshots) echo \"thinned $2 $3 $4\"; sed -i 1d \"$state\" ;;\n"
                  "*) echo \"env: $(env | tr '\\n' ' ')\"; exit 9 ;;\n"
                  "esac\n";
        script.close();
        ::chmod(tool.c_str(), 0755);
    }
    helper::LocalSnapshotTool make() const { return helper::LocalSnapshotTool(tool, "/"); }
};

TEST(LocalSnapshotTool, DateForm) {
    // Only the layout of digits and dashes counts, not the calendar: month 99 passes, while a
    // one-digit month or a seventh digit in the time doesn't.
    for (const char* good : {"2024-01-05-120000", "0000-99-99-999999"})
        EXPECT_TRUE(helper::LocalSnapshotTool::isSnapshotDate(good)) << good;
    for (const char* bad : {"2024-1-05-120000", "2024-01-05 12:00:00", "2024-01-05-1200000", "2024-01-05-12000a", ""})
        EXPECT_FALSE(helper::LocalSnapshotTool::isSnapshotDate(bad)) << bad;
}

TEST(LocalSnapshotTool, DeletesOnlyWhatTheListingConfirms) {
    FakeSnapshotTool fake({"2024-01-05-120000", "2024-01-06-120000", "2024-01-07-120000"});
    // The middle date isn't in the listing. The other two are given in descending order, which
    // tells the order of the answer from the order of the runs.
    auto result = fake.make().deleteSnapshots({"2024-01-06-120000", "2024-02-01-000000", "2024-01-05-120000"});
    ASSERT_TRUE(result) << result.error().detail.value_or("");
    // The answer keeps the order of the request.
    EXPECT_EQ(result->deleted, (std::vector<std::string>{"2024-01-06-120000", "2024-01-05-120000"}));
    EXPECT_EQ(result->failed, (std::vector<std::string>{"2024-02-01-000000"}));
    // The script would print "Deleted" for the unknown date too, and in ascending order that would
    // be the last run. This tail therefore also shows that the tool was never run for it.
    EXPECT_EQ(result->outputTail, "Deleted 2024-01-06-120000\n");  // the last run, in ascending order
    // A fresh listing confirms that only the date nobody asked for is left.
    EXPECT_EQ(*fake.make().dates(), (std::vector<std::string>{"2024-01-07-120000"}));
}

TEST(LocalSnapshotTool, APartialDeletionStillSaysWhatWasDeleted) {
    // The second date's run fails (its output passes the limit): the first stays deleted, and the
    // answer says so instead of a bare failure.
    FakeSnapshotTool fake({"2024-01-05-120000", "2024-01-06-120000"}, "2024-01-06-120000");
    auto result = fake.make().deleteSnapshots({"2024-01-05-120000", "2024-01-06-120000"});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->deleted, (std::vector<std::string>{"2024-01-05-120000"}));
    // The date whose run failed is listed as failed, although another date went.
    EXPECT_EQ(result->failed, (std::vector<std::string>{"2024-01-06-120000"}));
    EXPECT_FALSE(result->outputTail.empty());
    // When nothing went, the failure is the answer.
    FakeSnapshotTool first({"2024-01-06-120000"}, "2024-01-06-120000");
    auto failed = first.make().deleteSnapshots({"2024-01-06-120000"});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().problem, cleanup::CleanupProblem::commandFailed);
}

TEST(LocalSnapshotTool, RefusesBadRequestsBeforeRunningAnything) {
    FakeSnapshotTool fake({"2024-01-05-120000"});
    const auto tool = fake.make();
    // No dates, one more than 1000, a date in the wrong form, and a good date beside a bad one: a
    // single bad entry refuses the whole request.
    const std::vector<std::vector<std::string>> badDates{
        {}, std::vector<std::string>(1001, "2024-01-05-120000"), {"2024-01-05 12:00:00"}, {"2024-01-05-120000", "x"}};
    for (const auto& dates : badDates) {
        auto result = tool.deleteSnapshots(dates);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), HelperFailure::invalidRequest("dates"));
    }
    struct Amount {
        std::int64_t bytes, urgency;
    };
    // Each pair breaks one bound: zero bytes, one byte more than 2^43, urgency 0, urgency 5 and a
    // negative amount.
    for (const auto& amount : std::vector<Amount>{{0, 1}, {(std::int64_t{1} << 43) + 1, 1}, {1, 0}, {1, 5}, {-5, 2}}) {
        auto result = tool.thin(amount.bytes, amount.urgency);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), HelperFailure::invalidRequest("amount or urgency"));
    }
    // The script drops the first date on any thinning, so the date still being there shows that no
    // refused request reached it.
    EXPECT_EQ(*tool.dates(), (std::vector<std::string>{"2024-01-05-120000"}));
}

TEST(LocalSnapshotTool, ThinsWithListingsBeforeAndAfterAndAFixedEnvironment) {
    FakeSnapshotTool fake({"2024-01-05-120000", "2024-01-06-120000"});
    ::setenv("PARDLE_LEAK_CHECK", "secret", 1);
    auto result = fake.make().thin(1 << 20, 4);
    ASSERT_TRUE(result);
    // Two dates before and one after: the answer holds a listing from each side of the run, since
    // the script removes the first line in between.
    EXPECT_EQ(result->before.size(), 2u);
    EXPECT_EQ(result->after, (std::vector<std::string>{"2024-01-06-120000"}));
    // The script echoes its arguments: the volume "/", 1 << 20 written out as 1048576, and the
    // urgency.
    EXPECT_EQ(result->outputTail, "thinned / 1048576 4\n");
    // "environment" is none of the script's verbs, so it falls to the last case and prints its
    // environment. The variable set above is in this process and must not show up there.
    auto run = fake.make().run({"environment"});
    ASSERT_TRUE(run);
    // A nonzero exit status comes back as a result, not as a failure of run().
    EXPECT_EQ(run->exitCode, 9);
    EXPECT_EQ(run->output.find("PARDLE_LEAK_CHECK"), std::string::npos) << run->output;
    ::unsetenv("PARDLE_LEAK_CHECK");
    // A missing tool is the tool failure.
    auto missing = helper::LocalSnapshotTool("/nonexistent/tmutil").dates();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().problem, cleanup::CleanupProblem::commandFailed);
}

TEST(LocalSnapshotTool, TailCountsCharacters) {
    EXPECT_EQ(helper::LocalSnapshotTool::tail("abc", 5), "abc");
    EXPECT_EQ(helper::LocalSnapshotTool::tail("abcdef", 2), "ef");
    // Six bytes and four code points, but three characters: "x", "e" with its combining accent,
    // and a precomposed accented "e". Keeping two drops only the "x"; counting code points would
    // have cut the first "e" off its accent.
    EXPECT_EQ(helper::LocalSnapshotTool::tail("xe\xCC\x81\xC3\xA9", 2),
              "e\xCC\x81\xC3\xA9");  // e + combining accent is one
}

TEST(TrustedFolder, RootsOwnershipAllTheWay) {
    TempFolder folder;
    ::chmod(folder.path().c_str(), 0755);
    fs::create_directories(folder.file("a/b"));
    std::ofstream(folder.file("a/b/file")) << "content";
    ::chmod(folder.file("a/b/file").c_str(), 0644);
    // Every folder above the temporary one is judged too, so they must be root's and closed to
    // others, or sticky.
    auto opened = helper::TrustedFolder::open(folder.file("a/b"));
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(*opened->read("file"), "content");
    ::chmod(folder.file("a/b/file").c_str(), 0666);
    // The folder was opened before the mode changed. The refusal shows that read() judges the file
    // anew on each call.
    EXPECT_FALSE(opened->read("file"));
    ::chmod(folder.file("a").c_str(), 0775);
    // Write access for the group alone is enough, and on a folder midway: "b" is unchanged, and
    // the message names "a", where the walk stopped.
    EXPECT_EQ(helper::TrustedFolder::open(folder.file("a/b")).error(), folder.file("a") + ": writable by others");
    ::chmod(folder.file("a").c_str(), 0755);
    ::chown(folder.file("a").c_str(), 65534, 65534);
    // The mode was put back to 0755 first, so the owner is the only thing wrong.
    EXPECT_EQ(helper::TrustedFolder::open(folder.file("a/b")).error(), folder.file("a") + ": not owned by root");
    ::chown(folder.file("a").c_str(), 0, 0);
    fs::create_directory_symlink(folder.file("a"), folder.file("link"));
    // The owner is root again and the link leads to a folder that would pass, so the link itself
    // is what is refused.
    EXPECT_FALSE(helper::TrustedFolder::open(folder.file("link/b")));
}

TEST(HelperService, GatesComeBeforeTheBody) {
    support::ManualClock clock;
    helper::IdleExit idle(clock);
    platform::Logger log("test", "helper");
    int checks = 0;
    // Builds a service that shares the clock, the idle counter and `checks`, so the counts add up
    // across both services below.
    auto serviceWith = [&](std::optional<std::string> problem) {
        auto configuration = std::make_shared<helper::HelperConfiguration>();
        configuration->problem = problem;
        configuration->version = "1.0";
        return helper::HelperService(helper::HelperService::Parts{
            *helper::Caller::make(65534), configuration, &idle,
            [&] {
                // Counts how often the authority is asked; it always agrees, so a refusal below
                // comes from another gate.
                ++checks;
                return true;
            },
            std::make_shared<helper::LocalSnapshotTool>("/nonexistent"), &log, clock.now(), ""});
    };
    using helper_protocol::HelperFrame::Frame;
    using helper_protocol::HelperFrame::Kind;
    auto failureOf = [](const Frame& reply) {
        // The reply is decoded as that of a move whichever request was sent. A success, or a body
        // that doesn't decode, gives no failure.
        auto decoded =
            helper_protocol::HelperWire::decode<helper_protocol::HelperReply<helper_protocol::MoveResult>>(reply.body);
        return decoded && !decoded->result() ? std::optional<HelperFailure>(decoded->result().error()) : std::nullopt;
    };
    const std::string move = "moveToTrash:authorization:reply:";
    auto broken = serviceWith(std::string("its app's code signature didn't check out"));
    // A configuration problem is the answer even to the greeting.
    EXPECT_EQ(failureOf(broken.handle(Frame{Kind::request, 1, "helloWithReply:", "", "", false}))->detail,
              "its app's code signature didn't check out");
    // The token has the accepted length and the body "{" is broken JSON. The configuration problem
    // is still the answer, so neither was looked at first.
    EXPECT_EQ(failureOf(broken.handle(Frame{Kind::request, 2, move, std::string(32, 'a'), "{", false}))->detail,
              "its app's code signature didn't check out");
    EXPECT_EQ(checks, 0);
    // Configured, but without a catalog: authorization first, then the catalog gate.
    auto noCatalog = serviceWith(std::nullopt);
    // 31 bytes instead of 32. The missing catalog isn't mentioned, so authorization is judged
    // before it.
    EXPECT_EQ(*failureOf(noCatalog.handle(Frame{Kind::request, 3, move, std::string(31, 'a'), "{", false})),
              HelperFailure::notAuthorizedFailure());
    EXPECT_EQ(checks, 0);  // a wrong length never reaches the authority
    // With 32 bytes the authority is asked and agrees. The catalog gate answers next, still ahead
    // of the broken body.
    EXPECT_EQ(failureOf(noCatalog.handle(Frame{Kind::request, 4, move, std::string(32, 'a'), "{", false}))->detail,
              "no catalog");
    EXPECT_EQ(checks, 1);
    // Four requests were handled: the three moves count, refused or not, and the greeting doesn't.
    EXPECT_EQ(idle.inFlight(), 3);  // the server lowers it after each reply is written
}

}  // namespace

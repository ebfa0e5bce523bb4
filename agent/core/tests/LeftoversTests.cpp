// The leftover child for real (the built PardleAgent in a fixture home with a recorded removal),
// the summary of one removal, and the parent against a child that hangs.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "agent/core/AgentLeftovers.h"
#include "agent/core/tests/AppFixtures.h"
#include "agent/core/tests/ChildFixture.h"
#include "history/HistoryStore.h"
#include "platform/ProcessLauncher.h"
#include "support/testing/TempFolder.h"

namespace agent {
namespace {

namespace fs = std::filesystem;
using AgentLeftovers::Failure;
using AgentLeftovers::Summary;
using testing::writeFile;

/// A fixture home where "Gone" (com.example.Gone) was removed and left caches, preferences, a
/// container, an autostart entry and a user service behind.
struct Fixture : testing::ChildFixture {
    // The path where the application used to be. The fixture does not create it; the record and
    // the two background entries merely point there.
    std::string bundle = root + "/Applications/Gone.app";

    Fixture() : ChildFixture("agent-leftovers") {
        // The sizes matter: 2'000'000 bytes here and 100'000 in the container make up the lower
        // bound of 2'100'000 that the summary is checked against.
        writeFile(home + "/Library/Caches/com.example.Gone/cache.db", std::string(2'000'000, 'c'));
        writeFile(home + "/Library/Preferences/com.example.Gone.plist", "<plist/>");
        writeFile(home + "/Library/Containers/com.example.Gone/Data/file", std::string(100'000, 'd'));
        writeFile(home + "/.config/autostart/gone.desktop",
                  "[Desktop Entry]\nType=Application\nExec=" + bundle + "/Contents/MacOS/Gone --tray\n");
        writeFile(home + "/.config/systemd/user/gone.service",
                  "[Service]\nExecStart=" + bundle + "/Contents/MacOS/Gone\n");
        record("com.example.Gone", "Gone");
    }

    // Kept apart from the constructor because a fatal assertion returns from its function, which a
    // constructor does not allow. The record is stored under the bundle identifier and the fixture
    // root, so a child has to be given the same root to find it.
    void record(const std::string& bundleID, const std::string& name) {
        uninstaller::RemovedAppRecord record;
        record.identity.path = root + "/Applications/" + name + ".app";
        record.identity.bundleID = bundleID;
        record.identity.name = name;
        record.identity.executableName = name;
        record.removedAt = support::Date{800'000'000};
        record.wentToTrash = true;
        auto store = history::HistoryStore::open(places.historyFolder);
        ASSERT_TRUE(store);
        ASSERT_TRUE((*store)->recordRemovedApp(bundleID, root, record.removedAt, *record.encode()));
    }
};

TEST(LeftoverChild, TheSummaryOfARecordedRemoval) {
    Fixture f;
    // The root is passed on the command line because the child is a process of its own and sees
    // nothing of the test's `places`.
    auto result = f.runChild({"--leftovers", "com.example.Gone", "-FixtureRoot", f.root});
    ASSERT_TRUE(result.termination.succeeded()) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    ASSERT_FALSE(result.standardOutput.empty());
    EXPECT_NE(result.standardOutput.back(), '\n');
    auto summary = support::json::decode<Summary>(result.standardOutput);
    ASSERT_TRUE(summary) << result.standardOutput;
    EXPECT_EQ(summary->bundleID, "com.example.Gone");
    EXPECT_EQ(summary->name, "Gone");
    // Caches, preferences, container, autostart entry and user service make five. The last two are
    // also the background items.
    EXPECT_EQ(summary->count, 5) << result.standardOutput;
    EXPECT_EQ(summary->backgroundItems, 2);
    EXPECT_GE(summary->bytes, 2'100'000);  // the container too: a fixture run counts as full access

    // The parent's side.
    support::ManualClock clock;
    // The clock is never moved here, so the time-out cannot strike however long the child takes.
    auto found = AgentLeftovers::find(PARDLE_AGENT_EXECUTABLE, "com.example.Gone", f.places, clock);
    ASSERT_TRUE(found) << found.error().description();
    EXPECT_EQ(*found, *summary);
}

TEST(LeftoverChild, StatusesOfTheChild) {
    Fixture f;
    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    // Status 2 means that the identifier is missing from the command line, status 1 that no
    // removal is recorded under it. The fixture recorded "com.example.Gone", and the comparison
    // minds letter case.
    const std::vector<Case> cases{
        {{"--leftovers"}, 2},
        {{"--leftovers", "com.example.gone", "-FixtureRoot", f.root}, 1},  // another letter case
        {{"--leftovers", "com.example.Never", "-FixtureRoot", f.root}, 1},
        // An identifier that looks like a switch stays the identifier asked for.
        {{"--leftovers", "--measure", "-FixtureRoot", f.root}, 1},
    };
    for (const auto& c : cases) {
        auto result = f.runChild(c.arguments);
        // Comparing the whole termination, not just a number, also rules out a child that was
        // ended by a signal.
        EXPECT_EQ(result.termination, platform::Termination::exited(c.status)) << c.arguments.back();
        EXPECT_EQ(result.standardOutput, "") << c.arguments.back();
    }
    // "--measure" measured nothing.
    auto store = history::HistoryStore::open(f.places.historyFolder);
    EXPECT_EQ((*store)->latestSizeRecordDate(change_tracking::SizeRecord::Source::locations, f.root).value(),
              std::nullopt);
    // The parent sees a failure.
    support::ManualClock clock;
    auto found = AgentLeftovers::find(PARDLE_AGENT_EXECUTABLE, "com.example.gone", f.places, clock);
    ASSERT_FALSE(found);
    // The parent reports a child's failing status with this kind. Output that cannot be read as a
    // summary has another one, `undecodable`.
    EXPECT_EQ(found.error().kind, Failure::Kind::fileReadUnknown);
}

TEST(LeftoverChild, AnApplicationInstalledAgainLeftNothing) {
    Fixture f;
    // The bundle returns to the recorded path with the recorded identifier. The caches and other
    // files of the fixture are still on disk, so the zeros below come from the application being
    // there, not from an empty home.
    testing::makeBundle(f.root + "/Applications", "Gone", "com.example.Gone");
    auto result = f.runChild({"--leftovers", "com.example.Gone", "-FixtureRoot", f.root});
    ASSERT_TRUE(result.termination.succeeded());
    EXPECT_EQ(support::json::decode<Summary>(result.standardOutput).value(),
              (Summary{"com.example.Gone", "Gone", 0, 0, 0}));
}

// Both children yield to the rest of the machine: their processor priority is the background
// level (nice 10) and their disk reads the idle class. Each is seen while it waits for the history,
// which the test holds locked.
TEST(LeftoverChild, TheChildrenRunAtBackgroundPriority) {
    Fixture f;
    sqlite3* db = nullptr;
    // Opened without the flag that creates a file, so this fails if the fixture left no history
    // database.
    ASSERT_EQ(sqlite3_open_v2((f.places.historyFolder / "history.sqlite").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    // The lock must be held before a child starts; otherwise the child could finish before its
    // priorities are read.
    ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--leftovers", "com.example.Gone", "-FixtureRoot", f.root},
          std::vector<std::string>{"--measure", "-FixtureRoot", f.root}}) {
        SCOPED_TRACE(arguments[0]);
        // The array holds pointers into `arguments`, which lives until the end of the loop body
        // and so outlasts the spawn. The casts are there for the signature; the strings are not
        // changed.
        std::vector<char*> argv{const_cast<char*>(PARDLE_AGENT_EXECUTABLE)};
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        pid_t child = -1;
        // Spawned directly because `runChild` returns after the child has ended, and this test
        // needs the process id while it is still waiting.
        ASSERT_EQ(::posix_spawn(&child, PARDLE_AGENT_EXECUTABLE, nullptr, nullptr, argv.data(), environ), 0);
        // Its priorities once it has set both, while it waits for the lock (or once it ended).
        long nice = 0;
        int disk = 0;
        // The child sets its priorities some time after the spawn, so the loop reads them again
        // until both are there or the child is gone.
        for (;;) {
            std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
            std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
            if (text.empty()) break;
            // The second field is the program name in parentheses, which may itself contain spaces
            // or parentheses. Cutting after the last ")" and its space makes the state, the third
            // field, the first word.
            std::istringstream in(text.substr(text.rfind(')') + 2));
            std::string state;
            std::string field;
            in >> state;
            // The state was field 3, so these 16 reads cover fields 4 to 19 and leave the last one
            // in `field`.
            for (int i = 1; i < 17 && in >> field; ++i) {
            }
            nice = std::atol(field.c_str());  // the 19th field: nice
            // The class sits above the lower 13 bits, and class 3 is idle. A failed call returns
            // -1, which stays -1 after the shift and so cannot pass for the idle class.
            disk = static_cast<int>(::syscall(SYS_ioprio_get, 1 /* IOPRIO_WHO_PROCESS */, child));
            // An ended child stays visible as a zombie until it is waited for. Without the check
            // for "Z", one that ended early would keep this loop running for ever.
            if ((nice == 10 && disk >> 13 == 3) || state == "Z") break;
            std::this_thread::yield();
        }
        EXPECT_EQ(nice, 10);
        EXPECT_EQ(disk >> 13, 3) << "the idle class";
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    // Releases the lock that both children were waiting for; each has been killed and collected by
    // now.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

TEST(LeftoverSummary, ClosedContainersCountWithoutBytes) {
    Fixture f;
    uninstaller::RemovedAppRecord record;
    record.identity.path = f.bundle;
    record.identity.bundleID = "com.example.Gone";
    record.identity.name = "Gone";
    // Summarized within the test process, without a child. The two calls differ just in the access
    // flag of the places: true for full access, false for closed containers.
    const auto open = AgentLeftovers::summarize("com.example.Gone", record,
                                                uninstaller::UninstallPlaces(f.places.context, true), false);
    const auto closed = AgentLeftovers::summarize("com.example.Gone", record,
                                                  uninstaller::UninstallPlaces(f.places.context, false), false);
    EXPECT_EQ(closed.count, open.count);
    // The difference is at least the container's 100'000 bytes, although the container still
    // counts as an item in both.
    EXPECT_GE(open.bytes - closed.bytes, 100'000);
    EXPECT_EQ(closed.backgroundItems, 2);
}

TEST(LeftoverSummary, JSONByKey) {
    // Keys are matched by name in whatever order, and the unknown "extra" is ignored. The expected
    // value lists count, bytes and background items in that order.
    EXPECT_EQ(support::json::decode<Summary>(
                  R"({"name":"A","bytes":5,"bundleID":"a","extra":1,"count":2,"backgroundItems":0})")
                  .value(),
              (Summary{"a", "A", 2, 5, 0}));
    // A missing key is an error; `backgroundItems` does not fall back to zero.
    EXPECT_FALSE(support::json::decode<Summary>(R"({"name":"A","bytes":5,"bundleID":"a","count":2})"));
}

TEST(LeftoverParent, AHangingChildEndsAtTheTimeOut) {
    support::testing::TempFolder temp;
    // With `exec` the sleep takes the place of the shell, so ending the child ends the sleep too
    // and leaves no process behind.
    const auto tool = temp.writeTool("hang", "exec sleep 1000");
    const auto places = AgentPlaces::make("a.agent", {}, {});
    support::ManualClock clock;
    // Empty means that `find` has not returned yet, which is different from a returned failure.
    std::optional<support::Result<Summary, Failure>> result;
    std::thread waiter([&] { result = AgentLeftovers::find(tool, "com.example.Gone", places, clock); });
    // The clock may move only once `find` waits on it; an earlier step would not count towards its
    // time-out.
    ASSERT_TRUE(clock.awaitWaiters(1));
    // The limit is 300 seconds: after 299 the call still waits, and the one second added below
    // ends it.
    clock.advance(299);
    ASSERT_TRUE(clock.awaitWaiters(1));
    EXPECT_FALSE(result.has_value());
    clock.advance(1);
    waiter.join();
    ASSERT_TRUE(result && !*result);
    EXPECT_EQ(result->error().kind, Failure::Kind::fileReadUnknown);
    // Garbage, or too much.
    for (const auto& body : {std::string("echo nonsense"), std::string("head -c 17000000 /dev/zero")}) {
        // These children do answer, but not with a summary, so the kind differs from that of the
        // child that hung.
        const auto child = temp.writeTool("child", body);
        auto answer = AgentLeftovers::find(child, "x", places, clock);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().kind, Failure::Kind::undecodable);
    }
}

}  // namespace
}  // namespace agent

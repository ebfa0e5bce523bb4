/*
 * Runs CleanupRunner on real temporary folders and compares what a run leaves behind: the returned
 * report, the journal lines read back from disk and the progress values it published. The main
 * fixture holds the environment, a journal whose writes can be made to fail and the list filled by
 * the progress callback; its tests adjust these before they start a run. Two more tests run the
 * runner in a death-test child, which shares a folder with its parent through an environment
 * variable, so the parent can set up files or read what the child left. The last test needs no run
 * and checks totals, equality and hashes of the plain values.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "cleanup/run/CleanupRunner.h"
#include "cleanup/run/RunHashing.h"
#include "cleanup/run/tests/RunFixtures.h"
#include "cleanup/run/tests/RunTestSupport.h"

namespace cleanup {
namespace {

using testing::TempDir;
using Event = JournalLine::Event;

/// Journal calls whose Nth write fails.
class FailingWrite : public JournalFileCalls {
public:
    // The count is raised before it is compared and so starts at 1; -1 therefore never matches,
    // and writes succeed until a test sets this.
    int failAt = -1;
    // Counts over the life of the object, not per run. A test that makes several runs with one
    // instance has to set it back to 0 before each.
    int count = 0;
    Result<std::size_t> write(int fd, std::string_view bytes) override {
        // With failAt 4, three writes go through, the fourth returns EIO without putting a byte in
        // the file, and the fifth works again. A run can therefore still write its finish line
        // after the fault.
        if (++count == failAt) return support::unexpected(platform::SystemError{"write", {}, EIO});
        return JournalFileCalls::write(fd, bytes);
    }
};

// Members are built in the order declared: dir has to stay first because env takes a path from it,
// and it is also destroyed last, after everything that uses the folder.
class CleanupRunnerTest : public ::testing::Test {
protected:
    TempDir dir;
    // Shared with the journal made in SetUp, so a test can set the fault after the journal already
    // holds these calls.
    std::shared_ptr<FailingWrite> calls = std::make_shared<FailingWrite>();
    CleanupEnvironment env = fixtures::environment(std::make_shared<FolderTrash>(dir / "Trash"));
    std::vector<CleanupProgress> published;
    // Keeps a copy of each value in order, so tests can compare the whole sequence. It captures
    // this and is valid only while the fixture lives.
    CleanupRunner::ProgressCallback progress = [this](const CleanupProgress& p) { published.push_back(p); };

    void SetUp() override {
        ::mkdir((dir / "items").c_str(), 0755);
        // fixtures::environment leaves the journal unset, so without this line the runs would have
        // no run ID and the helpers below nothing to read.
        env.journal = CleanupJournal{dir / "Cleanups", calls};
    }
    // The file holds only its own name; bytes is merely the size the target claims. Item "a" is
    // one byte on disk yet counts as 4096 in the totals unless the test says otherwise.
    TrashTarget item(const std::string& name, std::uint32_t node = 1, std::uint64_t bytes = 4096) {
        testing::writeFile(dir / "items/" + name, name);
        return fixtures::target(dir / "items/" + name, node, bytes);
    }
    // Dereferences both the journal and the run ID unchecked, so call it only for a run that
    // opened a journal.
    std::vector<JournalLine> lines(const CleanupReport& report) const {
        return decodeJournalLines(testing::readFile(env.journal->path(*report.runID)));
    }
    std::vector<Event> events(const CleanupReport& report) const {
        std::vector<Event> out;
        for (const auto& line : lines(report)) out.push_back(line.event);
        return out;
    }
    // Keeps the order of report.skipped, so a comparison checks the sequence as well as the
    // problems.
    static std::vector<CleanupProblem> problems(const CleanupReport& report) {
        std::vector<CleanupProblem> out;
        for (const auto& s : report.skipped) out.push_back(s.problem);
        return out;
    }
};

TEST_F(CleanupRunnerTest, AnEmptyRunOpensAndFinishesItsJournal) {
    auto report = CleanupRunner::run({}, env, progress);
    ASSERT_TRUE(report.runID);
    EXPECT_FALSE(report.journalFailed || report.wasCancelled);
    auto journal = lines(report);
    ASSERT_EQ(journal.size(), 2u);
    // The text is the source set by fixtures::environment; the two must change together.
    EXPECT_EQ(journal[0].start, (JournalLine::Start{CleanupKind::cleanup, "Pardle test", 0, 0, std::nullopt}));
    EXPECT_EQ(journal[1].finish, JournalLine::Finish{false});
    // A run without items still publishes an opening and a closing value. Both have a total of 0,
    // for which fraction() has to give 1.0 and not the result of dividing by zero.
    EXPECT_EQ(published, (std::vector<CleanupProgress>{{0, 0, 0, std::nullopt}, {0, 0, 0, std::nullopt}}));
    EXPECT_EQ(published[0].fraction(), 1.0);
    // The run's lock is gone with the run.
    auto reopened = env.journal->reopen(*report.runID);
    ASSERT_TRUE(reopened);
    EXPECT_TRUE((*reopened)->lock());
}

// Two steps with three targets: a and b are moved, c has no file. Planned bytes are 100 + 50 + 7 =
// 157, trashed bytes 100 + 50 = 150.
TEST_F(CleanupRunnerTest, StepsAreSettledInOrderWithProgress) {
    auto a = item("a", 1, 100);
    auto b = item("b", node_model::NodeID::none.value, 50);
    // Never written to disk, so the run has to find it missing; its 7 bytes count as planned but
    // not as trashed.
    auto c = fixtures::target(dir / "items/missing", 3, 7);
    auto report =
        CleanupRunner::run({fixtures::trashStep("r1", {a, b}), fixtures::trashStep("r2", {c})}, env, progress);

    ASSERT_EQ(report.trashed.size(), 2u);
    EXPECT_EQ(report.trashed[0].trashPath, dir / "Trash/a");
    EXPECT_EQ(report.trashed[1].ruleID, "r1");
    // A target that names no node is trashed but not relocated.
    EXPECT_EQ(report.moved, (std::vector<CleanupReport::Moved>{{node_model::NodeID{1}, dir / "Trash/a"}}));
    EXPECT_EQ(problems(report), std::vector<CleanupProblem>{CleanupProblem::missing});
    EXPECT_EQ(report.skipped[0].ruleID, "r2");
    EXPECT_EQ(report.trashedBytes(), 150u);
    // The missing target gets a skipped line with no moving line before it; each moved target gets
    // a moving line and then a trashed line.
    EXPECT_EQ(events(report), (std::vector<Event>{Event::started, Event::moving, Event::trashed, Event::moving,
                                                  Event::trashed, Event::skipped, Event::finished}));
    const auto start = *lines(report)[0].start;
    // Targets are counted, not steps: two steps give 3.
    EXPECT_EQ(start.itemCount, 3);
    EXPECT_EQ(start.plannedBytes, 157u);

    // Fields are completed, total, bytes so far and current path. Each target appears twice,
    // before and after it is settled: a goes from 0 items and 0 bytes to 1 and 100. The missing c
    // raises the items from 2 to 3 but leaves the bytes at 150. The first and last values carry no
    // path.
    const std::vector<CleanupProgress> expected{
        {0, 3, 0, std::nullopt}, {0, 3, 0, a.path},   {1, 3, 100, a.path}, {1, 3, 100, b.path},
        {2, 3, 150, b.path},     {2, 3, 150, c.path}, {3, 3, 150, c.path}, {3, 3, 150, std::nullopt},
    };
    EXPECT_EQ(published, expected);
}

TEST_F(CleanupRunnerTest, ACancelledRunSkipsEverythingWithoutLines) {
    std::stop_source stop;
    // Requested before the run starts, so neither step may begin. Both are still reported as
    // skipped, one entry for the target and one for the command.
    stop.request_stop();
    auto a = item("a");
    auto report = CleanupRunner::run({fixtures::trashStep("r", {a}), fixtures::commandStep({"true"}, "/p", "/p")}, env,
                                     progress, stop.get_token());
    EXPECT_TRUE(report.wasCancelled);
    EXPECT_FALSE(report.journalFailed);
    EXPECT_EQ(problems(report), (std::vector<CleanupProblem>{CleanupProblem::cancelled, CleanupProblem::cancelled}));
    EXPECT_EQ(events(report), (std::vector<Event>{Event::started, Event::finished}));
    EXPECT_EQ(lines(report)[1].finish, JournalLine::Finish{true});
    EXPECT_TRUE(testing::exists(a.path));
    // Only the opening and closing values; cancelled items publish nothing of their own.
    EXPECT_EQ(published.size(), 2u);
}

TEST_F(CleanupRunnerTest, WithoutAJournalItemsAreStillMoved) {
    // Running without a journal is a valid choice and not a failure: the run ID stays empty,
    // journalFailed stays false and the item is moved all the same.
    env.journal.reset();
    auto report = CleanupRunner::run({fixtures::trashStep("r", {item("a")})}, env, progress);
    EXPECT_FALSE(report.runID);
    EXPECT_FALSE(report.journalFailed);
    EXPECT_EQ(report.trashed.size(), 1u);
    EXPECT_FALSE(testing::exists(dir / "Cleanups"));
}

TEST_F(CleanupRunnerTest, AJournalThatCannotBeOpenedStopsTheRunAtOnce) {
    // A regular file stands where a parent folder is needed, so Cleanups can't be created below
    // it. Unlike permission bits, this also holds when the tests run as root.
    testing::writeFile(dir / "file", "");
    env.journal = CleanupJournal{dir / "file/Cleanups"};
    auto a = item("a");
    auto report = CleanupRunner::run({fixtures::trashStep("r", {a})}, env, progress);
    EXPECT_FALSE(report.runID);
    EXPECT_TRUE(report.journalFailed);
    // Failing to open differs from failing on a later line: the run isn't marked cancelled, no
    // target is listed as skipped and no progress is published.
    EXPECT_FALSE(report.wasCancelled);
    EXPECT_TRUE(report.trashed.empty() && report.skipped.empty() && report.commands.empty());
    EXPECT_TRUE(published.empty());
    EXPECT_TRUE(testing::exists(a.path));
}

TEST_F(CleanupRunnerTest, AFailedJournalLineStopsTheRunLikeACancellation) {
    struct Case {
        const char* name;
        int failAt;  ///< writes: 1 started, 2 moving a, 3 trashed a, 4 moving b, 5 trashed b, ...
        size_t trashed;
        std::vector<CleanupProblem> skipped;
        std::vector<Event> lines;
    };
    // In the first case write 5 fails after b has been moved, so b counts as trashed (2 in all)
    // although the journal ends with its moving line; c and d are cancelled. In the second case
    // write 4 fails before b is moved, so b stays in place and is reported as failed; only a is
    // trashed. The finish line is written in both cases because a single write fails.
    const Case cases[] = {
        {"trashed line of the second target",
         5,
         2,
         {CleanupProblem::cancelled, CleanupProblem::cancelled},
         {Event::started, Event::moving, Event::trashed, Event::moving, Event::finished}},
        {"moving line of the second target",
         4,
         1,
         {CleanupProblem::failed, CleanupProblem::cancelled, CleanupProblem::cancelled},
         {Event::started, Event::moving, Event::trashed, Event::finished}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case moves its files away, so each case needs new ones. The trash is still the
        // fixture's folder and keeps what earlier cases put there.
        TempDir items;
        std::vector<TrashTarget> targets;
        for (const char* name : {"a", "b", "c", "d"}) {
            testing::writeFile(items / name, name);
            targets.push_back(fixtures::target(items / name));
        }
        // The first case already makes six writes, so without this reset the count would be past 4
        // and the second fault would never fire.
        calls->count = 0;
        calls->failAt = c.failAt;
        // The fourth target sits in a step of its own, which shows that the stop reaches beyond
        // the step in which the write failed.
        auto report = CleanupRunner::run(
            {fixtures::trashStep("r", {targets[0], targets[1], targets[2]}), fixtures::trashStep("r", {targets[3]})},
            env, progress);
        EXPECT_TRUE(report.journalFailed);
        EXPECT_TRUE(report.wasCancelled);
        EXPECT_EQ(report.trashed.size(), c.trashed);
        EXPECT_EQ(problems(report), c.skipped);
        // True only for the case whose moving line failed; targets[1] is b, which must not have
        // been touched.
        if (c.skipped.front() == CleanupProblem::failed) {
            EXPECT_EQ(report.skipped.front().detail, "The log couldn't be written.");
            EXPECT_TRUE(testing::exists(targets[1].path));
        }
        EXPECT_EQ(events(report), c.lines);
        // No stop was requested here, yet the finish line records the run as cancelled, in line
        // with report.wasCancelled.
        EXPECT_EQ(lines(report).back().finish, JournalLine::Finish{true});
        EXPECT_TRUE(testing::exists(targets[3].path));
    }
}

TEST_F(CleanupRunnerTest, StepsOfARunningApplicationAreSkippedWhole) {
    auto a = item("a");
    auto b = item("b");
    auto trashStep = fixtures::trashStep("app.cache", {a, b});
    auto command = fixtures::commandStep({"true"}, "/p", "/p");
    for (auto* step : {&trashStep, &command}) {
        // A copy, since auto drops the reference. The shared rule is const, so the change is made
        // on the copy, which is then wrapped in a new SharedRule.
        auto rule = step->rule.get();
        rule.removal.quitApp = true;
        rule.owner = rules::RuleOwner{std::string("Busy"), std::nullopt};
        step->rule = rules::SharedRule(std::make_shared<const rules::Rule>(rule));
    }
    env.isAppRunning = [](const AppReference& app) { return app.name == "Busy"; };
    auto report = CleanupRunner::run({trashStep, command}, env, progress);
    // Three entries for two steps: one for each target of the trash step and one for the command.
    EXPECT_EQ(problems(report), (std::vector<CleanupProblem>(3, CleanupProblem::appRunning)));
    // A command has no targets, so its entry carries the path of the step.
    EXPECT_EQ(report.skipped[2].path, "/p");
    EXPECT_TRUE(report.commands.empty());
    EXPECT_EQ(events(report),
              (std::vector<Event>{Event::started, Event::skipped, Event::skipped, Event::skipped, Event::finished}));
    // The opening value, one value for each skipped step and the closing value. A skipped step
    // isn't announced beforehand, unlike a target that is tried.
    ASSERT_EQ(published.size(), 4u);
    EXPECT_EQ(published[1].completed, 2);  // both targets at once
    EXPECT_EQ(published[2].completed, 3);
    EXPECT_TRUE(testing::exists(a.path) && testing::exists(b.path));
}

TEST_F(CleanupRunnerTest, CommandStepsWriteTheirOutcome) {
    // Sets the folders explicitly; "true" has to be found in one of them for the command to run
    // and exit with 0.
    env.tools = ToolLocator{{"/usr/bin", "/bin"}};
    auto report = CleanupRunner::run({fixtures::commandStep({"true"}, "/p", "/p")}, env, progress);
    ASSERT_EQ(report.commands.size(), 1u);
    EXPECT_EQ(report.commands[0].exitCode, 0);
    EXPECT_FALSE(report.commands[0].problem);
    auto journal = lines(report);
    // Started, the command's outcome and finished. Unlike a move, a command has no line of its own
    // before it runs.
    ASSERT_EQ(journal.size(), 3u);
    // The outcome decoded from disk has to equal the one in the report, so a compared field that
    // the journal loses fails here.
    EXPECT_EQ(journal[1].command, report.commands[0]);
    EXPECT_EQ(published[1].currentPath, "/p");
    EXPECT_EQ(published[2].completed, 1);
}

// The first group belongs to a running application and the second to none, so the run has to skip
// one and carry on with the other.
TEST_F(CleanupRunnerTest, GroupsCarryTheirKindSubjectAndIdentifier) {
    auto a = item("a");
    auto b = item("b");
    TrashGroup busy{"busy-group", "Busy", {a}, AppReference{"Busy", std::nullopt}};
    TrashGroup free{"chosen", "Chosen", {b}, std::nullopt};
    env.isAppRunning = [](const AppReference& app) { return app.name == "Busy"; };
    auto report =
        CleanupRunner::runGroups({busy, free}, CleanupKind::uninstall, std::string("Busy.app"), env, progress);
    ASSERT_EQ(report.skipped.size(), 1u);
    EXPECT_EQ(report.skipped[0].problem, CleanupProblem::appRunning);
    // For groups, the ruleID field of the report carries the identifier of the group.
    EXPECT_EQ(report.skipped[0].ruleID, "busy-group");
    ASSERT_EQ(report.trashed.size(), 1u);
    EXPECT_EQ(report.trashed[0].ruleID, "chosen");
    // Read back through the journal, which shows that kind and subject were stored and not just
    // passed along.
    auto record = env.journal->record(*report.runID);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->kind, CleanupKind::uninstall);
    EXPECT_EQ(record->subject, "Busy.app");
    EXPECT_TRUE(record->isFinished());
}

/// The administrator of the runner test: moves as root into a folder of its own.
class RecordingAdministrator : public AdministratorTrash {
public:
    // Set this before the first move; the reported trash path is built from it.
    std::string folder;
    std::vector<std::string> asked;
    // Touches no file: it notes the path and answers with success, giving the same trash path each
    // time. The item stays where it was, so tests can check the handover but not the file.
    support::Result<AdministratorMove, AdministratorFailure> move(const TrashTarget& target,
                                                                  const std::string&) override {
        asked.push_back(target.path);
        return AdministratorMove{folder + "/x", std::nullopt};
    }
    PutBackOutcome putBack(const TrashedItem&) override { return PutBackOutcome::failed; }
    AdministratorErasure eraseItemsInTrash() override { return {}; }
};

/// A folder shared with the fresh copy of this program that runs a threadsafe death test: the
/// parent makes it and names it in the environment; the child finds it there and makes nothing.
class SharedFolder {
public:
    // A threadsafe death test starts the program again and runs the test body from the top, so
    // this constructor runs in both processes. The child inherits the environment and takes the
    // first branch. The pointer is kept for the destructor, so pass a string that outlives the
    // object, such as a literal.
    explicit SharedFolder(const char* variable) : variable_(variable) {
        if (const char* path = std::getenv(variable)) {
            path_ = path;
        } else {
            own_.emplace();
            path_ = own_->path();
            ::setenv(variable, path_.c_str(), 1);
        }
    }
    // Only the process that set the variable removes it. Were it left behind, a repeat of the test
    // in the same process would take itself for the child and use a folder that is already
    // deleted.
    ~SharedFolder() {
        if (own_) ::unsetenv(variable_);
    }
    // Guards setup that must happen once, before the child starts; the child passes through the
    // same code.
    bool isParent() const { return own_.has_value(); }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    const char* variable_;
    // Stays empty in the child, so the child can't delete the folder while the parent still needs
    // it.
    std::optional<TempDir> own_;
    std::string path_;
};

TEST(CleanupRunnerAsAnotherUser, ItemsNeedingAnAdministratorAreHandedOverOneByOneInOrder) {
    // Runs as nobody in a fresh copy of this program, so the last check finds items in a folder
    // that nobody may change.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SharedFolder dir("PARDLE_ADMIN_TEST_DIR");
    // The two kinds alternate, so a run that collected the administrator's items and handed them
    // over together would produce a different order.
    const std::vector<std::string> names{"mine/1", "root/2", "mine/3", "root/4"};
    if (dir.isParent()) {
        ::chmod(dir.path().c_str(), 0755);
        // The child has given up its rights by the time it writes, so the folders it changes have
        // to be open to everyone.
        for (const char* open : {"mine", "Trash", "Cleanups"}) {
            ::mkdir((dir / open).c_str(), 0777);
            ::chmod((dir / open).c_str(), 0777);  // past the umask
        }
        ::mkdir((dir / "root").c_str(), 0755);
        for (const auto& name : names) testing::writeFile(dir / name, name);
    }
    // Needs root at the start. The group is changed before the user, because after setuid the
    // process may no longer change its group. Exit code 90 means that the change of user failed,
    // 91 that the journal order was wrong, 92 that the administrator was asked for other paths
    // than root/2 and root/4. A check that failed inside the child wouldn't reach the parent; the
    // exit code does.
    EXPECT_EXIT(
        {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(90);
            auto env = fixtures::environment(std::make_shared<FolderTrash>(dir / "Trash"));
            env.journal = CleanupJournal{dir / "Cleanups"};
            auto admin = std::make_shared<RecordingAdministrator>();
            admin->folder = dir / "Trash";
            env.administrator = admin;
            std::vector<TrashTarget> targets;
            for (const auto& name : names) targets.push_back(fixtures::target(dir / name));
            auto report = CleanupRunner::run({fixtures::trashStep("r", targets)}, env, {});
            std::vector<std::string> order;
            if (report.runID) {
                for (const auto& line : decodeJournalLines(testing::readFile(env.journal->path(*report.runID)))) {
                    // A star marks a move handed to the administrator.
                    if (line.moving)
                        order.push_back("moving " + line.moving->path + (line.moving->byAdministrator ? "*" : ""));
                    if (line.trashed) order.push_back("trashed " + line.trashed->path);
                    if (line.skipped)
                        order.push_back("skipped " + line.skipped->path + " " +
                                        std::string(toString(line.skipped->problem)));
                }
            }
            std::vector<std::string> expected;
            for (const auto& name : names) {
                bool root = name.starts_with("root");
                // The slash binds tighter than the plus, so the path is joined first. For root/2
                // this gives "moving <dir>/root/2*".
                expected.push_back("moving " + dir / name + (root ? "*" : ""));
                expected.push_back("trashed " + dir / name);
            }
            if (order != expected) {
                // Goes to stderr because the parent otherwise sees nothing of the child but its
                // exit code.
                std::fprintf(stderr, "run %s journalFailed %d trashed %zu skipped %zu\n",
                             report.runID.value_or("none").c_str(), report.journalFailed, report.trashed.size(),
                             report.skipped.size());
                for (const auto& o : order) std::fprintf(stderr, "%s\n", o.c_str());
                std::_Exit(91);
            }
            std::_Exit(admin->asked == std::vector<std::string>{dir / "root/2", dir / "root/4"} ? 0 : 92);
        },
        ::testing::ExitedWithCode(0), "");
}

/// A mover that ends the process the moment it is asked to move: right after the "moving" line.
class CrashingTrash : public Trash {
public:
    // SIGKILL can't be caught, so no destructor runs and no further journal line is written, just
    // as when a process dies from outside.
    support::Result<std::string, TrashError> moveAt(int, const std::string&, const std::string&) const override {
        ::raise(SIGKILL);
        // Never reached; it only satisfies the return type.
        return support::unexpected(TrashError{});
    }
};

TEST(CleanupRunnerCrash, AKilledRunLeavesItsMoveAsInterrupted) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SharedFolder dir("PARDLE_CRASH_TEST_DIR");
    const std::string itemPath = dir / "item";
    // Built in both processes on the same folder: the child writes through its copy and the parent
    // reads the result through its own.
    CleanupJournal journal{dir / "Cleanups"};
    if (dir.isParent()) testing::writeFile(itemPath, "precious");

    // The child has to die by the signal. If the run came back without reaching the mover, the
    // exit with 0 would fail the test.
    EXPECT_EXIT(
        {
            auto env = fixtures::environment(std::make_shared<CrashingTrash>());
            env.journal = journal;
            CleanupRunner::run({fixtures::trashStep("r", {fixtures::target(itemPath, 1, 8)})}, env, {});
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");

    auto records = journal.records();
    ASSERT_EQ(records.size(), 1u);
    const auto& record = records[0];
    EXPECT_FALSE(record.isFinished());
    EXPECT_TRUE(record.trashed.empty() && record.skipped.empty());
    // A moving line with neither a trashed nor a skipped line after it is what makes an item
    // interrupted.
    ASSERT_EQ(record.interrupted.size(), 1u);
    EXPECT_EQ(record.interrupted[0].path, itemPath);
    // The identity comes from the journal and is compared with the file as it is now, which is
    // still the same one because the move never happened.
    EXPECT_EQ(record.interrupted[0].identity, FileIdentity::ofPath(itemPath));
    EXPECT_EQ(testing::readFile(itemPath), "precious");
    // The dead run holds no lock: the journal is recognisably interrupted, not live.
    auto reopened = journal.reopen(record.id);
    ASSERT_TRUE(reopened);
    EXPECT_TRUE((*reopened)->lock());
}

}  // namespace
}  // namespace cleanup

namespace cleanup {
namespace {

TEST(CleanupRun, DerivedValuesAndEqualityOfTheRunsValues) {
    EXPECT_EQ((CleanupProgress{0, 0, 0, std::nullopt}).fraction(), 1.0);
    EXPECT_EQ((CleanupProgress{3, 4, 0, std::nullopt}).fraction(), 0.75);
    // The value isn't capped at 1: 5 of 4 gives 1.25.
    EXPECT_EQ((CleanupProgress{5, 4, 0, std::nullopt}).fraction(), 1.25);

    CleanupReport report;
    EXPECT_EQ(report.trashedBytes(), 0u);
    CommandOutcome grew;
    grew.bytesBefore = 100;
    grew.bytesAfter = 150;
    report.commands = {grew};
    // Growing from 100 to 150 has to count as 0 and not wrap around to a huge unsigned number.
    EXPECT_EQ(report.commandFreedBytes(), 0u);
    CommandOutcome freed;
    freed.bytesBefore = 150;
    freed.bytesAfter = 100;
    report.commands = {grew, freed};
    // Growth of one command doesn't reduce what another freed: 0 + 50 = 50, where a net sum would
    // give 0.
    EXPECT_EQ(report.commandFreedBytes(), 50u);
    report.trashed = {TrashedItem{"/a", "/a", "/t", "r", UINT64_MAX, 0, {}, {}},
                      TrashedItem{"/b", "/b", "/u", "r", 5, 0, {}, {}}};
    // The sum stops at the maximum; plain addition of UINT64_MAX and 5 would wrap to 4.
    EXPECT_EQ(report.trashedBytes(), UINT64_MAX);

    const AdministratorFailure none{CleanupProblem::failed, std::nullopt};
    const AdministratorFailure empty{CleanupProblem::failed, std::string()};
    EXPECT_NE(none, empty);
    // Unequal values may in general share a hash. These checks pin chosen pairs, so a hash that
    // ignored whether the optional is set would fail.
    EXPECT_NE(std::hash<AdministratorFailure>{}(none), std::hash<AdministratorFailure>{}(empty));
    const AdministratorErasure refused{0, {}, AdministratorFailure{CleanupProblem::needsAdministrator, "no"}};
    EXPECT_NE(refused, AdministratorErasure{});
    EXPECT_NE(std::hash<AdministratorErasure>{}(refused), std::hash<AdministratorErasure>{}(AdministratorErasure{}));
    EXPECT_NE(std::hash<CleanupProgress>{}(CleanupProgress{0, 1, 0, std::nullopt}),
              std::hash<CleanupProgress>{}(CleanupProgress{0, 1, 0, std::string()}));
}

}  // namespace
}  // namespace cleanup

// The measurement child for real (the built PardleAgent in a fixture home), and the parent's side
// against small fake children.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "agent/core/AgentMeasurement.h"
#include "agent/core/tests/ChildFixture.h"
#include "history/HistoryStore.h"
#include "platform/ProcessLauncher.h"
#include "support/Json.h"
#include "support/testing/TempFolder.h"

namespace agent {
namespace {

namespace fs = std::filesystem;
using AgentMeasurement::Failure;

/// A temporary home with its XDG folders and a fixture root, set for this process and its children.
struct Fixture : testing::ChildFixture {
    Fixture() : ChildFixture("agent-measure", true) {}

    // Each call opens the history again from its path on disk. A test can therefore delete the
    // data folder and call this again to get a new, empty history. A failed open fails the test
    // and gives null.
    std::shared_ptr<history::HistoryStore> store() {
        auto opened = history::HistoryStore::open(fs::path(temp.path()) / "data/org.pardle.Pardle/History");
        EXPECT_TRUE(opened);
        return opened ? *opened : nullptr;
    }
    // The range runs from the reference date to 1e12 seconds after it, which takes in each date
    // these tests use. Records are looked up by source and by root, so a child measuring another
    // root would leave this list empty.
    std::vector<change_tracking::SizeRecord> records() {
        auto found = store()->sizeRecords(change_tracking::SizeRecord::Source::locations, root, support::Date{0},
                                          support::Date{1e12});
        EXPECT_TRUE(found);
        return found ? *found : std::vector<change_tracking::SizeRecord>{};
    }
};

// With no earlier record there is nothing to compare against, so the summary has no starting date
// and both lists are empty. The measurement still has to be stored, because the next run compares
// against it.
TEST(MeasurementChild, TheFirstMeasurementHasNoSince) {
    Fixture f;
    auto result = f.runChild({"--measure", "-FixtureRoot", f.root});
    ASSERT_TRUE(result.termination.succeeded()) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    ASSERT_FALSE(result.standardOutput.empty());
    // The output is the bare JSON document with no line end after it.
    EXPECT_NE(result.standardOutput.back(), '\n');
    auto json = support::json::parse(result.standardOutput);
    ASSERT_TRUE(json);
    // The key has to be absent altogether; a null value would fail here.
    EXPECT_FALSE(json->contains("since"));
    EXPECT_EQ((*json)["lines"], support::json::Json::array());
    EXPECT_EQ((*json)["notable"], support::json::Json::array());
    auto records = f.records();
    ASSERT_EQ(records.size(), 1u);
    // One date has been through JSON text and the other through the database, so they are compared
    // to the millisecond and not for equality.
    EXPECT_NEAR((*json)["measuredAt"].get<double>(), records[0].date.sinceReferenceDate, 0.001);
    // No capacity or available space was passed to the child, so the record has none.
    EXPECT_EQ(records[0].space, std::nullopt);
}

TEST(MeasurementChild, AgainstAnOlderRecordWithSpace) {
    Fixture f;
    // A first measurement, moved two days back in a history of its own.
    ASSERT_TRUE(f.runChild({"--measure", "-FixtureRoot", f.root}).termination.succeeded());
    // The record is copied out before the history is deleted. Putting it back with another date
    // gives the next run a real earlier measurement of this same root.
    auto older = f.records().at(0);
    older.date = older.date.adding(-2 * 86'400);
    // Without this the record from a moment ago would stay beside the backdated one, and the count
    // of two at the end would be three.
    fs::remove_all(f.temp.path() + "/data");
    ASSERT_TRUE(f.store()->addSizeRecord(older));
    fs::create_directories(f.home + "/.cache/huggingface/hub");
    // This file is what grew since the older record. At 100,000 bytes it is enough to give a line
    // in the summary but far too little to be notable.
    std::ofstream(f.home + "/.cache/huggingface/hub/model.bin") << std::string(100'000, 'x');

    // The available space is written with a plus sign to show that a signed number parses: "+7" is
    // stored as 7.
    auto result = f.runChild(
        {"--measure", "-MeasureCapacity", "500000000000", "-MeasureAvailable", "+7", "-FixtureRoot", f.root});
    ASSERT_TRUE(result.termination.succeeded()) << result.standardError;
    auto summary = support::json::decode<history::DailySummary>(result.standardOutput);
    ASSERT_TRUE(summary) << result.standardOutput;
    EXPECT_EQ(summary->since, older.date);
    ASSERT_FALSE(summary->lines.empty()) << result.standardOutput;
    // The new file lies in the model cache under the home, and its growth has to be counted to
    // this group and come first.
    EXPECT_EQ(summary->lines[0].id, "local-models");
    // Just the direction is checked, not the exact 100,000 bytes.
    EXPECT_GT(summary->lines[0].change, 0);
    EXPECT_TRUE(summary->notable.empty());
    auto records = f.records();
    ASSERT_EQ(records.size(), 2u);
    // The new record is the second one, so the store gives records from oldest to newest.
    EXPECT_EQ(records[1].space, (change_tracking::SizeRecord::Space{500'000'000'000, 7}));
}

// A history that cannot be pruned (here a trigger refuses to delete a record three years old): the
// child fails every time and adds no record, rather than one more each hour while the summary the
// agent shows stays old.
TEST(MeasurementChild, AFailureLeavesNoRecordBehind) {
    Fixture f;
    ASSERT_TRUE(f.runChild({"--measure", "-FixtureRoot", f.root}).termination.succeeded());
    auto old = f.records().at(0);
    old.date = old.date.adding(-1200 * 86'400.0);
    fs::remove_all(f.temp.path() + "/data");
    // Adding the record also creates the database and its table, which the trigger below needs.
    ASSERT_TRUE(f.store()->addSizeRecord(old));
    {
        sqlite3* db = nullptr;
        // Without the create flag, a wrong path fails here instead of making an empty database
        // that the child would never read.
        ASSERT_EQ(sqlite3_open_v2((f.temp.path() + "/data/org.pardle.Pardle/History/history.sqlite").c_str(), &db,
                                  SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        // RAISE(ABORT) undoes the delete and makes the statement fail with this text. The text is
        // looked for in the child's error output below, which shows that the child failed for this
        // reason and not another.
        EXPECT_EQ(sqlite3_exec(db,
                               "CREATE TRIGGER keep BEFORE DELETE ON sizeRecord "
                               "BEGIN SELECT RAISE(ABORT, 'this history keeps its records'); END",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // The connection is closed before a child opens the same database.
        sqlite3_close(db);
    }
    // Two runs are needed to show that failures do not add up: a child that stored its record
    // before failing would leave three records here, not one.
    for (int hour = 0; hour < 2; ++hour) {
        const auto result = f.runChild({"--measure", "-FixtureRoot", f.root});
        EXPECT_EQ(result.termination.value, 1);
        EXPECT_EQ(result.standardOutput, "") << "no summary";
        EXPECT_NE(result.standardError.find("keeps its records"), std::string::npos) << result.standardError;
    }
    const auto records = f.records();
    ASSERT_EQ(records.size(), 1u) << "only the record that was there";
    EXPECT_EQ(records[0].date, old.date);
}

// The space is stored when both numbers parse, and otherwise not at all. The three cases are a
// number with a letter after it, an empty value and a capacity with no available space. None of
// them makes the measurement itself fail.
TEST(MeasurementChild, SpaceThatDoesNotParseIsLeftOut) {
    for (const auto& arguments :
         std::vector<std::vector<std::string>>{{"-MeasureCapacity", "12a", "-MeasureAvailable", "5"},
                                               {"-MeasureCapacity", "12", "-MeasureAvailable", ""},
                                               {"-MeasureCapacity", "12"}}) {
        // A new home for each case keeps the count of records at one.
        Fixture f;
        auto all = std::vector<std::string>{"--measure"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        // In the last case the fixture flag directly follows the capacity, so the missing flag has
        // no value that could be picked up by mistake.
        all.insert(all.end(), {"-FixtureRoot", f.root});
        auto result = f.runChild(all);
        ASSERT_TRUE(result.termination.succeeded()) << result.standardError;
        auto records = f.records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].space, std::nullopt) << arguments[1];
    }
}

TEST(MeasurementChild, WithoutACatalogTheParentSeesStatusOne) {
    Fixture f;
    // The program outside any bundle, with no catalog beside it and not in a test run.
    const auto copy = f.temp.path() + "/bin/PardleAgent";
    fs::create_directories(f.temp.path() + "/bin");
    fs::copy_file(PARDLE_AGENT_EXECUTABLE, copy);
    // The value is copied because the pointer from getenv may not outlive the unsetenv below. A
    // variable that was not set becomes an empty string and is not put back afterwards.
    const std::string testRun = std::getenv("PARDLE_TEST_RUN") ? std::getenv("PARDLE_TEST_RUN") : "";
    ::unsetenv("PARDLE_TEST_RUN");
    ::setenv("PARDLE_RESOURCES", (f.temp.path() + "/bin").c_str(), 1);
    support::ManualClock clock;
    // The child inherits this process's environment, so the changes above must come before the
    // launch. They are undone before the first assertion, since a failed assertion returns at once
    // and would leave them in place for later tests.
    auto result = AgentMeasurement::run(copy, f.places, std::nullopt, clock);
    if (!testRun.empty()) ::setenv("PARDLE_TEST_RUN", testRun.c_str(), 1);
    ::unsetenv("PARDLE_RESOURCES");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, Failure::Kind::exited);
    EXPECT_EQ(result.error().status, 1);
    EXPECT_FALSE(result.error().text.empty());
    EXPECT_EQ(result.error().description(), "The measurement stopped (1): " + result.error().text);
    // The child's own error text reaches the parent and names the catalog file it could not find.
    EXPECT_NE(result.error().text.find("groups.json"), std::string::npos) << result.error().text;
}

TEST(MeasurementParent, TheChildsArguments) {
    AgentPlaces places = AgentPlaces::make("a.agent", {}, {});
    EXPECT_EQ(AgentMeasurement::childArguments(places, std::nullopt), (std::vector<std::string>{"--measure"}));
    // A negative amount is passed on as it is, so "-3" follows its flag even though it looks like
    // a flag itself.
    history::SpaceSample space{{}, std::nullopt, 500'000'000'000, -3};
    EXPECT_EQ(AgentMeasurement::childArguments(places, space),
              (std::vector<std::string>{"--measure", "-MeasureCapacity", "500000000000", "-MeasureAvailable", "-3"}));
    // The fixture arguments given to the places are handed on to the child, so that it measures
    // the same root as its parent.
    places = AgentPlaces::make("a.agent", {}, {"-FixtureRoot", "/f"});
    EXPECT_EQ(AgentMeasurement::childArguments(places, std::nullopt),
              (std::vector<std::string>{"--measure", "-FixtureRoot", "/f"}));
}

TEST(MeasurementParent, FakeChildren) {
    support::testing::TempFolder temp;
    const auto places = AgentPlaces::make("a.agent", {}, {});
    // There is no "since" key, which has to decode to an absent date and not to an error.
    const std::string summary = R"({"measuredAt":10,"lines":[{"id":"g","title":"G","change":5}],"notable":[]})";
    struct Case {
        std::string name;
        std::string body;
        std::optional<Failure> failure;
    };
    // A status other than zero, or a signal, gives "exited" with what the child wrote to its error
    // output. A status of zero with output that is no summary gives "undecodable". In the first
    // case a warning on the error output does not spoil a good summary. For the signal the status
    // is the signal's number, 9. The last child writes 17,000,000 zero bytes and has to end like
    // the other unreadable ones.
    const std::vector<Case> cases{
        {"warning", "printf '%s' '" + summary + "'; echo 'a warning' >&2; exit 0", std::nullopt},
        {"nothing", "exit 0", Failure{Failure::Kind::undecodable, 0, ""}},
        {"garbage", "echo 'not json'", Failure{Failure::Kind::undecodable, 0, ""}},
        {"failed", "printf 'it broke' >&2; exit 3", Failure{Failure::Kind::exited, 3, "it broke"}},
        {"signal", "kill -9 $$", Failure{Failure::Kind::exited, 9, ""}},
        {"huge", "head -c 17000000 /dev/zero", Failure{Failure::Kind::undecodable, 0, ""}},
    };
    for (const auto& c : cases) {
        const auto tool = temp.writeTool(c.name, c.body);
        support::ManualClock clock;
        auto result = AgentMeasurement::run(tool, places, std::nullopt, clock);
        if (!c.failure) {
            ASSERT_TRUE(result) << c.name << ": " << result.error().description();
            EXPECT_EQ(*result, (history::DailySummary{support::Date{10}, std::nullopt, {{"g", "G", 5}}, {}}));
            continue;
        }
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().kind, c.failure->kind) << c.name;
        // Status and text are compared for this kind alone; in the rows for undecodable output
        // they are just fillers.
        if (c.failure->kind == Failure::Kind::exited) {
            EXPECT_EQ(result.error().status, c.failure->status) << c.name;
            EXPECT_EQ(result.error().text, c.failure->text) << c.name;
        }
    }
    support::ManualClock clock;
    // An empty path is refused as not loadable, while a path with no file behind it gets as far as
    // a failed launch.
    EXPECT_EQ(AgentMeasurement::run("", places, std::nullopt, clock).error().kind, Failure::Kind::notLoadable);
    EXPECT_EQ(AgentMeasurement::run(temp.path() + "/missing", places, std::nullopt, clock).error().kind,
              Failure::Kind::launchFailed);
}

TEST(MeasurementParent, AHangingChildEndsAtTheTimeOutOrWhenStopped) {
    support::testing::TempFolder temp;
    const auto places = AgentPlaces::make("a.agent", {}, {});
    // The line is written before the ready file is made, so once that file exists the error output
    // has its text. With exec the sleep replaces the shell, and the signal reaches the process
    // that is really waiting.
    const auto tool = temp.writeTool("hang", "echo started >&2; touch \"$0.ready\"; exec sleep 1000");
    // The child has written its line (a safety limit against a hung test, not a timing).
    auto started = [&] {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!fs::exists(tool + ".ready") && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
        // The file is removed so that the second part waits for its own child and not for a trace
        // of the first.
        fs::remove(tool + ".ready");
    };
    {
        support::ManualClock clock;
        std::optional<support::Result<history::DailySummary, Failure>> result;
        std::thread waiter([&] { result = AgentMeasurement::run(tool, places, std::nullopt, clock); });
        // The clock may move only once the run is waiting on it. Moved earlier, it could be read
        // by the run as its starting time, and the time-out would come later than the test
        // expects.
        ASSERT_TRUE(clock.awaitWaiters(1));
        started();
        // The time-out is 1800 seconds. At 1799 the run must still be waiting, and the one second
        // below ends it.
        clock.advance(1799);
        ASSERT_TRUE(clock.awaitWaiters(1));
        EXPECT_FALSE(result.has_value());
        clock.advance(1);
        waiter.join();
        // Two things are asked at once: the thread has stored a result, and that result holds an
        // error.
        ASSERT_TRUE(result && !*result);
        EXPECT_EQ(result->error().kind, Failure::Kind::exited);
        EXPECT_EQ(result->error().status, SIGTERM);
        // What the child wrote before it was ended is kept in the description, line end included.
        // 15 is the number of SIGTERM.
        EXPECT_EQ(result->error().description(), "The measurement stopped (15): started\n");
    }
    {
        // This clock is never advanced, so the stop request is the one thing that can end the
        // child. The outcome has to look the same as after a time-out.
        support::ManualClock clock;
        std::stop_source stop;
        std::optional<support::Result<history::DailySummary, Failure>> result;
        std::thread waiter(
            [&] { result = AgentMeasurement::run(tool, places, std::nullopt, clock, stop.get_token()); });
        ASSERT_TRUE(clock.awaitWaiters(1));
        started();
        stop.request_stop();
        waiter.join();
        ASSERT_TRUE(result && !*result);
        EXPECT_EQ(result->error().kind, Failure::Kind::exited);
        EXPECT_EQ(result->error().status, SIGTERM);
    }
}

TEST(MeasurementParent, TheRunnerResolvesFromItsThread) {
    support::testing::TempFolder temp;
    const auto tool = temp.writeTool("ok", "printf '%s' '{\"measuredAt\":1,\"lines\":[],\"notable\":[]}'");
    // The folder and the clock are declared before the runner and so are destroyed after it, which
    // matters because the runner works on a thread of its own.
    support::ManualClock clock;
    AgentMeasurement::ChildRunner runner(tool, clock);
    auto future = runner.measure(AgentPlaces::make("a.agent", {}, {}), std::nullopt);
    // The result is read twice, which a shared future allows and a plain std::future does not.
    ASSERT_TRUE(future.get());
    EXPECT_EQ(future.get()->measuredAt, support::Date{1});
}

}  // namespace
}  // namespace agent

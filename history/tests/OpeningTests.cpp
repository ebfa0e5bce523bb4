/*
 * Exercises how the history store opens its database file: from nothing, from an older or newer
 * schema, from damaged or unwritable places, under another connection's lock, and after a process
 * was killed. Most tests prepare the file through plain SQL or file calls, open the store on it,
 * and then inspect the file from outside the store. Where opening must fail, several compare the
 * bytes of the database file before and after. The lock tests run the blocking call on a second
 * thread and move a manual clock; the crash tests do their work in a forked child, so the test
 * process survives to reopen the file.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <sstream>

#include "history/Queries.h"
#include "history/tests/StoreTestSupport.h"
#include "support/testing/AsNobody.h"

namespace history {
namespace {

using testing::jan1;
using testing::sql;

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Leaves out SQLite's own objects and sorts by name without the type, so fullSchema has to list
// its entries in that order.
std::vector<std::string> schema(const std::string& file) {
    return sql(file, "SELECT type || ' ' || name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name");
}

const std::vector<std::string> fullSchema{
    "table migrations",
    "table removedApp",
    "index removedApp_root_bundleID",
    "table sizeRecord",
    "index sizeRecord_source_root_date",
    "table spaceSample",
    "index spaceSample_on_date",
};

/// A file that only the first migration reached, as an earlier version left it.
void makeVersionOneFile(const std::string& file) {
    // The row in migrations is what marks the first step as done, so that opening goes on with the
    // second.
    sql(file, std::string("PRAGMA journal_mode = WAL;") + queries::createMigrations + ";" + queries::migrationV1 +
                  "INSERT INTO migrations VALUES ('v1');");
}

// Only the temporary folder exists at the start. A test that writes the file itself must create
// folder() first.
class Opening : public ::testing::Test {
protected:
    std::string folder() const { return temp.path() + "/History"; }
    std::string file() const { return folder() + "/history.sqlite"; }
    support::testing::TempFolder temp;
};

// Neither a nor b exists beforehand, so opening has to make the whole chain of folders. WAL mode
// is recorded in the database file, which is why a separate connection can see it.
TEST_F(Opening, CreatesFolderFileAndBothMigrations) {
    auto store = HistoryStore::open(temp.path() + "/a/b/History");
    ASSERT_TRUE(store) << store.error().description();
    const std::string path = temp.path() + "/a/b/History/history.sqlite";
    EXPECT_EQ((*store)->url(), path);
    EXPECT_EQ(schema(path), fullSchema);
    EXPECT_EQ(sql(path, "SELECT identifier FROM migrations ORDER BY identifier"),
              (std::vector<std::string>{"v1", "v2"}));
    EXPECT_EQ(sql(path, "PRAGMA journal_mode"), (std::vector<std::string>{"wal"}));
}

// The inner block closes the first store, so the second one reads what reached the disk. A count
// of 2 shows that reopening did not record the migrations again.
TEST_F(Opening, ReopeningKeepsEverything) {
    {
        auto store = HistoryStore::open(folder());
        ASSERT_TRUE(store);
        ASSERT_TRUE((*store)->addSample(SpaceSample{jan1, "V", 2, 1}));
    }
    auto again = HistoryStore::open(folder());
    ASSERT_TRUE(again);
    EXPECT_EQ(schema(file()), fullSchema);
    EXPECT_EQ(sql(file(), "SELECT count(*) FROM migrations"), (std::vector<std::string>{"2"}));
    EXPECT_EQ((*again)->latestSample().value(), (SpaceSample{jan1, "V", 2, 1}));
}

TEST_F(Opening, VersionOneFileGainsRemovedApps) {
    std::filesystem::create_directories(folder());
    makeVersionOneFile(file());
    // The date is written in the stored text form and equals jan1, so the query from jan1 to jan1
    // below finds it only if both ends of the range are inclusive.
    sql(file(), "INSERT INTO spaceSample (date, capacity, available) VALUES ('2026-01-01 00:00:00.000', 2, 1)");
    auto store = HistoryStore::open(folder());
    ASSERT_TRUE(store) << store.error().description();
    EXPECT_EQ(schema(file()), fullSchema);
    EXPECT_EQ((*store)->samples(jan1, jan1).value().size(), 1u);
    // Succeeds only if the table added by the second migration is usable, not merely listed in the
    // schema.
    EXPECT_TRUE((*store)->recordRemovedApp("com.a", "/", jan1, "r"));
}

TEST_F(Opening, NotADatabaseIsLeftAsItWas) {
    std::filesystem::create_directories(folder());
    const std::string text(8192, 'x');
    // The stream is a temporary, so the text is flushed and the file closed before the store opens
    // it.
    std::ofstream(file()) << text;
    auto store = HistoryStore::open(folder());
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error().kind, HistoryError::Kind::notADatabase);
    EXPECT_NE(store.error().description().find("isn't a database"), std::string::npos);
    EXPECT_EQ(contents(file()), text);
}

// The store made by the first line is closed at the end of that statement. The bytes are captured
// after the unknown migration is added, so the comparison covers just what the refused opening
// did.
TEST_F(Opening, NewerSchemaIsRefusedAndLeftAsItWas) {
    ASSERT_TRUE(HistoryStore::open(folder()));
    sql(file(), "INSERT INTO migrations VALUES ('v3'); CREATE TABLE future (x)");
    const auto before = contents(file());
    auto store = HistoryStore::open(folder());
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error().kind, HistoryError::Kind::newerSchema);
    EXPECT_NE(store.error().description().find("newer version"), std::string::npos);
    EXPECT_EQ(contents(file()), before);
}

/// Another program's connection holding the write lock.
struct WriteLockHolder {
    // BEGIN IMMEDIATE takes the write lock at once, without a change to any table; a plain BEGIN
    // would wait until the first write.
    explicit WriteLockHolder(const std::string& file) {
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        EXPECT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~WriteLockHolder() {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    sqlite3* db = nullptr;
};

// The file still needs its second migration, so opening has to write and runs into the held lock.
TEST_F(Opening, LockedPastTheBusyTimeOutWhileMigrating) {
    std::filesystem::create_directories(folder());
    makeVersionOneFile(file());
    const auto before = contents(file());
    WriteLockHolder holder(file());
    support::ManualClock clock;
    // The async policy is required: a deferred call would not start before get(), and awaitWaiters
    // would have nobody to wait for.
    auto opening = std::async(std::launch::async, [&] {
        HistoryStore::Options options;
        options.clock = &clock;
        return HistoryStore::open(folder(), options);
    });
    // Time may move only once the other thread waits on the clock. The second check after 9 s
    // shows that it has not given up; the further 1.5 s brings the total to 10.5 s, past the
    // time-out.
    ASSERT_TRUE(clock.awaitWaiters(1));
    clock.advance(9.0);  // still within the time-out: it keeps waiting
    ASSERT_TRUE(clock.awaitWaiters(1));
    clock.advance(1.5);
    auto store = opening.get();
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error().kind, HistoryError::Kind::busy);
    EXPECT_EQ(contents(file()), before);
}

TEST_F(Opening, WriteWaitsForTheLockAndFailsPastTheTimeOut) {
    support::ManualClock clock;
    HistoryStore::Options options;
    options.clock = &clock;
    auto store = HistoryStore::open(folder(), options);
    ASSERT_TRUE(store);
    {
        // The holder lives in this block alone. Its end releases the lock, and the final write
        // then shows that a busy failure leaves the store usable.
        WriteLockHolder holder(file());
        auto writing = std::async(std::launch::async, [&] { return (*store)->addSample(SpaceSample{jan1, {}, 2, 1}); });
        ASSERT_TRUE(clock.awaitWaiters(1));
        clock.advance(10.5);
        auto added = writing.get();
        ASSERT_FALSE(added);
        EXPECT_EQ(added.error().kind, HistoryError::Kind::busy);
        // Readers are not blocked by the writer.
        EXPECT_TRUE((*store)->latestSample());
    }
    EXPECT_TRUE((*store)->addSample(SpaceSample{jan1, {}, 2, 1}));
}

TEST_F(Opening, ReadOnlyPlacesGiveAClearError) {
    // Lets the other user pass through the temporary folder, so that the failure comes from the
    // modes set for each case.
    ASSERT_EQ(::chmod(temp.path().c_str(), 0755), 0);
    ASSERT_TRUE(HistoryStore::open(folder()));
    const auto before = contents(file());
    struct Case {
        const char* name;
        mode_t folderMode;
        mode_t fileMode;
        std::string openAt;
    };
    // The folder stays unwritable for the other user in each case. That matters even when the file
    // itself is writable, because a WAL database needs its companion files beside it.
    const Case cases[] = {
        {"read-only file and folder", 0755, 0644, folder()},
        {"writable file in a read-only folder", 0755, 0666, folder()},
        {"a folder that cannot be made", 0755, 0644, folder() + "/inner/History"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(::chmod(folder().c_str(), c.folderMode), 0);
        ASSERT_EQ(::chmod(file().c_str(), c.fileMode), 0);
        // The outcome comes back as an exit code: 0 for an expected kind of error, 1 when the
        // store opened after all, 2 for another kind of error.
        int code = support::testing::exitCodeAsNobody([&] {
            auto store = HistoryStore::open(c.openAt);
            if (store) return 1;
            auto kind = store.error().kind;
            return kind == HistoryError::Kind::readOnly || kind == HistoryError::Kind::fileSystem ? 0 : 2;
        });
        EXPECT_EQ(code, 0) << c.name;
        EXPECT_EQ(contents(file()), before) << c.name;
    }
}

TEST_F(Opening, AFolderThatCannotBeMadeCarriesTheSystemsError) {
    ASSERT_EQ(::chmod(temp.path().c_str(), 0755), 0);
    // A plain file used as the parent folder makes mkdir fail with ENOTDIR, whichever user runs
    // the test.
    const std::string blocker = temp.write("file", "x");
    auto store = HistoryStore::open(blocker + "/History");
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error().kind, HistoryError::Kind::fileSystem);
    EXPECT_EQ(store.error().sqliteCode, 0);
    ASSERT_TRUE(store.error().system.has_value());
    EXPECT_EQ(store.error().system->operation, "mkdir");
    EXPECT_EQ(store.error().system->path, blocker + "/History");
    EXPECT_EQ(store.error().system->code, ENOTDIR);
    EXPECT_NE(store.error().description().find("couldn't make the folder " + blocker + "/History"), std::string::npos);

    // Another user may not make a folder in this one.
    const std::string inside = temp.path() + "/History";
    // This has to come before the store is opened at folder(), which is the same path: once the
    // folder exists, mkdir is no longer what fails.
    EXPECT_EQ(support::testing::exitCodeAsNobody([&] {
                  auto opened = HistoryStore::open(inside);
                  return !opened && opened.error().system && opened.error().system->code == EACCES ? 0 : 1;
              }),
              0);
    // A database's failure carries no system error.
    ASSERT_TRUE(HistoryStore::open(folder()));
    std::ofstream(file(), std::ios::trunc) << std::string(4096, 'x');
    auto damaged = HistoryStore::open(folder());
    ASSERT_FALSE(damaged);
    EXPECT_EQ(damaged.error().kind, HistoryError::Kind::notADatabase);
    // The low byte of an extended SQLite code is the primary code, and 26 is SQLITE_NOTADB.
    EXPECT_EQ(damaged.error().sqliteCode & 0xFF, 26);
    EXPECT_FALSE(damaged.error().system.has_value());
}

/// Runs the body in a child process that ends by being killed; returns when it is gone.
void inKilledChild(const std::function<void()>& body) {
    // The child leaves through SIGKILL or _exit, so the destructors of the copied test objects
    // don't run there and the temporary folder stays for the parent. A failed ASSERT here ends
    // this helper but not the test that called it.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        body();
        ::_exit(3);  // the body should not return
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
}

TEST_F(Opening, KilledWhileMigratingOpensAgain) {
    inKilledChild([&] {
        HistoryStore::Options options;
        // The kill strikes after the statements of v2 ran but before they were committed. No
        // destructor or ROLLBACK gets a chance, so recovery is left to SQLite at the next opening.
        options.migrationRan = [](std::string_view identifier) {
            if (identifier == "v2") ::raise(SIGKILL);
        };
        (void)HistoryStore::open(folder(), options);
    });
    // The first migration stayed, the second was rolled back whole and applies now.
    EXPECT_EQ(sql(file(), "SELECT identifier FROM migrations"), (std::vector<std::string>{"v1"}));
    auto store = HistoryStore::open(folder());
    ASSERT_TRUE(store) << store.error().description();
    EXPECT_EQ(schema(file()), fullSchema);
    EXPECT_EQ(sql(file(), "PRAGMA integrity_check"), (std::vector<std::string>{"ok"}));
}

// The parent closes its store before the fork, since a SQLite connection must not be carried into
// a child process.
TEST_F(Opening, WriterKilledDuringATransactionLeavesASoundFile) {
    {
        auto store = HistoryStore::open(folder());
        ASSERT_TRUE(store);
        ASSERT_TRUE((*store)->addSample(SpaceSample{jan1, "V", 2, 1}));
    }
    inKilledChild([&] {
        auto store = HistoryStore::open(folder());
        // Code 4 tells a failed opening apart from a body that returned, which ends with 3; both
        // fail the helper's check for SIGKILL.
        if (!store) ::_exit(4);
        (void)(*store)->addSample(SpaceSample{jan1.adding(1), "V", 2, 1});
        sqlite3* db = nullptr;
        sqlite3_open_v2(file().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // These rows stay uncommitted when the kill comes. Their date lies inside the range
        // queried at the end, so any survivor would raise the count above the two committed
        // samples.
        for (int i = 0; i < 5000; ++i)
            sqlite3_exec(db,
                         "INSERT INTO spaceSample (date, capacity, available) "
                         "VALUES ('2026-01-02 00:00:00.000', 1, 1)",
                         nullptr, nullptr, nullptr);
        ::raise(SIGKILL);
    });
    auto store = HistoryStore::open(folder());
    ASSERT_TRUE(store) << store.error().description();
    EXPECT_EQ(sql(file(), "PRAGMA integrity_check"), (std::vector<std::string>{"ok"}));
    EXPECT_EQ((*store)->samples(jan1, jan1.adding(365 * 86400)).value().size(), 2u);
}

}  // namespace
}  // namespace history

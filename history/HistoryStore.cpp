/*
 * Keeps space samples, size records and removed applications in one SQLite file. open prepares the
 * file, brings its schema up to date on the writer connection and only then opens the readers.
 * Afterwards reads borrow a connection through Pool::withReader, and changes go through
 * Pool::write, one transaction at a time. Size records are stored as JSON and decoded after their
 * connection has been given back; rows that fail to decode are left out, remembered in the pool
 * and deleted by the next prune that succeeds.
 */
#include "history/HistoryStore.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <system_error>

#include "history/Queries.h"
#include "history/Sqlite.h"
#include "history/StoredDate.h"
#include "platform/Logger.h"
#include "platform/PrivateFiles.h"

namespace history {

using change_tracking::SizeRecord;
using sqlite::Connection;
using sqlite::Statement;

namespace {

const platform::Logger& log() {
    static const platform::Logger logger{platform::processSubsystem(), "history"};
    return logger;
}

// At most this many reads run at once; a further one waits in withReader until a connection comes
// back.
constexpr int readerCount = 2;

// T has to be named at each call, because an error alone does not tell which result type it should
// become.
template <class T>
Result<T> failure(HistoryError error) {
    return support::unexpected(std::move(error));
}

/// Every connection's set-up: a page cache of at most 256 KiB.
Result<void> prepareConnection(Connection& connection) {
    return connection.exec("PRAGMA cache_size = -256");
}

// A linear search is enough for so short a list. An identifier missing from it makes migrate
// refuse the file.
bool isKnownMigration(std::string_view identifier) {
    for (auto known : HistoryStore::migrationIdentifiers)
        if (known == identifier) return true;
    return false;
}

Result<std::set<std::string>> readAppliedMigrations(Connection& connection) {
    auto has = connection.queryText(queries::hasMigrationsTable);
    if (!has) return failure<std::set<std::string>>(has.error());
    std::set<std::string> applied;
    // A new file has no bookkeeping table yet, and preparing the query on it would fail; an empty
    // set means that nothing has been applied.
    if (*has == "0") return applied;
    auto statement = connection.prepare(queries::appliedMigrations);
    if (!statement) return failure<std::set<std::string>>(statement.error());
    while (true) {
        auto row = statement->step();
        if (!row) return failure<std::set<std::string>>(row.error());
        if (!*row) break;
        applied.insert(statement->text(0));
    }
    return applied;
}

/// Applies the missing migrations, each with its bookkeeping row in one transaction; refuses a
/// file that records a migration this program does not know (a newer version wrote it).
Result<void> migrate(Connection& connection, const HistoryStoreOptions& options) {
    auto applied = readAppliedMigrations(connection);
    if (!applied) return failure<void>(applied.error());
    // This check comes before the first change, so a file from a newer version is refused without
    // being altered.
    for (const auto& identifier : *applied) {
        if (!isKnownMigration(identifier))
            return failure<void>(HistoryError{HistoryError::Kind::newerSchema, 0,
                                              "it records the change \"" + identifier + "\" of a newer version"});
    }
    // The order matters, as a later step may build on an earlier one: a file that records only
    // "v1" gets just "v2". A new step belongs both here and in migrationIdentifiers; if it were
    // only here, the next open would find its recorded name unknown and refuse the file.
    const std::pair<std::string_view, const char*> migrations[] = {{"v1", queries::migrationV1},
                                                                   {"v2", queries::migrationV2}};
    for (const auto& migration : migrations) {
        // Named, not bound: clang 14 cannot capture a structured binding in a lambda.
        const std::string_view identifier = migration.first;
        const char* const sql = migration.second;
        if (applied->count(std::string(identifier))) continue;
        auto done = sqlite::transaction(connection, [&]() -> Result<void> {
            // Another program may have applied it since the look above: look again under the lock.
            if (auto s = connection.exec(queries::createMigrations); !s) return s;
            auto now = readAppliedMigrations(connection);
            if (!now) return failure<void>(now.error());
            // The other program has done the work, so this counts as success, and the schema SQL
            // is not run a second time.
            if (now->count(std::string(identifier))) return {};
            if (auto s = connection.exec(sql); !s) return s;
            // The hook runs inside the transaction, after the schema change and before the row
            // that records it, so a caller sees a step that is not yet committed.
            if (options.migrationRan) options.migrationRan(identifier);
            auto insert = connection.prepare(queries::recordMigration);
            if (!insert) return failure<void>(insert.error());
            insert->bind(1, identifier);
            return insert->run();
        });
        if (!done) return done;
    }
    return {};
}

// Opens the writer and the readers alike. Only the writer passes true for create; by the time the
// readers open, the file exists and is migrated.
Result<Connection> openConnection(const std::string& path, bool create, support::Clock& clock,
                                  support::Duration busyTimeout) {
    auto connection = Connection::open(path, create, clock, busyTimeout);
    if (!connection) return connection;
    // SQLite can fall back to a read-only connection when the file is write-protected. Checking
    // here reports that at opening rather than at the first write.
    if (sqlite3_db_readonly(connection->handle(), "main") == 1)
        return failure<Connection>(
            HistoryError{HistoryError::Kind::readOnly, SQLITE_READONLY, "the file cannot be written"});
    if (auto s = prepareConnection(*connection); !s) return failure<Connection>(s.error());
    return connection;
}

}  // namespace

// ---- the pool ----

struct HistoryStore::Pool {
    // SQLite lets one connection write at a time, so writers of this process queue here instead of
    // competing for the database lock.
    std::mutex writerMutex;
    Connection writer;

    // Guards the list of idle readers only. It is held while a connection is taken or put back,
    // not while a query runs, so reads can overlap.
    std::mutex readersMutex;
    std::condition_variable readerFree;
    std::vector<Connection> readers;  // the idle ones

    // Has a mutex of its own because decodeRows adds to the set when it holds neither a reader nor
    // the writer.
    std::mutex badRowsMutex;
    std::set<std::int64_t> badRows;  // size-record rows that did not decode

    /// Runs the body with an idle reader connection.
    template <class Body>
    auto withReader(Body&& body) -> decltype(body(std::declval<Connection&>())) {
        std::unique_lock lock(readersMutex);
        readerFree.wait(lock, [&] { return !readers.empty(); });
        // Moving the connection out of the list makes this thread its only user until it is pushed
        // back below.
        Connection connection = std::move(readers.back());
        readers.pop_back();
        lock.unlock();
        auto result = body(connection);
        lock.lock();
        readers.push_back(std::move(connection));
        lock.unlock();
        // One connection came back, so waking one waiting thread is enough.
        readerFree.notify_one();
        return result;
    }

    /// Runs the body in one write transaction on the writer connection.
    template <class Body>
    auto write(Body&& body) -> decltype(body(std::declval<Connection&>())) {
        // The mutex is not recursive: a body must work on the connection it is given and not call
        // another writing method of the store, which would wait for this same lock.
        std::lock_guard lock(writerMutex);
        return sqlite::transaction(writer, [&] { return body(writer); });
    }
};

HistoryStore::HistoryStore(std::filesystem::path url, std::unique_ptr<Pool> pool)
    : url_(std::move(url)), pool_(std::move(pool)) {}

// Defined here because deleting the pool needs the complete Pool type, which this file defines.
HistoryStore::~HistoryStore() = default;

std::filesystem::path HistoryStore::defaultFolder(std::string_view appIdentifier) {
    std::filesystem::path data;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // An unset, empty or relative value is passed over. With HOME set to /home/u and the
    // identifier "app", the result is then /home/u/.local/share/app/History; without HOME the path
    // starts at the root folder.
    if (xdg && xdg[0] == '/') {
        data = xdg;
    } else {
        const char* home = std::getenv("HOME");
        data = std::filesystem::path(home ? home : "/") / ".local" / "share";
    }
    return data / std::string(appIdentifier) / "History";
}

// Each step relies on the one before it: folder, private file, writer, write-ahead log,
// migrations, readers. A failure at any step returns its error, and the connections opened so far
// are closed as their owners go out of scope.
Result<std::shared_ptr<HistoryStore>> HistoryStore::open(const std::filesystem::path& folder, Options options) {
    using R = std::shared_ptr<HistoryStore>;
    if (auto made = platform::makePrivateFolders(folder.string()); !made)
        return failure<R>(
            HistoryError{HistoryError::Kind::fileSystem, 0,
                         "couldn't make the folder " + folder.string() + ": " + platform::errnoText(made.error().code),
                         platform::SystemError{"mkdir", folder.string(), made.error().code}});
    support::Clock& clock = options.clock ? *options.clock : support::SystemClock::shared();
    const std::string path = (folder / std::string(fileName)).string();
    // The database is made private before SQLite opens it: its log and shared-memory files take
    // its mode.
    if (auto made = platform::makePrivateFile(path); !made)
        return failure<R>(HistoryError{HistoryError::Kind::fileSystem, 0,
                                       "couldn't make the file " + path + ": " + platform::errnoText(made.error().code),
                                       made.error()});

    auto pool = std::make_unique<Pool>();
    auto writer = openConnection(path, true, clock, options.busyTimeout);
    if (!writer) return failure<R>(writer.error());
    auto mode = writer->queryText("PRAGMA journal_mode = WAL");
    if (!mode) return failure<R>(mode.error());
    if (*mode != "wal")
        return failure<R>(HistoryError{HistoryError::Kind::database, 0,
                                       "the write-ahead log could not be turned on (journal mode " + *mode + ")"});
    // With a write-ahead log this level skips the sync at each commit: a power cut may lose the
    // latest commits but does not corrupt the database. The setting belongs to the connection, so
    // only the writer needs it.
    if (auto s = writer->exec("PRAGMA synchronous = NORMAL"); !s) return failure<R>(s.error());

    // Migrate; a second attempt once more when the first fails (another program may have been
    // migrating the same file at the same time). A newer file is refused at once.
    auto migrated = migrate(*writer, options);
    // A busy error is not retried either, as the time-out has already been waited out. The second
    // pass reads the bookkeeping again and so skips the steps that were committed in the first.
    if (!migrated && migrated.error().kind != HistoryError::Kind::newerSchema &&
        migrated.error().kind != HistoryError::Kind::busy)
        migrated = migrate(*writer, options);
    if (!migrated) return failure<R>(migrated.error());
    pool->writer = std::move(*writer);

    for (int i = 0; i < readerCount; ++i) {
        auto reader = openConnection(path, false, clock, options.busyTimeout);
        if (!reader) return failure<R>(reader.error());
        pool->readers.push_back(std::move(*reader));
    }
    return std::shared_ptr<HistoryStore>(new HistoryStore(path, std::move(pool)));
}

// ---- samples ----

Result<void> HistoryStore::addSample(const SpaceSample& sample) {
    // The statement is prepared anew for each call, and its parameters are bound by position, so
    // their order here must match insertSample.
    return pool_->write([&](Connection& c) -> Result<void> {
        auto s = c.prepare(queries::insertSample);
        if (!s) return failure<void>(s.error());
        s->bind(1, std::string_view(storedDateText(sample.date)))
            .bindOptional(2, sample.volumeUUID)
            .bind(3, sample.capacity)
            .bind(4, sample.available);
        return s->run();
    });
}

namespace {

// Expects date, volume, capacity and available bytes in columns 0 to 3, so both sample queries
// must select them in that order. A null volume leaves volumeUUID empty.
Result<SpaceSample> sampleOfRow(const Statement& s) {
    auto date = dateFromStoredText(s.text(0));
    if (!date)
        return failure<SpaceSample>(HistoryError{HistoryError::Kind::database, 0, "a sample has an unreadable date"});
    SpaceSample sample;
    sample.date = *date;
    if (!s.isNull(1)) sample.volumeUUID = s.text(1);
    sample.capacity = s.int64(2);
    sample.available = s.int64(3);
    return sample;
}

}  // namespace

Result<std::vector<SpaceSample>> HistoryStore::samples(support::Date from, support::Date to) {
    return pool_->withReader([&](Connection& c) -> Result<std::vector<SpaceSample>> {
        using R = std::vector<SpaceSample>;
        auto s = c.prepare(queries::selectSamples);
        if (!s) return failure<R>(s.error());
        // The bounds go through the same storedDateText that addSample uses, so they have the same
        // form as the stored dates they are compared with.
        s->bind(1, std::string_view(storedDateText(from))).bind(2, std::string_view(storedDateText(to)));
        R out;
        while (true) {
            auto row = s->step();
            if (!row) return failure<R>(row.error());
            if (!*row) break;
            auto sample = sampleOfRow(*s);
            // One unreadable sample fails the whole read and drops the rows gathered so far,
            // unlike size records, where a bad row is skipped.
            if (!sample) return failure<R>(sample.error());
            out.push_back(std::move(*sample));
        }
        return out;
    });
}

Result<std::optional<SpaceSample>> HistoryStore::latestSample() {
    return pool_->withReader([&](Connection& c) -> Result<std::optional<SpaceSample>> {
        using R = std::optional<SpaceSample>;
        auto s = c.prepare(queries::selectLatestSample);
        if (!s) return failure<R>(s.error());
        auto row = s->step();
        if (!row) return failure<R>(row.error());
        // An empty table is a success without a value, which callers can tell from a failure.
        if (!*row) return R{};
        auto sample = sampleOfRow(*s);
        if (!sample) return failure<R>(sample.error());
        return R{std::move(*sample)};
    });
}

// ---- size records ----

Result<void> HistoryStore::addSizeRecord(const SizeRecord& record) {
    // Encoding comes before the write, so a record without a JSON form fails without taking the
    // writer or starting a transaction.
    auto json = change_tracking::encodeSizeRecord(record);
    if (!json) return failure<void>(HistoryError{HistoryError::Kind::encoding, 0, json.error().message});
    return pool_->write([&](Connection& c) -> Result<void> {
        auto s = c.prepare(queries::insertSizeRecord);
        if (!s) return failure<void>(s.error());
        s->bind(1, std::string_view(storedDateText(record.date)))
            .bind(2, change_tracking::toString(record.source))
            .bind(3, std::string_view(record.root))
            .bindBlob(4, *json);
        return s->run();
    });
}

namespace {

using Rows = std::vector<std::pair<std::int64_t, std::string>>;

Result<Rows> readRecordRows(Statement& s) {
    Rows rows;
    while (true) {
        auto row = s.step();
        if (!row) return failure<Rows>(row.error());
        if (!*row) break;
        // The bytes are copied, because SQLite keeps a column's data valid only until the next
        // step.
        rows.emplace_back(s.int64(0), std::string(s.blob(1)));
    }
    return rows;
}

}  // namespace

// Turns raw rows into records after the reader has been given back, so slow decoding does not hold
// up other reads. Seven rows of which one is bad give six records and a skipped count of 1; the
// call still succeeds. The pointer may be null when the caller does not want the count.
Result<std::vector<SizeRecord>> HistoryStore::decodeRows(Rows rows, std::int64_t* skipped) {
    std::vector<SizeRecord> records;
    records.reserve(rows.size());
    std::int64_t bad = 0;
    for (auto& [id, json] : rows) {
        auto record = change_tracking::decodeSizeRecord(json);
        if (record) {
            records.push_back(std::move(*record));
            continue;
        }
        ++bad;
        log().error("Skipped size record {} of the history, which does not decode: {}", id, record.error().message);
        // The lock is taken only for a bad row, so the usual read never touches it. The set keeps
        // an id once, however often its row is read again.
        std::lock_guard lock(pool_->badRowsMutex);
        pool_->badRows.insert(id);
    }
    if (skipped) *skipped = bad;
    return records;
}

Result<std::vector<SizeRecord>> HistoryStore::sizeRecords(SizeRecord::Source source, const std::string& root,
                                                          support::Date from, support::Date to, std::int64_t* skipped) {
    auto rows = pool_->withReader([&](Connection& c) -> Result<Rows> {
        auto s = c.prepare(queries::selectSizeRecords);
        if (!s) return failure<Rows>(s.error());
        s->bind(1, change_tracking::toString(source))
            .bind(2, std::string_view(root))
            .bind(3, std::string_view(storedDateText(from)))
            .bind(4, std::string_view(storedDateText(to)));
        return readRecordRows(*s);
    });
    // When the query fails, the skipped count is left as the caller set it; recentSizeRecords
    // differs in clearing it first.
    if (!rows) return failure<std::vector<SizeRecord>>(rows.error());
    return decodeRows(std::move(*rows), skipped);
}

// Reads just the date column and decodes no JSON, so a record that the other readers would skip
// still counts here.
Result<std::optional<support::Date>> HistoryStore::latestSizeRecordDate(SizeRecord::Source source,
                                                                        const std::string& root) {
    return pool_->withReader([&](Connection& c) -> Result<std::optional<support::Date>> {
        using R = std::optional<support::Date>;
        auto s = c.prepare(queries::selectLatestSizeRecordDate);
        if (!s) return failure<R>(s.error());
        s->bind(1, change_tracking::toString(source)).bind(2, std::string_view(root));
        auto row = s->step();
        if (!row) return failure<R>(row.error());
        if (!*row) return R{};
        auto date = dateFromStoredText(s->text(0));
        if (!date) return failure<R>(HistoryError{HistoryError::Kind::database, 0, "a record has an unreadable date"});
        return R{*date};
    });
}

Result<std::vector<SizeRecord>> HistoryStore::recentSizeRecords(SizeRecord::Source source, const std::string& root,
                                                                support::Date before, std::int64_t limit,
                                                                std::int64_t* skipped) {
    if (skipped) *skipped = 0;
    // Answered without a query. SQLite reads a negative LIMIT as no limit at all, which would be
    // the opposite of what such a caller asks for.
    if (limit <= 0) return std::vector<SizeRecord>{};
    auto rows = pool_->withReader([&](Connection& c) -> Result<Rows> {
        auto s = c.prepare(queries::selectRecentSizeRecords);
        if (!s) return failure<Rows>(s.error());
        s->bind(1, change_tracking::toString(source))
            .bind(2, std::string_view(root))
            .bind(3, std::string_view(storedDateText(before)))
            .bind(4, limit);
        return readRecordRows(*s);
    });
    if (!rows) return failure<std::vector<SizeRecord>>(rows.error());
    return decodeRows(std::move(*rows), skipped);
}

// ---- removed applications ----

Result<void> HistoryStore::recordRemovedApp(const std::string& bundleID, const std::string& root, support::Date date,
                                            std::string_view record) {
    // Deleting the old row and inserting the new one in a single transaction leaves one entry for
    // the application and root, and a failed insert does not lose the previous one.
    return pool_->write([&](Connection& c) -> Result<void> {
        auto d = c.prepare(queries::deleteRemovedApp);
        if (!d) return failure<void>(d.error());
        // The delete takes the root first and the insert below takes the bundle identifier first.
        // Both are text, so a mix-up would compile and simply match nothing.
        d->bind(1, std::string_view(root)).bind(2, std::string_view(bundleID));
        if (auto r = d->run(); !r) return r;
        auto s = c.prepare(queries::insertRemovedApp);
        if (!s) return failure<void>(s.error());
        s->bind(1, std::string_view(storedDateText(date)))
            .bind(2, std::string_view(bundleID))
            .bind(3, std::string_view(root))
            .bindBlob(4, record);
        return s->run();
    });
}

Result<std::vector<std::string>> HistoryStore::removedApps(const std::string& root) {
    return pool_->withReader([&](Connection& c) -> Result<std::vector<std::string>> {
        using R = std::vector<std::string>;
        auto s = c.prepare(queries::selectRemovedApps);
        if (!s) return failure<R>(s.error());
        s->bind(1, std::string_view(root));
        R out;
        while (true) {
            auto row = s->step();
            if (!row) return failure<R>(row.error());
            if (!*row) break;
            // The stored bytes are handed back as they are; reading their content is left to the
            // caller.
            out.emplace_back(s->blob(0));
        }
        return out;
    });
}

Result<std::int64_t> HistoryStore::forgetRemovedApp(const std::string& bundleID, const std::string& root) {
    return pool_->write([&](Connection& c) -> Result<std::int64_t> {
        auto d = c.prepare(queries::deleteRemovedApp);
        if (!d) return failure<std::int64_t>(d.error());
        d->bind(1, std::string_view(root)).bind(2, std::string_view(bundleID));
        if (auto r = d->run(); !r) return failure<std::int64_t>(r.error());
        // The count is read while the writer is still held, so no other write of this store can
        // replace it. Zero means that there was no such entry, which is not an error.
        return c.changes();
    });
}

// ---- pruning ----

Result<void> HistoryStore::prune(support::Date now) {
    // The cutoffs are worked out once from the caller's time, so all the steps below measure age
    // from the same moment.
    const std::string sampleCutoff = storedDateText(now.adding(-sampleThinningAge));
    const std::string recordCutoff = storedDateText(now.adding(-locationsRecordAge));
    const std::string appCutoff = storedDateText(now.adding(-removedAppAge));
    std::set<std::int64_t> bad;
    {
        std::lock_guard lock(pool_->badRowsMutex);
        // Working on a copy keeps the mutex free during the transaction, so reads that meet a bad
        // row need not wait for the pruning.
        bad = pool_->badRows;
    }
    // Thinning, ageing, capping and deleting bad rows share one transaction: if a step fails, the
    // earlier ones are undone with it and the next prune starts from the same data.
    auto done = pool_->write([&](Connection& c) -> Result<void> {
        auto thin = c.prepare(queries::thinSamples);
        if (!thin) return failure<void>(thin.error());
        thin->bind(1, std::string_view(sampleCutoff)).bind(2, std::string_view(sampleCutoff));
        if (auto r = thin->run(); !r) return r;

        auto age = c.prepare(queries::ageOutLocationRecords);
        if (!age) return failure<void>(age.error());
        age->bind(1, std::string_view(recordCutoff));
        if (auto r = age->run(); !r) return r;

        auto cap = c.prepare(queries::capScanRecords);
        if (!cap) return failure<void>(cap.error());
        cap->bind(1, std::string_view("scan")).bind(2, std::string_view("scan")).bind(3, scanRecordsPerRoot);
        if (auto r = cap->run(); !r) return r;

        auto apps = c.prepare(queries::ageOutRemovedApps);
        if (!apps) return failure<void>(apps.error());
        apps->bind(1, std::string_view(appCutoff));
        if (auto r = apps->run(); !r) return r;

        if (!bad.empty()) {
            auto del = c.prepare(queries::deleteSizeRecord);
            if (!del) return failure<void>(del.error());
            for (auto id : bad) {
                // One prepared statement serves all the ids. SQLite refuses new bindings on a
                // statement that has been stepped until it is reset.
                del->reset();
                del->bind(1, id);
                if (auto r = del->run(); !r) return r;
            }
        }
        return {};
    });
    // The ids are forgotten only once the deletion is committed, so a failed prune leaves them for
    // the next one.
    if (done && !bad.empty()) {
        log().notice("Deleted {} undecodable size records from the history", bad.size());
        std::lock_guard lock(pool_->badRowsMutex);
        // Only the copied ids are erased: if 4 and 9 were copied and a read added 12 in the
        // meantime, 12 stays for the next prune. Clearing the whole set would lose it.
        for (auto id : bad) pool_->badRows.erase(id);
    }
    return done;
}

}  // namespace history

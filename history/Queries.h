/*
 * Builds the schema in two migrations, then reads, writes and thins its three data tables. Ranges
 * and ordering compare dates exactly as stored, so every writer must use one sortable form, and
 * thinning also needs one that SQLite's date() understands. Size-record reads return the id beside
 * the record, which lets a row that fails to decode be deleted by id later. Thinning relies on
 * SQLite taking the bare id from the row that holds MIN(available), and both its parameters must
 * carry the same cutoff.
 */
#pragma once
// Every statement of the history database, in one place so that the tests can ask SQLite how it
// serves each one. Every value is a bound argument.

namespace history::queries {

// ---- schema ----

inline constexpr const char* createMigrations =
    "CREATE TABLE IF NOT EXISTS migrations (identifier TEXT NOT NULL PRIMARY KEY)";
// Yields one row, 0 or 1, even on a new database, where reading migrations directly would fail.
inline constexpr const char* hasMigrationsTable =
    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'migrations'";
inline constexpr const char* appliedMigrations = "SELECT identifier FROM migrations";
inline constexpr const char* recordMigration = "INSERT INTO migrations (identifier) VALUES (?1)";

// Holds several statements, so it must run through exec; a prepare would compile just the first.
// The index puts the equality columns before date, so one scan serves both the range and its
// order.
inline constexpr const char* migrationV1 =
    "CREATE TABLE spaceSample ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "date DATETIME NOT NULL, "
    "volumeUUID TEXT, "
    "capacity INTEGER NOT NULL, "
    "available INTEGER NOT NULL);"
    "CREATE INDEX spaceSample_on_date ON spaceSample(date);"
    "CREATE TABLE sizeRecord ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "date DATETIME NOT NULL, "
    "source TEXT NOT NULL, "
    "root TEXT NOT NULL, "
    "record BLOB NOT NULL);"
    "CREATE INDEX sizeRecord_source_root_date ON sizeRecord(source, root, date);";

// The index is not UNIQUE: it speeds up lookups by root, or by root and bundleID, but does not
// stop duplicates.
inline constexpr const char* migrationV2 =
    "CREATE TABLE removedApp ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "date DATETIME NOT NULL, "
    "bundleID TEXT NOT NULL, "
    "root TEXT NOT NULL, "
    "record BLOB NOT NULL);"
    "CREATE INDEX removedApp_root_bundleID ON removedApp(root, bundleID);";

// ---- samples ----

inline constexpr const char* insertSample =
    "INSERT INTO spaceSample (date, volumeUUID, capacity, available) VALUES (?1, ?2, ?3, ?4)";
inline constexpr const char* selectSamples =
    "SELECT date, volumeUUID, capacity, available FROM spaceSample "
    "WHERE date >= ?1 AND date <= ?2 ORDER BY date";
inline constexpr const char* selectLatestSample =
    "SELECT date, volumeUUID, capacity, available FROM spaceSample ORDER BY date DESC LIMIT 1";

// ---- size records ----

inline constexpr const char* insertSizeRecord =
    "INSERT INTO sizeRecord (date, source, root, record) VALUES (?1, ?2, ?3, ?4)";
inline constexpr const char* selectSizeRecords =
    "SELECT id, record FROM sizeRecord "
    "WHERE source = ?1 AND root = ?2 AND date >= ?3 AND date <= ?4 ORDER BY date";
inline constexpr const char* selectLatestSizeRecordDate =
    "SELECT date FROM sizeRecord WHERE source = ?1 AND root = ?2 ORDER BY date DESC LIMIT 1";
// The bound is strict, so a record dated exactly ?3 is left out. SQLite reads a negative LIMIT as
// no limit.
inline constexpr const char* selectRecentSizeRecords =
    "SELECT id, record FROM sizeRecord "
    "WHERE source = ?1 AND root = ?2 AND date < ?3 ORDER BY date DESC LIMIT ?4";
inline constexpr const char* deleteSizeRecord = "DELETE FROM sizeRecord WHERE id = ?1";

// ---- removed applications ----

inline constexpr const char* deleteRemovedApp = "DELETE FROM removedApp WHERE root = ?1 AND bundleID = ?2";
// To keep one row per root and bundleID, run the delete above first, in the same transaction.
inline constexpr const char* insertRemovedApp =
    "INSERT INTO removedApp (date, bundleID, root, record) VALUES (?1, ?2, ?3, ?4)";
inline constexpr const char* selectRemovedApps = "SELECT record FROM removedApp WHERE root = ?1 ORDER BY date DESC";

// ---- pruning ----

/// One sample a day (the lowest) before the cutoff, per volume.
inline constexpr const char* thinSamples =
    "DELETE FROM spaceSample WHERE date < ?1 AND id NOT IN ("
    "SELECT id FROM (SELECT id, MIN(available) FROM spaceSample WHERE date < ?2 "
    "GROUP BY volumeUUID, date(date)))";
inline constexpr const char* ageOutLocationRecords = "DELETE FROM sizeRecord WHERE source = 'locations' AND date < ?1";
// Positions restart at 1 for each root, newest first: with ?3 = 60, a root holding 62 records
// loses positions 61 and 62. ?1 and ?2 must be the same source, or every record of ?1 is deleted.
inline constexpr const char* capScanRecords =
    "DELETE FROM sizeRecord WHERE source = ?1 AND id NOT IN ("
    "SELECT id FROM (SELECT id, ROW_NUMBER() OVER (PARTITION BY root ORDER BY date DESC) AS position "
    "FROM sizeRecord WHERE source = ?2) WHERE position <= ?3)";
inline constexpr const char* ageOutRemovedApps = "DELETE FROM removedApp WHERE date < ?1";

}  // namespace history::queries

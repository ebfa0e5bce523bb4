/*
 * Wraps SQLite connections and prepared statements in owning, movable types that report failures
 * as HistoryError. A Connection is opened with a busy handler, prepares a Statement, and the
 * caller binds values, steps it and reads columns while a row is current. Bind failures are held
 * back and surface at the first step, so bind calls can be chained without checks.
 */
#include "history/Sqlite.h"

#include <algorithm>
#include <mutex>
#include <stop_token>

namespace history::sqlite {

// Must run before another call on the same connection, because SQLite keeps just the latest error
// code and message there.
HistoryError errorOf(sqlite3* db, int rc) {
    int extended = db ? sqlite3_extended_errcode(db) : rc;
    if (extended == SQLITE_OK) extended = rc;
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    HistoryError::Kind kind = HistoryError::Kind::database;
    // The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT, 517, masks to 5,
    // SQLITE_BUSY, and so counts as busy.
    switch (extended & 0xFF) {
        case SQLITE_NOTADB:
            kind = HistoryError::Kind::notADatabase;
            break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            kind = HistoryError::Kind::busy;
            break;
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
            kind = HistoryError::Kind::readOnly;
            break;
        default:
            break;
    }
    return HistoryError{kind, extended, std::move(message)};
}

// ---- Statement ----

Statement& Statement::operator=(Statement&& other) noexcept {
    // Without this check, self-assignment would finalize the statement it is about to keep.
    if (this != &other) {
        if (stmt_) sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = other.stmt_;
        bindRC_ = other.bindRC_;
        other.stmt_ = nullptr;
    }
    return *this;
}

Statement::~Statement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int index, std::int64_t value) {
    int rc = sqlite3_bind_int64(stmt_, index, value);
    if (rc != SQLITE_OK) bindRC_ = rc;
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may go away before the
    // statement is stepped.
    int rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) bindRC_ = rc;
    return *this;
}

Statement& Statement::bindBlob(int index, std::string_view bytes) {
    int rc = sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) bindRC_ = rc;
    return *this;
}

Statement& Statement::bindOptional(int index, const std::optional<std::string>& text) {
    return text ? bind(index, std::string_view(*text)) : bindNull(index);
}

Statement& Statement::bindNull(int index) {
    int rc = sqlite3_bind_null(stmt_, index);
    if (rc != SQLITE_OK) bindRC_ = rc;
    return *this;
}

// True means a row is ready to read, false that the statement has finished. A failed bind stops it
// before anything executes.
support::Result<bool, HistoryError> Statement::step() {
    if (bindRC_ != SQLITE_OK) return support::unexpected(errorOf(db_, bindRC_));
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return support::unexpected(errorOf(db_, rc));
}

// Steps to the end and drops any rows, which suits writes.
Status Statement::run() {
    while (true) {
        auto row = step();
        if (!row) return support::unexpected(row.error());
        if (!*row) return {};
    }
}

std::string Statement::text(int column) const {
    const unsigned char* p = sqlite3_column_text(stmt_, column);
    // Asked after the text call, so that the length is that of the UTF-8 form. NULL and empty text
    // both come back as an empty string.
    int n = sqlite3_column_bytes(stmt_, column);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
}

// The view points into SQLite's memory and ends with the next step or finalize; copy the bytes to
// keep them.
std::string_view Statement::blob(int column) const {
    const void* p = sqlite3_column_blob(stmt_, column);
    int n = sqlite3_column_bytes(stmt_, column);
    return p ? std::string_view(static_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string_view();
}

// ---- Connection ----

Connection::Connection(Connection&& other) noexcept : db_(other.db_), busy_(other.busy_) {
    other.db_ = nullptr;
    other.busy_ = nullptr;
}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        if (db_) sqlite3_close_v2(db_);
        delete busy_;
        db_ = other.db_;
        busy_ = other.busy_;
        other.db_ = nullptr;
        other.busy_ = nullptr;
    }
    return *this;
}

Connection::~Connection() {
    if (db_) sqlite3_close_v2(db_);
    delete busy_;
}

// Returning 1 makes SQLite try the lock again; 0 lets the call fail as busy.
int Connection::busyHandler(void* context, int count) {
    auto* state = static_cast<BusyState*>(context);
    const auto now = state->clock->steadyNow();
    // SQLite counts from 0 for each new wait, so every wait gets the full time-out.
    if (count == 0) state->deadline = state->clock->deadlineAfter(state->timeout);
    if (now >= state->deadline) return 0;
    // Retry at short intervals until the deadline.
    const auto step = std::chrono::duration_cast<support::Duration>(std::chrono::milliseconds(count < 10 ? 1 : 10));
    const auto wake = std::min(state->deadline, state->clock->deadlineAfter(step));
    state->clock->sleepUntil(wake);
    return 1;
}

support::Result<Connection, HistoryError> Connection::open(const std::string& path, bool create, support::Clock& clock,
                                                           support::Duration busyTimeout) {
    Connection c;
    // NOMUTEX turns off SQLite's own locking, so one connection must not be used by two threads at
    // once. Without create, a missing file fails and is reported as readOnly.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(path.c_str(), &c.db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails. The error is read from it
        // before c's destructor closes it.
        HistoryError error = errorOf(c.db_, rc);
        return support::unexpected(std::move(error));
    }
    sqlite3_extended_result_codes(c.db_, 1);
    // Lives on the heap because SQLite keeps this pointer, which must stay the same when the
    // Connection is moved.
    c.busy_ = new BusyState{&clock, busyTimeout, {}};
    sqlite3_busy_handler(c.db_, &Connection::busyHandler, c.busy_);
    return c;
}

Status Connection::exec(const char* sql) {
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return support::unexpected(errorOf(db_, rc));
    return {};
}

support::Result<Statement, HistoryError> Connection::prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    // The length is passed because a string_view need not end in a zero byte.
    int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) return support::unexpected(errorOf(db_, rc));
    return Statement(db_, stmt);
}

support::Result<std::string, HistoryError> Connection::queryText(const char* sql) {
    auto statement = prepare(sql);
    if (!statement) return support::unexpected(statement.error());
    auto row = statement->step();
    if (!row) return support::unexpected(row.error());
    // No row is not an error; the caller gets the same empty string as for a NULL value.
    if (!*row) return std::string();
    return statement->text(0);
}

}  // namespace history::sqlite

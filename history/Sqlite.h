#pragma once
// The thin layer over SQLite's C interface that the history store uses: a connection, prepared
// statements with every value bound, and a busy handler that waits on the injectable clock.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "history/HistoryError.h"
#include "support/Clock.h"
#include "support/Result.h"

namespace history::sqlite {

using Status = support::Result<void, HistoryError>;

/// The error of a failed call on a connection (its extended code and message).
HistoryError errorOf(sqlite3* db, int rc);

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) { other.stmt_ = nullptr; }
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, std::string_view text);
    Statement& bindBlob(int index, std::string_view bytes);
    Statement& bindOptional(int index, const std::optional<std::string>& text);
    Statement& bindNull(int index);

    /// True with a row, false when done; a failure is the connection's error.
    support::Result<bool, HistoryError> step();
    /// Ready to run again with new bindings.
    void reset() {
        sqlite3_reset(stmt_);
        bindRC_ = SQLITE_OK;
    }
    /// Steps to the end.
    Status run();

    std::int64_t int64(int column) const { return sqlite3_column_int64(stmt_, column); }
    bool isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::string text(int column) const;
    std::string_view blob(int column) const;

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    int bindRC_ = SQLITE_OK;
};

class Connection {
public:
    Connection() = default;
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    /// Opens (creating when asked) the file; statements meeting a lock wait up to `busyTimeout`
    /// on the clock before they fail with a busy error.
    static support::Result<Connection, HistoryError> open(const std::string& path, bool create, support::Clock& clock,
                                                          support::Duration busyTimeout);

    sqlite3* handle() const noexcept { return db_; }
    Status exec(const char* sql);
    support::Result<Statement, HistoryError> prepare(std::string_view sql);
    /// The single text value of a statement that returns one row (a pragma).
    support::Result<std::string, HistoryError> queryText(const char* sql);
    std::int64_t changes() const { return sqlite3_changes64(db_); }

private:
    struct BusyState {
        support::Clock* clock = nullptr;
        support::Duration timeout{};
        support::SteadyTime deadline{};
    };
    static int busyHandler(void* context, int count);

    sqlite3* db_ = nullptr;
    BusyState* busy_ = nullptr;
};

/// Runs the body in a transaction (BEGIN IMMEDIATE for writes); commits when it succeeds and rolls
/// back otherwise.
template <class Body>
auto transaction(Connection& connection, Body&& body) -> decltype(body()) {
    if (auto s = connection.exec("BEGIN IMMEDIATE"); !s) return support::unexpected(s.error());
    auto result = body();
    if (!result) {
        (void)connection.exec("ROLLBACK");
        return result;
    }
    if (auto s = connection.exec("COMMIT"); !s) {
        (void)connection.exec("ROLLBACK");
        return support::unexpected(s.error());
    }
    return result;
}

}  // namespace history::sqlite

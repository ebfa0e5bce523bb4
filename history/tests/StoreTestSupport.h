#pragma once
// A store on a temporary folder, and direct SQL on its file for looking behind the store's back.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "history/HistoryStore.h"
#include "history/StoredDate.h"
#include "support/testing/TempFolder.h"

namespace history::testing {

/// 2026-01-01 00:00:00 UTC.
inline constexpr support::Date jan1{788918400.0};
inline constexpr double day = 86400;

/// Runs SQL on the file through a connection of its own and returns the first column of every row.
inline std::vector<std::string> sql(const std::string& file, const std::string& statement) {
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << file;
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* stmt = nullptr;
    const char* tail = statement.c_str();
    while (tail && *tail) {
        if (sqlite3_prepare_v2(db, tail, -1, &stmt, &tail) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(db) << " in " << statement;
            break;
        }
        if (!stmt) break;
        int rc = 0;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
        }
        if (rc != SQLITE_DONE) ADD_FAILURE() << sqlite3_errmsg(db) << " in " << statement;
        sqlite3_finalize(stmt);
        stmt = nullptr;
    }
    sqlite3_close(db);
    return rows;
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = HistoryStore::open(folder());
        ASSERT_TRUE(opened) << opened.error().description();
        store = *opened;
    }
    std::string folder() const { return temp.path() + "/History"; }
    std::string file() const { return folder() + "/history.sqlite"; }

    support::testing::TempFolder temp;
    std::shared_ptr<HistoryStore> store;
};

}  // namespace history::testing

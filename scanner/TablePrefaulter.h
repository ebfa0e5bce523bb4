#pragma once
// Faults in the pages of a node table's reserved columns a little ahead of the rows that the
// scan's workers take, on its own thread, so that neither a worker nor the tree lock waits for
// the first touch of a page (the largest cost of building a big table). It runs only for a table
// whose columns were reserved up front; it never changes what the columns hold.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "node-model/NodeTable.h"

namespace scanner {

class TablePrefaulter {
public:
    /// Rows kept faulted in ahead of the rows taken; a new stretch starts when fewer are left
    /// than half of it.
    static constexpr std::size_t rowsAhead = 65'536;
    static constexpr std::size_t nameBytesAhead = rowsAhead * 16;

    /// Asks for large pages behind the table's reserved columns, past the first 2 MiB of each
    /// (so that a small tree is not rounded up to large pages).
    static void adviseLargePages(const node_model::NodeTable& table);

    /// Starts the thread when the table has room reserved for more than rowsAhead further rows.
    explicit TablePrefaulter(const node_model::NodeTable& table);
    /// Stops and waits for the thread.
    ~TablePrefaulter();
    TablePrefaulter(const TablePrefaulter&) = delete;
    TablePrefaulter& operator=(const TablePrefaulter&) = delete;

    /// The table's rows and name bytes now (taken or written); cheap unless a new stretch is due.
    void taken(std::size_t rows, std::size_t nameBytes);
    /// Stops for good, waiting for a stretch being faulted in: call it before the columns move or
    /// the table is handed over.
    void stop();

    bool isRunning() const noexcept { return thread_.joinable() && !stopped_.load(); }
    /// Rows faulted in so far (tests).
    std::size_t rowsFaultedIn() const noexcept { return rowsDone_.load(); }

private:
    struct Column {
        const char* base;
        std::size_t elementSize;
        std::size_t capacity;  ///< in elements
    };
    void run();
    bool faultIn(std::size_t rowsFrom, std::size_t rowsTo, std::size_t namesFrom, std::size_t namesTo);

    std::vector<Column> columns_;
    Column names_{};
    std::atomic<std::size_t> rowsTaken_{0}, namesTaken_{0};
    std::atomic<std::size_t> rowsDone_{0}, namesDone_{0};
    std::atomic<bool> stopped_{false};
    std::mutex faulting_;  ///< held while a stretch is faulted in
    std::mutex wakeLock_;
    std::condition_variable wake_;
    bool wakeRequested_ = false;
    std::thread thread_;
};

}  // namespace scanner

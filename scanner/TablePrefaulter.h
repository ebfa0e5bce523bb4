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
    /// The most rows kept faulted in ahead of the rows taken, and the fewest; a new stretch starts
    /// when fewer are left than half of it.
    static constexpr std::size_t rowsAhead = 65'536;
    static constexpr std::size_t fewestRowsAhead = 2'048;
    /// The filled bytes from which a column's further pages are large ones: a large page is faulted
    /// in whole, so the last one of a column holds up to 2 MiB that no row uses.
    static constexpr std::size_t largePagesFrom = std::size_t(64) << 20;

    /// The rows kept faulted in ahead of a table of `rows` rows: a 256th of them, between the
    /// fewest and the most, so that the room faulted in and not used when the walk ends grows with
    /// what the walk has found.
    static constexpr std::size_t rowsAheadOf(std::size_t rows) noexcept {
        return rows / 256 < fewestRowsAhead ? fewestRowsAhead : rows / 256 > rowsAhead ? rowsAhead : rows / 256;
    }
    /// The name bytes kept faulted in ahead: the rows ahead times the mean name length so far
    /// (at least 16 bytes a name until a thousand rows are in).
    static constexpr std::size_t nameBytesAheadOf(std::size_t rows, std::size_t nameBytes) noexcept {
        return rowsAheadOf(rows) * (rows < 1024 ? 16 : nameBytes / rows + 1);
    }

    /// Starts the thread when the table has room reserved for more further rows than it keeps
    /// faulted in ahead.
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
        std::size_t capacity;     ///< in elements
        bool largePages = false;  ///< whether large pages were asked for past the filled part
    };
    void run();
    bool faultIn(std::size_t rowsFrom, std::size_t rowsTo, std::size_t namesFrom, std::size_t namesTo);
    static bool faultIn(Column& column, std::size_t from, std::size_t to);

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

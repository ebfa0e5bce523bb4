/*
 * Populates the reserved memory of a table's columns from a background thread, steered by counters
 * of what is taken and what is done, for rows and for name bytes. `taken` reports progress and
 * wakes the thread when half of the lead or less is left; the thread then faults in the next
 * stretch and raises the done counters. It ends when the room is used up, the system refuses or
 * `stop` is called. `stop` must come before the columns move, since the thread works on raw
 * pointers into them.
 */
#include "scanner/TablePrefaulter.h"

#include <algorithm>

#include "platform/ProcessResources.h"
#include "support/ThreadName.h"

namespace scanner {

namespace {
template <class C>
void add(std::vector<C>& out, const auto& column) {
    out.push_back({reinterpret_cast<const char*>(column.data()), sizeof(column[0]), column.capacity()});
}
}  // namespace

TablePrefaulter::TablePrefaulter(const node_model::NodeTable& table) {
    const auto& c = table.columns();
    // Without enough room no thread starts and `taken` returns at once. An empty table keeps 2,048
    // rows ahead, so it needs a capacity of at least 2,049.
    if (c.parents.capacity() <= table.count() + rowsAheadOf(table.count())) return;
    add(columns_, c.parents);
    add(columns_, c.nameOffsets);
    add(columns_, c.nameLengths);
    add(columns_, c.kinds);
    add(columns_, c.flagBits);
    add(columns_, c.firstChildren);
    add(columns_, c.childCounts);
    add(columns_, c.allocatedSizes);
    add(columns_, c.logicalSizes);
    if (table.tracksFreeable()) add(columns_, c.freeableSizes);
    add(columns_, c.modifiedTimes);
    names_ = {reinterpret_cast<const char*>(c.names.data()), 1, c.names.capacity()};
    rowsTaken_ = rowsDone_ = table.count();
    namesTaken_ = namesDone_ = c.names.size();
    thread_ = std::thread([this] {
        support::detail::nameCurrentThread("Scan table prefaulter");
        run();
    });
}

TablePrefaulter::~TablePrefaulter() {
    stop();
    if (thread_.joinable()) thread_.join();
}

void TablePrefaulter::taken(std::size_t rows, std::size_t nameBytes) {
    if (!thread_.joinable()) return;
    rowsTaken_.store(rows, std::memory_order_relaxed);
    namesTaken_.store(nameBytes, std::memory_order_relaxed);
    if (rows + rowsAheadOf(rows) / 2 < rowsDone_.load(std::memory_order_relaxed) &&
        nameBytes + nameBytesAheadOf(rows, nameBytes) / 2 < namesDone_.load(std::memory_order_relaxed))
        return;
    // The flag is set under the lock that the thread holds while it tests it, so a request made
    // just before the thread sleeps is not lost.
    std::lock_guard lock(wakeLock_);
    wakeRequested_ = true;
    wake_.notify_one();
}

void TablePrefaulter::stop() {
    // Only the first call goes on. Taking `faulting_` waits out a stretch in progress; a later
    // stretch sees `stopped_` under the same lock and gives up.
    if (stopped_.exchange(true)) return;
    { std::lock_guard wait(faulting_); }
    std::lock_guard lock(wakeLock_);
    wake_.notify_one();
}

void TablePrefaulter::run() {
    while (!stopped_.load()) {
        std::size_t rows = rowsTaken_.load(), names = namesTaken_.load();
        std::size_t rowsFrom = rowsDone_.load(), namesFrom = namesDone_.load();
        const std::size_t ahead = rowsAheadOf(rows), namesAhead = nameBytesAheadOf(rows, names);
        if (rows + ahead / 2 >= rowsFrom || names + namesAhead / 2 >= namesFrom) {
            // The ends never move back or pass the reserved capacity. With 2,048 rows done, 1,024
            // rows taken make a stretch due (1,024 + 1,024) and move the end to 3,072.
            std::size_t rowsTo = std::max(rowsFrom, std::min(rows + ahead, columns_.front().capacity));
            std::size_t namesTo = std::max(namesFrom, std::min(names + namesAhead, names_.capacity));
            if (rowsTo == rowsFrom && namesTo == namesFrom) return;  // the reserved room is all faulted in
            std::lock_guard lock(faulting_);
            if (stopped_.load()) return;
            if (!faultIn(rowsFrom, rowsTo, namesFrom, namesTo)) return;  // the system cannot: leave it to the writers
            rowsDone_.store(rowsTo);
            namesDone_.store(namesTo);
            continue;
        }
        std::unique_lock lock(wakeLock_);
        wake_.wait(lock, [&] { return wakeRequested_ || stopped_.load(); });
        wakeRequested_ = false;
    }
}

bool TablePrefaulter::faultIn(std::size_t rowsFrom, std::size_t rowsTo, std::size_t namesFrom, std::size_t namesTo) {
    for (Column& c : columns_)
        if (!faultIn(c, rowsFrom, std::min(rowsTo, c.capacity))) return false;
    return faultIn(names_, namesFrom, namesTo);
}

bool TablePrefaulter::faultIn(Column& column, std::size_t from, std::size_t to) {
    if (to <= from) return true;
    const char* start = column.base + from * column.elementSize;
    // Asked once per column, as the advice covers all its remaining room. With 8-byte elements the
    // threshold is reached at row 8,388,608.
    if (!column.largePages && from * column.elementSize >= largePagesFrom) {
        // The column is large: the rest of its room gets large pages (from the next 2 MiB boundary).
        platform::adviseLargePages(start, (column.capacity - from) * column.elementSize);
        column.largePages = true;
    }
    return platform::populateWritable(start, (to - from) * column.elementSize);
}

}  // namespace scanner

/*
 * Turns the files of the journal folder into CleanupRecords and opens them for writing. Reading
 * takes a whole file, splits it into lines, decodes these and folds them in file order, so that
 * later lines settle or replace earlier ones. Writing starts with begin for a new run, whose file
 * must not exist yet and is locked before its first line, or with reopen for a run already on
 * disk. Lines are added at the end and never rewritten here, which is why the fold depends on
 * their order.
 */
#include "cleanup/run/CleanupJournal.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>

#include "platform/PrivateFiles.h"
#include "platform/ReadFile.h"
#include "platform/fsops/FileOps.h"
#include "platform/trash/TrashCalls.h"

namespace cleanup {

namespace {

// Links are not followed, so a link under a run's name reads as nothing and that run is left out.
// The limit is SIZE_MAX, so a long journal is not cut.
std::optional<std::string> readWhole(const std::string& path) {
    auto bytes = platform::readFile(
        path, {.limit = SIZE_MAX, .overflow = platform::ReadOptions::Overflow::truncate, .followLinks = false});
    if (!bytes) return std::nullopt;
    return std::move(bytes).value();
}

}  // namespace

// A run killed in the middle of a write can leave half a line at the end; dropping what does not
// decode keeps the lines before it usable.
std::vector<JournalLine> decodeJournalLines(std::string_view bytes) {
    std::vector<JournalLine> lines;
    // One more than the line feeds is the most pieces there can be: "a\nb" has one feed and two
    // pieces.
    lines.reserve(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    size_t start = 0;
    // Ends because start moves past the end of the text. For "a\n", the second round starts at 2,
    // finds an empty piece from 2 to 2, and start becomes 3.
    while (start <= bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        if (end > start) {
            auto line = decodeJournalLine(bytes.substr(start, end - start));
            if (line) lines.push_back(std::move(line).value());
        }
        start = end + 1;
    }
    return lines;
}

// Takes the lines by value so their contents can be moved into the record instead of copied.
CleanupRecord CleanupRecord::fromLines(std::string id, std::vector<JournalLine> lines) {
    CleanupRecord record;
    record.id = std::move(id);
    bool sawStart = false;
    for (auto& line : lines) {
        // The first "started" line alone sets the start of the run; a further one is ignored. If
        // it carries no details, the kind keeps its default and just the date is set.
        if (!sawStart && line.event == JournalLine::Event::started) {
            sawStart = true;
            record.startedAt = line.date;
            if (line.start) {
                record.kind = line.start->kind;
                record.source = std::move(line.start->source);
                record.subject = std::move(line.start->subject);
            }
        }
        // A later "finished" line replaces an earlier one. Without its details the run counts as
        // not cancelled.
        if (line.event == JournalLine::Event::finished) {
            record.finishedAt = line.date;
            record.wasCancelled = line.finish && line.finish->cancelled;
        }
        // A settled move leaves the unsettled list before its item is taken into the record.
        auto settle = [&](const std::string& path) {
            std::erase_if(record.interrupted, [&](const PendingMove& m) { return m.path == path; });
        };
        if (line.moving) {
            // A second "moving" line of an item (its .trashinfo written) replaces the first.
            settle(line.moving->path);
            record.interrupted.push_back(std::move(*line.moving));
        } else if (line.trashed) {
            settle(line.trashed->path);
        } else if (line.skipped) {
            settle(line.skipped->path);
        }
        if (line.trashed) record.trashed.push_back(std::move(*line.trashed));
        if (line.skipped) record.skipped.push_back(std::move(*line.skipped));
        if (line.command) record.commands.push_back(std::move(*line.command));
        if (line.emptied) record.emptied = std::move(*line.emptied);
        if (line.restore) {
            // The pending put back is dropped first, because the path it is compared with is moved
            // into the map's key right after.
            std::erase_if(record.interruptedPutBacks,
                          [&](const JournalLine::PendingPutBack& p) { return p.trashPath == line.restore->trashPath; });
            record.restores[std::move(line.restore->trashPath)] = line.restore->outcome;
        }
        // Two attempts for one item both stand here until a restore line for that path, which
        // clears them together.
        if (line.puttingBack) record.interruptedPutBacks.push_back(std::move(*line.puttingBack));
    }
    return record;
}

// Only the outcome "restored" takes an item out. One whose put back ended in another way is still
// in the list, and so is one never tried.
std::vector<TrashedItem> CleanupRecord::remainingTrashed() const {
    std::vector<TrashedItem> out;
    for (const auto& item : trashed) {
        auto it = restores.find(item.trashPath);
        if (it != restores.end() && it->second == PutBackOutcome::restored) continue;
        out.push_back(item);
    }
    return out;
}

std::uint64_t CleanupRecord::trashedBytes() const {
    std::uint64_t sum = 0;
    for (const auto& item : trashed) {
        // Compares before adding, since the sum itself would wrap: with sum 5 below the maximum
        // and an item of 10 bytes, 10 > 5 holds and the maximum is returned.
        if (item.bytes > std::numeric_limits<std::uint64_t>::max() - sum)
            return std::numeric_limits<std::uint64_t>::max();
        sum += item.bytes;
    }
    return sum;
}

std::string CleanupJournal::path(const std::string& runID) const {
    if (!directory.empty() && directory.back() == '/') return directory + runID + ".jsonl";
    return directory + "/" + runID + ".jsonl";
}

support::Result<std::shared_ptr<JournalWriter>, TrashError> CleanupJournal::begin(const JournalLine::Start& start,
                                                                                  support::Date date) const {
    if (auto made = platform::makePrivateFolders(directory); !made)
        return support::unexpected(TrashError::of("mkdir", directory, made.error()));

    // Created exclusively: an existing file (a run of the same second with the same draw, or
    // anything planted under that name) is never taken over; a fresh identifier is drawn instead.
    std::string runID;
    std::string file;
    platform::UniqueFd fd;
    platform::SystemError failure;
    // Only a name already taken is worth another draw; any other error ends the loop at once. The
    // limit of 64 matters when newRunID keeps giving the same name, which would otherwise loop for
    // good.
    for (int attempt = 0; attempt < 64; ++attempt) {
        runID = newRunID ? newRunID(date) : RunID::make(date);
        file = path(runID);
        auto opened = platform::openForAppending(platform::workingFolder, file.c_str(), 0600, /*exclusive=*/true);
        if (opened) {
            fd = std::move(*opened);
            break;
        }
        failure = std::move(opened).error();
        if (failure.code != EEXIST) break;
    }
    // Both file and failure are from the last attempt, so the error names the path that was really
    // tried.
    if (!fd.valid()) return support::unexpected(TrashError::of("open", file, failure));

    auto writer = std::make_shared<JournalWriter>(runID, std::move(fd), calls);
    // The lock tells the recovery at launch that this run is alive: a run without it must not start.
    if (auto locked = writer->tryLock(); !locked)
        return support::unexpected(TrashError::of("flock", file, locked.error()));
    // Uses the same date the identifier was made from, so the name of the file and its first line
    // agree.
    auto line = JournalLine::make(JournalLine::Event::started, date);
    line.start = start;
    if (auto written = writer->write(line); !written) return support::unexpected(written.error());
    return writer;
}

support::Result<std::shared_ptr<JournalWriter>, TrashError> CleanupJournal::reopen(const std::string& runID) const {
    // The identifier goes unchecked into the file name, so it is tested before a path is built. A
    // malformed one and an unknown run give the same answer, ENOENT.
    if (!RunID::isValid(runID)) return support::unexpected(TrashError::of({"open", runID, ENOENT}));
    const std::string file = path(runID);
    if (!platform::statusAtPath(file)) return support::unexpected(TrashError::of({"open", runID, ENOENT}));
    auto opened = platform::openForAppending(platform::workingFolder, file.c_str(), 0600);
    if (!opened) return support::unexpected(TrashError::of("open", file, opened.error()));
    return std::make_shared<JournalWriter>(runID, std::move(*opened), calls);
}

std::vector<CleanupRecord> CleanupJournal::records() const {
    std::vector<std::string> ids;
    std::error_code unreadable;
    // A folder that is absent or unreadable gives no runs. An error halfway ends the listing but
    // keeps the identifiers found so far.
    for (std::filesystem::directory_iterator entries(directory, unreadable), end; !unreadable && entries != end;
         entries.increment(unreadable)) {
        const std::string name = entries->path().filename().string();
        // The extension ".jsonl" has 6 characters, so a file with that name and nothing before it
        // is passed over.
        if (name.size() <= 6 || !name.ends_with(".jsonl")) continue;
        std::string stem(name.substr(0, name.size() - 6));
        if (RunID::isValid(stem)) ids.push_back(std::move(stem));
    }
    // Newest first works because the identifiers sort by date as plain text.
    std::sort(ids.begin(), ids.end(), std::greater<>());
    std::vector<CleanupRecord> out;
    for (auto& id : ids) {
        auto bytes = readWhole(path(id));
        if (!bytes) continue;
        out.push_back(CleanupRecord::fromLines(id, decodeJournalLines(*bytes)));
    }
    return out;
}

std::optional<CleanupRecord> CleanupJournal::record(const std::string& runID) const {
    // Same reason as in reopen: path would put any text, even one with "/" in it, into the file
    // name.
    if (!RunID::isValid(runID)) return std::nullopt;
    auto bytes = readWhole(path(runID));
    if (!bytes) return std::nullopt;
    return CleanupRecord::fromLines(runID, decodeJournalLines(*bytes));
}

}  // namespace cleanup

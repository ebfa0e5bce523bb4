#pragma once
// The store of cleanup journals: one folder holding one "<runID>.jsonl" file per run. It starts a
// new run's journal (created exclusively, locked, "started" written) and hands its writer to the
// run, reopens an earlier run's journal for appending, and reads runs back as CleanupRecords.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cleanup/run/JournalWriter.h"
#include "cleanup/run/TrashError.h"
#include "cleanup/values/JournalLine.h"
#include "support/Result.h"

namespace cleanup {

/// One run, folded from its journal's lines.
struct CleanupRecord {
    std::string id;
    CleanupKind kind = CleanupKind::cleanup;
    std::string source;
    std::optional<std::string> subject;
    std::optional<support::Date> startedAt;
    std::optional<support::Date> finishedAt;
    bool wasCancelled = false;
    std::vector<TrashedItem> trashed;
    std::vector<SkippedItem> skipped;
    std::vector<CommandOutcome> commands;
    std::optional<JournalLine::Emptied> emptied;
    std::map<std::string, PutBackOutcome> restores;                ///< latest outcome by trash path
    std::vector<PendingMove> interrupted;                          ///< "moving" lines never settled
    std::vector<JournalLine::PendingPutBack> interruptedPutBacks;  ///< "puttingBack" lines never settled

    /// The fold of a run's decoded lines, in file order.
    static CleanupRecord fromLines(std::string id, std::vector<JournalLine> lines);

    /// The trashed items, in order, except those whose latest put back restored them.
    std::vector<TrashedItem> remainingTrashed() const;
    /// The sum of bytes over every trashed item, restored ones included (saturating).
    std::uint64_t trashedBytes() const;
    bool isFinished() const { return finishedAt.has_value(); }

    friend bool operator==(const CleanupRecord&, const CleanupRecord&) = default;
};

struct CleanupJournal {
    std::string directory;  ///< absolute path of the journal folder
    /// The file calls of the writers this store makes (tests inject failures here).
    std::shared_ptr<JournalFileCalls> calls = JournalFileCalls::system();
    /// Makes the identifier of a new run from its start date; empty: RunID::make (tests pin it).
    std::function<std::string(support::Date)> newRunID{};

    /// "<directory>/<runID>.jsonl"; the identifier is not checked.
    std::string path(const std::string& runID) const;

    /// Creates the folder if needed and the run's file exclusively (a fresh run identifier when the
    /// name is taken), locks it and writes the "started" line. Fails when the folder or file cannot
    /// be made, the lock is not granted, or the line cannot be written.
    support::Result<std::shared_ptr<JournalWriter>, TrashError> begin(const JournalLine::Start& start,
                                                                      support::Date date) const;
    /// A writer on an existing run's file, for appending; no lock is taken (the caller asks for it).
    support::Result<std::shared_ptr<JournalWriter>, TrashError> reopen(const std::string& runID) const;
    /// Every run, newest first; what cannot be read is left out.
    std::vector<CleanupRecord> records() const;
    /// One run; none for an invalid identifier or an unreadable file.
    std::optional<CleanupRecord> record(const std::string& runID) const;
};

/// The decodable lines of a journal's bytes, in order: split at line feeds, empty pieces and
/// pieces that do not decode dropped.
std::vector<JournalLine> decodeJournalLines(std::string_view bytes);

}  // namespace cleanup

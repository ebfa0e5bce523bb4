#pragma once
// The cleanup journal's line format: one compact JSON object per line, keys in byte order, "/"
// unescaped, dates as ISO-8601 UTC with whole seconds and "Z". A path that is not valid UTF-8 keeps
// its text field (bad bytes shown as U+FFFD) and gets "<field>Base64" beside it, its exact bytes,
// which readers prefer; lines without it read as before. Also the run identifier and the
// records the lines carry (trashed, skipped and pending items, command outcomes, put-back outcomes),
// which reports, put back and the cleanup history share.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/values/CleanupProblem.h"
#include "cleanup/values/FileIdentity.h"
#include "support/Date.h"
#include "support/Json.h"
#include "support/Result.h"

namespace cleanup {

/// What sort of run a journal records.
enum class CleanupKind { cleanup, emptyTrash, uninstall };
std::string_view toString(CleanupKind kind) noexcept;
std::optional<CleanupKind> cleanupKindFromString(std::string_view text) noexcept;

/// What put back did with one item.
enum class PutBackOutcome { restored, goneFromTrash, replacedInTrash, occupied, needsAdministrator, failed };
std::string_view toString(PutBackOutcome outcome) noexcept;
std::optional<PutBackOutcome> putBackOutcomeFromString(std::string_view text) noexcept;

/// The .trashinfo a move wrote before renaming its item: its path, its exact text, and the info
/// file's own device and inode, by which recovery knows it for the one the run wrote.
struct TrashInfoRecord {
    std::string path;
    std::string text;
    FileIdentity identity;

    friend bool operator==(const TrashInfoRecord&, const TrashInfoRecord&) = default;
};

/// An item about to be moved (a "moving" line), and a move not yet settled. A move into a desktop
/// Trash writes a second "moving" line for the same item with `trashInfo` once its .trashinfo is
/// written, right before the rename; that line replaces the first.
struct PendingMove {
    std::string path;
    std::string logicalPath;
    std::string ruleID;
    std::uint64_t bytes = 0;
    std::uint64_t logicalBytes = 0;
    std::optional<FileIdentity> identity;
    std::optional<bool> byAdministrator;  ///< present and true for a move handed to the helper
    std::optional<TrashInfoRecord> trashInfo{};

    friend bool operator==(const PendingMove&, const PendingMove&) = default;
};

/// An item now in a Trash folder.
struct TrashedItem {
    std::string path;
    std::string logicalPath;
    std::string trashPath;
    std::string ruleID;
    std::uint64_t bytes = 0;
    std::uint64_t logicalBytes = 0;
    std::optional<FileIdentity> identity;
    std::optional<bool> byAdministrator;

    friend bool operator==(const TrashedItem&, const TrashedItem&) = default;
};

/// An item that was not moved, and why.
struct SkippedItem {
    std::string path;
    std::string logicalPath;
    std::string ruleID;
    std::uint64_t bytes = 0;
    CleanupProblem problem = CleanupProblem::failed;
    std::optional<std::string> detail;

    friend bool operator==(const SkippedItem&, const SkippedItem&) = default;
};

/// The result of one tool command step.
struct CommandOutcome {
    std::string path;
    std::string logicalPath;
    std::string ruleID;
    std::optional<std::string> title;
    std::vector<std::string> argv;
    std::optional<std::int32_t> exitCode;
    std::uint64_t bytesBefore = 0;
    std::uint64_t bytesAfter = 0;
    std::optional<std::uint64_t> logicalBytesAfter;
    bool partial = false;
    std::optional<CleanupProblem> problem;
    std::string outputTail;
    std::optional<bool> measured;

    /// bytesBefore - bytesAfter when bytesBefore is the greater, else 0.
    std::uint64_t freedBytes() const noexcept { return bytesBefore > bytesAfter ? bytesBefore - bytesAfter : 0; }

    friend bool operator==(const CommandOutcome&, const CommandOutcome&) = default;
};

struct JournalLine {
    enum class Event { started, moving, trashed, skipped, command, finished, putBack, emptiedTrash, puttingBack };

    struct Start {
        CleanupKind kind = CleanupKind::cleanup;
        std::string source;
        std::int64_t itemCount = 0;
        std::uint64_t plannedBytes = 0;
        std::optional<std::string> subject;
        friend bool operator==(const Start&, const Start&) = default;
    };
    struct Finish {
        bool cancelled = false;
        friend bool operator==(const Finish&, const Finish&) = default;
    };
    struct Restore {
        std::string trashPath;
        std::string path;
        PutBackOutcome outcome = PutBackOutcome::failed;
        std::optional<std::string> detail{};  ///< why, for an item that could not be put back
        friend bool operator==(const Restore&, const Restore&) = default;
    };
    /// An item about to be renamed back out of the Trash (a "puttingBack" line), settled by the
    /// "putBack" line of the same Trash path.
    struct PendingPutBack {
        std::string trashPath;
        std::string path;
        friend bool operator==(const PendingPutBack&, const PendingPutBack&) = default;
    };
    struct Emptied {
        std::int64_t itemCount = 0;
        std::uint64_t bytes = 0;
        std::int64_t failedCount = 0;
        friend bool operator==(const Emptied&, const Emptied&) = default;
    };

    Event event = Event::started;
    support::Date date;
    std::optional<Start> start;
    std::optional<PendingMove> moving;
    std::optional<TrashedItem> trashed;
    std::optional<SkippedItem> skipped;
    std::optional<CommandOutcome> command;
    std::optional<Finish> finish;
    std::optional<Restore> restore;
    std::optional<Emptied> emptied;
    std::optional<PendingPutBack> puttingBack;

    /// A line of the event and date with every payload absent.
    static JournalLine make(Event event, support::Date date) {
        JournalLine line;
        line.event = event;
        line.date = date;
        return line;
    }

    friend bool operator==(const JournalLine&, const JournalLine&) = default;
};

std::string_view toString(JournalLine::Event event) noexcept;
std::optional<JournalLine::Event> journalEventFromString(std::string_view text) noexcept;

/// The line's bytes without the line feed: compact, keys sorted, "/" unescaped. Fails only for a
/// date that is not finite.
support::Result<std::string, support::json::Failure> encodeJournalLine(const JournalLine& line);
/// One line's bytes (without its line feed) as a JournalLine; any fault fails the whole line.
support::Result<JournalLine, support::json::Failure> decodeJournalLine(std::string_view bytes);

namespace RunID {
/// "YYYYMMDD-HHMMSS-XXXXXX": the date in UTC, then six upper-case hex digits of a secure random
/// number below 0x1000000.
std::string make(support::Date date);
/// The same with a given random number (only its low 24 bits count).
std::string make(support::Date date, std::uint32_t random);
/// 22 characters, each "-" or a hexadecimal digit (ASCII or fullwidth).
bool isValid(std::string_view text);
}  // namespace RunID

// ---- JSON of the records ----
void to_json(support::json::Json& json, CleanupKind kind);
void from_json(const support::json::Json& json, CleanupKind& kind);
void to_json(support::json::Json& json, PutBackOutcome outcome);
void from_json(const support::json::Json& json, PutBackOutcome& outcome);
void to_json(support::json::Json& json, const PendingMove& value);
void from_json(const support::json::Json& json, PendingMove& value);
void to_json(support::json::Json& json, const TrashedItem& value);
void from_json(const support::json::Json& json, TrashedItem& value);
void to_json(support::json::Json& json, const SkippedItem& value);
void from_json(const support::json::Json& json, SkippedItem& value);
void to_json(support::json::Json& json, const CommandOutcome& value);
void from_json(const support::json::Json& json, CommandOutcome& value);
void to_json(support::json::Json& json, const JournalLine& value);
void from_json(const support::json::Json& json, JournalLine& value);

}  // namespace cleanup

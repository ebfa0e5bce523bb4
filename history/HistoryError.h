#pragma once
// Why a history operation failed: the file system (with the system's error), the database (with
// SQLite's extended result code and message), or the JSON of a record. Each failure keeps the
// underlying message; the description says what it means for the user's history.

#include <optional>
#include <string>

#include "platform/SystemError.h"

namespace history {

struct HistoryError {
    enum class Kind {
        fileSystem,    ///< the folder could not be made; `system` says why
        notADatabase,  ///< the file is not a database (or is encrypted or damaged)
        newerSchema,   ///< a newer version of the program wrote the file
        busy,          ///< another program held the database past the busy time-out
        readOnly,      ///< the file or its folder cannot be written
        database,      ///< any other SQLite failure
        encoding,      ///< a record has no JSON form
    };

    HistoryError() = default;
    HistoryError(Kind why, int sqliteResult, std::string text, std::optional<platform::SystemError> failedCall = {})
        : kind(why), sqliteCode(sqliteResult), message(std::move(text)), system(std::move(failedCall)) {}

    Kind kind = Kind::database;
    /// SQLite's extended result code, for a failure of the database (0 for the others).
    int sqliteCode = 0;
    std::string message;
    /// The failed call of the system, for a failure of the file system.
    std::optional<platform::SystemError> system;

    /// One sentence for logs and for the user.
    std::string description() const;

    friend bool operator==(const HistoryError&, const HistoryError&) = default;
};

}  // namespace history

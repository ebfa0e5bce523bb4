#pragma once
// Why a history operation failed: the file system, the database (with SQLite's extended result
// code and message), or the JSON of a record. Each failure keeps the underlying message; the
// description says what it means for the user's history.

#include <string>

namespace history {

struct HistoryError {
    enum class Kind {
        fileSystem,    ///< the folder could not be made; `code` is the errno
        notADatabase,  ///< the file is not a database (or is encrypted or damaged)
        newerSchema,   ///< a newer version of the program wrote the file
        busy,          ///< another program held the database past the busy time-out
        readOnly,      ///< the file or its folder cannot be written
        database,      ///< any other SQLite failure; `code` is the extended result code
        encoding,      ///< a record has no JSON form
    };

    Kind kind = Kind::database;
    int code = 0;
    std::string message;

    /// One sentence for logs and for the user.
    std::string description() const;

    friend bool operator==(const HistoryError&, const HistoryError&) = default;
};

}  // namespace history

#pragma once
// The scan snapshot file: a 48-byte header, the ScanInfo as a JSON block, then the node
// table's columns as raw little-endian arrays, every section on a 16-byte boundary.
// Saving is durable and atomic (temporary file, fsync, rename, fsync of the folder); loading
// checks every size against the file and the table's structure before anything is handed out.

#include <cstdint>
#include <string>
#include <variant>

#include "node-model/DiskScan.h"
#include "platform/SystemError.h"
#include "support/Json.h"
#include "support/Result.h"

namespace node_model {

struct SnapshotFile {
    struct Error {
        struct UnsupportedVersion {
            std::uint32_t version;
            friend bool operator==(const UnsupportedVersion&, const UnsupportedVersion&) = default;
        };
        struct Corrupt {
            std::string detail;  ///< what is damaged
            friend bool operator==(const Corrupt&, const Corrupt&) = default;
        };
        /// The file could not be made, written, opened or read.
        struct FileAccess {
            std::string operation;         ///< what the user reads: "create", "save", "open" or "read"
            platform::SystemError reason;  ///< the call that failed, the file it was about and the errno
            friend bool operator==(const FileAccess&, const FileAccess&) = default;
        };
        struct NotASnapshot {
            friend bool operator==(const NotASnapshot&, const NotASnapshot&) = default;
        };
        struct Truncated {
            friend bool operator==(const Truncated&, const Truncated&) = default;
        };

        std::variant<UnsupportedVersion, Corrupt, FileAccess, NotASnapshot, Truncated> value;

        static Error unsupportedVersion(std::uint32_t version) { return {UnsupportedVersion{version}}; }
        static Error corrupt(std::string detail) { return {Corrupt{std::move(detail)}}; }
        static Error fileAccess(std::string operation, platform::SystemError reason) {
            return {FileAccess{std::move(operation), std::move(reason)}};
        }
        static Error notASnapshot() { return {NotASnapshot{}}; }
        static Error truncated() { return {Truncated{}}; }

        /// The error's text, shown to the user.
        std::string description() const;

        friend bool operator==(const Error&, const Error&) = default;
    };

    /// A failed save: a file error, or the JSON encoder's own failure passed on unchanged.
    using WriteError = std::variant<Error, support::json::Failure>;

    /// Writes the scan to the path, replacing any file there. The folder must exist.
    static support::Result<void, WriteError> write(const DiskScan& scan, const std::string& path);
    /// Reads and checks the scan stored at the path.
    static support::Result<DiskScan, Error> read(const std::string& path);

    static constexpr std::uint32_t formatVersion = 1;
    static constexpr std::size_t headerSize = 48;
};

}  // namespace node_model

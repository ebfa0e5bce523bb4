#pragma once
// Keeps the last finished scan on disk, as "last.scan" in one folder, so that the application can
// show it again at the next launch without scanning. The store reports and logs nothing itself:
// it fails with the file system's or the snapshot file's error, and the caller decides.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "node-model/DiskScan.h"
#include "node-model/SnapshotFile.h"
#include "platform/SystemError.h"
#include "support/Result.h"

namespace app {

/// The folder could not be made (its path is taken by a file, or no permission): the system's
/// error of making it, about the folder's path.
struct FolderError {
    platform::SystemError error;
    std::string description() const;
    friend bool operator==(const FolderError&, const FolderError&) = default;
};

struct SnapshotStoreError {
    std::variant<FolderError, node_model::SnapshotFile::Error, support::json::Failure> value;
    std::string description() const;
    friend bool operator==(const SnapshotStoreError&, const SnapshotStoreError&) = default;
};

struct SnapshotStore {
    std::filesystem::path directory;

    /// "<directory>/last.scan".
    std::filesystem::path fileURL() const { return directory / "last.scan"; }

    /// Creates the folder chain, then replaces "last.scan" atomically; a reader sees the old file
    /// or the new one. Writes nothing when the folder cannot be made. Blocking: run it off the
    /// main thread.
    support::Result<void, SnapshotStoreError> save(const node_model::DiskScan& scan) const;
    /// The stored scan; none when there is no "last.scan"; any reader error when there is one that
    /// cannot be read (never none for a foreign or damaged file). Blocking.
    support::Result<std::optional<node_model::DiskScan>, SnapshotStoreError> load() const;
};

}  // namespace app

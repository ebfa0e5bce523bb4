#pragma once
// One inventory of the places where applications leave things: every direct child of each known
// leftover folder, typed by lstat, with the facts that later tie it to an owner (the owner recorded
// in a container's metadata, the launchd job a property list describes, whether another user owns
// it), and the jobs grouped by the program they run.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app-evidence/LaunchdJob.h"
#include "app-evidence/LeftoverFolder.h"
#include "node-model/NodeValues.h"
#include "platform/fsops/FileOps.h"
#include "uninstaller/UninstallPlanner.h"

namespace uninstaller {

/// The file-system calls the index and app discovery make, replaceable in tests.
struct FileSystemCalls {
    struct Status {
        node_model::NodeKind kind = node_model::NodeKind::other;
        uid_t owner = 0;
    };
    /// The visible names of a folder ("." and ".." and every name beginning with "." left out),
    /// sorted in byte order; empty when it cannot be listed.
    std::function<std::vector<std::string>(const std::string& folder)> visibleEntries;
    /// lstat: the item's kind and owner, nothing when it fails.
    std::function<std::optional<Status>(const std::string& path)> status;

    struct Listed {
        std::string name;
        std::optional<Status> status;
    };
    /// Both at once: the visible names of a folder, sorted, each with what lstat of it gives, read
    /// relative to the opened folder (no walk of the whole path per item). When empty, the index
    /// takes `visibleEntries` and `status`.
    std::function<std::vector<Listed>(const std::string& folder)> visibleEntriesWithStatus;

    /// The system's calls.
    static const FileSystemCalls& system();
};

class LibraryIndex {
public:
    struct Entry {
        app_evidence::LeftoverFolder folder;
        std::string name;
        std::string path;
        std::string logicalPath;
        node_model::NodeKind itemKind = node_model::NodeKind::other;
        std::optional<std::string> containerOwner;
        std::optional<app_evidence::LaunchdJob> job;
        bool isOwnedByAnotherUser = false;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    LibraryIndex() = default;
    explicit LibraryIndex(std::vector<Entry> entries);

    /// Lists the known folders of the places (never entering an item).
    static LibraryIndex build(const UninstallPlaces& places, const FileSystemCalls& calls = FileSystemCalls::system(),
                              std::optional<uid_t> effectiveUser = std::nullopt);

    const std::vector<Entry>& entries() const noexcept { return entries_; }
    const std::map<std::string, std::vector<app_evidence::LaunchdJob>>& jobsByProgram() const noexcept {
        return jobsByProgram_;
    }

private:
    std::vector<Entry> entries_;
    std::map<std::string, std::vector<app_evidence::LaunchdJob>> jobsByProgram_;
};

}  // namespace uninstaller

template <>
struct std::hash<uninstaller::LibraryIndex::Entry> {
    std::size_t operator()(const uninstaller::LibraryIndex::Entry& entry) const noexcept;
};

#pragma once
// What a scan is asked for (ScanOptions), why it failed (ScanError), and which folders it does
// not enter (ScanPolicy, with the firmlink list and the managed folder names).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "node-model/ScanInfo.h"
#include "platform/SystemError.h"
#include "scanner/DirectoryReader.h"

namespace scanner {

using PathSet = std::unordered_set<std::string>;

/// The most worker threads a scan runs, whatever it is asked for.
inline constexpr int maximumThreadCount = 64;

struct ScanOptions {
    bool tracksFreeable = false;
    std::optional<int> threadCount{};
    bool allowsNetworkVolumes = false;
    bool countsClonesOnce = false;
    PathSet skippedFolders{};

    /// One worker per active processor, at least 2 and at most 16: the workers wait for the file
    /// system at every folder and entry, from the cache as from the disk, so fewer workers than
    /// processors leave processors idle (measured warm and cold, on a disk the system reports as
    /// rotating as well: the count is the same for every kind of device).
    static int defaultThreadCount();
    static int defaultThreadCount(int processors);
    /// The worker count of these options: the explicit count in 1 ... 64, else the default.
    int effectiveThreadCount() const;

    friend bool operator==(const ScanOptions&, const ScanOptions&) = default;
};

/// Whether a file system of this type shares blocks between full clones that a scan can count
/// once: "apfs", and the reflink file systems "xfs" and "btrfs".
bool fileSystemClones(std::string_view fileSystemType) noexcept;

struct ScanError {
    enum class Case { cannotOpen, notADirectory, networkVolume, cancelled };
    Case kind = Case::cancelled;
    std::string path;
    platform::SystemError error;  ///< for cannotOpen: the call that failed on the path, and its errno

    /// The root could not be opened or read: `error` names the path.
    static ScanError cannotOpen(platform::SystemError error) {
        std::string path = error.path;
        return {Case::cannotOpen, std::move(path), std::move(error)};
    }
    static ScanError notADirectory(std::string path) { return {Case::notADirectory, std::move(path), {}}; }
    static ScanError networkVolume(std::string path) { return {Case::networkVolume, std::move(path), {}}; }
    static ScanError cancelled() { return {Case::cancelled, {}, {}}; }

    /// The text users see, in English: what logs and reports keep.
    std::string message() const;
    /// `message` in the user's language, for a person at a terminal.
    std::string shownMessage() const;
    /// Whether the system did not allow the folder to be opened (EPERM, EACCES): a reason a user
    /// can act on, told apart from a folder that is gone or unreadable.
    bool permissionDenied() const noexcept;

    /// The same failure of the same path: the case, the path and the errno (not the call's name).
    friend bool operator==(const ScanError& a, const ScanError& b) noexcept {
        return a.kind == b.kind && a.path == b.path && a.error.code == b.error.code;
    }
};

/// Why a listed folder that could not be opened is not in the scan: it became a mount point since it
/// was listed (EXDEV), the system did not allow it, it is gone or hidden (ENOENT), or it could not
/// be read.
node_model::ScanIssue::Reason unopenedFolderReason(const platform::SystemError& error) noexcept;

struct Firmlink {
    std::string systemPath;
    std::string dataVolumePath;

    /// The lines "<system path>\t<data-volume path>" of a firmlink list.
    static std::vector<Firmlink> parse(std::string_view text);
    /// The system's list, read once per process; empty when it cannot be read.
    static const std::vector<Firmlink>& loadAll();

    friend bool operator==(const Firmlink&, const Firmlink&) = default;
};

struct ScanPolicy {
    PathSet firmlinkDuplicates;
    PathSet enteredMountPoints;
    PathSet skippedFolders;

    ScanPolicy(std::string_view policyRoot, const std::vector<Firmlink>& firmlinks, PathSet skippedFolders);

    /// The folder names that the system manages, compared byte for byte.
    static const std::array<std::string_view, 3>& managedFolderNames();
    static bool isManagedFolderName(std::string_view rawName);

    /// Why the walker does not enter a folder entry at the path, or none.
    std::optional<node_model::ScanIssue::Reason> skipReason(const DirectoryReader::Entry& entry,
                                                            const std::string& childPath) const;
    /// The same question for the root of a single-folder rescan.
    std::optional<node_model::ScanIssue::Reason> rootSkipReason(std::string_view rootPath) const;
};

}  // namespace scanner

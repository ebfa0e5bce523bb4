#pragma once
// The facts about how a scan was made: which folder, when, how long, on which volume, how
// clones were counted, the tallies of what was found, the folders not read or not entered, and
// the change-journal marker. Plain values with equality, hashing and JSON forms.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "node-model/NodeValues.h"
#include "support/Date.h"
#include "support/Fields.h"
#include "support/Json.h"

namespace node_model {

// ---- VolumeIdentity ----

struct VolumeIdentity {
    std::int32_t deviceID = 0;              ///< the root's device number
    std::string fileSystemType;             ///< e.g. "apfs", "ext4"
    std::optional<std::string> volumeUUID;  ///< absent when the look-up gives none
    bool isLocal = false;                   ///< not a network mount

    friend bool operator==(const VolumeIdentity&, const VolumeIdentity&) = default;
};

// ---- CloneAccounting ----

enum class CloneAccounting { countedOnce, countedPerPath, notChecked };

inline constexpr std::array<CloneAccounting, 3> allCloneAccountings{
    CloneAccounting::countedOnce, CloneAccounting::countedPerPath, CloneAccounting::notChecked};

std::string_view toString(CloneAccounting value);
std::optional<CloneAccounting> cloneAccountingFromString(std::string_view text);

void to_json(support::json::Json& json, CloneAccounting value);
void from_json(const support::json::Json& json, CloneAccounting& value);

// ---- ScanCounts ----

/// The tallies of a walk. The signed counts stop the program on overflow; the byte count
/// `cloneBytesCountedOnce` wraps like every byte size.
struct ScanCounts {
    std::int64_t entries = 0;
    std::int64_t directories = 0;
    std::int64_t files = 0;
    std::int64_t symlinks = 0;
    std::int64_t others = 0;
    std::int64_t hardLinkDuplicates = 0;
    std::int64_t cloneDuplicates = 0;
    std::uint64_t cloneBytesCountedOnce = 0;

    /// The field-wise sum.
    ScanCounts adding(const ScanCounts& other) const;
    /// Adds another tally into this one.
    void add(const ScanCounts& other);
    /// The field-wise difference, each field clamped at zero.
    ScanCounts subtractingClamped(const ScanCounts& other) const;

    friend bool operator==(const ScanCounts&, const ScanCounts&) = default;
};

// ---- ScanIssue ----

struct ScanIssue {
    enum class Reason {
        permissionDenied,
        hiddenOrRemoved,
        readError,
        needsPermission,
        mountPoint,
        firmlinkDuplicate,
        managedByMacOS,
    };
    static constexpr std::array<Reason, 7> allReasons{
        Reason::permissionDenied, Reason::hiddenOrRemoved,   Reason::readError,     Reason::needsPermission,
        Reason::mountPoint,       Reason::firmlinkDuplicate, Reason::managedByMacOS};

    NodeID node;
    Reason reason = Reason::readError;
    std::optional<std::int32_t> errorCode;

    friend bool operator==(const ScanIssue&, const ScanIssue&) = default;
};

std::string_view toString(ScanIssue::Reason reason);
std::optional<ScanIssue::Reason> scanIssueReasonFromString(std::string_view text);
/// True for the four reasons of folders that could not be read.
constexpr bool isUnreadable(ScanIssue::Reason reason) {
    return reason == ScanIssue::Reason::permissionDenied || reason == ScanIssue::Reason::hiddenOrRemoved ||
           reason == ScanIssue::Reason::readError || reason == ScanIssue::Reason::needsPermission;
}

void to_json(support::json::Json& json, ScanIssue::Reason value);
void from_json(const support::json::Json& json, ScanIssue::Reason& value);

// ---- JournalMarker ----

struct JournalMarker {
    std::uint64_t eventID = 0;
    std::optional<std::string> deviceUUID;

    friend bool operator==(const JournalMarker&, const JournalMarker&) = default;
};

// ---- ScanInfo ----

struct ScanInfo {
    std::string rootPath;
    support::Date startedAt;
    double duration = 0;  ///< seconds; 0 until the scan has finished
    std::optional<VolumeIdentity> volume;
    bool tracksFreeable = false;
    CloneAccounting cloneAccounting = CloneAccounting::countedPerPath;
    ScanCounts counts;
    std::vector<ScanIssue> issues;  ///< ascending node order
    std::optional<JournalMarker> journal;

    /// Entries per second of the scan, or 0 when the duration is not positive.
    double entriesPerSecond() const;

    friend bool operator==(const ScanInfo&, const ScanInfo&) = default;
};

}  // namespace node_model

PARDLE_FIELDS(node_model::VolumeIdentity, deviceID, fileSystemType, volumeUUID, isLocal);
PARDLE_FIELDS(node_model::ScanCounts, entries, directories, files, symlinks, others, hardLinkDuplicates,
              cloneDuplicates, cloneBytesCountedOnce);
PARDLE_FIELDS(node_model::ScanIssue, node, reason, errorCode);
PARDLE_FIELDS(node_model::JournalMarker, eventID, deviceUUID);
PARDLE_FIELDS(node_model::ScanInfo, rootPath, startedAt, duration, volume, tracksFreeable, cloneAccounting, counts,
              issues, journal);
